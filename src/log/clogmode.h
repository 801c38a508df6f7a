#pragma once

#include "lists/clistmode.h"
#include "lists/creportrowsource.h"

#include <QDateTime>

/// The log list: every task of tLogTache whose user and project still
/// exist, with its done date, sorted by any column. The log is read-only:
/// clicks only select a row, whose description the description pane shows.
class CLogMode : public CListMode, public CReportRowSource
{
public:
    CLogMode();
    ~CLogMode() override;

    void OnCellClick(ListHit &hit) override;
    /// Shows the row's description in the description pane.
    void OnRowSelected(ListHit &hit) override;
    /// Sorts by column: ascending first (newest first for the done date),
    /// the other way round on a second click.
    void OnHeaderClick(int column) override;
    void OnRowDoubleClick(ListHit &hit) override;
    void OnEmptyDoubleClick(ListHit *hit) override;
    QString Name() const override;
    bool SetUpColumns() override;
    bool Fill(const QString &filter, RowList &rows, bool show) override;
    void DrawRow(int index, CListRow *row, bool insert) override;
    /// The log query in the current order; the log always shows every row,
    /// so the filter, the find text and the extra condition are not used.
    QString BuildQuery(const QString &filter, int variant) override;
    QString DescriptionText(const ListHit &hit) override;

    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending; }

    /// The ORDER BY text of column (0 to 6) for the direction flag; empty
    /// for any other column.
    static QString orderByFor(int column, bool ascending);

protected:
    CListMode &reportedList() override { return *this; }

private:
    /// The moment of the last Fill, which the rows drawn from it are compared with.
    QDateTime m_now;
};
