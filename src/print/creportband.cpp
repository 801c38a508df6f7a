/*
 * Stacks columns into numbered lines and prints the stack as one piece, first moving it to a new
 * page when it does not fit. Measure() and PrintRow() share one loop, so the height tested against
 * the page limit comes from the same walk that places the items. Columns are added first, then
 * filled by id, then measured or printed.
 */
#include "print/creportband.h"

#include "print/creportbox.h"
#include "print/creportline.h"
#include "print/creporttext.h"

namespace {

std::unique_ptr<CReportItem> makeItem(int kind, CReportCanvas *canvas, const QColor &colour, int size)
{
    switch (kind) {
    case CReportBand::Text:
        return std::make_unique<CReportText>(canvas, colour, size);
    case CReportBand::Rule:
        return std::make_unique<CReportLine>(canvas, colour, size);
    case CReportBand::Box:
        return std::make_unique<CReportBox>(canvas, colour, size);
    default:
        return nullptr;
    }
}

} // namespace

// With a page height of 1000 and percentages 5 and 10, the limits are 50 and 900; the divisions
// truncate.
CReportBand::CReportBand(CReportCanvas *canvas, int topPercent, int bottomPercent)
    : m_canvas(canvas)
    , m_topLimit(canvas->pageHeight() * topPercent / 100)
    , m_bottomLimit(canvas->pageHeight() * (100 - bottomPercent) / 100)
{
}

CReportBand::~CReportBand() = default;

int CReportBand::AddColumn(int kind, int line, int size, const QColor &colour, int left, int right)
{
    if (line < 1 || size < 1)
        return 0;
    std::unique_ptr<CReportItem> item = makeItem(kind, m_canvas, colour, size);
    if (!item)
        return 0;
    // An id is the column's index plus one. Columns are never removed, so ids stay valid and 0 can
    // mean none.
    const int id = int(m_columns.size()) + 1;
    m_columns.push_back(Column{id, std::move(item), line, left, right});
    m_lastLine = qMax(m_lastLine, line);
    return id;
}

CReportBand::Column *CReportBand::column(int id)
{
    if (id < 1 || id > int(m_columns.size()))
        return nullptr;
    return &m_columns[id - 1];
}

CReportItem *CReportBand::item(int id) const
{
    if (id < 1 || id > int(m_columns.size()))
        return nullptr;
    return m_columns[id - 1].item.get();
}

void CReportBand::SetStyle(int id, const QString &style)
{
    if (Column *c = column(id))
        c->item->SetStyle(style);
}

void CReportBand::SetText(int id, const QString &text)
{
    if (Column *c = column(id))
        c->item->SetText(text);
}

int CReportBand::drawLines(int y, bool drawing)
{
    int total = 0;
    // Items on the same line share its top; the next line starts below the tallest, and an unused
    // line number adds no height.
    for (int line = 1; line <= m_lastLine; ++line) {
        int lineHeight = 0;
        for (Column &c : m_columns) {
            if (c.line != line)
                continue;
            const int height = drawing ? c.item->Draw(y + total, c.left, c.right) : c.item->Measure(c.left, c.right);
            lineHeight = qMax(lineHeight, height);
        }
        total += lineHeight;
    }
    return total;
}

int CReportBand::Measure()
{
    return drawLines(0, false);
}

int CReportBand::PrintRow(int y)
{
    if (y < m_topLimit)
        y = m_topLimit;
    // A band taller than a whole page starts at the top of the page it is on
    // instead of leaving that page blank.
    if (y > m_topLimit && y + Measure() > m_bottomLimit && m_canvas->newPage())
        y = m_topLimit;
    // If the device refuses a new page, y stays unchanged and the band is still drawn there.
    return y + drawLines(y, true);
}
