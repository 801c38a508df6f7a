/*
 * Damages single pages of an SQLite file and asks SQLite what it makes of the result. Pages are
 * located through short read-only connections, then changed with plain file access that SQLite
 * knows nothing of, which is why no other connection should have the file open.
 */
#include "damagedfile.h"

#include <QFile>

#include <sqlite3.h>

namespace {

// Gives 0 when the statement cannot be prepared or has no row, which the callers take as "not
// found".
int firstInt(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    int value = 0;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

int pageSizeOf(const QString &path)
{
    sqlite3 *db = nullptr;
    int size = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        size = firstInt(db, "PRAGMA page_size");
    sqlite3_close(db);
    return size;
}

} // namespace

int leafPageOf(const QString &path, const QString &name)
{
    sqlite3 *db = nullptr;
    int page = 0;
    // OFFSET counts from 0: ten leaves give MIN(3, 9) = 3, the fourth, and two leaves give 1, the
    // last.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        page = firstInt(db,
                        QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = 'leaf' ORDER BY "
                                       "pageno LIMIT 1 OFFSET MIN(3, (SELECT COUNT(*) - 1 FROM dbstat WHERE name = "
                                       "'%1' AND pagetype = 'leaf'))")
                            .arg(name)
                            .toUtf8());
    sqlite3_close(db);
    return page;
}

bool damagePage(const QString &path, int page, const std::function<void(QByteArray &)> &damage)
{
    const int pageSize = pageSizeOf(path);
    QFile bytes(path);
    // Pages count from 1, so page 3 of 4096 bytes starts at byte 8192. Page 1 holds the database
    // header and 0 means no page was found; both are refused.
    if (page < 2 || pageSize <= 0 || !bytes.open(QIODevice::ReadWrite) || !bytes.seek(qint64(page - 1) * pageSize))
        return false;
    QByteArray content = bytes.read(pageSize);
    damage(content);
    // damage must keep the length of the content, or this reports failure.
    return bytes.seek(qint64(page - 1) * pageSize) && bytes.write(content) == pageSize;
}

bool damageIndexKeys(const QString &path, const QString &name)
{
    int changed = 0;
    const bool written = damagePage(path, leafPageOf(path, name), [&changed](QByteArray &page) {
        // Old and new key are equally long, so nothing else on the page moves.
        for (qsizetype at = page.indexOf("2026-05-01"); at >= 0 && changed < 5; at = page.indexOf("2026-05-01", at)) {
            page.replace(at, 10, "2026-05-09");
            ++changed;
        }
    });
    // A page without the key counts as failure, although it was written back.
    return written && changed > 0;
}

QString integrityOf(const QString &path)
{
    sqlite3 *db = nullptr;
    QString verdict;
    sqlite3_stmt *stmt = nullptr;
    // The verdict is "ok" for a sound file and stays empty when the check cannot run.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return verdict;
}
