/*
 * Prints nested groups by recursion: each level prints its header, then either lets its child
 * print the inner groups or, at the innermost level, prints rows and advances the recordset.
 * Unless done is set, PrintGroup() returns with the recordset already on the first record of the
 * next group, so the caller can carry on from there.
 */
#include "print/creportlayout.h"

#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"

CReportLayout::CReportLayout(CGenDatabase *db, CReportCanvas *canvas, int topPercent, int bottomPercent)
    : m_db(db)
    , m_canvas(canvas)
    , m_topPercent(topPercent)
    , m_bottomPercent(bottomPercent)
    , m_header(canvas, topPercent, bottomPercent)
    , m_body(canvas, topPercent, bottomPercent)
{
}

CReportLayout::~CReportLayout() = default;

void CReportLayout::SetGroup(CGenRecordSet *recordset, int groupField, bool withChild)
{
    m_recordset = recordset;
    m_groupField = groupField;
    if (withChild) {
        // The child gets only the back pointer that groupChanged() follows; it needs its own
        // SetGroup() call before printing.
        m_child = std::make_unique<CReportLayout>(m_db, m_canvas, m_topPercent, m_bottomPercent);
        m_child->m_parent = this;
    }
}

int CReportLayout::headHeight()
{
    m_header.SetRow(m_recordset);
    int height = m_header.Measure();
    if (m_child) {
        height += m_child->headHeight();
    } else {
        m_body.SetRow(m_recordset);
        height += m_body.Measure();
    }
    return height;
}

bool CReportLayout::groupChanged() const
{
    // An inner group ends with the outer one even when its own value stays.
    return m_recordset->GetField(m_groupField) != m_groupValue || (m_parent && m_parent->groupChanged());
}

void CReportLayout::setRowHook(const std::function<bool()> &hook)
{
    m_rowHook = hook;
    if (m_child)
        m_child->setRowHook(hook);
}

int CReportLayout::PrintGroup(int y, bool &done)
{
    m_groupValue = m_recordset->GetField(m_groupField);
    // headHeight() also loads this header's texts from the current record, so it has to run before
    // PrintRow() below.
    const int head = headHeight();
    if (y > m_header.topLimit() && y + head > m_header.bottomLimit() && m_canvas->newPage())
        y = m_header.topLimit();
    y = m_header.PrintRow(y);
    for (;;) {
        if (m_child) {
            y = m_child->PrintGroup(y, done);
        } else {
            m_body.SetRow(m_recordset);
            y = m_body.PrintRow(y);
            // Next() has already moved on when the hook runs, and the hook is not called after the
            // last row.
            done = !m_db->Next(m_recordset);
            if (!done && m_rowHook && !m_rowHook())
                done = true;
        }
        if (done || m_canvas->failed()) {
            done = true;
            return y;
        }
        if (groupChanged())
            return y;
    }
}
