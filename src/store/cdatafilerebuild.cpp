/*
 * Copies what can still be read of a damaged SQLite file into a fresh file and then swaps the two.
 * build() opens the damaged file read-only, remakes its tables in a hidden file beside it, has
 * copyRows() walk them by rowid and step around pages that fail, then adds the indexes, views and
 * triggers and checks the result. m_built records that all of this succeeded, and replace()
 * refuses to run without it. m_replaced tells the destructor whether the hidden file is a leftover
 * to delete. Failures pass through fail(), so error() holds the latest one.
 */
#include "cdatafilerebuild.h"

#include "cbackupjob.h"
#include "cbackupstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString engineText(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : u"out of memory"_s;
}

bool exec(sqlite3 *db, const QString &sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString quotedName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

int firstInt(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    int value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

QString textOf(sqlite3_stmt *stmt, int column)
{
    const auto *text = sqlite3_column_text(stmt, column);
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

/// One entry of the damaged file's schema.
struct SchemaEntry {
    QString type;
    QString name;
    QString sql;
};

} // namespace

CDataFileRebuild::CDataFileRebuild(const QString &dataFile)
    : m_dataFile(dataFile)
{
    // The rebuilt file lies in the data file's own folder because rename() in replace() cannot
    // cross file systems. The process ID in the name keeps two running programs from writing the
    // same file.
    const QFileInfo info(dataFile);
    m_rebuilt = info.absolutePath() + u"/."_s + info.fileName() + u".rebuilt-"_s + QString::number(::getpid());
}

CDataFileRebuild::~CDataFileRebuild()
{
    if (!m_replaced)
        QFile::remove(m_rebuilt);
}

bool CDataFileRebuild::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool CDataFileRebuild::lostRows() const
{
    return std::any_of(m_tables.begin(), m_tables.end(), [](const TableRows &rows) { return rows.partly; });
}

bool CDataFileRebuild::build()
{
    m_built = false;
    m_tables.clear();
    QFile::remove(m_rebuilt);
    // The damaged file is read on a connection of its own: a page that cannot
    // be read must not touch the writes into the rebuilt file.
    sqlite3 *source = nullptr;
    sqlite3 *db = nullptr;
    // Covers every return below. sqlite3_close() does nothing for a null handle, and it refuses a
    // connection that still has statements, so those are finalized before this guard runs.
    const auto close = qScopeGuard([&] {
        sqlite3_close(db);
        sqlite3_close(source);
    });
    if (sqlite3_open_v2(QFile::encodeName(m_dataFile).constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return fail(u"Cannot read %1: %2"_s.arg(m_dataFile, engineText(source)));
    // Every page is checked as it is read, so that the cells of a damaged
    // page are refused instead of read from wherever its pointers lead.
    exec(source, u"PRAGMA cell_size_check = ON"_s);
    // The rebuilt file takes the data file's place: it is no more open to others.
    if (!CBackupJob::createEmptyLike(m_rebuilt, m_dataFile))
        return fail(u"Cannot write %1: %2"_s.arg(m_rebuilt, QString::fromLocal8Bit(strerror(errno))));
    if (sqlite3_open_v2(QFile::encodeName(m_rebuilt).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK)
        return fail(u"Cannot write %1: %2"_s.arg(m_rebuilt, engineText(db)));

    QList<SchemaEntry> schema;
    {
        sqlite3_stmt *stmt = nullptr;
        // Indexes that the engine makes by itself for UNIQUE and PRIMARY KEY have a NULL sql; they
        // come back with their table and must not be created a second time.
        if (sqlite3_prepare_v2(source, "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL", -1, &stmt,
                               nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                schema.append(SchemaEntry{textOf(stmt, 0), textOf(stmt, 1), textOf(stmt, 2)});
        }
        // sqlite3_finalize() returns the error that ended the loop, so a list that broke off
        // halfway is refused rather than taken as the whole schema. After a failed prepare stmt is
        // null and finalize reports SQLITE_OK; the empty list catches that case.
        const int read = sqlite3_finalize(stmt);
        if (read != SQLITE_OK || schema.isEmpty())
            return fail(u"The list of tables of %1 cannot be read: %2"_s.arg(m_dataFile, engineText(source)));
    }

    // The rebuilt file is thrown away when anything fails: it needs no journal.
    if (!exec(db,
              u"PRAGMA page_size = %1; PRAGMA user_version = %2; PRAGMA journal_mode = OFF; "
              "PRAGMA synchronous = OFF; BEGIN"_s.arg(firstInt(source, "PRAGMA page_size"))
                  .arg(firstInt(source, "PRAGMA user_version"))))
        return fail(u"Cannot write %1: %2"_s.arg(m_rebuilt, engineText(db)));
    // Names starting with sqlite_ are reserved: the engine refuses a CREATE TABLE for them and
    // makes such tables itself, sqlite_sequence along with the first AUTOINCREMENT table.
    const auto isTable = [](const SchemaEntry &entry) {
        return entry.type == u"table"_s && !entry.name.startsWith(u"sqlite_"_s, Qt::CaseInsensitive);
    };
    for (const SchemaEntry &entry : schema) {
        if (isTable(entry) && !exec(db, entry.sql))
            return fail(u"The table %1 cannot be made afresh: %2"_s.arg(entry.name, engineText(db)));
    }
    for (const SchemaEntry &entry : schema) {
        if (!isTable(entry))
            continue;
        // Unreadable pages do not end the build, they only mark rows.partly. copyRows() returns
        // false when the new file cannot be written.
        TableRows rows{entry.name};
        if (!copyRows(source, db, entry.name, rows))
            return false;
        m_tables.append(rows);
    }
    // The counters of AUTOINCREMENT keys, where the file has them.
    if (std::any_of(schema.begin(), schema.end(), [](const SchemaEntry &entry) {
            return entry.name.compare(u"sqlite_sequence"_s, Qt::CaseInsensitive) == 0;
        })) {
        TableRows counters{u"sqlite_sequence"_s};
        if (!copyRows(source, db, counters.table, counters))
            return false;
    }
    // Indexes are made from the copied rows, then the triggers, which must
    // not fire on the copy.
    for (const QString &type : {u"index"_s, u"view"_s, u"trigger"_s}) {
        // Views come before triggers because an INSTEAD OF trigger needs its view. A unique index
        // fails here if the copied rows hold duplicates, and the build fails with it.
        for (const SchemaEntry &entry : schema) {
            if (entry.type == type && !exec(db, entry.sql))
                return fail(u"The %1 %2 cannot be made afresh: %3"_s.arg(type, entry.name, engineText(db)));
        }
    }
    if (!exec(db, u"COMMIT"_s))
        return fail(u"Cannot write %1: %2"_s.arg(m_rebuilt, engineText(db)));

    sqlite3_stmt *check = nullptr;
    QString result;
    // The argument 1 stops the check at its first finding, which is enough to refuse the file. An
    // empty result means that the check itself could not run, and then the engine's message is
    // reported.
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &check, nullptr) == SQLITE_OK
        && sqlite3_step(check) == SQLITE_ROW)
        result = textOf(check, 0);
    sqlite3_finalize(check);
    if (result != u"ok"_s)
        return fail(u"The rebuilt file is not sound either: %1"_s.arg(result.isEmpty() ? engineText(db) : result));
    // Closed before the file is synced. The pointer is then cleared so that the guard does not
    // close the same handle twice.
    sqlite3_close(db);
    db = nullptr;
    if (!CBackupJob::syncToDisk(m_rebuilt, false))
        return fail(u"Cannot write %1: %2"_s.arg(m_rebuilt, QString::fromLocal8Bit(strerror(errno))));
    m_built = true;
    return true;
}

bool CDataFileRebuild::copyRows(sqlite3 *source, sqlite3 *db, const QString &table, TableRows &rows)
{
    const QString name = quotedName(table);
    sqlite3_stmt *read = nullptr;
    sqlite3_stmt *write = nullptr;
    const auto finalize = qScopeGuard([&] {
        sqlite3_finalize(read);
        sqlite3_finalize(write);
    });
    // The start rowid is a parameter so that one prepared statement serves both the plain walk
    // through the table and the seeks past a damaged page.
    if (sqlite3_prepare_v2(
            source, (u"SELECT _rowid_, * FROM %1 WHERE _rowid_ >= ? ORDER BY _rowid_"_s.arg(name)).toUtf8().constData(),
            -1, &read, nullptr)
        != SQLITE_OK) {
        rows.partly = true; // No row of it can be read.
        return true;
    }
    // The first column read is the rowid, which is not written as a value; a table column
    // therefore has the same number in the INSERT parameters, counted from 1, as in this result,
    // counted from 0.
    const int columns = sqlite3_column_count(read) - 1;
    QStringList places;
    for (int column = 0; column < columns; ++column)
        places.append(u"?"_s);
    // No column list is given: the order matches because the new table was made from the same
    // CREATE TABLE text. With OR REPLACE, a row that repeats a unique key takes the place of the
    // earlier one instead of ending the copy.
    if (sqlite3_prepare_v2(
            db, (u"INSERT OR REPLACE INTO %1 VALUES (%2)"_s.arg(name, places.join(u", "_s))).toUtf8().constData(), -1,
            &write, nullptr)
        != SQLITE_OK)
        return fail(u"Cannot write %1: %2"_s.arg(m_rebuilt, engineText(db)));

    // Reads from the first row at or after from: a row, the end, or the failure of a damaged page.
    const auto seek = [read](sqlite3_int64 from) {
        // A parameter can only be bound after a reset. The reset's own result is ignored, as it
        // just repeats the error of the step before.
        sqlite3_reset(read);
        sqlite3_bind_int64(read, 1, from);
        return sqlite3_step(read);
    };
    const auto readsOn = [](int stepped) { return stepped == SQLITE_ROW || stepped == SQLITE_DONE; };
    constexpr sqlite3_int64 highest = std::numeric_limits<sqlite3_int64>::max();
    // The first row not read yet is at or after next.
    sqlite3_int64 next = std::numeric_limits<sqlite3_int64>::min();
    int stepped = seek(next);
    for (;;) {
        if (stepped == SQLITE_DONE)
            return true;
        if (stepped == SQLITE_ROW) {
            const sqlite3_int64 rowId = sqlite3_column_int64(read, 0);
            for (int column = 0; column < columns; ++column)
                sqlite3_bind_value(write, column + 1, sqlite3_column_value(read, column + 1));
            if (sqlite3_step(write) != SQLITE_DONE)
                return fail(u"Cannot write %1: %2"_s.arg(m_rebuilt, engineText(db)));
            sqlite3_reset(write);
            ++rows.rows;
            // Without this test, rowId + 1 would overflow for the highest possible rowid.
            if (rowId == highest)
                return true;
            next = rowId + 1;
            stepped = sqlite3_step(read);
            continue;
        }
        // A page cannot be read. Seeks twice as far each time find one past
        // it; halving the distance back then finds the first row after it.
        rows.partly = true;
        // For example, with next at 100 and rows 100 to 109 on the damaged page, the seeks try
        // 101, 103, 107 and 115. The last one reads on, which leaves failed at 107 and passed at
        // 115.
        sqlite3_int64 failed = next;
        sqlite3_int64 passed = next;
        for (sqlite3_int64 skip = 1;; skip *= 2) {
            // Written as a subtraction because failed + skip could overflow before it was
            // compared.
            if (failed > highest - skip)
                return true;
            passed = failed + skip;
            if (readsOn(seek(passed)))
                break;
            failed = passed;
            if (skip > highest / 2)
                return true;
        }
        // Reading from failed does not work and reading from passed does; each round keeps that
        // true while halving the gap. From 107 and 115 it tries 111, 109 and 110, and ends with
        // passed at 110, the first rowid after the damage.
        for (;;) {
            const sqlite3_uint64 gap = sqlite3_uint64(passed) - sqlite3_uint64(failed);
            if (gap <= 1)
                break;
            const auto middle = sqlite3_int64(sqlite3_uint64(failed) + gap / 2);
            if (readsOn(seek(middle)))
                passed = middle;
            else
                failed = middle;
        }
        next = passed;
        // The last seek of the search may have been a failed one, so the statement is placed on
        // passed again. As passed is beyond the old next, the walk always moves forward.
        stepped = seek(passed);
    }
}

bool CDataFileRebuild::replace()
{
    if (!m_built)
        return fail(u"There is no rebuilt file to put in place."_s);
    const CBackupStore store(m_dataFile, 0);
    const QString folder = store.folder();
    if (!store.makeFolder())
        return fail(u"Cannot create the folder %1"_s.arg(folder));
    m_damagedCopy = folder + u'/' + CBackupStore::timeStamp(QDateTime::currentDateTimeUtc()) + u"-damaged.plv"_s;
    // QFile::copy() does not overwrite, so a file that already has this name would make it fail.
    QFile::remove(m_damagedCopy);
    // The copy must be on disk before the rename below, which takes the damaged content's name in
    // the data folder away.
    if (!QFile::copy(m_dataFile, m_damagedCopy) || !CBackupJob::syncToDisk(m_damagedCopy, false))
        return fail(u"The damaged file could not be kept as %1; it was not replaced."_s.arg(m_damagedCopy));
    // rename() replaces an existing target in one step, so at every moment the path names either
    // the damaged file or the complete new one.
    if (::rename(QFile::encodeName(m_rebuilt).constData(), QFile::encodeName(m_dataFile).constData()) != 0)
        return fail(u"Cannot write %1: %2"_s.arg(m_dataFile, QString::fromLocal8Bit(strerror(errno))));
    m_replaced = true;
    // Syncing the folder makes the rename itself last through a power cut. Its result is not used,
    // since the new file is already in place.
    CBackupJob::syncToDisk(QFileInfo(m_dataFile).absolutePath(), true);
    return true;
}

QString CDataFileRebuild::report() const
{
    QStringList lines;
    lines << u"The data file was rebuilt: its rows were copied into a new file and its indexes made anew."_s;
    for (const TableRows &rows : m_tables) {
        if (rows.partly)
            lines << u"  %1: %2 rows could be read; rows on damaged pages are lost."_s.arg(rows.table).arg(rows.rows);
    }
    if (!lostRows())
        lines << u"Every row could be read."_s;
    if (!m_damagedCopy.isEmpty())
        lines << u"The damaged file is kept as %1."_s.arg(m_damagedCopy);
    return lines.join(u'\n');
}
