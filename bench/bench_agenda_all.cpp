// Filling the list of all events of generated files of 1,000, 10,000 and
// 100,000 tasks (200, 2,000 and 20,000 events) into its list control,
// against raw SQLite stepping through the same prepared query and reading
// every column, in the same run.
//
// BM_FillAllEvents/tasks:N/user:0: every user; user:1: the user filter set
// to one user. The counter fill_per_raw is the ratio; with
// --benchmark_repetitions the aggregates give its median.
#include "agenda/callevents.h"
#include "appstate/cappstate.h"
#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "support/benchclock.h"
#include "support/benchmain.h"
#include "support/benchlisthost.h"
#include "support/datagenerator.h"
#include "support/rawsqlite.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int filteredUser = 7;

const QDateTime benchNow(QDate(2024, 6, 14), QTime(10, 0));

void BM_FillAllEvents(benchmark::State &state)
{
    CClock::setNow(benchNow);
    appState().userFilter = state.range(1) == 0 ? 0 : filteredUser;
    CDbError error;
    CGenDatabase db(&error);
    sqlite3 *raw = nullptr;
    const QString &path = sharedDataFileOf(int(state.range(0)));
    if (!db.OpenDatabase(path)
        || sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("the data file cannot be opened");
        sqlite3_close_v2(raw);
        return;
    }
    BenchListHost host;
    CAllEventsMode mode;
    mode.setDatabase(&db);
    mode.setListControl(&host.list);
    mode.setHost(&host);
    mode.SetUpColumns();
    auto statements = std::make_unique<RawStatements>(raw);
    sqlite3_stmt *sql = statements->get(mode.BuildQuery(QString(), 0));

    double fill = 0;
    double rawTime = 0;
    int rawRows = 0;
    for (auto _ : state) {
        rawTime += cpuTimeOf([&] { rawRows = rawRead(sql); });
        const double once = cpuTimeOf([&] { mode.LoadWithFilter(QString()); });
        fill += once;
        state.SetIterationTime(once);
    }
    if (host.list.rowCount() != rawRows)
        state.SkipWithError("the list and SQLite read different rows");
    const double n = double(state.iterations());
    state.counters["fill_ms"] = fill / n * 1000;
    state.counters["raw_ms"] = rawTime / n * 1000;
    state.counters["fill_per_raw"] = fill / rawTime;
    state.counters["rows"] = host.list.rowCount();
    statements.reset();
    sqlite3_close_v2(raw);
    appState().userFilter = 0;
    CClock::setNow(QDateTime());
}

} // namespace

BENCHMARK(BM_FillAllEvents)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"tasks", "user"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

int main(int argc, char **argv)
{
    const BenchApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
