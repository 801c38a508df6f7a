#include "print/cpdfdestination.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A PDF writer that stopped half way leaves no end-of-file marker.
bool endsLikePdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 32)
        return false;
    if (!file.read(5).startsWith("%PDF-"))
        return false;
    file.seek(file.size() - 32);
    return file.read(32).contains("%%EOF");
}

// The permissions a file made by the user normally gets, or those of the
// file being replaced.
void givePermissions(const QString &part, const QString &target)
{
    struct stat existing;
    mode_t mode;
    if (::stat(QFile::encodeName(target).constData(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::chmod(QFile::encodeName(part).constData(), mode);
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
    const QFileInfo target(m_path);
    if (target.isDir())
        return fail(u"it is a folder"_s);
    QTemporaryFile part(target.absolutePath() + u"/."_s + target.fileName() + u".XXXXXX"_s);
    if (!part.open())
        return fail(part.errorString());
    part.close();

    CPaintResult result;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);
        printer.setOutputFileName(part.fileName());
        printer.setDocName(title);
        result = paint(printer);
        if (result == CPaintResult::Printed && printer.printerState() == QPrinter::Error)
            result = CPaintResult::Failed;
    }
    if (result == CPaintResult::NothingToPrint)
        return true;
    if (result == CPaintResult::Failed)
        return fail(u"the report could not be printed"_s);
    if (!endsLikePdf(part.fileName()))
        return fail(u"the document is incomplete (is the disk full?)"_s);

    givePermissions(part.fileName(), m_path);
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    part.setAutoRemove(false);
    m_wrote = true;
    return true;
}
