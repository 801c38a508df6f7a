/*
 * Refills a report's work table from the rows of a list. Rows are read from the source first, then
 * turned by the caller's function into lists of values, and only then does a transaction empty the
 * table and insert them. Inserts go through two prepared statements, one for whole blocks and one
 * for the remainder.
 */
#include "print/creportpreparation.h"

#include "appstate/cappstate.h"
#include "lists/creportrowsource.h"
#include "store/cgendatabase.h"
#include "store/clistrow.h"
#include "store/cquery.h"
#include "store/ctransaction.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Numbers grow as priority falls: 3 and anything above it count as lowest.
constexpr int lowestPriority = 3;

// The work table's rows go in by blocks of this many, each one run of one
// statement; the rows after the last whole block one at a time.
constexpr int rowsPerInsert = 64;

// Builds one INSERT with a placeholder per value. Columns ID and Heure with two rows give ([ID],
// [Heure]) VALUES (?, ?), (?, ?). Table and column names go into the text because SQL cannot bind
// them as parameters.
QByteArray insertStatement(const QString &table, const QStringList &columns, int rows)
{
    const QString row = u'(' + QStringList(columns.size(), u"?"_s).join(u", "_s) + u')';
    return (u"INSERT INTO ["_s + table + u"] (["_s + columns.join(u"], ["_s) + u"]) VALUES "_s
            + QStringList(rows, row).join(u", "_s))
        .toUtf8();
}

/// Binds values to the parameters of row (from 0) of insert, count per row;
/// the columns without a value get NULL, an empty text is stored as one.
void bindRow(CQuery &insert, int row, int count, const QStringList &values)
{
    static const QString empty = u""_s;
    for (int i = 0; i < count; ++i) {
        // Parameters count from 1 through the whole statement: with 3 columns, row 2 starts at
        // parameter 7.
        const int parameter = row * count + i + 1;
        // Binding NULL explicitly keeps a reused statement from carrying over the value of an
        // earlier run.
        if (i >= values.size())
            insert.bindNull(parameter);
        else
            insert.bind(parameter, values.at(i).isNull() ? empty : values.at(i));
    }
}

} // namespace

CReportPreparation::CReportPreparation(CReportRowSource &source, const QString &workTable, const QStringList &columns)
    : m_source(source)
    , m_table(workTable)
    , m_columns(columns)
{
}

bool CReportPreparation::fill(const QString &filter, const RowValues &values, const QString &extraCondition)
{
    RowList rows;
    return m_source.readReportRows(filter, extraCondition, rows) && writeRows(rows, values);
}

bool CReportPreparation::writeRows(const RowList &rows, const RowValues &values)
{
    CGenDatabase *db = m_source.reportDatabase();
    if (!db)
        return false;
    std::vector<QStringList> written;
    written.reserve(rows.size());
    int number = 0;
    for (const std::unique_ptr<CListRow> &row : rows) {
        // The number advances for skipped rows too, so the numbers written can have gaps.
        QStringList columns = values(*row, ++number);
        if (!columns.isEmpty())
            written.push_back(std::move(columns));
    }
    const int count = int(m_columns.size());
    return runInTransaction(*db, [&] {
        // Runs even when no row is to be written, so an empty list leaves an empty table and not
        // the rows of the last report.
        if (!db->DeleteAll(m_table))
            return false;
        CQuery block(*db, insertStatement(m_table, m_columns, rowsPerInsert).constData());
        CQuery single(*db, insertStatement(m_table, m_columns, 1).constData());
        if (!block.isValid() || !single.isValid())
            return false;
        // For 150 rows this gives 2 blocks, 128 rows, and leaves 22 for the single statement.
        const std::size_t blocks = written.size() / rowsPerInsert;
        for (std::size_t b = 0; b < blocks; ++b) {
            for (int row = 0; row < rowsPerInsert; ++row)
                bindRow(block, row, count, written[b * rowsPerInsert + std::size_t(row)]);
            if (!block.exec())
                return false;
        }
        for (std::size_t i = blocks * rowsPerInsert; i < written.size(); ++i) {
            bindRow(single, 0, count, written[i]);
            if (!single.exec())
                return false;
        }
        return true;
    });
}

QString CReportPreparation::title(const QString &caption)
{
    return caption + appState().dataFilePath;
}

bool CReportPreparation::printsPriority(int priority)
{
    return priority < lowestPriority || appState().options.printLow != 0;
}
