/*
 * Supplies what drawable items share: page-relative sizes, horizontal positions and the recording
 * of drawn shapes with their page number. The size is raised to at least 1, which keeps
 * unitHeight() from dividing by zero.
 */
#include "print/creportitem.h"

#include "print/creportcanvas.h"

#include <QRect>

CReportItem::CReportItem(CReportCanvas *canvas, const QColor &colour, int size)
    : m_canvas(canvas)
    , m_colour(colour)
    , m_pageWidth(canvas->pageWidth())
    , m_pageHeight(canvas->pageHeight())
    , m_size(qMax(1, size))
{
}

CReportItem::~CReportItem() = default;

int CReportItem::Measure(int, int)
{
    return unitHeight();
}

// On a page 1237 pixels wide, 10 percent gives 123.
int CReportItem::xAt(int percent) const
{
    // Single precision, truncated: the positions of every report depend on it.
    return int(float(m_pageWidth) * float(percent) * 0.01f);
}

void CReportItem::trace(CReportTraceEntry::Kind kind, int left, int right, const QRect &rect, const QString &text,
                        const QFont &font) const
{
    CReportTrace *sink = m_canvas->trace();
    if (!sink)
        return;
    sink->entries.append(CReportTraceEntry{m_canvas->page(), kind, left, right, rect, text, font});
}
