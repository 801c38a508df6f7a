/*
 * Runs SQL through the SQLite C API and reads each result cell as text. One path prepares and
 * finalizes a statement around a single read; the other keeps prepared statements in RawStatements
 * by their text. Both end in the same stepping loop, which resets the statement so that it can run
 * again.
 */
#include "rawsqlite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

int rawRead(sqlite3_stmt *stmt)
{
    int rows = 0;
    qint64 bytes = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            // Reading the text first makes the byte count below that of the UTF-8 text;
            // DoNotOptimize keeps the compiler from dropping the read.
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
            bytes += sqlite3_column_bytes(stmt, i);
        }
    }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(bytes);
    return rows;
}

int rawRead(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr);
    const int rows = rawRead(stmt);
    sqlite3_finalize(stmt);
    return rows;
}

QString headerCountsSql(const QString &condition)
{
    QString sql = u"SELECT count(CASE WHEN tTache.Status = 1 THEN 1 END), count(CASE WHEN tTache.Status = 2 THEN 1 END) "
                  "FROM (tTache INNER JOIN tCollaborateur ON tTache.Qui = tCollaborateur.ID) "
                  "INNER JOIN tProjet ON tTache.Projet = tProjet.ID WHERE tTache.Status IN (1, 2)"_s;
    if (!condition.isEmpty())
        sql += u" AND ("_s + condition + u')';
    return sql;
}

RawStatements::~RawStatements()
{
    // The connection is not closed here; these statements have to be finalized before its owner
    // closes it.
    for (auto &[sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
}

sqlite3_stmt *RawStatements::get(const QString &sql)
{
    // A new key starts with a null handle, and the reference lets the prepare call below write
    // straight into the map.
    sqlite3_stmt *&stmt = m_statements[sql];
    if (!stmt) {
        const QByteArray text = sql.toUtf8();
        sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    }
    return stmt;
}

int RawStatements::read(const QStringList &sql)
{
    int rows = 0;
    for (const QString &statement : sql)
        rows += rawRead(get(statement));
    return rows;
}
