#pragma once

#include <QtGlobal>

class CGenDatabase;

/// While it lives, lets the connection keep up to 64 MiB of the file's pages
/// in memory instead of SQLite's 2 MiB: a write of many thousand rows (a
/// copy to log, its undo) then changes its pages in memory rather than
/// spilling half-written pages to the journal and reading them back. The
/// connection's own cache size comes back at its end; the memory is taken
/// only as pages are used.
class CBulkWriteCache
{
public:
    explicit CBulkWriteCache(CGenDatabase &db);
    ~CBulkWriteCache();

    CBulkWriteCache(const CBulkWriteCache &) = delete;
    CBulkWriteCache &operator=(const CBulkWriteCache &) = delete;

private:
    CGenDatabase &m_db;
    qint64 m_previous = 0;
    bool m_set = false;
};
