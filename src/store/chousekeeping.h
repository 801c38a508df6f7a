#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class CGenDatabase;
class CPrompt;

/// The housekeeping that keeps a data file small: moving finished tasks to
/// the log, and deleting old log rows and old events. Failures are recorded
/// in the connection's CDbError and reported as false; nothing is shown.
class CHousekeeping
{
public:
    explicit CHousekeeping(CGenDatabase &db);

    /// Copies every task whose status is above 1 (done or marked) into
    /// tLogTache, column by column position: 1 to 7 and 9 to 10 from the
    /// task, 8 (Quand) the day of the copy, the task's alarm left out. Then
    /// deletes those tasks and every alarm row no task or event refers to.
    /// A task's iCalendar UID (tIcalUid) goes with it to its log row, so
    /// that an export or a sync names the log row as the same item.
    /// All of it is one transaction: a failure, or the program being killed,
    /// leaves the file as it was, so no task is ever both in the list and in
    /// the log.
    bool CopyToLog();

    /// Deletes the log rows done more than days × 24 hours ago (before that
    /// moment's day); days of 0 or less empties the log.
    bool PurgeLog(int days);
    /// The day before which PurgeLog(days) deletes, for days above 0.
    static QDate purgeLogCutOff(int days);

    /// Deletes the events dated before today moved back by days calendar
    /// days; 0 deletes every event before today.
    bool PurgeAgenda(int days);

private:
    /// The names of table's columns in table order; false when they cannot be read.
    bool columnNames(const QString &table, QStringList &names);
    /// The highest ID tLogTache has ever given (0 for none).
    bool lastLogRowEver(qint64 &id);

    CGenDatabase &m_db;
};

/// The housekeeping options of section "Options", with their defaults.
struct CHousekeepingOptions {
    int autoPurge = 0;             // "AutoPurge": copy done tasks to the log
    int autoDelete = 0;            // "AutoDelete": purge the log ...
    int autoDeleteDays = 60;       // ... "AutoDeleteDays"
    int autoDeleteAgenda = 1;      // "AutoDeleteAgenda": purge old events ...
    int autoDeleteAgendaDays = 60; // ... "AutoDeleteAgendaDays"
};

/// The housekeeping that runs each time a data file is opened, each step only
/// when its option is on, in this order: copy to the log, purge the log,
/// purge the agenda. So tasks done before the file was opened are in the log
/// when it is purged. Then the journal of task writes is cut to its latest
/// entries. A failing step does not stop the next ones; returns
/// false when any step that ran failed.
bool runOpeningHousekeeping(CGenDatabase &db, const CHousekeepingOptions &options);

/// The "Copy to log" command: asks the user first and copies only on Yes.
/// Returns true when the copy was run (whether or not it succeeded), that is
/// when the current list should be refreshed.
bool runCopyToLogCommand(CGenDatabase &db, CPrompt &prompt);
