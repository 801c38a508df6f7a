/*
 * Turns a database into a list of texts that tests can compare before and after an operation. The
 * table names come from sqlite_master through the same row reader that then dumps each table, and
 * ordering by name and by rowid keeps the list stable between calls.
 */
#include "wholetables.h"

#include "store/cgendatabase.h"

#include <sqlite3.h>

namespace {

QStringList rows(sqlite3 *db, const QByteArray &sql, const QString &prefix)
{
    QStringList result;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return {prefix + QStringLiteral(" cannot be read")};
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QString row = prefix;
        for (int column = 0; column < sqlite3_column_count(stmt); ++column) {
            // The type is read before the text, since sqlite3_column_text may convert the value
            // and leave the type undefined.
            const int type = sqlite3_column_type(stmt, column);
            // A row of tTache holding 5, 'Home' and NULL reads "tTache |1:5 |3:Home |5:".
            row += QStringLiteral(" |%1:").arg(type);
            if (type != SQLITE_NULL)
                row += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)));
        }
        result << row;
    }
    sqlite3_finalize(stmt);
    return result;
}

} // namespace

QStringList wholeTables(CGenDatabase &db)
{
    QStringList result;
    const QStringList tables = rows(db.handle(),
                                    "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' "
                                    // The journal of task writes grows with every write, undoing ones too.
                                    "AND name <> 'tTacheChange' "
                                    "ORDER BY name",
                                    QString());
    for (QString table : tables) {
        // With the empty prefix a name arrives as " |3:tTache"; what follows the first colon is
        // the table.
        table = table.section(QLatin1Char(':'), 1);
        result += rows(db.handle(), QStringLiteral("SELECT * FROM \"%1\" ORDER BY _rowid_").arg(table).toUtf8(), table);
    }
    return result;
}
