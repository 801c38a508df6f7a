/*
 * Sends the list shown in the pane to a printer, a preview or a PDF file. The three commands share
 * one path: canPrint() decides whether there is anything to work on, then printTo() runs the
 * pane's current report on a destination that lives only for that call. Only the PDF command
 * reports its outcome itself, through the application's prompt.
 */
#include "shell/creportcommands.h"

#include "appstate/cappstate.h"
#include "lists/clistmode.h"
#include "print/cpdfdestination.h"
#include "print/listreports.h"
#include "shell/cmainlistview.h"
#include "store/cprompt.h"

#include <QFileDialog>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString nothingToPrint = u"The list holds nothing to print: no PDF file was written."_s;

} // namespace

// Window, pane and tree are only referred to, never deleted here, so they must outlive this
// object.
CReportCommands::CReportCommands(QWidget *window, CMainListView &pane, CProjectTree *tree)
    : m_window(window)
    , m_pane(pane)
    , m_tree(tree)
{
}

// Needs both an open file and a current mode, since printTo() dereferences the mode without a
// check of its own.
bool CReportCommands::canPrint() const
{
    return !appState().dataFilePath.isEmpty() && m_pane.currentMode();
}

// Call only after canPrint() returned true. The result tells whether the report could be prepared,
// not whether output was produced.
bool CReportCommands::printTo(CPrintDestination &destination)
{
    return printList(m_pane.currentRow()->report, *m_pane.currentMode(), m_tree, &destination);
}

void CReportCommands::Print()
{
    if (!canPrint())
        return;
    CPrinterDestination printer(m_window, m_printerChooser);
    printTo(printer);
}

void CReportCommands::Preview()
{
    if (!canPrint())
        return;
    CPreviewDestination preview(m_window, m_previewRunner);
    printTo(preview);
}

void CReportCommands::ExportPdf()
{
    if (!canPrint())
        return;
    const QFileInfo dataFile(appState().dataFilePath);
    // Only the last suffix is replaced: plan.v2.db suggests plan.v2.pdf in the same folder.
    const QString suggested = dataFile.absolutePath() + u'/' + dataFile.completeBaseName() + u".pdf"_s;
    const QString path = m_pdfPathChooser ? m_pdfPathChooser(m_window, suggested) : askPdfPath(m_window, suggested);
    if (path.isEmpty())
        return;
    if (const QString problem = pdfPathProblem(path); !problem.isEmpty()) {
        appState().prompt->showMessage(problem);
        return;
    }
    CPdfDestination pdf(path);
    // A database failure is shown by the main window's error report.
    const bool prepared = printTo(pdf);
    // The write error comes first, since a failed write may also leave no file. The "nothing to
    // print" message needs a prepared report, so a database failure is not mistaken for an empty
    // list.
    if (!pdf.errorText().isEmpty())
        appState().prompt->showMessage(pdf.errorText());
    else if (prepared && !pdf.wroteFile())
        appState().prompt->showMessage(nothingToPrint);
}

// Returns an empty path on cancel, which ExportPdf() takes as the end of the command. A name typed
// without a suffix gets .pdf.
QString CReportCommands::askPdfPath(QWidget *parent, const QString &suggested)
{
    QFileDialog dialog(parent, u"Export to PDF"_s);
    dialog.setObjectName(u"pdfFileDialog"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(u"PDF files (*.pdf)"_s);
    dialog.setDefaultSuffix(u"pdf"_s);
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
