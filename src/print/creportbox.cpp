/*
 * Outlines a square set an eighth of its side below y: a unit height of 40 gives side 30 and
 * offset 3.
 */
#include "print/creportbox.h"

#include "print/creportcanvas.h"

#include <QPainter>

int CReportBox::Draw(int y, int left, int right)
{
    if (QPainter *painter = m_canvas->painter()) {
        const int s = side();
        const QRect square(xAt(left), y + s / 8, s, s);
        painter->setPen(m_pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(square);
        trace(CReportTraceEntry::Kind::Box, left, right, square);
    }
    return unitHeight();
}
