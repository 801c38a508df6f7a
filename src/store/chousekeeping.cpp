#include "chousekeeping.h"

#include "cbulkwritecache.h"

#include "store/cbackupstore.h"
#include "core/cclock.h"
#include "store/cdatecalc.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprompt.h"
#include "store/crecordedchange.h"
#include "store/ctaskchanges.h"
#include "store/ctransaction.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A log row takes the positions 0 (ID) to 10 (UpProjet) of a task row; the
// task's alarm (11) stays behind.
constexpr int loggedColumnCount = 11;
constexpr int doneDateColumn = 8;

// tIcalUid.Kind of a task and of a log row.
constexpr int icalKindTask = 0;
constexpr int icalKindLogTask = 3;

const QString doneTasks = u"tTache.[Status] > 1"_s;

const QString unreferencedAlarms =
    u"tAlarme.[ID] NOT IN (SELECT tTache.[Alarme] FROM tTache WHERE tTache.[Alarme] <> 0)"
    u" AND tAlarme.[ID] NOT IN (SELECT tEvent.[Alarme] FROM tEvent WHERE tEvent.[Alarme] <> 0)"_s;

QString dayText(const QDate &day)
{
    return day.toString(u"yyyy-MM-dd"_s);
}

QString bracketed(const QString &name)
{
    return u'[' + name + u']';
}

} // namespace

CHousekeeping::CHousekeeping(CGenDatabase &db)
    : m_db(db)
{
}

bool CHousekeeping::columnNames(const QString &table, QStringList &names)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!m_db.OpenRecordset(rs, u"PRAGMA table_info("_s + table + u')'))
        return false;
    names.clear();
    while (m_db.Next(rs.get()))
        names.append(rs->GetField(1));
    return true;
}

bool CHousekeeping::CopyToLog()
{
    const QString today = dayText(CClock::today());

    // The log row is filled by column position, whatever the columns are
    // called, so the statement is made from both tables' own column order.
    QStringList taskColumns;
    QStringList logColumns;
    if (!columnNames(u"tTache"_s, taskColumns) || !columnNames(u"tLogTache"_s, logColumns))
        return false;
    if (taskColumns.size() < loggedColumnCount || logColumns.size() < loggedColumnCount) {
        if (m_db.error())
            m_db.error()->set(8, u"tTache and tLogTache need at least 11 columns"_s);
        return false;
    }
    // Each log row takes the next ID after the log's highest, in the order
    // of the tasks, so that the UIDs of the tasks can follow them there
    // before the tasks are gone. An AUTOINCREMENT table never gives an ID
    // twice: the highest ever given counts too.
    const QString logRow = u"?1 + row_number() OVER (ORDER BY tTache.rowid)"_s;
    QStringList into{bracketed(logColumns[0])};
    QStringList values{logRow};
    for (int i = 1; i < loggedColumnCount; ++i) {
        into.append(bracketed(logColumns[i]));
        values.append(i == doneDateColumn ? u"?2"_s : u"tTache."_s + bracketed(taskColumns[i]));
    }
    const QString copy = u"INSERT INTO tLogTache ("_s + into.join(u", "_s) + u") SELECT "_s + values.join(u", "_s)
        + u" FROM tTache WHERE "_s + doneTasks + u" ORDER BY tTache.rowid"_s;
    // A UID left behind by a log row deleted since would stand in the way.
    const QString clearUids = u"DELETE FROM tIcalUid WHERE Kind = ?2 AND ItemID > ?1"_s;
    const QString carryUids =
        u"UPDATE tIcalUid SET Kind = ?2, ItemID = moved.logRow FROM (SELECT tTache.rowid AS task, "_s + logRow
        + u" AS logRow FROM tTache WHERE "_s + doneTasks
        + u") AS moved WHERE tIcalUid.Kind = ?3 AND tIcalUid.ItemID = moved.task"_s;

    const CBulkWriteCache cache(m_db);
    return runInTransaction(m_db, [&] {
        qint64 lastLogRow = 0;
        if (!lastLogRowEver(lastLogRow))
            return false;
        // Most files have never been exported: the tasks have no UIDs to carry.
        const int taskUids = m_db.CountRows(u"SELECT 1 FROM tIcalUid WHERE Kind = %1 LIMIT 1"_s.arg(icalKindTask));
        const bool carried = taskUids == 0
            || (taskUids > 0 && m_db.Execute(clearUids, {lastLogRow, icalKindLogTask})
                && m_db.Execute(carryUids, {lastLogRow, icalKindLogTask, icalKindTask}));
        return carried && m_db.Execute(copy, {lastLogRow, today})
            && m_db.Execute(u"DELETE FROM tTache WHERE "_s + doneTasks)
            && m_db.Execute(u"DELETE FROM tAlarme WHERE "_s + unreferencedAlarms);
    });
}

bool CHousekeeping::lastLogRowEver(qint64 &id)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!m_db.OpenFirst(rs,
                        u"SELECT max(coalesce((SELECT max(rowid) FROM tLogTache), 0),"
                        u" coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'tLogTache'), 0))"_s))
        return false;
    id = rs->GetField(0).toLongLong();
    return true;
}

bool CHousekeeping::PurgeLog(int days)
{
    if (days <= 0)
        return m_db.DeleteAll(u"tLogTache"_s);
    return m_db.Execute(u"DELETE FROM tLogTache WHERE tLogTache.[Quand] < ?"_s, {dayText(purgeLogCutOff(days))});
}

QDate CHousekeeping::purgeLogCutOff(int days)
{
    return CClock::now().addSecs(-qint64(days) * 86400).date();
}

bool CHousekeeping::PurgeAgenda(int days)
{
    const QDate cutOff = CDateCalc().AddDays(CClock::today(), -days);
    return m_db.Execute(u"DELETE FROM tEvent WHERE tEvent.[Quand] < ?"_s, {dayText(cutOff)});
}

bool runOpeningHousekeeping(CGenDatabase &db, const CHousekeepingOptions &options)
{
    CHousekeeping housekeeping(db);
    bool ok = true;
    if (options.autoPurge)
        ok = housekeeping.CopyToLog() && ok;
    if (options.autoDelete)
        ok = housekeeping.PurgeLog(options.autoDeleteDays) && ok;
    if (options.autoDeleteAgenda)
        ok = housekeeping.PurgeAgenda(options.autoDeleteAgendaDays) && ok;
    // The journal of task writes keeps its latest entries only.
    ok = CTaskChanges::prune(db) && ok;
    return ok;
}

bool runCopyToLogCommand(CGenDatabase &db, CPrompt &prompt)
{
    if (!prompt.askYesNo(u"You are going to copy the done tasks to the log file. Do you want to continue?"_s))
        return false;
    if (!backUpBeforeBulkChange(db.path(), prompt))
        return false;
    const CRecordedChange step(db, u"Copy to log"_s);
    CHousekeeping(db).CopyToLog();
    return true;
}
