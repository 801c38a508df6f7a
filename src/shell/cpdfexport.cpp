#include "shell/cpdfexport.h"

#include "appstate/cappstate.h"
#include "lists/clistmode.h"
#include "lists/cprojecttree.h"
#include "print/cpdfdestination.h"
#include "print/listreports.h"
#include "shell/cmainlistview.h"
#include "store/cdatafile.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cversioncheck.h"

#include <QFileInfo>

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct ReportList {
    const char16_t *name;
    const char16_t *title;      // as messages name the list
    int mode;
    int index;
};

const std::array<ReportList, 6> reportLists = {{
    {u"todo", u"todo list", CMainListView::TodoMode, 0},
    {u"log", u"log", CMainListView::LogMode, 0},
    {u"events", u"list of all events", CMainListView::AllEventsMode, 0},
    {u"day", u"day agenda", CMainListView::AgendaMode, 0},
    {u"week5", u"5-day week agenda", CMainListView::AgendaMode, 1},
    {u"week7", u"7-day week agenda", CMainListView::AgendaMode, 2},
}};

const ReportList *findReport(const QString &name)
{
    for (const ReportList &list : reportLists) {
        if (name == QString::fromUtf16(list.name))
            return &list;
    }
    return nullptr;
}

// The version a data file was written with; a file without a version table
// is of the first version.
bool readVersion(CGenDatabase &db, QString *version)
{
    *version = u"01.00.00"_s;
    const int hasTable = db.Exists(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'tVersion'"_s);
    if (hasTable <= 0)
        return hasTable == 0;
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, u"SELECT tVersion.[strVersion] FROM tVersion"_s))
        return false;
    if (db.MoveFirst(rs.get()))
        *version = rs->GetField(0);
    return true;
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

QString CPdfExport::openDataFile(CGenDatabase &db, const QString &path)
{
    if (!QFileInfo(path).isFile())
        return u"The data file %1 does not exist."_s.arg(path);
    if (!db.OpenDatabase(path))
        return u"Cannot open the data file %1: %2"_s.arg(path, db.error()->message());
    QString version;
    if (!readVersion(db, &version))
        return u"Cannot read the version of the data file %1: %2"_s.arg(path, db.error()->message());
    // The upgrade asks the user first: it is left to the program's window.
    if (version < CVersionCheck::currentVersion()) {
        return u"The data file %1 is of the older version %2. Open it in Plenvo first, which brings it up to "
               "date, then export again."_s.arg(path, version);
    }
    CVersionCheck check(db, *appState().prompt, appState().templatePath());
    if (!check.CheckVersion())
        return u"Cannot read the data file %1: %2"_s.arg(path, db.error()->message());
    return QString();
}

CPdfExport::Result CPdfExport::run(const QString &report, const QString &dataFile, const QString &pdfPath)
{
    m_message.clear();
    const ReportList *list = findReport(report);
    if (!list)
        return fail(u"Unknown report \"%1\": choose one of %2."_s.arg(report, reportNames().join(u", "_s)));
    const QString path = dataFile.isEmpty() ? CDataFile::rememberedFile() : dataFile;
    if (path.isEmpty() || path == CDataFile::noFile())
        return fail(u"No data file was given, and Plenvo has none to open at its start."_s);
    CDbError error;
    CGenDatabase db(&error);
    if (const QString problem = openDataFile(db, path); !problem.isEmpty())
        return fail(problem);

    CAppState &app = appState();
    app.dataFilePath = QFileInfo(path).absoluteFilePath();
    app.fileOpen = true;
    if (const QString problem = pdfPathProblem(pdfPath); !problem.isEmpty())
        return fail(problem);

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
    if (!printList(*pane.currentMode(), &tree, &pdf))
        return fail(u"Cannot prepare the report of the %1 of %2: %3"_s.arg(listTitle, path, error.message()));
    if (!pdf.errorText().isEmpty())
        return fail(pdf.errorText());
    if (!pdf.wroteFile()) {
        m_message = u"The %1 of %2 holds nothing to print: no PDF file was written."_s.arg(listTitle, path);
        return Result::NothingToPrint;
    }
    return Result::Written;
}
