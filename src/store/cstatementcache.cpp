/*
 * Keeps idle prepared statements for reuse and lends each to one user at a time. CStatement takes
 * one in prepare() and gives it back in release(), or finalizes it when it has no cache; the cache
 * must outlive it.
 */
#include "cstatementcache.h"

#include <sqlite3.h>

#include <utility>

CStatementCache::~CStatementCache()
{
    clear();
}

sqlite3_stmt *CStatementCache::take(sqlite3 *db, const QString &sql, int *rc,
                                    std::shared_ptr<const CRecordShape> *shape)
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->sql == sql) {
            sqlite3_stmt *stmt = it->stmt;
            *shape = std::move(it->shape);
            // base() of the next reverse position points at this very entry. With the entry
            // removed, a second user of the same text gets a newly prepared statement, not the one
            // in use.
            m_entries.erase(std::next(it).base());
            *rc = SQLITE_OK;
            return stmt;
        }
    }
    shape->reset();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    *rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    return stmt;
}

void CStatementCache::give(const QString &sql, sqlite3_stmt *stmt, std::shared_ptr<const CRecordShape> shape)
{
    if (!stmt)
        return;
    // The reset ends the read and its lock; cleared bindings keep old values out of the next run.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (m_entries.size() >= capacity) {
        sqlite3_finalize(m_entries.front().stmt);
        m_entries.erase(m_entries.begin());
    }
    m_entries.push_back({sql, stmt, std::move(shape)});
}

// Statements lent out are not in the list and stay open.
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
        m_stmt = m_cache->take(db, sql, &rc, &m_shape);
        m_sql = sql;
        return rc;
    }
    const QByteArray utf8 = sql.toUtf8();
    return sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
}

void CStatement::discard()
{
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_shape.reset();
}

void CStatement::takeStatementOf(CStatement &other)
{
    // m_sql and m_shape stay, so release() files the taken statement under this object's text.
    sqlite3_finalize(m_stmt);
    m_stmt = std::exchange(other.m_stmt, nullptr);
}

void CStatement::release()
{
    if (m_cache)
        m_cache->give(m_sql, m_stmt, std::move(m_shape));
    else
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_shape.reset();
}
