// Filling the 7-day agenda on a large data file (100,000 tasks, 20,000
// events), against raw SQLite running the same statements on the same file
// in the same run and reading every column of every row.
//
// BM_WeekWithOverdueTasks: the current week, whose today column lists every
// overdue open task of the file. BM_LaterWeek: a week later, with only the
// tasks and events of those days. Each reports the median fill, the median
// raw read, their ratio, the statements one fill runs and the rows it made.
#include "agenda/cagendamode.h"
#include "appstate/cappstate.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/jetlike.h"
#include "support/benchmain.h"
#include "support/datagenerator.h"

#include <QApplication>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// The middle of the generated data, which spreads its dates a year either side.
const QDateTime benchNow(QDate(2024, 1, 3), QTime(10, 0));

// The generated file, made once before the benchmarks run.
QString largeFile;

/// Records the SELECT statements run on a connection while it lives.
class StatementLog
{
public:
    explicit StatementLog(sqlite3 *db)
        : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::record, this);
    }
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }

    QList<QByteArray> selects;

private:
    static int record(unsigned, void *self, void *statement, void *)
    {
        char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
        if (sql && qstrncmp(sql, "SELECT", 6) == 0)
            static_cast<StatementLog *>(self)->selects.append(QByteArray(sql));
        sqlite3_free(sql);
        return 0;
    }
    sqlite3 *m_db;
};

/// Prepares each statement once, as the store keeps its statements.
QList<sqlite3_stmt *> prepareAll(sqlite3 *db, const QList<QByteArray> &statements)
{
    QList<sqlite3_stmt *> prepared;
    for (const QByteArray &sql : statements) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
            == SQLITE_OK)
            prepared.append(stmt);
    }
    return prepared;
}

/// Runs each prepared statement and reads every column of every row as text.
qint64 rawRead(const QList<sqlite3_stmt *> &statements)
{
    qint64 bytes = 0;
    for (sqlite3_stmt *stmt : statements) {
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
                bytes += sqlite3_column_bytes(stmt, i);
            }
        }
        sqlite3_reset(stmt);
    }
    return bytes;
}

template<typename Work>
double secondsOf(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The list pane showing the 7-day agenda of the large file, weeksAhead
/// weeks after the current one, and a raw connection with the same LIKE.
struct Bench {
    explicit Bench(int weeksAhead)
    {
        CClock::setNow(benchNow);
        pane.resize(1200, 800);
        if (!db.OpenDatabase(largeFile))
            qFatal("Cannot open %s", qPrintable(largeFile));
        sqlite3_open_v2(largeFile.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(raw, 5000);
        registerJetLike(raw);
        pane.SetDatabase(&db);
        loaded = pane.ShowMode(ListModeId::Agenda, 2);
        for (int week = 0; loaded && week < weeksAhead; ++week)
            loaded = pane.NextPeriod();
        mode = static_cast<CAgendaMode *>(pane.mode(ListModeId::Agenda));
        const StatementLog log(db.handle());
        loaded = loaded && mode->Reload(QString(), true);
        statements = log.selects;
        prepared = prepareAll(raw, statements);
    }
    ~Bench()
    {
        for (sqlite3_stmt *stmt : prepared)
            sqlite3_finalize(stmt);
        sqlite3_close_v2(raw);
    }

    CDbError error;
    CGenDatabase db{&error};
    sqlite3 *raw = nullptr;
    CMainListView pane;
    CAgendaMode *mode = nullptr;
    QList<QByteArray> statements;
    QList<sqlite3_stmt *> prepared;
    bool loaded = false;
};

void fillAgainstRaw(benchmark::State &state, int weeksAhead)
{
    Bench bench(weeksAhead);
    if (!bench.loaded || bench.statements.isEmpty() || bench.prepared.size() != bench.statements.size()) {
        state.SkipWithError(bench.error.message().toUtf8().constData());
        return;
    }
    double fill = 0, raw = 0;
    for (auto _ : state) {
        raw += secondsOf([&] { benchmark::DoNotOptimize(rawRead(bench.prepared)); });
        const double once = secondsOf([&] { bench.mode->Reload(QString(), true); });
        fill += once;
        state.SetIterationTime(once);
    }
    const double n = double(state.iterations());
    state.counters["fill_ms"] = fill / n * 1000;
    state.counters["raw_ms"] = raw / n * 1000;
    state.counters["fill_per_raw"] = fill / raw;
    state.counters["queries"] = double(bench.statements.size());
    state.counters["rows"] = double(bench.mode->rows().size());
}

void BM_WeekWithOverdueTasks(benchmark::State &state)
{
    fillAgainstRaw(state, 0);
}

void BM_LaterWeek(benchmark::State &state)
{
    fillAgainstRaw(state, 1);
}

} // namespace

BENCHMARK(BM_WeekWithOverdueTasks)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LaterWeek)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    const BenchApplication app(argc, argv);
    QTemporaryDir dataDir;
    largeFile = generateLargeDataFile(dataDir.path());
    if (largeFile.isEmpty())
        return 1;
    return runBenchmarks(argc, argv);
}
