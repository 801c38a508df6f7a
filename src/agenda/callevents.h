#pragma once

#include "lists/clistmode.h"
#include "lists/creportrowsource.h"

#include <QDate>

#include <memory>

class CEventDialog;
class CEventRecord;

/// The list of all events: every event of every date, one row per event in
/// date and time order, drawn pale for past days, white for today and darker
/// for the days to come. A double click edits an event in the event dialog;
/// one below the rows (or the new-event command) creates one.
class CAllEventsMode : public CListMode, public CReportRowSource
{
public:
    CAllEventsMode();
    ~CAllEventsMode() override;

    void OnCellClick(ListHit &hit) override;
    /// Shows the row's description in the description pane.
    void OnRowSelected(ListHit &hit) override;
    /// The list is not sorted by columns.
    void OnHeaderClick(int column) override;
    void OnRowDoubleClick(ListHit &hit) override;
    /// Creates an event for today; hit may be null.
    void OnEmptyDoubleClick(ListHit *hit) override;
    /// Sets up the columns; the first time it resets, later it loads again
    /// with the filter of the last load.
    bool Activate() override;
    QString Name() const override;
    bool SetUpColumns() override;
    bool Fill(const QString &filter, RowList &rows, bool show) override;
    void DrawRow(int index, CListRow *row, bool insert) override;
    QString BuildQuery(const QString &filter, int variant) override;
    QString DescriptionText(const ListHit &hit) override;

    /// The background index of an event on day, seen on today.
    static int backgroundOf(const QDate &day, const QDate &today);

protected:
    CListMode &reportedList() override { return *this; }

private:
    /// Opens the event dialog on record with the timed refresh held off;
    /// true when it ended with OK.
    /// The accepted dialog, whose alarm the caller writes in its step; null when cancelled.
    std::unique_ptr<CEventDialog> editInDialog(CEventRecord &record);

    bool m_firstActivation = true;
    QDate m_today;
};
