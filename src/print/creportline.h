#pragma once

#include "print/creportpenitem.h"

/// A horizontal rule across its column, in the middle of its height.
class CReportLine : public CReportPenItem
{
public:
    using CReportPenItem::CReportPenItem;

    int Draw(int y, int left, int right) override;
};
