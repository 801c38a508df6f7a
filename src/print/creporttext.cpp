/*
 * Wraps a report's text into the pixel width between its two percentages and paints it. SetStyle
 * turns a description into a font whose line height fits the item's unit height. Measure lays the
 * text out and keeps the layout, and Draw paints that same layout, so the height reserved and the
 * lines painted agree. A change of style or text drops the layout, and the next Measure builds it
 * anew.
 */
#include "print/creporttext.h"

#include "print/creportcanvas.h"
#include "store/cgenrecordset.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The weights of the descriptions are those of the 1-1000 scale that
// QFont::Weight also uses; 0 means "don't care".
QFont::Weight fontWeight(int weight)
{
    if (weight <= 0)
        return QFont::Normal;
    return QFont::Weight(qMin(weight, 1000));
}

QString withLineSeparators(QString text)
{
    // The pair goes first: replaced one character at a time, "a\r\nb" would get two separators and
    // so an empty line between a and b.
    text.replace(u"\r\n"_s, QString(QChar::LineSeparator));
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\r', QChar::LineSeparator);
    return text;
}

} // namespace

CReportText::CReportText(CReportCanvas *canvas, const QColor &colour, int size)
    : CReportItem(canvas, colour, size)
{
}

CReportText::~CReportText() = default;

void CReportText::SetStyle(const QString &style)
{
    m_layout.reset();
    const QStringList pieces = style.split(u',');
    if (pieces.size() < 2) {
        m_font.reset();
        return;
    }
    QFont font(pieces.at(0).trimmed());
    font.setWeight(fontWeight(CGenRecordSet::toInt(pieces.at(1).trimmed())));
    font.setStyleStrategy(QFont::PreferOutline);
    // The size is the height of a line (ascent plus descent), not the em of
    // the face: scale the em so that the device's own metrics give that height.
    const int lineHeight = qMax(1, unitHeight());
    font.setPixelSize(lineHeight);
    const qreal measured = QFontMetricsF(font, m_canvas->device()).height();
    // With a line height of 40 that measures 46, the em becomes 40 * 40 / 46, rounded to 35. A
    // face that reports no height keeps the unscaled size.
    if (measured > 0)
        font.setPixelSize(qMax(1, qRound(lineHeight * lineHeight / measured)));
    m_font = font;
}

void CReportText::SetText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_layout.reset();
}

int CReportText::width(int left, int right) const
{
    return qMax(1, xAt(right) - xAt(left));
}

int CReportText::Measure(int left, int right)
{
    // SetText has dropped the layout by now, so Draw finds none and paints nothing.
    if (m_text.isEmpty())
        return 0;
    const int lineWidth = width(left, right);
    if (m_layout && lineWidth == m_measuredWidth)
        return m_measuredHeight;

    m_layout = std::make_unique<QTextLayout>(withLineSeparators(m_text), m_font.value_or(m_canvas->currentFont()),
                                             m_canvas->device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    qreal height = 0;
    m_layout->beginLayout();
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(lineWidth);
        // Each line starts at the summed height of the lines before it.
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    m_layout->endLayout();
    m_measuredWidth = lineWidth;
    // Rounded up, so that a fraction of a pixel still counts: 37.2 takes 38.
    m_measuredHeight = int(std::ceil(height));
    return m_measuredHeight;
}

int CReportText::Draw(int y, int left, int right)
{
    const int height = Measure(left, right);
    QPainter *painter = m_canvas->painter();
    if (!m_layout || !painter)
        return height;
    const int x1 = xAt(left);
    painter->setPen(m_colour);
    m_layout->draw(painter, QPointF(x1, y));
    trace(CReportTraceEntry::Kind::Text, left, right, QRect(x1, y, width(left, right), height), m_text,
          m_layout->font());
    return height;
}
