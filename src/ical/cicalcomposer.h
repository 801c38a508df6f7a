#pragma once

#include "cicalcomponent.h"
#include "cicalkepttext.h"
#include "cicaluids.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

class CGenDatabase;
class CIcalDirectory;
class CIcalSources;

/// Builds the iCalendar components of the rows of a data file (see
/// CIcalMapping for the mapping).
class CIcalComposer
{
public:
    CIcalComposer(CGenDatabase &db, CIcalDirectory &directory, CIcalUids &uids, CIcalSources &sources);

    /// Calls sink with the component of every row of kind (or of the rows
    /// ids lists) in ID order, until sink returns false. False when the rows
    /// could not be read, a UID could not be stored or sink stopped.
    bool compose(CIcalKind kind, const QList<int> *ids, const std::function<bool(CIcalComponentPtr)> &sink);

    /// Of occurrences (items stored under a UID and a recurrence), those
    /// changed here from what the kept text of their series makes of them.
    QList<CIcalItem> changedOccurrences(const QList<CIcalItem> &occurrences);
    /// What a row put onto a kept text gives an item whose text names no
    /// user or project.
    CIcalKeptText::Defaults keptDefaults();
    /// While off, items are composed of their rows alone, as if they kept
    /// no text (default: on).
    void setUsesKeptTexts(bool uses) { m_usesKeptTexts = uses; }

    /// While off, items name their project by CATEGORIES and
    /// X-PLENVO-PROJECT alone, for a calendar that holds no projects
    /// (default: on).
    void setLinksProjects(bool links) { m_linksProjects = links; }

    /// The stamp written as DTSTAMP (default: now).
    void setStamp(const QDateTime &utc)
    {
        m_stamp = utc;
        m_icalStamp = icaltime_null_time();
    }

private:
    bool composeTasks(const QList<int> *ids, const std::function<bool(CIcalComponentPtr)> &sink);
    bool composeLog(const QList<int> *ids, const std::function<bool(CIcalComponentPtr)> &sink);
    bool composeEvents(const QList<int> *ids, const std::function<bool(CIcalComponentPtr)> &sink);
    bool composePeriodic(const QList<int> *ids, const std::function<bool(CIcalComponentPtr)> &sink);
    bool composeProjects(const QList<int> *ids, const std::function<bool(CIcalComponentPtr)> &sink);

    /// UID, RECURRENCE-ID and DTSTAMP of a new component for item.
    bool addIdentity(icalcomponent *component, const CIcalItem &item);
    /// Hands sink the component composed for the item addIdentity named
    /// last: written onto the text the item came with, when it keeps one.
    bool deliver(CIcalComponentPtr composed, const std::function<bool(CIcalComponentPtr)> &sink);
    /// An occurrence of a recurring component of another program whose
    /// text is kept: the series goes out once, as it came, and the
    /// occurrence only where it was changed here, as a RECURRENCE-ID
    /// override of it.
    bool deliverOccurrence(CIcalComponentPtr composed, const QByteArray &series,
                           const std::function<bool(CIcalComponentPtr)> &sink);
    /// The calendar of kept with item written onto it from composed, ready to go.
    bool deliverKept(CIcalComponentPtr calendar, icalcomponent *item, icalcomponent *composed,
                     const std::function<bool(CIcalComponentPtr)> &sink);
    bool addUserAndProject(icalcomponent *component, int userId, int projectId);
    /// RELATED-TO;RELTYPE=PARENT with the UID of project (given one when
    /// it has none); false when the UID could not be stored.
    bool addParentLink(icalcomponent *component, int projectId);
    /// The texts written for a project (category, path), in UTF-8, kept
    /// for the next item.
    using Texts = QPair<QByteArray, QByteArray>;
    const Texts &projectTexts(int projectId);
    /// The texts written for a user, in UTF-8, kept for the next item.
    struct UserTexts {
        QByteArray nickname;
        QByteArray name;
        QByteArray mail;
    };
    const UserTexts &userTexts(int userId);

    CGenDatabase &m_db;
    CIcalDirectory &m_directory;
    CIcalUids &m_uids;
    CIcalSources &m_sources;
    QString m_uid; // of the item composed
    QString m_recurrence;
    int m_projectId = 0; // the project the item composed is in
    /// The user an item whose text names none was given; null until asked.
    QString m_defaultNickname;
    /// The series written so far, and what their texts say of each
    /// occurrence: summary, description, priority, and the days from its
    /// start to its due day (a todo).
    struct Series {
        QStringList texts;
        qint64 dueDays = 0;
    };
    QHash<QString, Series> m_series;
    bool m_usesKeptTexts = true;
    bool m_linksProjects = true;
    QDateTime m_stamp;
    icaltimetype m_icalStamp = icaltime_null_time();
    QHash<int, Texts> m_projectTexts;
    QHash<int, UserTexts> m_userTexts;
};
