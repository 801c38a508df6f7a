/*
 * Paints a report into a temporary PDF and gives it the requested path only after the painter's
 * result, the printer's state and the file on disk have been checked. Failures pass through
 * fail(), which keeps the reason for errorText(). A cancelled report returns false with that text
 * empty.
 */
#include "print/cpdfdestination.h"

#include "core/coutputfile.h"

#include <QFile>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace {

// A PDF writer that stopped half way leaves no end-of-file marker.
bool endsLikePdf(const QString &path)
{
    QFile file(path);
    // Below 32 bytes the seek to size - 32 would land before the start.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 32)
        return false;
    if (!file.read(5).startsWith("%PDF-"))
        return false;
    file.seek(file.size() - 32);
    return file.read(32).contains("%%EOF");
}

} // namespace

CPdfDestination::CPdfDestination(const QString &path)
    : m_path(path)
{
}

bool CPdfDestination::fail(const QString &reason)
{
    m_error = u"Cannot write the PDF file %1: %2"_s.arg(m_path, reason);
    return false;
}

bool CPdfDestination::print(const QString &title, const CReportPainter &paint)
{
    m_wrote = false;
    m_error.clear();
    COutputFile part(m_path);
    if (!part.open())
        return fail(part.errorText());

    CPaintResult result;
    {
        // The printer is destroyed at the end of this block, before the file is read back and
        // committed.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);
        printer.setOutputFileName(part.temporaryPath());
        printer.setDocName(title);
        result = paint(printer);
        if (result == CPaintResult::Printed && printer.printerState() == QPrinter::Error)
            result = CPaintResult::Failed;
    }
    // Counts as success with m_wrote still false, so wroteFile() tells it from a written file.
    if (result == CPaintResult::NothingToPrint)
        return true;
    // A stopped export leaves no file: the part written is discarded.
    if (result == CPaintResult::Cancelled)
        return false;
    if (result == CPaintResult::Failed)
        return fail(u"the report could not be printed"_s);
    if (!endsLikePdf(part.temporaryPath()))
        return fail(u"the document is incomplete (is the disk full?)"_s);
    if (!part.commit())
        return fail(part.errorText());
    m_wrote = true;
    return true;
}
