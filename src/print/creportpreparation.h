#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CGenRecordSet;
class CListMode;
class CListRow;

/// Copies the rows a list would show for a filter into the work table of its
/// report: the rows are loaded without being drawn, the work table is
/// emptied and gets one row per loaded row in list order, all in one
/// transaction, and the list is loaded again as it was.
class CReportPreparation
{
public:
    /// The values of the work-table row for a loaded row (number counts the
    /// loaded rows from 1), by column from the first written column on; an
    /// empty list writes no row.
    using RowValues = std::function<QStringList(const CListRow &row, int number)>;
    /// Told true right before the load of the rows and false right after it.
    using LoadHook = std::function<void(bool loading)>;

    /// The values fill workTable's columns from firstColumn on; the columns
    /// before it are left to the database (an ID it assigns).
    CReportPreparation(CListMode &mode, const QString &workTable, int firstColumn = 0);
    ~CReportPreparation();

    CReportPreparation(const CReportPreparation &) = delete;
    CReportPreparation &operator=(const CReportPreparation &) = delete;

    /// Loads the rows for filter with extraCondition and no find text, and
    /// writes the work table. False when a database step failed: the work
    /// table then keeps what it held. The list is shown again with the filter,
    /// find text and extra condition it had, whatever happened.
    bool fill(const QString &filter, const RowValues &values, const QString &extraCondition = {},
              const LoadHook &hook = {});

    /// The title of a report: caption followed by the data file's path.
    static QString title(const QString &caption);
    /// Whether a task or log row of priority is printed: the lowest priority
    /// only with the option "PrintLow".
    static bool printsPriority(int priority);

private:
    bool writeRows(const RowValues &values);

    CListMode &m_mode;
    QString m_table;
    int m_firstColumn;
    std::unique_ptr<CGenRecordSet> m_rs;
};
