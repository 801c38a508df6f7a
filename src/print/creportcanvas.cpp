/*
 * Starts pages on the device and keeps the page count, copying it to the trace if one is set. The
 * first refusal is remembered, so later newPage() calls return false without asking the device
 * again.
 */
#include "print/creportcanvas.h"

#include "print/creporttrace.h"

#include <QPagedPaintDevice>

CReportCanvas::CReportCanvas(QPagedPaintDevice *device, QPainter *painter)
    : m_device(device)
    , m_painter(painter)
    , m_pageWidth(device->width())
    , m_pageHeight(device->height())
{
}

bool CReportCanvas::newPage()
{
    if (m_failed || !m_device->newPage()) {
        m_failed = true;
        return false;
    }
    ++m_page;
    if (m_trace)
        m_trace->pages = m_page;
    return true;
}

void CReportCanvas::setTrace(CReportTrace *trace)
{
    m_trace = trace;
    if (m_trace) {
        m_trace->pageWidth = m_pageWidth;
        m_trace->pageHeight = m_pageHeight;
        m_trace->pages = m_page;
    }
}
