#include "cstatementcache.h"

#include <sqlite3.h>

#include <utility>

CStatementCache::~CStatementCache()
{
    clear();
}

sqlite3_stmt *CStatementCache::take(sqlite3 *db, const QString &sql, int *rc)
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->sql == sql) {
            sqlite3_stmt *stmt = it->stmt;
            m_entries.erase(std::next(it).base());
            *rc = SQLITE_OK;
            return stmt;
        }
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    *rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    return stmt;
}

void CStatementCache::give(const QString &sql, sqlite3_stmt *stmt)
{
    if (!stmt)
        return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (m_entries.size() >= capacity) {
        sqlite3_finalize(m_entries.front().stmt);
        m_entries.erase(m_entries.begin());
    }
    m_entries.push_back({sql, stmt});
}

void CStatementCache::clear()
{
    for (const Entry &entry : m_entries)
        sqlite3_finalize(entry.stmt);
    m_entries.clear();
}

int CStatement::prepare(sqlite3 *db, const QString &sql)
{
    release();
    int rc = SQLITE_OK;
    if (m_cache) {
        m_stmt = m_cache->take(db, sql, &rc);
        m_sql = sql;
        return rc;
    }
    const QByteArray utf8 = sql.toUtf8();
    return sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
}

void CStatement::swap(CStatement &other)
{
    std::swap(m_cache, other.m_cache);
    std::swap(m_sql, other.m_sql);
    std::swap(m_stmt, other.m_stmt);
}

void CStatement::release()
{
    if (m_cache)
        m_cache->give(m_sql, m_stmt);
    else
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}
