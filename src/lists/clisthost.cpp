/*
 * Passes style calls on to the pane's list control and does nothing while listControl() returns
 * null.
 */
#include "clisthost.h"

void CListHost::setRowStyle(int row, const RowStyle &style)
{
    if (CRowStyleListCtrl *list = listControl())
        list->setRowStyle(row, style);
}

void CListHost::clearRowStyles()
{
    if (CRowStyleListCtrl *list = listControl())
        list->clearRowStyles();
}

void CListHost::clearListStyles()
{
    if (CRowStyleListCtrl *list = listControl())
        list->setListStyles({});
}

void CListHost::addListStyles(CRowStyleListCtrl::ListStyles styles)
{
    // The present styles are merged in, so those set earlier stay on.
    if (CRowStyleListCtrl *list = listControl())
        list->setListStyles(list->listStyles() | styles);
}
