#include "ctaskcounts.h"

#include "cgendatabase.h"
#include "cgenrecordset.h"

#include <memory>

using namespace Qt::StringLiterals;

bool CTaskCounts::read(CGenDatabase &db, const QString &condition, int &open, int &done)
{
    // The stamp is taken before reading: a write meanwhile is counted next time.
    const qint64 stamp = db.writeStamp();
    if (m_valid && m_db == &db && m_path == db.path() && m_stamp == stamp && m_condition == condition) {
        open = m_open;
        done = m_done;
        return true;
    }
    m_valid = false;
    QString sql =
        u"SELECT count(CASE WHEN tTache.Status = 1 THEN 1 END), count(CASE WHEN tTache.Status = 2 THEN 1 END) "
        "FROM (tTache INNER JOIN tCollaborateur ON tTache.Qui = tCollaborateur.ID) "
        "INNER JOIN tProjet ON tTache.Projet = tProjet.ID WHERE tTache.Status IN (1, 2)"_s;
    if (!condition.isEmpty())
        sql += u" AND ("_s + condition + u')';
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenFirst(rs, sql))
        return false;
    m_open = open = rs->GetFieldInt(0);
    m_done = done = rs->GetFieldInt(1);
    m_db = &db;
    m_path = db.path();
    m_condition = condition;
    m_stamp = stamp;
    m_valid = true;
    return true;
}
