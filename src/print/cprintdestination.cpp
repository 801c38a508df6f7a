/*
 * Runs a report painter on a printer picked by the user or inside a preview window. Both
 * destinations create the printer locally, name the document and translate the painter's result
 * into true or false. A chooser or runner given to the constructor takes the place of the modal
 * dialog.
 */
#include "print/cprintdestination.h"

#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

using namespace Qt::StringLiterals;

CPrintDestination::~CPrintDestination() = default;

CPrinterDestination::CPrinterDestination(QWidget *parent, Chooser chooser)
    : m_parent(parent)
    , m_chooser(std::move(chooser))
{
}

bool CPrinterDestination::runPrintDialog(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(u"printDialog"_s);
    // The number of pages is known only once the report is laid out, so
    // the dialog offers the printer, paper and copies but no page range.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}

bool CPrinterDestination::print(const QString &title, const CReportPainter &paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    const bool chosen = m_chooser ? m_chooser(printer) : runPrintDialog(printer, m_parent);
    if (!chosen)
        return false;
    const CPaintResult result = paint(printer);
    // A report with nothing to print is still a success.
    return result != CPaintResult::Failed && result != CPaintResult::Cancelled;
}

CPreviewDestination::CPreviewDestination(QWidget *parent, Runner runner)
    : m_parent(parent)
    , m_runner(std::move(runner))
{
}

bool CPreviewDestination::print(const QString &title, const CReportPainter &paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, m_parent);
    dialog.setObjectName(u"printPreviewDialog"_s);
    dialog.setWindowTitle(title);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->availableSize();
        // Portrait shape within the screen: 1920 by 1040 available gives a window 780 wide and 936
        // high.
        dialog.resize(qMin(available.width(), available.height() * 3 / 4), available.height() * 9 / 10);
    }
    CPaintResult result = CPaintResult::NothingToPrint;
    // The preview can ask for painting more than once, so result holds the outcome of the latest
    // one. If it never asks, the initial value counts as success.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter *target) { result = paint(*target); });
    if (m_runner)
        m_runner(dialog);
    else
        dialog.exec();
    // Unlike the printer destination, a cancelled painting is not reported as false here.
    return result != CPaintResult::Failed;
}
