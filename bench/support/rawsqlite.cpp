/*
 * Runs SQL through SQLite's C interface and reads the results in full, handing the values to the
 * benchmark library so that the reads are not optimized away. A statement is prepared for one read
 * or kept by RawStatements for later ones, and both ways end in the same stepping loop. The
 * connection stays the caller's: nothing here opens or closes it.
 */
#include "rawsqlite.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

void rawExec(sqlite3 *db, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(text + ": " + sql.toStdString());
    }
}

void copyDataFile(const QString &source, const QString &target)
{
    QFile::remove(target);
    // A journal left beside the new copy could be rolled back into it by SQLite.
    QFile::remove(target + u"-journal"_s);
    if (!QFile::copy(source, target))
        throw std::runtime_error("cannot copy " + source.toStdString());
    // The copy takes over the source's permissions, so one made from a read-only file needs write
    // access added.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

int rawRead(sqlite3_stmt *stmt)
{
    int rows = 0;
    qint64 bytes = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            // Text comes before bytes: the length is then that of the UTF-8 form.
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
    QString sql =
        u"SELECT count(CASE WHEN tTache.Status = 1 THEN 1 END), count(CASE WHEN tTache.Status = 2 THEN 1 END) "
        "FROM (tTache INNER JOIN tCollaborateur ON tTache.Qui = tCollaborateur.ID) "
        "INNER JOIN tProjet ON tTache.Projet = tProjet.ID WHERE tTache.Status IN (1, 2)"_s;
    // The parentheses keep an OR inside condition from escaping the status test.
    if (!condition.isEmpty())
        sql += u" AND ("_s + condition + u')';
    return sql;
}

RawStatements::~RawStatements()
{
    // The statements must go before their connection is closed, so this object has to end first.
    for (auto &[sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
}

sqlite3_stmt *RawStatements::get(const QString &sql)
{
    // A reference into the map: a new text starts as null, and preparing fills the entry itself.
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
