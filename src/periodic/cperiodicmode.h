#pragma once

#include "lists/clistmode.h"

#include <array>

class CPeriodicRecord;

/// The list of the periodic rules of one kind: the periodic todos (index 0)
/// or the periodic events (index 1). A double click edits a rule in the
/// periodic dialog, one below the rows creates a rule; after every save the
/// rules are copied into the task list and the agenda, so that an occurrence
/// already due shows up at once.
class CPeriodicMode : public CListMode
{
public:
    /// Columns of the list; the header of each sorts by it.
    enum Column { KindColumn = 0, AlarmColumn, PeriodicityColumn, WhoColumn, FourthColumn, FifthColumn };

    CPeriodicMode();
    ~CPeriodicMode() override;

    void OnCellClick(ListHit &hit) override;
    void OnRowSelected(ListHit &hit) override;
    void OnHeaderClick(int column) override;
    void OnRowDoubleClick(ListHit &hit) override;
    void OnEmptyDoubleClick(ListHit *hit) override;
    QString Name() const override;
    bool SetUpColumns() override;
    bool Fill(const QString &filter, RowList &rows, bool show) override;
    void DrawRow(int index, CListRow *row, bool insert) override;
    /// The rules of the shown kind and the user filter, in the order of the
    /// sort column; the filter is not used.
    QString BuildQuery(const QString &filter, int variant) override;
    QString DescriptionText(const ListHit &hit) override;

    /// Shows the periodic todos (0) or the periodic events (1).
    bool setModeIndex(int index) override;
    int shownKind() const { return m_shownKind; }

private:
    /// The ORDER BY part with the columns of the shown kind put in place.
    QString orderPart() const;
    int periodicityWidth() const;
    /// Opens the periodic dialog on record with the editing flag set; true on OK.
    bool runDialog(CPeriodicRecord *record);

    int m_shownKind = 0;
};
