#pragma once

#include "cicalcomponent.h"
#include "cicalsources.h"
#include "cicaluids.h"
#include "store/ctransaction.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CGenDatabase;
struct CIcalPrepared;

/// What applying components did, summed over every component applied with
/// the same report.
struct CIcalApplyReport {
    int tasks = 0;  // tasks added or updated (occurrences included)
    int events = 0; // events added or updated (occurrences included)
    int periodicTodos = 0;
    int periodicEvents = 0;
    int logTasks = 0;
    int projects = 0; // projects added or updated
    int added = 0;    // items that were new to the data file
    int updated = 0;  // items already present by UID, updated
    /// Recurring components that have no periodic rule of their own form
    /// (COUNT, UNTIL, INTERVAL, EXDATE, several days, ...), imported as
    /// their occurrences within the window, and the items made of them.
    int expandedComponents = 0;
    int occurrences = 0;
    int skippedComponents = 0; // VJOURNAL, VFREEBUSY, unknown components, ...
    int skippedProperties = 0; // properties that do not map
    int skippedAlarms = 0;     // alarms after an item's earliest: it keeps one
    int alarmsInPast = 0;      // alarms whose moment had passed: not set
    /// The names of the properties and components skipped, with how many
    /// of each ("LOCATION", "VJOURNAL").
    QMap<QString, int> skippedNames;
    /// One line for each thing that could not be held exactly.
    QStringList notes;

    /// "DTEND (2), LOCATION, VJOURNAL": what skippedNames holds.
    QString skippedText() const;

    int total() const { return tasks + events + periodicTodos + periodicEvents + logTasks + projects; }
};

/// How a component would be applied, for the question before an import.
struct CIcalPreview {
    enum What { Task, Event, PeriodicTodo, PeriodicEvent, LogTask, Occurrences, Project, Skipped };
    What what = Skipped;
    bool present = false;            // an item with its UID is in the data file
    bool recurrenceOverride = false; // a RECURRENCE-ID component
};

/// The mapping between the rows of one data file and iCalendar (RFC 5545)
/// components, both ways:
///
/// - task (tTache) <-> VTODO: SUMMARY, DESCRIPTION, PRIORITY (1 -> 1, 2 -> 5,
///   3 -> 9), DUE as a date, or with the time of day tTacheDue holds, STATUS (COMPLETED with COMPLETED, or
///   X-PLENVO-STATUS:MARKED), CATEGORIES (the project), X-PLENVO-PROJECT
///   (the project path "Home\Kitchen"), the user as an ATTENDEE (see
///   CIcalAttendees) and as X-PLENVO-USER and X-PLENVO-USER-NAME,
///   X-PLENVO-NUMBER, X-PLENVO-CHANGED, a VALARM at the alarm moment;
/// - log row (tLogTache) <-> VTODO with STATUS:COMPLETED and X-PLENVO-LOG
///   (the day it was logged);
/// - event (tEvent) <-> VEVENT: DTSTART (VALUE=DATE with DTEND the day after
///   the last day for an event without a time), DTEND at the end tEventEnd
///   holds (read from DTEND or DURATION; without either a timed event has
///   no end and an all-day event lasts its day), SUMMARY, DESCRIPTION, PRIORITY, the user,
///   a VALARM relative to the start when the alarm was set as an interval,
///   absolute otherwise;
/// - periodic rule (tPeriodique) <-> VTODO or VEVENT with an RRULE (DAILY,
///   WEEKLY;BYDAY, MONTHLY;BYMONTHDAY, YEARLY;BYMONTH;BYMONTHDAY) whose
///   DTSTART is the next occurrence the periodic copy will make, so that
///   other programs show the same occurrences; X-PLENVO-DAYS-BEFORE and
///   X-PLENVO-LAST-COPY keep the rest of the rule.
///
/// Times of day are written with the TZID of the machine's zone (add
/// localTimeZone() to the calendar), or in UTC when the machine's zone is
/// UTC or unknown to libical: never floating. Read times in another zone, in UTC or floating are converted
/// to local time. A recurring component that no rule can hold becomes its
/// occurrences within the occurrence window (by default the next 12 months),
/// each an item of its own under the component's UID and its RECURRENCE-ID.
///
/// The mapping reads and writes through the connection it is given; every
/// write belongs in the caller's transaction (CTransaction or
/// runInTransaction): when apply() fails, roll back.
class CIcalMapping
{
public:
    /// db is not owned and must stay open while the mapping is used.
    explicit CIcalMapping(CGenDatabase &db);
    ~CIcalMapping();

    CIcalMapping(const CIcalMapping &) = delete;
    CIcalMapping &operator=(const CIcalMapping &) = delete;

    CIcalUids &uids() { return m_uids; }
    /// The texts items of other programs came with.
    CIcalSources &sources() { return m_sources; }

    // Data file -> iCalendar

    /// The component of one item, with its UID (a new item gets one, which
    /// is stored: call it inside a transaction). Null when the row is gone
    /// or cannot be read, or for a periodic rule that never occurs. For an
    /// item that keeps the text it came with (see CIcalSources), a VCALENDAR
    /// of that text with the item's component in it written anew (see
    /// CIcalKeptText) and everything else as it was, with a VTIMEZONE for
    /// every TZID named.
    CIcalComponentPtr toComponent(const CIcalItem &item);
    /// The component of item composed of its row alone, as for an item of
    /// this program's own.
    CIcalComponentPtr toOwnComponent(const CIcalItem &item);
    /// The occurrences of the series of uid, a recurring component of
    /// another program whose text is kept, that were changed here.
    QList<CIcalItem> changedOccurrences(const QString &uid);
    /// Puts onto kept (a component of calendar, a text kept for an item)
    /// what ours, composed of the item's row, holds differently in the
    /// properties this program owns (see CIcalKeptText::merge).
    bool mergeKept(icalcomponent *calendar, icalcomponent *kept, icalcomponent *ours);
    /// Calls sink with the component of every item of kind (all rows, or
    /// those of ids when given), in ID order, each as toComponent() gives
    /// it; sink takes the component and returns false to stop. False when the rows could not be read or sink
    /// stopped.
    bool forEachComponent(CIcalKind kind, const QList<int> *ids, const std::function<bool(CIcalComponentPtr)> &sink);
    /// While off, items name their project without RELATED-TO (see
    /// CIcalComposer::setLinksProjects): for a calendar the projects do not
    /// go to. Default: on.
    void setLinksProjects(bool links);
    /// The VTIMEZONE of the machine's zone, null when times are written in
    /// UTC (the zone is UTC or unknown to libical).
    CIcalComponentPtr localTimeZone() const;

    // iCalendar -> data file

    /// Applies one VTODO or VEVENT to the data file: the items stored under
    /// its UID (and RECURRENCE-ID) are updated, otherwise new items are added
    /// and their UID stored. calendar is the VCALENDAR whose VTIMEZONEs the
    /// component's TZIDs name (may be null). Other components are counted as
    /// skipped. False on a failed write; the message is in the database's
    /// CDbError or errorText().
    bool apply(icalcomponent *component, icalcomponent *calendar, CIcalApplyReport &report);
    /// apply(), and keeps source, the text the component came in, for its
    /// item when the component holds anything this program does not own.
    bool apply(icalcomponent *component, icalcomponent *calendar, CIcalApplyReport &report, const QByteArray &source);
    /// apply() in two steps, for an import that reads its components in a
    /// thread of its own: prepare() uses libical alone (so it may run in
    /// another thread than the database's while libical is used there
    /// only), applyPrepared() the database alone.
    CIcalPrepared prepare(icalcomponent *component, icalcomponent *calendar) const;
    bool applyPrepared(const CIcalPrepared &prepared, CIcalApplyReport &report);
    /// Starts many applies in one transaction (an import): the statements
    /// stay prepared (the UIDs are looked up one at a time, so that memory
    /// does not grow with the import) and the task counts of the
    /// projects are written at endBatch(), which ends what the statements
    /// read. False on a failed write.
    void beginBatch();
    bool endBatch();
    /// What apply would do with component, without writing.
    CIcalPreview preview(icalcomponent *component, icalcomponent *calendar);
    /// Deletes every item stored under uid, with its alarm and its UID;
    /// the number deleted in *removed. False on a failed write.
    bool removeByUid(const QString &uid, int *removed = nullptr);

    /// The days whose occurrences a recurring component that no rule can
    /// hold is imported as: [from, until). Default: today and the next 12 months.
    void setOccurrenceWindow(const QDate &from, const QDate &until);
    QDate windowFrom() const { return m_windowFrom; }
    QDate windowUntil() const { return m_windowUntil; }
    /// The top project imported tasks go to when they name none ("Imported").
    void setDefaultProject(const QString &name) { m_defaultProject = name; }
    QString defaultProject() const { return m_defaultProject; }
    /// The UIDs that todos of the calendar applied name as their parent:
    /// a todo of one of them is a project. A todo marked by X-PLENVO-KIND
    /// is one anyway.
    void setParentUids(const QSet<QString> &uids) { m_parentUids = uids; }
    QSet<QString> parentUids() const { return m_parentUids; }
    /// The user imported items go to when they name none; empty (the
    /// default): the first user of the file.
    void setDefaultNickname(const QString &nickname) { m_defaultNickname = nickname; }
    QString defaultNickname() const { return m_defaultNickname; }

    /// The last failure of apply that is not the database's.
    QString errorText() const { return m_errorText; }

private:
    void resetStatements();

    class Impl;
    CIcalUids m_uids;
    CIcalSources m_sources;
    std::unique_ptr<Impl> d;
    QDate m_windowFrom;
    QDate m_windowUntil;
    QString m_defaultProject;
    QString m_defaultNickname;
    QSet<QString> m_parentUids;
    QString m_errorText;
    bool m_batch = false;
};
