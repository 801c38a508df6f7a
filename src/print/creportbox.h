#pragma once

#include "print/creportpenitem.h"

/// A small empty square at the left edge of its column, three quarters of
/// its height: a box to tick on paper.
class CReportBox : public CReportPenItem
{
public:
    using CReportPenItem::CReportPenItem;

    int Draw(int y, int left, int right) override;

    int side() const { return (unitHeight() * 3) / 4; }
};
