/*
 * Paints the bell from vector shapes at whatever size is asked, so the icon gets a separate
 * drawing for each of its sizes.
 */
#include "bellicon.h"

#include <QPainter>
#include <QPainterPath>

QPixmap bellPixmap(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 32 × 32 grid.
    painter.scale(size / 32.0, size / 32.0);

    // The outline mirrors about x = 16: a point at 7.5 has its twin at 24.5.
    QPainterPath bell;
    bell.moveTo(16, 4);
    bell.cubicTo(9.5, 4, 7.5, 9, 7.5, 14);
    bell.lineTo(7.5, 19);
    bell.cubicTo(7.5, 21, 5, 22.5, 4, 24);
    bell.lineTo(28, 24);
    bell.cubicTo(27, 22.5, 24.5, 21, 24.5, 19);
    bell.lineTo(24.5, 14);
    bell.cubicTo(24.5, 9, 22.5, 4, 16, 4);
    bell.closeSubpath();

    const QColor outline(0x8a, 0x5a, 0x00);
    QLinearGradient gold(8, 0, 24, 0);
    gold.setColorAt(0, QColor(0xff, 0xe0, 0x6a));
    gold.setColorAt(1, QColor(0xe8, 0xa8, 0x10));
    // The pen scales with the grid: at size 48 it is 2.25 pixels wide.
    painter.setPen(QPen(outline, 1.5));
    painter.setBrush(gold);
    painter.drawPath(bell);
    painter.drawEllipse(QRectF(13, 24, 6, 5));    // clapper
    painter.drawEllipse(QRectF(14.5, 1.5, 3, 3)); // loop on top
    return pixmap;
}

QIcon bellIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(bellPixmap(size));
    return icon;
}
