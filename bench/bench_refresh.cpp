// The clicks and timers of the todo list in the list pane, with the today
// pane beside it and the description pane, on generated files of 1,000,
// 10,000 and 100,000 tasks, each from input to both lists drawn and against
// raw SQLite doing the same work on the same file in the same run.
// The clock is fixed; the files are opened without the work of an opening
// (no housekeeping, no periodic copy).
//
// BM_IdleMinute: one minute of the panes' timers and of the alarm check (12
// of each, 5 seconds apart) while nothing changes, after a minute of warm-up,
// against 12 raw looks at whether the file changed (its data version).
// BM_ChangedRowRefresh: the timed refresh after another program changed one
// task, against a raw read of the task journal and of that task's row.
// BM_Select: a click on a task's text (the row selected, its description
// shown), against the raw read of the description.
// BM_Tick: a click on a task's check box, drawn in the todo list and the
// today pane, with the header's counts, against the raw update, the count
// and a read of the task's row.
// BM_RefreshAfterTick: the timed refresh that follows a tick (the ticked
// task leaves the list), against a raw read of the task journal and of that
// task's row.
//
// The rows_k counter and the per-row times show how the cost grows with the file.
#include "agenda/cdownlistview.h"
#include "alarms/calarmlauncher.h"
#include "alarms/calarmscheduler.h"
#include "appstate/cappstate.h"
#include "lists/cprojecttree.h"
#include "lists/crowstylelistctrl.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/ctaskrow.h"
#include "support/benchclock.h"
#include "support/benchmain.h"
#include "support/benchsizes.h"
#include "support/datagenerator.h"
#include "support/rawsqlite.h"
#include "todo/ctodomode.h"
#include "tools/ctexteditview.h"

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
        today.resize(300, 500);
        pane.Attach(&tree, &description.client());
        pane.setCompanion(&today);
        today.setCompanion(&pane);
        pane.SetDatabase(&db);
        today.setDatabase(&db);
        scheduler.setLauncher(&launcher);
        shown = pane.ShowMode(ListModeId::Todo, 0) && todo().TodoAll() && today.ShowMode(ListModeId::Agenda, 0);
        pane.show();
        today.show();
        draw();
    }
    ~Bench()
    {
        statements.reset();
        sqlite3_close_v2(raw);
        CClock::setNow(QDateTime());
    }

    CTodoMode &todo() { return *static_cast<CTodoMode *>(pane.mode(ListModeId::Todo)); }
    /// Paints the lists as the screen would show them now.
    void draw()
    {
        pane.listControl()->viewport()->repaint();
        today.listControl()->viewport()->repaint();
    }
    /// The ID of the task in the todo list's first row.
    int firstTask() { return static_cast<const CTaskRow &>(*todo().rows().front()).id; }
    /// The raw read of what a timed refresh needs when one task was written:
    /// the journal since the last read and the list's row of that task.
    int rawChangedRow(int task)
    {
        sqlite3_stmt *journal = statements->get(u"SELECT Seq, TaskID FROM tTacheChange WHERE Seq >= "
                                                "(SELECT max(Seq) FROM tTacheChange)"_s);
        sqlite3_stmt *row = statements->get(CTaskRow::selectText(true) + u" WHERE tTache.[ID] = ?"_s);
        sqlite3_bind_int(row, 1, task);
        return rawRead(journal) + rawRead(row);
    }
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
    /// Selects row by a click on its text.
    void select(int row)
    {
        emit pane.listControl()->rowSelected(row);
        emit pane.listControl()->cellClicked(row, CTodoMode::TaskColumn);
        draw();
    }
    /// The next run of the pane's timer, 6 seconds later.
    void timedRefresh()
    {
        CClock::advance(6);
        todo().Refresh(false);
        today.agenda().Refresh(false);
        draw();
    }

    QString path;
    CDbError error;
    CGenDatabase db{&error};
    sqlite3 *raw = nullptr;
    std::unique_ptr<RawStatements> statements;
    CProjectTree tree;
    CMainListView pane;
    CTextEditView description;
    CDownListView today;
    CAlarmScheduler scheduler{&db};
    NoLauncher launcher;
    bool shown = false;
};

/// Runs work once per iteration and times it against raw, which runs just
/// before it (with rawFirst before prepare, whose work is not timed, so that
/// raw's writes are read before work starts); each returns nothing, raw's
/// rows are reported.
void againstRaw(benchmark::State &state, Bench &bench, const std::function<int()> &raw,
                const std::function<void()> &prepare, const std::function<void()> &work, bool rawFirst = false)
{
    if (!bench.shown) {
        state.SkipWithError("the todo list could not be shown");
        return;
    }
    double worked = 0, rawTime = 0;
    int rawRows = 0;
    for (auto _ : state) {
        if (rawFirst)
            rawTime += cpuTimeOf([&] { rawRows = raw(); });
        if (prepare)
            prepare();
        if (!rawFirst)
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
    bench.today.RefreshCurrent();
    const auto minute = [&] {
        for (int tick = 0; tick < 12; ++tick) {
            CClock::advance(5);
            bench.todo().Refresh(false);
            bench.today.agenda().Refresh(false);
            bench.scheduler.CheckAlarms();
        }
    };
    // The first minute after the write above reads the alarms and the lists once more.
    minute();
    // What a program must do at the least to know that nothing changed.
    sqlite3_stmt *version = bench.statements->get(u"PRAGMA data_version"_s);
    againstRaw(
        state, bench,
        [&] {
            int rows = 0;
            for (int tick = 0; tick < 12; ++tick)
                rows += rawRead(version);
            return rows;
        },
        {}, minute);
    // A minute of this idle work as a share of one core.
    state.counters["idle_core_percent"] = state.counters["plenvo_ms"] / 60000.0 * 100;
}

void BM_ChangedRowRefresh(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    int round = 0;
    sqlite3_stmt *change = nullptr;
    sqlite3_prepare_v2(bench.raw, "UPDATE tTache SET Tache = ? WHERE ID = ?", -1, &change, nullptr);
    const int task = bench.firstTask();
    againstRaw(
        state, bench, [&] { return bench.rawChangedRow(task); },
        [&] {
            const QByteArray text = u"Changed %1"_s.arg(++round).toUtf8();
            sqlite3_bind_text(change, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(change, 2, task);
            sqlite3_step(change);
            sqlite3_reset(change);
        },
        [&] { bench.timedRefresh(); });
    sqlite3_finalize(change);
}

void BM_Select(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    int round = 0;
    sqlite3_stmt *description = bench.statements->get(u"SELECT Description FROM tTache WHERE ID = ?"_s);
    againstRaw(
        state, bench,
        [&] {
            sqlite3_bind_int(description, 1, static_cast<const CTaskRow &>(*bench.todo().rows()[round % 2]).id);
            return rawRead(description);
        },
        {}, [&] { bench.select(round++ % 2); });
}

/// The raw side of a tick: the status of the task written, the header's
/// counts read and the task's row read, which tells whether the today pane
/// shows it.
int rawTick(Bench &bench, int task, int status)
{
    sqlite3_stmt *update = bench.statements->get(u"UPDATE tTache SET Status = ? WHERE ID = ?"_s);
    sqlite3_bind_int(update, 1, status);
    sqlite3_bind_int(update, 2, task);
    sqlite3_step(update);
    sqlite3_reset(update);
    sqlite3_stmt *row = bench.statements->get(CTaskRow::selectText(true) + u" WHERE tTache.[ID] = ?"_s);
    sqlite3_bind_int(row, 1, task);
    return bench.statements->read({headerCountsSql()}) + rawRead(row);
}

void BM_Tick(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    // Each round ticks the first task done; the raw side writes the last
    // task back and forth.
    int round = 0;
    const int rawTask = static_cast<const CTaskRow &>(*bench.todo().rows().back()).id;
    againstRaw(
        state, bench, [&] { return rawTick(bench, rawTask, ++round % 2 ? 2 : 1); }, [&] { bench.timedRefresh(); },
        [&] { bench.tick(); }, true);
}

void BM_RefreshAfterTick(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    int ticked = 0;
    againstRaw(
        state, bench, [&] { return bench.rawChangedRow(ticked); },
        [&] {
            bench.timedRefresh();
            ticked = bench.firstTask();
            bench.tick();
        },
        [&] { bench.timedRefresh(); });
}

} // namespace

BENCHMARK(BM_IdleMinute)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ChangedRowRefresh)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Select)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Tick)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_RefreshAfterTick)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    const BenchApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
