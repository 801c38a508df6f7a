// The start of the main window on generated files of 1,000, 10,000 and
// 100,000 tasks, until the todo list is drawn, against raw SQLite doing what
// that first drawn list needs on the same file in the same run.
//
// BM_WindowStart: the main window is made and shown, its start-up work opens
// the file (with the opening work, which finds nothing to do: the file was
// opened once before, with the clock where it stays) and the window is drawn
// with the todo list (Todo++). The raw side opens the file, runs the quick
// check every opening runs, and reads the statements of the project tree,
// of the header's counts and of the todo list. The counter settled_ms adds
// what the window does once the list is drawn (the today pane, the sync).
// The window is taken down after the time is taken. The time is the main
// thread's CPU time, as elsewhere; start_wall_ms is the same span on the
// clock, with whatever waits for the disk or for other threads.
//
// The clock is fixed in the middle of the generated dates.
#include "appstate/cappstate.h"
#include "lists/crowstylelistctrl.h"
#include "shell/cmainframe.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "store/cprompt.h"
#include "support/benchclock.h"
#include "support/benchmain.h"
#include "support/benchsizes.h"
#include "support/datagenerator.h"
#include "support/rawsqlite.h"
#include "todo/ctodomode.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDateTime benchNow(QDate(2024, 1, 1), QTime(10, 0));

/// Answers every question with No and keeps the messages.
class BenchPrompt : public CPrompt
{
public:
    bool askYesNo(const QString &text) override
    {
        messages.append(text);
        return false;
    }
    void showMessage(const QString &text) override { messages.append(text); }

    QStringList messages;
};

/// A main window started on path, shown and drawn; false when the file did
/// not open.
bool startWindow(std::unique_ptr<CMainFrame> &frame, const QString &path)
{
    frame = std::make_unique<CMainFrame>();
    frame->setStartFile(path);
    frame->show();
    // The start-up work runs from the event loop once the window is shown.
    while (frame->timer(CMainFrame::StartupTimer).isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    frame->repaint();
    return appState().fileOpen;
}

/// The statements the todo list's first load, its header and the tree read.
QStringList firstListStatements()
{
    CTodoMode todo;
    const QString filter = CTodoMode::todoPlusPlusFilter();
    return {u"SELECT ID, Nom, UpProjet FROM tProjet ORDER BY Nom"_s, headerCountsSql(filter),
            todo.BuildQuery(filter, 0), todo.BuildQuery(filter, 1)};
}

void BM_WindowStart(benchmark::State &state)
{
    CClock::setNow(benchNow);
    BenchPrompt prompt;
    appState().prompt = &prompt;
    const QString path = sharedDataFileOf(int(state.range(0)));
    std::unique_ptr<CMainFrame> frame;
    // The first opening does what opening work there is; the file's later
    // openings, timed, find it done.
    if (!startWindow(frame, path)) {
        state.SkipWithError("the data file could not be opened");
        return;
    }
    frame.reset();
    prompt.messages.clear();
    const QStringList sql = firstListStatements();

    double started = 0, startedWall = 0, settled = 0, raw = 0;
    int rows = 0;
    for (auto _ : state) {
        raw += cpuTimeOf([&] {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
            sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr);
            for (const QString &statement : sql)
                rawRead(db, statement);
            sqlite3_close_v2(db);
        });
        QElapsedTimer wall;
        wall.start();
        const double once = cpuTimeOf([&] { startWindow(frame, path); });
        startedWall += double(wall.nsecsElapsed()) / 1e9;
        rows = frame->listPane()->listControl()->rowCount();
        settled += once + cpuTimeOf([&] {
                       while (!frame->openingSettled())
                           QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                   });
        frame.reset();
        started += once;
        state.SetIterationTime(once);
    }
    if (!prompt.messages.isEmpty())
        state.SkipWithError(prompt.messages.join(u' ').toStdString().c_str());
    const double n = double(state.iterations());
    state.counters["start_ms"] = started / n * 1000;
    state.counters["start_wall_ms"] = startedWall / n * 1000;
    state.counters["raw_ms"] = raw / n * 1000;
    state.counters["start_per_raw"] = started / raw;
    state.counters["settled_ms"] = settled / n * 1000;
    state.counters["rows"] = rows;
    appState().prompt = nullptr;
}

} // namespace

BENCHMARK(BM_WindowStart)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    prepareWindows();
    // Settings, backups and the example file go to folders of the run.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(u"config"_s));
    QApplication app(argc, argv);
    CAppState plenvo;
    plenvo.programDir = QStringLiteral(PLENVO_BIN_DIR);
    return runBenchmarks(argc, argv);
}
