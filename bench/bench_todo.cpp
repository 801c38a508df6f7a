// The todo list of the list pane on generated files of 1,000, 10,000 and
// 100,000 tasks (10, 100 and 1,000 projects), against raw SQLite reading the
// same rows, in the same run. The counter us_per_1k_rows shows how the cost
// grows with the rows.
//
// BM_TodoAll: "Todo all" loaded into the list control (header counts and
// every open task, in the first sort order).
// BM_TodoPlusPlus: the Todo++ view (the important and due open tasks).
// BM_ProjectSwitch: selecting another top project in the tree, which loads
// that project's branch into the list, until the list is drawn.
// BM_HeaderCounts: the header's open and done counts, read afresh, against
// the same count with SQLite alone; the loads above read them only once
// per write of the file.
// The start of the window, until this list is drawn, is in bench_start.
//
// The clock is fixed in the middle of the generated dates.
#include "appstate/cappstate.h"
#include "lists/cprojecttree.h"
#include "lists/crowstylelistctrl.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/ctaskcounts.h"
#include "support/benchclock.h"
#include "support/benchmain.h"
#include "support/benchsizes.h"
#include "support/datagenerator.h"
#include "support/rawsqlite.h"
#include "todo/ctodomode.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QDateTime benchNow(QDate(2024, 1, 1), QTime(10, 0));

/// The list pane showing the todo list of a generated file of tasks tasks,
/// its project tree, and a raw connection to the same file.
struct Bench {
    explicit Bench(int tasks)
    {
        CClock::setNow(benchNow);
        const QString &path = sharedDataFileOf(tasks);
        if (!db.OpenDatabase(path))
            qFatal("Cannot open the generated data file");
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        pane.resize(1000, 700);
        pane.Attach(&tree, nullptr);
        pane.SetDatabase(&db);
        shown = pane.ShowMode(ListModeId::Todo, 0);
        pane.show();
    }
    ~Bench() { sqlite3_close_v2(raw); }

    CTodoMode &todo() { return *static_cast<CTodoMode *>(pane.mode(ListModeId::Todo)); }
    /// The statements the todo list runs for filter, for SQLite alone.
    QStringList statements(const QString &filter)
    {
        QStringList sql{todo().BuildQuery(filter, 0)};
        if (todo().sortColumn() == CTodoMode::CheckedColumn || todo().sortColumn() == CTodoMode::DueDateColumn)
            sql.append(todo().BuildQuery(filter, 1));
        return sql;
    }

    CDbError error;
    CGenDatabase db{&error};
    sqlite3 *raw = nullptr;
    CProjectTree tree;
    CMainListView pane;
    bool shown = false;
};

/// Each iteration reads the statements of the view with SQLite alone, then
/// runs load, which loads the view into the list.
void againstRaw(benchmark::State &state, Bench &bench, const std::function<QString()> &filterOf,
                const std::function<void()> &load)
{
    if (!bench.shown) {
        state.SkipWithError("the todo list could not be shown");
        return;
    }
    double loaded = 0, raw = 0;
    int rawRows = 0;
    for (auto _ : state) {
        const QStringList sql = bench.statements(filterOf());
        raw += cpuTimeOf([&] {
            rawRows = 0;
            for (const QString &statement : sql)
                rawRows += rawRead(bench.raw, statement);
        });
        const double once = cpuTimeOf(load);
        loaded += once;
        state.SetIterationTime(once);
    }
    const double n = double(state.iterations());
    state.counters["load_ms"] = loaded / n * 1000;
    state.counters["raw_read_ms"] = raw / n * 1000;
    state.counters["load_per_raw"] = loaded / raw;
    const double rows = double(bench.pane.listControl()->rowCount());
    state.counters["rows"] = rows;
    state.counters["raw_rows"] = rawRows;
    state.counters["us_per_1k_rows"] = rows > 0 ? loaded / n * 1e6 / (rows / 1000) : 0;
}

void BM_TodoAll(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    againstRaw(
        state, bench, [] { return QString(); }, [&] { bench.todo().TodoAll(); });
}

void BM_TodoPlusPlus(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    againstRaw(
        state, bench, [] { return CTodoMode::todoPlusPlusFilter(); }, [&] { bench.todo().Reset(); });
}

void BM_ProjectSwitch(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    bench.tree.LoadWithFilter(QString());
    // Two top projects in turn, each with its whole branch; in a file of one
    // top project, it and its first sub-project.
    const QTreeWidgetItem *top = bench.tree.topLevelItem(0);
    const QTreeWidgetItem *other = bench.tree.topLevelItemCount() > 1 ? bench.tree.topLevelItem(1) : top->child(0);
    if (!other) {
        state.SkipWithError("the file has one project only");
        return;
    }
    const int first = top->data(0, Qt::UserRole).toInt();
    const int second = other->data(0, Qt::UserRole).toInt();
    int next = first;
    againstRaw(
        state, bench, [&] { return bench.tree.ProjectFilter(u"tTache.Projet = %d"_s, next, false); },
        [&] {
            bench.tree.SelectProject(next);
            bench.pane.listControl()->viewport()->repaint();
            next = next == first ? second : first;
        });
    state.counters["top_projects"] = bench.tree.topLevelItemCount();
}

void BM_TreeBuild(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    double built = 0, raw = 0;
    for (auto _ : state) {
        raw += cpuTimeOf([&] { rawRead(bench.raw, u"SELECT ID, Nom, UpProjet FROM tProjet ORDER BY Nom"_s); });
        const double once = cpuTimeOf([&] { bench.tree.LoadWithFilter(QString()); });
        built += once;
        state.SetIterationTime(once);
    }
    const double n = double(state.iterations());
    state.counters["build_ms"] = built / n * 1000;
    state.counters["raw_read_ms"] = raw / n * 1000;
    state.counters["build_per_raw"] = built / raw;
    state.counters["top_projects"] = double(bench.tree.topLevelItemCount());
}

void BM_HeaderCounts(benchmark::State &state)
{
    Bench bench(int(state.range(0)));
    double counted = 0, raw = 0;
    for (auto _ : state) {
        raw += cpuTimeOf([&] { rawRead(bench.raw, headerCountsSql()); });
        int open = 0, done = 0;
        const double once = cpuTimeOf([&] { CTaskCounts().read(bench.db, QString(), open, done); });
        counted += once;
        state.SetIterationTime(once);
    }
    const double n = double(state.iterations());
    state.counters["counts_ms"] = counted / n * 1000;
    state.counters["raw_ms"] = raw / n * 1000;
    state.counters["counts_per_raw"] = counted / raw;
}

} // namespace

BENCHMARK(BM_TodoAll)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_TodoPlusPlus)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ProjectSwitch)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_TreeBuild)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_HeaderCounts)->Apply(taskSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    const BenchApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
