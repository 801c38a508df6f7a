#include "shell/cpdfexport.h"

#include "appstate/cappstate.h"
#include "lists/clistmode.h"
#include "lists/cprojecttree.h"
#include "print/cpdfdestination.h"
#include "print/listreports.h"
#include "shell/cmainlistview.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/headlessopen.h"

#include <QFileInfo>

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct ReportList {
    const char16_t *name;
    const char16_t *title; // as messages name the list
    ListModeId mode;
    int index;
};

const std::array<ReportList, 6> reportLists = {{
    {u"todo", u"todo list", ListModeId::Todo, 0},
    {u"log", u"log", ListModeId::Log, 0},
    {u"events", u"list of all events", ListModeId::AllEvents, 0},
    {u"day", u"day agenda", ListModeId::Agenda, 0},
    {u"week5", u"5-day week agenda", ListModeId::Agenda, 1},
    {u"week7", u"7-day week agenda", ListModeId::Agenda, 2},
}};

const ReportList *findReport(const QString &name)
{
    for (const ReportList &list : reportLists) {
        if (name == QString::fromUtf16(list.name))
            return &list;
    }
    return nullptr;
}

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

QStringList CPdfExport::reportNames()
{
    QStringList names;
    for (const ReportList &list : reportLists)
        names.append(QString::fromUtf16(list.name));
    return names;
}

CPdfExport::Result CPdfExport::fail(const QString &message)
{
    m_message = message;
    return Result::Failed;
}

CPdfExport::Result CPdfExport::run(const QString &report, const QString &dataFile, const QString &pdfPath)
{
    m_message.clear();
    const ReportList *list = findReport(report);
    if (!list)
        return fail(
            u"Unknown report %1: choose one of %2."_s.arg(quotedForMessage(report), reportNames().join(u", "_s)));
    const QString path = commandDataFile(dataFile);
    if (path.isEmpty())
        return fail(u"No data file was given, and Plenvo has none to open at its start."_s);
    CDbError error;
    CGenDatabase db(&error);
    if (const QString problem = openForCommand(db, *appState().prompt, appState().templatePath(), path);
        !problem.isEmpty())
        return fail(problem);

    CAppState &app = appState();
    app.dataFilePath = QFileInfo(path).absoluteFilePath();
    app.fileOpen = true;
    if (const QString problem = pdfPathProblem(pdfPath); !problem.isEmpty())
        return fail(problem);
    // Checked before the report fills its work table in the data file.
    if (const QString problem = unwritablePdf(pdfPath); !problem.isEmpty())
        return fail(u"Cannot write the PDF file %1: %2"_s.arg(pdfPath, problem));

    const QString listTitle = QString::fromUtf16(list->title);
    CProjectTree tree;
    CMainListView pane;
    pane.Attach(&tree, nullptr);
    // The file is read as it is: the opening work of the window (housekeeping,
    // periodic copy) is not run, so nothing but the report's work table changes.
    pane.SetDatabase(&db);
    if (!pane.ShowMode(list->mode, list->index) || !pane.currentMode())
        return fail(u"Cannot read the %1 of %2: %3"_s.arg(listTitle, path, error.message()));

    CPdfDestination pdf(pdfPath);
    if (!printList(pane.currentRow()->report, *pane.currentMode(), &tree, &pdf))
        return fail(u"Cannot prepare the report of the %1 of %2: %3"_s.arg(listTitle, path, error.message()));
    if (!pdf.errorText().isEmpty())
        return fail(pdf.errorText());
    if (!pdf.wroteFile()) {
        m_message = u"The %1 of %2 holds nothing to print: no PDF file was written."_s.arg(listTitle, path);
        return Result::NothingToPrint;
    }
    return Result::Written;
}
