// The todo report of the 100,000-task file printed into a PDF file, in two
// steps, each against a baseline doing the same work in the same iteration:
// - the preparation (the open tasks of every project read and copied into
//   the work table), against SQLite alone reading the rows of both passes of
//   the print load;
// - the layout and export (the report read from the work table, laid out and
//   drawn page by page into the PDF file), against a plain QPdfWriter on
//   which QPainter draws the same texts, rules and boxes at the same places
//   on as many pages, without the report engine.
//
// The clock is fixed in the middle of the generated dates, and the file is
// opened without the work of an opening: the report holds the same tasks
// whatever the day of the run.
#include "appstate/cappstate.h"
#include "lists/cprojecttree.h"
#include "print/cpdfdestination.h"
#include "print/cprintdestination.h"
#include "print/creport.h"
#include "print/creportpreparation.h"
#include "print/creporttrace.h"
#include "print/listreports.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "support/benchmain.h"
#include "support/datagenerator.h"
#include "todo/ctodomode.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

const QDateTime benchNow(QDate(2024, 1, 1), QTime(10, 0));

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

/// What the report drew, drawn again by QPainter alone on a QPdfWriter of
/// the same pages and resolution as the PDF destination's.
bool drawTraceIntoPdf(const CReportTrace &trace, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    QPdfWriter writer(path);
    writer.setResolution(printer.resolution());
    writer.setPageLayout(printer.pageLayout());
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    int page = 1;
    for (const CReportTraceEntry &entry : trace.entries) {
        for (; page < entry.page; ++page)
            writer.newPage();
        painter.setPen(Qt::black);
        switch (entry.kind) {
        case CReportTraceEntry::Kind::Text:
            painter.setFont(entry.font);
            painter.drawText(entry.rect, Qt::TextWordWrap, entry.text);
            break;
        case CReportTraceEntry::Kind::Rule:
            painter.drawLine(entry.rect.topLeft(), entry.rect.topRight());
            break;
        case CReportTraceEntry::Kind::Box:
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(entry.rect);
            break;
        }
    }
    for (; page < trace.pages; ++page)
        writer.newPage();
    return painter.end();
}

void BM_TodoReport(benchmark::State &state)
{
    CClock::setNow(benchNow);
    const QString &path = sharedLargeDataFile();
    CAppState &app = appState();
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
    // Both passes of the split list, as the print load reads them.
    todo.setExtraCondition(u"tTache.[Status] = 1"_s);
    todo.setPrinting(true);
    const QString firstPassSql = todo.BuildQuery(QString(), 0);
    const QString secondPassSql = todo.BuildQuery(QString(), 1);
    todo.setPrinting(false);
    todo.setExtraCondition(QString());

    // A print dialog that is cancelled: the report is prepared, not laid out.
    CPrinterDestination cancelled(nullptr, [](QPrinter &) { return false; });
    const QString title = CReportPreparation::title(u"ToDo: "_s);
    const QString pdfPath = QDir(QFileInfo(path).path()).filePath(u"todo.pdf"_s);
    const QString baselinePath = QDir(QFileInfo(path).path()).filePath(u"baseline.pdf"_s);

    // What the report draws, once, for the baseline to draw again.
    CReportTrace trace;
    {
        printList(ListReport::Todo, todo, &tree, &cancelled);
        CPdfDestination pdf(pdfPath);
        CReport report(CReport::todoReportSql());
        report.setTrace(&trace);
        report.PrintTaskReport(&db, title, &pdf);
    }

    double preparation = 0, layout = 0, rawLoad = 0, baseline = 0;
    qint64 loadRows = 0;
    for (auto _ : state) {
        rawLoad += cpuTimeOf([&] { loadRows = rawRead(raw, firstPassSql) + rawRead(raw, secondPassSql); });
        const double prepared = cpuTimeOf([&] { printList(ListReport::Todo, todo, &tree, &cancelled); });
        CPdfDestination pdf(pdfPath);
        const double laidOut = cpuTimeOf([&] {
            CReport report(CReport::todoReportSql());
            report.PrintTaskReport(&db, title, &pdf);
        });
        if (!pdf.wroteFile())
            state.SkipWithError(pdf.errorText().toUtf8().constData());
        bool drawn = false;
        baseline += cpuTimeOf([&] { drawn = drawTraceIntoPdf(trace, baselinePath); });
        if (!drawn)
            state.SkipWithError("the baseline could not write its PDF file");
        preparation += prepared;
        layout += laidOut;
        state.SetIterationTime(prepared + laidOut);
    }
    sqlite3_close_v2(raw);
    CClock::setNow(QDateTime());
    const double n = double(state.iterations());
    state.counters["prepare_ms"] = preparation / n * 1000;
    state.counters["raw_load_ms"] = rawLoad / n * 1000;
    state.counters["prepare_per_raw"] = preparation / rawLoad;
    state.counters["layout_ms"] = layout / n * 1000;
    state.counters["pdfwriter_ms"] = baseline / n * 1000;
    state.counters["layout_per_pdfwriter"] = layout / baseline;
    state.counters["tasks"] = double(loadRows);
    state.counters["pages"] = double(trace.pages);
}

} // namespace

BENCHMARK(BM_TodoReport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char **argv)
{
    const BenchApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
