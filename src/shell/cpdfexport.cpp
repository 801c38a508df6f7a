#include "shell/cpdfexport.h"

#include "appstate/cappstate.h"
#include "appstate/listmodes.h"
#include "lists/clistmode.h"
#include "lists/cprojecttree.h"
#include "print/cpdfdestination.h"
#include "print/listreports.h"
#include "shell/cmainlistview.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/headlessopen.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

/// Why no PDF file can be written at path, whatever the report holds;
/// empty when one may be.
QString unwritablePdf(const QString &path)
{
    const QFileInfo target(path);
    if (target.isDir())
        return u"it is a folder."_s;
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        return u"the folder %1 does not exist."_s.arg(folder.filePath());
    if (!folder.isWritable())
        return u"the folder %1 may not be written."_s.arg(folder.filePath());
    return QString();
}

} // namespace

// Lets run() store the message and return Failed in one statement.
CPdfExport::Result CPdfExport::fail(const QString &message)
{
    m_message = message;
    return Result::Failed;
}

CPdfExport::Result CPdfExport::run(const QString &report, CGenDatabase &db, const QString &path, const QString &pdfPath)
{
    m_message.clear();
    const std::optional<PdfReportList> list = findPdfReport(report);
    if (!list)
        return fail(
            u"Unknown report %1: choose one of %2."_s.arg(quotedForMessage(report), pdfReportNames().join(u", "_s)));

    CAppState &app = appState();
    app.dataFilePath = QFileInfo(path).absoluteFilePath();
    app.fileOpen = true;
    if (const QString problem = pdfPathProblem(pdfPath); !problem.isEmpty())
        return fail(problem);
    // Checked before the report fills its work table in the data file.
    if (const QString problem = unwritablePdf(pdfPath); !problem.isEmpty())
        return fail(u"Cannot write the PDF file %1: %2"_s.arg(pdfPath, problem));

    const QString listTitle = QString::fromUtf16(list->view->pdfTitle);
    CProjectTree tree;
    CMainListView pane;
    pane.Attach(&tree, nullptr);
    // The file is read as it is: the opening work of the window (housekeeping,
    // periodic copy) is not run, so nothing but the report's work table changes.
    pane.SetDatabase(&db);
    if (!pane.ShowMode(list->key.mode, list->key.index) || !pane.currentMode())
        return fail(u"Cannot read the %1 of %2: %3"_s.arg(listTitle, path, db.error()->message()));

    CPdfDestination pdf(pdfPath);
    if (!printList(pane.currentRow()->report, *pane.currentMode(), &tree, &pdf))
        return fail(u"Cannot prepare the report of the %1 of %2: %3"_s.arg(listTitle, path, db.error()->message()));
    if (!pdf.errorText().isEmpty())
        return fail(pdf.errorText());
    if (!pdf.wroteFile()) {
        m_message = u"The %1 of %2 holds nothing to print: no PDF file was written."_s.arg(listTitle, path);
        return Result::NothingToPrint;
    }
    return Result::Written;
}
