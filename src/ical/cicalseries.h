#pragma once

#include "cicalcomponent.h"
#include "cicaluids.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class CGenDatabase;
class CIcalMapping;

/// A recurring component of another program that the data file holds as
/// its occurrences (see CIcalMapping), as the one object it is elsewhere:
/// an occurrence changed here goes into the object as a RECURRENCE-ID
/// component of the series, one removed here as an EXDATE of the series;
/// a new version of the object from elsewhere is taken in without losing
/// what changed here and was not sent yet.
///
/// The object kept for the series (see CIcalSources) is the base: what the
/// other side held at the last exchange. Writes belong in the caller's
/// transaction.
class CIcalSeries
{
public:
    /// kind: CIcalKind::Event or CIcalKind::Task, the kind of the occurrences.
    CIcalSeries(CGenDatabase &db, CIcalMapping &mapping, CIcalKind kind);

    /// One occurrence of a series stored under its UID and recurrence: id
    /// is its row, 0 when the row was removed here.
    struct Occurrence {
        QString recurrence;
        int id = 0;
    };
    /// Every occurrence of kind of the series of uid in db, in the order of
    /// their recurrences; false when they could not be read.
    static bool occurrences(CGenDatabase &db, CIcalKind kind, const QString &uid, QList<Occurrence> *result);
    bool occurrences(const QString &uid, QList<Occurrence> *result) { return occurrences(m_db, m_kind, uid, result); }
    /// Puts the occurrences of all removed here into calendar, the object of
    /// their series whose series component is master: an EXDATE each,
    /// without a RECURRENCE-ID component.
    static void putRemoved(icalcomponent *calendar, icalcomponent *master, const QList<Occurrence> &all);

    /// The kept object of the series of uid with the occurrences changed
    /// and removed here put in; null when no object is kept for uid.
    CIcalComponentPtr object(const QString &uid);

    /// Occurrences, each as its recurrence and its component.
    using Changes = std::vector<std::pair<QString, CIcalComponentPtr>>;
    /// What changed here since the base, taken before a new version of the
    /// object replaces the base.
    struct Pending {
        CIcalComponentPtr base;
        Changes changed;
        QStringList removed;
    };
    /// False when the rows could not be read.
    bool capture(const QString &uid, Pending *pending);
    /// Applies the RECURRENCE-ID components of calendar, a new version of
    /// the series' object whose series was applied, and puts back what
    /// pending holds, unless the other side changed that occurrence as
    /// well: those occurrences changed here are left in *conflicts (as
    /// components of their own, still with their RECURRENCE-ID) and the
    /// other side's stands. False on a failed write.
    bool takeIn(const QString &uid, icalcomponent *calendar, Pending &pending,
                std::vector<CIcalComponentPtr> *conflicts);

private:
    icalcomponent_kind componentKind() const;
    /// The occurrences of uid changed here from what its series makes, and
    /// those calendar (its object) holds a RECURRENCE-ID component of, each
    /// composed of its row; false when one cannot be composed.
    bool changedHere(const QString &uid, icalcomponent *calendar, Changes *changed);
    bool removeRow(int id);

    CGenDatabase &m_db;
    CIcalMapping &m_mapping;
    CIcalKind m_kind;
};
