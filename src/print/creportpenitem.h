#pragma once

#include "print/creportitem.h"

#include <QPen>

/// An item drawn with a solid pen of the item's colour: its style is the
/// pen width in pixels; it has no text.
class CReportPenItem : public CReportItem
{
public:
    using CReportItem::CReportItem;

    void SetStyle(const QString &style) override;
    void SetText(const QString &) override {}

    int penWidth() const { return m_pen.width(); }

protected:
    QPen m_pen;
};
