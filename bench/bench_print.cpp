// The todo report of the 100,000-task file printed into a PDF file: the
// preparation (the open tasks of every project loaded and copied into the
// work table, the list shown again) and the layout (the report read from the
// work table and drawn page by page), each against SQLite alone reading the
// rows the step reads, in the same iteration.
#include "appstate/cappstate.h"
#include "lists/cprojecttree.h"
#include "print/cpdfdestination.h"
#include "print/cprintdestination.h"
#include "print/creport.h"
#include "print/creportpreparation.h"
#include "print/listreports.h"
#include "shell/cmainlistview.h"
#include "store/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "support/datagenerator.h"
#include "todo/ctodomode.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template<typename Work>
double cpuTimeOf(Work &&work)
{
    const double start = cpuSeconds();
    work();
    return cpuSeconds() - start;
}

/// Every column of every row of sql read as text with SQLite alone; the number of rows.
qint64 rawRead(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    qint64 rows = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QString &largeFile()
{
    static const QString path = [] {
        const QString made = generateLargeDataFile(workDir().path());
        if (made.isEmpty())
            std::exit(1);
        return made;
    }();
    return path;
}

void BM_TodoReport(benchmark::State &state)
{
    // A fixed day in the middle of the generated dates: the report holds the
    // same tasks whatever the day of the run.
    CClock::setNow(QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
    const QString &path = largeFile();
    CAppState &app = appState();
    app.options.autoDeleteAgenda = 0;   // the file stays as generated
    app.dataFilePath = path;
    CDbError error;
    CGenDatabase db(&error);
    sqlite3 *raw = nullptr;
    if (!db.OpenDatabase(path) || sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr)) {
        state.SkipWithError("cannot open the data file");
        return;
    }
    CProjectTree tree;
    CMainListView pane;
    pane.Attach(&tree, nullptr);
    pane.SetDatabase(&db);
    // The list shows one project's tasks, as when the user prints from it.
    if (!pane.ShowMode(ListModeId::Todo, 0) || !tree.SelectProject(tree.currentProject())) {
        state.SkipWithError(error.message().toUtf8().constData());
        return;
    }
    auto &todo = static_cast<CTodoMode &>(*pane.currentMode());
    // The todo query of the print load, as the list builds it.
    todo.setExtraCondition(u"tTache.[Status] = 1"_s);
    todo.setPrinting(true);
    // Both passes of the split list, as the print load reads them.
    const QString loadSql = todo.BuildQuery(QString(), 0);
    const QString secondPassSql = todo.BuildQuery(QString(), 1);
    todo.setPrinting(false);
    todo.setExtraCondition(QString());

    // A print dialog that is cancelled: the report is prepared, not laid out.
    CPrinterDestination cancelled(nullptr, [](QPrinter &) { return false; });
    const QString pdfPath = workDir().filePath(u"todo.pdf"_s);
    double preparation = 0, layout = 0, rawLoad = 0, rawReport = 0;
    qint64 loadRows = 0, reportRows = 0;
    for (auto _ : state) {
        rawLoad += cpuTimeOf([&] { loadRows = rawRead(raw, loadSql) + rawRead(raw, secondPassSql); });
        const double prepared = cpuTimeOf([&] { printList(ListReport::Todo, todo, &tree, &cancelled); });
        rawReport += cpuTimeOf([&] { reportRows = rawRead(raw, CReport::todoReportSql()); });
        CPdfDestination pdf(pdfPath);
        const double laidOut = cpuTimeOf([&] {
            CReport report(CReport::todoReportSql());
            report.PrintTaskReport(&db, CReportPreparation::title(u"ToDo: "_s), &pdf);
        });
        if (!pdf.wroteFile())
            state.SkipWithError(pdf.errorText().toUtf8().constData());
        preparation += prepared;
        layout += laidOut;
        state.SetIterationTime(prepared + laidOut);
    }
    sqlite3_close_v2(raw);
    CClock::setNow(QDateTime());
    const double n = double(state.iterations());
    state.counters["prepare_ms"] = preparation / n * 1000;
    state.counters["layout_ms"] = layout / n * 1000;
    state.counters["raw_load_ms"] = rawLoad / n * 1000;
    state.counters["raw_report_ms"] = rawReport / n * 1000;
    state.counters["prepare_per_raw"] = preparation / rawLoad;
    state.counters["layout_per_raw"] = layout / rawReport;
    state.counters["tasks"] = double(reportRows);
    state.counters["loaded"] = double(loadRows);
}

} // namespace

BENCHMARK(BM_TodoReport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    Q_INIT_RESOURCE(plenvo_icons);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QApplication qapp(argc, argv);
    CAppState app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
