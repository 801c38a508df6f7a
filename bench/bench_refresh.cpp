// The clicks and timers of the todo list in the list pane, on generated files
// of 1,000, 10,000 and 100,000 tasks, each from input to the list drawn and
// against raw SQLite doing the same work on the same file in the same run.
// The clock is fixed; the files are opened without the work of an opening
// (no housekeeping, no periodic copy).
//
// BM_IdleMinute: one minute of the pane's timer and of the alarm check (12
// of each, 5 seconds apart) while nothing changes, against one raw read of
// the alarm check's statements.
// BM_ChangedRowRefresh: the timed refresh after another program changed one
// task, against a raw read of the list's statements.
// BM_Tick: a click on a task's check box, drawn, with the header's counts,
// against the raw update and count.
// BM_RefreshAfterTick: the timed refresh that follows a tick (the ticked
// task leaves the list), against a raw read of the list's statements.
//
// The rows_k counter and the per-row times show how the cost grows with the file.
#include "alarms/calarmlauncher.h"
#include "alarms/calarmscheduler.h"
#include "appstate/cappstate.h"
#include "lists/cprojecttree.h"
#include "lists/crowstylelistctrl.h"
#include "shell/cmainlistview.h"
#include "store/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "support/benchclock.h"
#include "support/benchmain.h"
#include "support/benchsizes.h"
#include "support/datagenerator.h"
#include "support/rawsqlite.h"
#include "todo/ctodomode.h"


#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The middle of the generated files' dates.
const QDateTime benchNow(QDate(2024, 1, 1), QTime(10, 0));

/// Records the alarm programs the check would start, and starts none.
class NoLauncher : public CAlarmLauncher
{
public:
    int start(const QString &, const QStringList &, const QPoint &) override
    {
        ++started;
        return 0;
    }
    QList<CAlarmWindow> openWindows() override { return {}; }
    int started = 0;
};

/// The list pane showing "Todo all" of a generated file, drawn on an
/// offscreen screen, its alarm check, and a raw connection to the same file.
struct Bench {
    explicit Bench(int tasks)
        : path(sharedDataFileOf(tasks))
    {
        CClock::setNow(benchNow);
        appState().dataFilePath = path;
        if (!db.OpenDatabase(path))
            qFatal("Cannot open %s", qPrintable(path));
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(raw, 5000);
        statements = std::make_unique<RawStatements>(raw);
        pane.resize(1000, 700);
        pane.Attach(&tree, nullptr);
        pane.SetDatabase(&db);
        scheduler.setLauncher(&launcher);
        shown = pane.ShowMode(ListModeId::Todo, 0) && todo().TodoAll();
        pane.show();
        draw();
    }
    ~Bench()
    {
        statements.reset();
        sqlite3_close_v2(raw);
        CClock::setNow(QDateTime());
    }

    CTodoMode &todo() { return *static_cast<CTodoMode *>(pane.mode(ListModeId::Todo)); }
    /// Paints the list as the screen would show it now.
    void draw() { pane.listControl()->viewport()->repaint(); }
    /// The statements the list runs for its current view.
    QStringList listStatements()
    {
        QStringList sql{todo().BuildQuery(todo().filter(), 0)};
        if (todo().sortColumn() == CTodoMode::CheckedColumn || todo().sortColumn() == CTodoMode::DueDateColumn)
            sql.append(todo().BuildQuery(todo().filter(), 1));
        return sql;
    }
    /// Ticks the check box of the first row, as a click on it does.
    void tick()
    {
        emit pane.listControl()->cellClicked(0, CTodoMode::CheckedColumn);
        draw();
    }
    /// The next run of the pane's timer, 6 seconds later.
    void timedRefresh()
    {
        CClock::advance(6);
        todo().Refresh(false);
        draw();
    }

    QString path;
    CDbError error;
    CGenDatabase db{&error};
    sqlite3 *raw = nullptr;
    std::unique_ptr<RawStatements> statements;
    CProjectTree tree;
    CMainListView pane;
    CAlarmScheduler scheduler{&db};
    NoLauncher launcher;
    bool shown = false;
};

/// Runs work once per iteration and times it against raw, which runs just
/// before it; each returns nothing, raw's rows are reported.
void againstRaw(benchmark::State &state, Bench &bench, const std::function<int()> &raw,
                const std::function<void()> &prepare, const std::function<void()> &work)
{
    if (!bench.shown) {
        state.SkipWithError("the todo list could not be shown");
        return;
    }
    double worked = 0, rawTime = 0;
    int rawRows = 0;
    for (auto _ : state) {
        if (prepare)
            prepare();
        rawTime += cpuTimeOf([&] { rawRows = raw(); });
        const double once = cpuTimeOf(work);
        worked += once;
        state.SetIterationTime(once);
    }
    const double n = double(state.iterations());
    const double rows = double(bench.pane.listControl()->rowCount());
    state.counters["plenvo_ms"] = worked / n * 1000;
    state.counters["raw_ms"] = rawTime / n * 1000;
    state.counters["per_raw"] = worked / rawTime;
    state.counters["rows_k"] = rows / 1000;
    state.counters["us_per_1k_rows"] = rows > 0 ? worked / n * 1e6 / (rows / 1000) : 0;
    state.counters["raw_rows"] = rawRows;
}

void BM_IdleMinute(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    // The first check starts the due alarms' program, which takes them off
    // their items; idle is what follows.
    bench.scheduler.CheckAlarms();
    const QByteArray due = CGenDatabase::quote(benchNow.toString(u"yyyy-MM-dd HH:mm:ss"_s)).toUtf8();
    for (const char *table : {"tTache", "tEvent"}) {
        const QByteArray take = QByteArray("UPDATE ") + table
            + " SET Alarme = 0 WHERE Alarme IN (SELECT ID FROM tAlarme WHERE DateAlarme <= " + due + ")";
        sqlite3_exec(bench.raw, take.constData(), nullptr, nullptr, nullptr);
    }
    bench.scheduler.CheckAlarms();
    bench.todo().Refresh(true);
    const QStringList alarmStatements = {
        u"SELECT tAlarme.ID, tAlarme.DateAlarme FROM tTache INNER JOIN tAlarme ON tAlarme.ID = tTache.Alarme "
        "WHERE tTache.Status = 1 AND tTache.Alarme > 0"_s,
        u"SELECT tAlarme.ID, tAlarme.DateAlarme FROM tEvent INNER JOIN tAlarme ON tAlarme.ID = tEvent.Alarme "
        "WHERE tEvent.Alarme > 0"_s,
        u"SELECT tTache.ID, tTache.Alarme FROM tTache WHERE tTache.Alarme > 0 AND tTache.Status <> 1"_s,
    };
    againstRaw(
        state, bench, [&] { return bench.statements->read(alarmStatements); }, {},
        [&] {
            for (int tick = 0; tick < 12; ++tick) {
                CClock::advance(5);
                bench.todo().Refresh(false);
                bench.scheduler.CheckAlarms();
            }
        });
    // A minute of this idle work as a share of one core.
    state.counters["idle_core_percent"] = state.counters["plenvo_ms"] / 60000.0 * 100;
}

void BM_ChangedRowRefresh(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    int round = 0;
    sqlite3_stmt *change = nullptr;
    sqlite3_prepare_v2(bench.raw, "UPDATE tTache SET Tache = ? WHERE ID = (SELECT min(ID) FROM tTache WHERE Status = 1)",
                       -1, &change, nullptr);
    againstRaw(
        state, bench, [&] { return bench.statements->read(bench.listStatements()); },
        [&] {
            const QByteArray text = u"Changed %1"_s.arg(++round).toUtf8();
            sqlite3_bind_text(change, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_step(change);
            sqlite3_reset(change);
        },
        [&] { bench.timedRefresh(); });
    sqlite3_finalize(change);
}

/// The raw side of a tick: the status of one task written and the header's
/// counts read.
int rawTick(Bench &bench, int status)
{
    sqlite3_stmt *update = bench.statements->get(u"UPDATE tTache SET Status = ? WHERE ID = 1"_s);
    sqlite3_bind_int(update, 1, status);
    sqlite3_step(update);
    sqlite3_reset(update);
    return bench.statements->read({headerCountsSql()});
}

void BM_Tick(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    int round = 0;
    againstRaw(
        state, bench, [&] { return rawTick(bench, ++round % 2 ? 2 : 1); }, [&] { bench.timedRefresh(); },
        [&] { bench.tick(); });
}

void BM_RefreshAfterTick(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    againstRaw(
        state, bench, [&] { return bench.statements->read(bench.listStatements()); },
        [&] {
            bench.timedRefresh();
            bench.tick();
        },
        [&] { bench.timedRefresh(); });
}

} // namespace

BENCHMARK(BM_IdleMinute)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ChangedRowRefresh)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Tick)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_RefreshAfterTick)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    const BenchApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
