#pragma once

#include "store/cgendatabase.h"

#include <QStringList>

#include <sqlite3.h>

#include <utility>

/// Records the statements run on a connection while it lives, with their
/// parameters filled in.
class StatementLog
{
public:
    explicit StatementLog(CGenDatabase &db)
        : m_db(db.handle())
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::record, this);
    }
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }

    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;

    /// The statements run since the last take.
    QStringList take() { return std::exchange(m_statements, {}); }

private:
    static int record(unsigned, void *context, void *statement, void *)
    {
        auto *log = static_cast<StatementLog *>(context);
        char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
        log->m_statements.append(QString::fromUtf8(sql));
        sqlite3_free(sql);
        return 0;
    }

    sqlite3 *m_db;
    QStringList m_statements;
};
