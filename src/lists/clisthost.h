#pragma once

#include "crowstylelistctrl.h"
#include "rowstyle.h"

/// A pane that owns a row-styled list control and has a companion pane
/// which it asks to refresh after a change.
class CListHost
{
public:
    virtual ~CListHost() = default;

    /// Force-refreshes the pane's current list, if any.
    virtual void RefreshCurrent() = 0;
    /// After a list of the companion wrote tasks only, the file having been
    /// at stampBefore (CGenDatabase::writeStamp) until then: a pane that can
    /// tell which of its rows those writes touch changes only those.
    virtual void RefreshAfterTaskWrites(qint64 stampBefore)
    {
        Q_UNUSED(stampBefore);
        RefreshCurrent();
    }

    virtual CRowStyleListCtrl *listControl() const = 0;

    CListHost *companion() const { return m_companion; }
    void setCompanion(CListHost *companion) { m_companion = companion; }

    void setRowStyle(int row, const RowStyle &style);
    void clearRowStyles();
    /// Switches off every list style (grid lines, movable columns).
    void clearListStyles();
    void addListStyles(CRowStyleListCtrl::ListStyles styles);

private:
    CListHost *m_companion = nullptr;
};
