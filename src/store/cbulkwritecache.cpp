#include "cbulkwritecache.h"

#include "cgendatabase.h"

#include <sqlite3.h>

namespace {

constexpr qint64 bulkCacheKiB = 65536;

/// The connection's cache_size (pages, or KiB when negative); false when it
/// cannot be read.
bool cacheSize(sqlite3 *db, qint64 &size)
{
    sqlite3_stmt *stmt = nullptr;
    bool read = false;
    if (sqlite3_prepare_v2(db, "PRAGMA cache_size", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW) {
        size = sqlite3_column_int64(stmt, 0);
        read = true;
    }
    sqlite3_finalize(stmt);
    return read;
}

bool setCacheSize(sqlite3 *db, qint64 size)
{
    const QByteArray sql = "PRAGMA cache_size = " + QByteArray::number(size);
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

CBulkWriteCache::CBulkWriteCache(CGenDatabase &db)
    : m_db(db)
{
    sqlite3 *handle = m_db.handle();
    // A size in KiB (negative) below ours is raised; one that keeps more,
    // or one set in pages, is left as it is.
    if (handle && cacheSize(handle, m_previous) && m_previous < 0 && -m_previous < bulkCacheKiB)
        m_set = setCacheSize(handle, -bulkCacheKiB);
}

CBulkWriteCache::~CBulkWriteCache()
{
    if (m_set && m_db.handle())
        setCacheSize(m_db.handle(), m_previous);
}
