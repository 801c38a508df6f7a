#pragma once

#include "cdataclient.h"
#include "listhit.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class CListRow;
class CProjectTree;
class CRowStyleListCtrl;

using RowList = std::vector<std::unique_ptr<CListRow>>;

/// One list of the list pane: builds its query, fills the list control with
/// one row object per result row, refreshes itself on a timer without
/// flicker and keeps its column layout in the settings.
class CListMode : public CDataClient
{
public:
    CListMode();
    ~CListMode() override;

    /// Empties the find text, then reloads with filter.
    bool LoadWithFilter(const QString &filter) override;
    virtual void OnCellClick(ListHit &hit) = 0;
    virtual void OnRowSelected(ListHit &hit) = 0;
    virtual void OnHeaderClick(int column) = 0;
    virtual void OnRowDoubleClick(ListHit &hit) = 0;
    /// A double click below the rows, or a command to create an item (hit is null).
    virtual void OnEmptyDoubleClick(ListHit *hit) = 0;
    /// Empties the extra condition and the find text, then loads with no filter.
    virtual bool Reset();
    /// Sets up the columns, then resets.
    virtual bool Activate();
    virtual bool Print(const QString &filter, CProjectTree *tree) = 0;
    /// The list's name in the saved column layout ("TODO", "AGENDA_5", ...).
    virtual QString Name() const = 0;
    virtual bool SetUpColumns() = 0;
    virtual bool Fill(const QString &filter, RowList &rows, bool show) = 0;
    virtual void DrawRow(int index, CListRow *row, bool insert) = 0;
    virtual QString BuildQuery(const QString &filter, int variant) = 0;
    virtual QString DescriptionText(const ListHit &hit) = 0;

    /// Reloads the rows for filter; with show the list control is redrawn.
    bool Reload(const QString &filter, bool show);
    /// Forced: reload now. Timed: at most every 5 seconds, redraw in place
    /// only the rows that changed; reload when the number of rows changed.
    bool Refresh(bool force);
    /// Shows only the rows whose text or description contains text.
    bool Search(const QString &text);
    CListRow *RowAt(const ListHit &hit) const;

    void saveColumnLayout() const;
    /// Applies the saved widths and order of Name() to the list control.
    void applyColumnLayout();

    CRowStyleListCtrl *listControl() const { return m_list; }
    void setListControl(CRowStyleListCtrl *list) { m_list = list; }
    QString filter() const { return m_filter; }
    QString extraCondition() const { return m_extraCondition; }
    void setExtraCondition(const QString &condition) { m_extraCondition = condition; }
    QString findText() const { return m_findText; }
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing) { m_editing = editing; }
    const RowList &rows() const { return m_rows; }
    int rowCount() const { return m_rowCount; }

protected:
    /// Rows drawn since the last clear; Fill and DrawRow keep it.
    int m_rowCount = 0;
    bool m_sortAscending = true;
    int m_sortColumn = -1;
    QString m_orderBy;
    QString m_findText;

private:
    CRowStyleListCtrl *m_list = nullptr;
    QString m_filter;
    QString m_extraCondition;
    RowList m_rows;
    bool m_editing = false;
    QDateTime m_lastLoad;
};
