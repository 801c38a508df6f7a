#pragma once

#include <QFont>

class CReportTrace;
class QPagedPaintDevice;
class QPainter;

/// The surface report items draw on: a page device and, while a document is
/// being printed, the painter on it. Without a painter the canvas only
/// measures, on the device's own metrics.
class CReportCanvas
{
public:
    explicit CReportCanvas(QPagedPaintDevice *device, QPainter *painter = nullptr);

    QPagedPaintDevice *device() const { return m_device; }
    QPainter *painter() const { return m_painter; }
    void setPainter(QPainter *painter) { m_painter = painter; }

    /// The printable width and height in device pixels.
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }

    /// The font of texts that name none.
    QFont currentFont() const { return QFont(); }

    /// Ends the current page and starts the next one.
    bool newPage();
    int page() const { return m_page; }
    /// True once the device refused a new page.
    bool failed() const { return m_failed; }

    CReportTrace *trace() const { return m_trace; }
    void setTrace(CReportTrace *trace);

private:
    QPagedPaintDevice *m_device;
    QPainter *m_painter;
    CReportTrace *m_trace = nullptr;
    int m_pageWidth;
    int m_pageHeight;
    int m_page = 1;
    bool m_failed = false;
};
