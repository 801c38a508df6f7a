/*
 * Keeps the open and done counts and brings them up to date at the least cost. An unchanged write
 * stamp returns them as they are. If only this connection has written, the journal names the tasks
 * written and their noted statuses are exchanged for the present ones. In any other case, or when
 * a note is missing, both counts are read again in full. For the cheap path, noteBeforeWrite() has
 * to run before the tasks are written.
 */
#include "ctaskcounts.h"

#include "cgendatabase.h"
#include "cgenrecordset.h"
#include "ctaskchanges.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// More tasks written than this are counted again with all the others.
constexpr int mostTasksAdjusted = 200;

// The inner joins leave out a task whose user or project has no row. The text ends inside its
// WHERE clause, so further conditions can follow with AND.
const QString countedTasks = u"FROM (tTache INNER JOIN tCollaborateur ON tTache.Qui = tCollaborateur.ID) "
                             "INNER JOIN tProjet ON tTache.Projet = tProjet.ID WHERE tTache.Status IN (1, 2)"_s;

// The parentheses keep an OR inside condition from bypassing the conditions already in sql.
QString withCondition(QString sql, const QString &condition)
{
    if (!condition.isEmpty())
        sql += u" AND ("_s + condition + u')';
    return sql;
}

/// The part of the stamp that only another connection's commit moves.
qint64 othersPart(qint64 stamp)
{
    return stamp >> 32;
}

} // namespace

bool CTaskCounts::read(CGenDatabase &db, const QString &condition, int &open, int &done)
{
    // The stamp is taken before reading: a write meanwhile is counted next time.
    const qint64 stamp = db.writeStamp();
    // The path is compared as well as the object, so counts are not carried over when the same
    // object has another file open.
    const bool same = m_valid && m_db == &db && m_path == db.path() && m_condition == condition;
    if (same && (m_stamp == stamp || (othersPart(m_stamp) == othersPart(stamp) && adjust(db)))) {
        // This compares with the old stamp, so it has to come before the stamp is replaced.
        m_lastRead = m_stamp == stamp ? Read::Kept : Read::Adjusted;
        m_stamp = stamp;
        open = m_open;
        done = m_done;
        return true;
    }
    // From here a failed read leaves no counts that a later call could take for valid ones.
    clear();
    const qint64 mark = CTaskChanges::lastMark(db);
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenFirst(rs,
                      withCondition(u"SELECT count(CASE WHEN tTache.Status = 1 THEN 1 END), "
                                    "count(CASE WHEN tTache.Status = 2 THEN 1 END) "_s
                                        + countedTasks,
                                    condition)))
        return false;
    m_open = open = rs->GetFieldInt(0);
    m_done = done = rs->GetFieldInt(1);
    m_db = &db;
    m_path = db.path();
    m_condition = condition;
    m_stamp = stamp;
    m_mark = mark;
    m_valid = true;
    m_lastRead = Read::Counted;
    return true;
}

void CTaskCounts::noteBeforeWrite(CGenDatabase &db, const QList<int> &taskIds)
{
    // What a task counted is of use only as it was when the counts were read.
    if (!m_valid || m_db != &db || m_path != db.path() || othersPart(db.writeStamp()) != othersPart(m_stamp)
        || m_mark < 0 || CTaskChanges::lastMark(db) != m_mark) {
        // Earlier notes go too, since they can no longer be matched with the counts kept.
        m_noted.clear();
        return;
    }
    QHash<int, int> status;
    if (taskIds.isEmpty() || !countedStatus(db, m_condition, taskIds, status))
        return;
    // A task missing from the result is noted as 0, which differs from having no note: adjust()
    // accepts the first and gives up on the second.
    for (const int id : taskIds)
        m_noted.insert(id, status.value(id, 0));
}

void CTaskCounts::clear()
{
    m_valid = false;
    m_noted.clear();
}

// IDs that do not count under condition get no entry in status. The IDs are bound as values, one
// placeholder each.
bool CTaskCounts::countedStatus(CGenDatabase &db, const QString &condition, const QList<int> &ids,
                                QHash<int, int> &status)
{
    std::unique_ptr<CGenRecordSet> rs;
    const QString sql = withCondition(u"SELECT tTache.ID, tTache.Status "_s + countedTasks, condition)
        + u" AND tTache.ID IN ("_s + CGenDatabase::placeholders(ids.size()) + u')';
    if (!db.OpenRecordset(rs, sql, CGenDatabase::idValues(ids)))
        return false;
    while (db.Next(rs.get()))
        status.insert(rs->GetFieldInt(0), rs->GetFieldInt(1));
    return true;
}

bool CTaskCounts::adjust(CGenDatabase &db)
{
    const qint64 mark = CTaskChanges::lastMark(db);
    QList<int> written;
    if (!CTaskChanges::writtenSince(db, m_mark, mostTasksAdjusted, written))
        return false;
    // Without the status from before the write, it is unknown which count to lower. All such
    // checks precede the first change to the counts.
    for (const int id : std::as_const(written)) {
        if (!m_noted.contains(id))
            return false;
    }
    QHash<int, int> now;
    if (!written.isEmpty() && !countedStatus(db, m_condition, written, now))
        return false;
    const auto count = [this](int status, int by) {
        if (status == 1)
            m_open += by;
        else if (status == 2)
            m_done += by;
    };
    // A task noted as 1 that now has status 2 turns 5 open and 3 done into 4 and 4. A deleted task
    // is only subtracted, and status 0 changes neither count.
    for (const int id : std::as_const(written)) {
        count(m_noted.value(id), -1);
        count(now.value(id, 0), 1);
    }
    m_noted.clear();
    m_mark = mark;
    return true;
}
