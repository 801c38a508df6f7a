/*
 * Runs SQLite statements with bound values and keeps prepared ones for reuse. A statement is
 * prepared on construction, bound, then stepped by next or exec; when next reaches the end, the
 * reset is put off until the following bind or step. Failures set m_failed and the database's
 * error instead of throwing. The database object must outlive both classes, which hold a reference
 * to it.
 */
#include "cquery.h"

#include "cgendatabase.h"

#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

CQuery::CQuery(CGenDatabase &db, const char *sql)
    : m_db(db)
    , m_sql(sql)
{
    if (!db.IsOpen()) {
        m_failed = true;
        if (db.error())
            db.error()->set(7, QString());
        return;
    }
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        failWith(u"cannot prepare"_s);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

CQuery::~CQuery()
{
    sqlite3_finalize(m_stmt);
}

void CQuery::failWith(const QString &what)
{
    m_failed = true;
    if (m_db.error())
        m_db.error()->set(8,
                          what + u": "_s + QString::fromUtf8(sqlite3_errmsg(m_db.handle())) + u" ("_s
                              + QString::fromUtf8(m_sql) + u')');
}

void CQuery::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
    m_pendingReset = false;
}

void CQuery::bind(int index, const QString &value)
{
    if (!m_stmt)
        return;
    // SQLite refuses to bind to a statement that was stepped and not reset. A loop over next()
    // that is left early sets no pending reset, so reset() must be called before binding again.
    if (m_pendingReset)
        reset();
    if (value.isNull()) {
        sqlite3_bind_null(m_stmt, index);
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is gone when this method returns.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void CQuery::bind(int index, qint64 value)
{
    if (!m_stmt)
        return;
    if (m_pendingReset)
        reset();
    sqlite3_bind_int64(m_stmt, index, value);
}

void CQuery::bindNull(int index)
{
    if (!m_stmt)
        return;
    if (m_pendingReset)
        reset();
    sqlite3_bind_null(m_stmt, index);
}

bool CQuery::next()
{
    if (!m_stmt)
        return false;
    if (m_pendingReset)
        reset();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_pendingReset = true;
    if (rc != SQLITE_DONE)
        failWith(u"cannot run"_s);
    return false;
}

bool CQuery::exec()
{
    if (!m_stmt)
        return false;
    if (m_pendingReset)
        reset();
    const int rc = sqlite3_step(m_stmt);
    reset();
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    failWith(u"cannot run"_s);
    return false;
}

QString CQuery::text(int column) const
{
    // The text is fetched before its length, since fetching it may convert the value to UTF-8 and
    // change the byte count.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return QString();
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

qint64 CQuery::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

bool CQuery::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 CQuery::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db.handle());
}

CQueryCache::CQueryCache(CGenDatabase &db)
    : m_db(db)
{
}

CQueryCache::~CQueryCache()
{
    qDeleteAll(m_queries);
}

CQuery &CQueryCache::operator()(const QByteArray &sql)
{
    auto found = m_queries.constFind(sql);
    if (found != m_queries.cend()) {
        (*found)->reset();
        return **found;
    }
    // A statement that failed to prepare is not kept: the next use tries again.
    auto *query = new CQuery(m_db, sql.constData());
    if (!query->isValid()) {
        // Keeps the failed query alive for the caller until the next failure on this thread
        // replaces it, so the reference must not be held for long.
        static thread_local std::unique_ptr<CQuery> failed;
        failed.reset(query);
        return *query;
    }
    m_queries.insert(sql, query);
    return *query;
}

void CQueryCache::resetAll()
{
    for (CQuery *query : std::as_const(m_queries))
        query->reset();
}
