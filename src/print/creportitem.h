#pragma once

#include "print/creporttrace.h"

#include <QColor>
#include <QString>

class CReportCanvas;

/// One drawable thing of a band column. Sizes follow the page: an item of
/// size N is VERTRES / N pixels high, so a report fills the page alike on
/// any resolution.
class CReportItem
{
public:
    CReportItem(CReportCanvas *canvas, const QColor &colour, int size);
    virtual ~CReportItem();

    CReportItem(const CReportItem &) = delete;
    CReportItem &operator=(const CReportItem &) = delete;

    virtual void SetStyle(const QString &style) = 0;
    virtual void SetText(const QString &text) = 0;
    /// The height the item takes between the two percentages of the page
    /// width: one unit height unless the item says otherwise.
    virtual int Measure(int left, int right);
    /// Draws the item at y between the two percentages of the page width
    /// (nothing while the canvas has no painter) and returns its height.
    virtual int Draw(int y, int left, int right) = 0;

    /// x of a percentage of the page width.
    int xAt(int percent) const;
    /// The height that the item's size stands for.
    int unitHeight() const { return m_pageHeight / m_size; }

protected:
    /// Records what was drawn when the canvas keeps a trace.
    void trace(CReportTraceEntry::Kind kind, int left, int right, const QRect &rect, const QString &text = {},
               const QFont &font = {}) const;

    CReportCanvas *m_canvas;
    QColor m_colour;
    int m_pageWidth;
    int m_pageHeight;
    int m_size;
};
