#pragma once

#include "lists/clistmode.h"

#include <QString>
#include <QStringList>

#include <functional>

class CListRow;
class CReportRowSource;

/// Copies the rows a list holds for a filter into the work table of its
/// report: the rows are read apart from those on screen, the work table is
/// emptied and gets one row per row read, in list order, all in one
/// transaction through prepared statements that insert many rows a run.
class CReportPreparation
{
public:
    /// The values of the work-table row for a row read (number counts the
    /// rows read from 1), one per work-table column; an empty list writes no row.
    using RowValues = std::function<QStringList(const CListRow &row, int number)>;

    /// The values fill columns of workTable; the others are left to the
    /// database (an ID it assigns).
    CReportPreparation(CReportRowSource &source, const QString &workTable, const QStringList &columns);

    CReportPreparation(const CReportPreparation &) = delete;
    CReportPreparation &operator=(const CReportPreparation &) = delete;

    /// Reads the rows for filter with extraCondition and no find text, and
    /// writes the work table. False when a database step failed: the work
    /// table then keeps what it held. The list on screen stays as it is.
    bool fill(const QString &filter, const RowValues &values, const QString &extraCondition = {});

    /// The title of a report: caption followed by the data file's path.
    static QString title(const QString &caption);
    /// Whether a task or log row of priority is printed: the lowest priority
    /// only with the option "PrintLow".
    static bool printsPriority(int priority);

private:
    bool writeRows(const RowList &rows, const RowValues &values);

    CReportRowSource &m_source;
    QString m_table;
    QStringList m_columns;
};
