#pragma once

#include "csynclocalitems.h"

#include "ical/cicalcomponent.h"
#include "ical/cicaluids.h"

#include <QHash>
#include <QMultiHash>
#include <QSet>

#include <memory>

class CGenDatabase;
class CIcalMapping;
class CIcalSeries;

/// The tasks (VTODO) or the events (VEVENT) of a data file for the sync,
/// through the iCalendar mapping and its UIDs.
///
/// A row's fingerprint is two hashes, "carried.whole": whole covers every
/// value the server receives; carried only those a task keeps when it is
/// copied to the log, so that the log row of a synced task is found again.
class CIcalSyncItems : public CSyncLocalItems
{
public:
    CIcalSyncItems(CGenDatabase &db, bool events);
    ~CIcalSyncItems() override;

    bool list(std::vector<CLocalItem> *items) override;
    bool assignUid(const CLocalItem &item) override;
    bool fingerprint(const CLocalItem &item, QString *fingerprint) override;
    QString contentFingerprint(const CLocalItem &item) override;
    bool movedToLog(const CSyncItemRow &state, CLocalItem *logItem) override;
    QByteArray render(const CLocalItem &item) override;
    CParsedRemote parse(const QByteArray &data) override;
    bool store(const QByteArray &data, CLocalItem *item) override;
    bool remove(const CLocalItem &item) override;
    bool holdsOthers(const CLocalItem &item) override;
    int removalRank(const CLocalItem &item) override;
    bool copyWithNote(const CLocalItem &item, const QString &note, CLocalItem *copy) override;
    bool storeCopyWithNote(const QByteArray &data, const QString &note, CLocalItem *copy) override;
    void discardCaches() override;
    bool mergesOwnChanges(const CLocalItem &item, const QString &syncedFingerprint, const QByteArray &remote) override;
    bool sent(const CLocalItem &item, const QByteArray &data) override;

    /// The content of the VTODO or VEVENT in data, without what changes on
    /// every upload (stamps, PRODID), in a form that compares equal
    /// whatever order and folding the server gives it.
    static QString normalContent(const QByteArray &data);

private:
    CIcalMapping &mapping();
    /// The project of path ("Home\\Kitchen"), 0 when there is none.
    qint64 projectAt(const QString &path);
    /// Whether component stands for a project here: marked one, named as a
    /// parent, or held as one.
    bool isProject(icalcomponent *component);
    CIcalSeries &series();
    /// The UID of the series whose kept text is the row sourceId.
    QString seriesUid(qint64 sourceId);
    bool seriesFingerprint(const CLocalItem &item, QString *fingerprint);
    CIcalKind kindOf(const QString &table) const;
    QString tableOf(CIcalKind kind) const;
    /// Applies component (of calendar) and finds the row it went to; the
    /// row keeps source, the object the component came in, when given.
    bool applyComponent(icalcomponent *component, icalcomponent *calendar, CLocalItem *item,
                        const QByteArray &source = QByteArray());
    /// Applies the RECURRENCE-ID components of calendar, the object of
    /// the periodic rule item was stored from; item's fingerprint follows.
    bool applyOccurrencesOfRule(icalcomponent *calendar, CLocalItem *item);
    /// The calendar object of item and its VTODO or VEVENT in it, with its
    /// UID; both null when the row is gone.
    struct Object {
        CIcalComponentPtr calendar;
        icalcomponent *component = nullptr;
    };
    Object objectOf(const CLocalItem &item);

    CGenDatabase &m_db;
    bool m_events;
    std::unique_ptr<CIcalMapping> m_mapping;
    std::unique_ptr<CIcalSeries> m_series;
    /// Log rows not yet synced, by the carried part of their fingerprint.
    std::unique_ptr<QMultiHash<QString, qint64>> m_logByCarried;
    /// The UIDs the todos received name as their parent, and those of the
    /// projects received: each is a project here (see
    /// CIcalMapping::setParentUids).
    QSet<QString> m_parentUids;
};
