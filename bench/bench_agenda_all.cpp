// Filling the list of all events of a large data file (20,000 events,
// 100,000 tasks, 200 users) into its list control, against raw SQLite
// stepping through the same query and reading every column, in the same run.
//
// BM_FillAllEvents/0: every user; BM_FillAllEvents/1: the user filter set to
// one user. The counter fill_per_raw is the ratio; with --benchmark_repetitions
// the aggregates give its median.
#include "agenda/callevents.h"
#include "appstate/cappstate.h"
#include "store/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "support/benchlisthost.h"
#include "support/datagenerator.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

constexpr int eventColumns = 8;
constexpr int filteredUser = 7;

const QDateTime benchNow(QDate(2024, 6, 14), QTime(10, 0));

/// Steps through sql with SQLite alone, reading every column as text, as
/// the list reads it; returns the number of rows.
int rawRead(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    int rows = 0;
    qint64 bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < eventColumns; ++i) {
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
            bytes += sqlite3_column_bytes(stmt, i);
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(bytes);
    return rows;
}

template<typename Work>
double secondsOf(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FillAllEvents(benchmark::State &state)
{
    CClock::setNow(benchNow);
    appState().userFilter = state.range(0) == 0 ? 0 : filteredUser;
    CDbError error;
    CGenDatabase db(&error);
    sqlite3 *raw = nullptr;
    if (!db.OpenDatabase(sharedLargeDataFile())
        || sqlite3_open_v2(sharedLargeDataFile().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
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
    const QByteArray sql = mode.BuildQuery(QString(), 0).toUtf8();

    double fill = 0;
    double rawTime = 0;
    int rawRows = 0;
    for (auto _ : state) {
        rawTime += secondsOf([&] { rawRows = rawRead(raw, sql); });
        const double once = secondsOf([&] { mode.LoadWithFilter(QString()); });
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
    sqlite3_close_v2(raw);
    appState().userFilter = 0;
    CClock::setNow(QDateTime());
}

} // namespace

BENCHMARK(BM_FillAllEvents)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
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
