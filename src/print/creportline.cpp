/*
 * Draws a horizontal line half a unit height below y, so a unit of 40 puts it at y + 20, and takes
 * the full unit.
 */
#include "print/creportline.h"

#include "print/creportcanvas.h"

#include <QPainter>

int CReportLine::Draw(int y, int left, int right)
{
    if (QPainter *painter = m_canvas->painter()) {
        const int x1 = xAt(left);
        const int x2 = xAt(right);
        const int lineY = y + m_pageHeight / (2 * m_size);
        painter->setPen(m_pen);
        painter->drawLine(x1, lineY, x2, lineY);
        trace(CReportTraceEntry::Kind::Rule, left, right, QRect(x1, lineY, x2 - x1, 0));
    }
    return unitHeight();
}
