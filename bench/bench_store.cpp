// The access layer against raw SQLite on the same generated file, in the same
// run: each iteration does the work both ways, in turns, and reports the
// layer's time with the raw time and their ratio as counters.
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/ctransaction.h"
#include "support/datagenerator.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Both sides run this same text, so the ratio compares the access layers and not two queries. The
// inner joins drop a task whose project or person has no row, so the rows counter gives the joined
// rows, which can be fewer than the tasks in the file.
const char todoQuery[] =
    "SELECT tTache.[ID], tTache.[Numero], tTache.[Status], tTache.[Importance], tCollaborateur.[Initiales], "
    "tTache.[Quand], tTache.[Tache], tProjet.[Nom], tTache.[Projet], tTache.[Description], tTache.[UpProjet], "
    "tTache.[Alarme] FROM tProjet INNER JOIN (tTache INNER JOIN tCollaborateur ON tTache.[Qui] = "
    "tCollaborateur.[ID]) ON tTache.[Projet] = tProjet.[ID]";

constexpr int todoColumns = 12;
constexpr int insertedRows = 10000;

// Holding the QTemporaryDir here ties the copy's life to that of this struct; the folder is
// removed with it.
struct Files {
    QTemporaryDir dir;
    QString large;        // read only by the benchmarks
    QString insertTarget; // a copy that the insert benchmarks fill
};

// The static is built at the first call and kept until the program ends. The benchmarks call this
// before compare, so making and copying the file is not timed.
const Files &files()
{
    static Files f = [] {
        Files made;
        made.large = sharedLargeDataFile();
        made.insertTarget = made.dir.filePath(u"inserts.plv"_s);
        if (!QFile::copy(made.large, made.insertTarget))
            std::exit(1);
        return made;
    }();
    return f;
}

/// A raw connection with the layer's settings: one thread, busy timeout.
class RawConnection
{
public:
    explicit RawConnection(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        // In the insert benchmarks the layer's connection has the same file open, so a raw
        // statement that meets a lock retries for up to 5 seconds before it fails.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawConnection() { sqlite3_close_v2(m_db); }
    sqlite3 *get() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

using Clock = std::chrono::steady_clock;

/// Runs raw and layer once per iteration, taking turns at going first.
template<typename Raw, typename Layer>
void compare(benchmark::State &state, Raw raw, Layer layer)
{
    double rawSeconds = 0, layerSeconds = 0;
    // Alternating spreads the gain of a warm cache, and the cost of a growing file, over both
    // sides. A run of a single iteration has raw first.
    bool rawFirst = true;
    for (auto _ : state) {
        // Wall time, so waits for the disk count on both sides.
        auto timed = [](auto &work) {
            const auto start = Clock::now();
            work();
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        double rawTime, layerTime;
        if (rawFirst) {
            rawTime = timed(raw);
            layerTime = timed(layer);
        } else {
            layerTime = timed(layer);
            rawTime = timed(raw);
        }
        rawFirst = !rawFirst;
        rawSeconds += rawTime;
        layerSeconds += layerTime;
        // Only the layer's time becomes the benchmark's own time; the raw time appears just in the
        // counters.
        state.SetIterationTime(layerTime);
    }
    const double n = double(state.iterations());
    state.counters["layer_ms"] = layerSeconds / n * 1000;
    state.counters["raw_ms"] = rawSeconds / n * 1000;
    // A ratio of the totals: 3 seconds in the layer against 2 raw gives 1.5, so above 1 the layer
    // is slower.
    state.counters["ratio"] = layerSeconds / rawSeconds;
}

void BM_TodoQueryRead(benchmark::State &state)
{
    CDbError error;
    CGenDatabase db(&error);
    if (!db.OpenDatabase(files().large)) {
        state.SkipWithError(error.message().toUtf8().constData());
        return;
    }
    RawConnection raw(files().large);
    qint64 rows = 0;

    compare(
        state,
        [&] {
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(raw.get(), todoQuery, -1, &stmt, nullptr);
            qint64 bytes = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int i = 0; i < todoColumns; ++i) {
                    // The text is asked for before its size, as the call may convert the value and
                    // the size must be that of the converted text.
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
                    bytes += sqlite3_column_bytes(stmt, i);
                }
            }
            sqlite3_finalize(stmt);
            benchmark::DoNotOptimize(bytes);
        },
        [&] {
            std::unique_ptr<CGenRecordSet> rs;
            if (!db.OpenRecordset(rs, QString::fromLatin1(todoQuery)))
                qFatal("Cannot read the todo query");
            qint64 bytes = 0;
            // Set back in each iteration, so that the counter shows the rows of one read and not a
            // sum.
            rows = 0;
            while (db.Next(rs.get())) {
                ++rows;
                for (int i = 0; i < todoColumns; ++i)
                    bytes += rs->GetField(i).size();
            }
            benchmark::DoNotOptimize(bytes);
        });
    state.counters["rows"] = double(rows);
}

/// The values of inserted task i, in the column order of tTache after ID.
QStringList taskValues(int i)
{
    return {QString::number(i),
            u"Inserted task %1"_s.arg(i),
            u"A short description"_s,
            u"7"_s,
            u"2"_s,
            u"3"_s,
            u"2024-05-03 00:00:00"_s,
            u"2024-05-10"_s,
            u"1"_s,
            u"7"_s,
            u"0"_s};
}

void insertRaw(sqlite3 *db, bool oneTransaction)
{
    // IMMEDIATE takes the write lock here and not at the first insert. Without a transaction each
    // of the 10,000 steps commits on its own.
    if (oneTransaction)
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, "
                       "Quand, Status, UpProjet, Alarme) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &stmt, nullptr);
    for (int i = 0; i < insertedRows; ++i) {
        const QStringList values = taskValues(i);
        for (int c = 0; c < values.size(); ++c) {
            const QByteArray utf8 = values[c].toUtf8();
            // SQLite must copy the text, because utf8 is gone before the statement is stepped.
            // Parameters count from 1, so value 0 goes to parameter 1.
            sqlite3_bind_text(stmt, c + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(stmt);
        // A stepped statement takes no new bindings until it is reset.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    if (oneTransaction)
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

bool insertLayer(CGenDatabase &db, bool oneTransaction)
{
    auto insertAll = [&db] {
        // Declared outside the loop, so every AddNewRow gets the same pointer.
        std::unique_ptr<CGenRecordSet> rs;
        for (int i = 0; i < insertedRows; ++i) {
            if (!db.AddNewRow(rs, u"tTache"_s))
                return false;
            const QStringList values = taskValues(i);
            // Field 0, the ID, is left unset; value 0 goes to field 1.
            for (int c = 0; c < values.size(); ++c)
                rs->SetField(c + 1, values[c]);
            if (!db.Update(rs.get()))
                return false;
        }
        return true;
    };
    return oneTransaction ? runInTransaction(db, insertAll) : insertAll();
}

void BM_Insert(benchmark::State &state, bool oneTransaction)
{
    CDbError error;
    CGenDatabase db(&error);
    if (!db.OpenDatabase(files().insertTarget)) {
        state.SkipWithError(error.message().toUtf8().constData());
        return;
    }
    RawConnection raw(files().insertTarget);
    bool ok = true;
    // insertLayer stands before ok, so it still runs after an earlier failure, and one failure
    // keeps ok false. Each iteration adds 20,000 rows to a file that both insert benchmarks share,
    // so later runs write into a larger table.
    compare(
        state, [&] { insertRaw(raw.get(), oneTransaction); }, [&] { ok = insertLayer(db, oneTransaction) && ok; });
    if (!ok)
        state.SkipWithError(error.message().toUtf8().constData());
    state.counters["rows"] = insertedRows;
}

void BM_InsertAutocommit(benchmark::State &state)
{
    BM_Insert(state, false);
}

void BM_InsertOneTransaction(benchmark::State &state)
{
    BM_Insert(state, true);
}

} // namespace

// Medians of a few repetitions; every commit of the autocommit inserts waits
// for the disk, so that one runs once per repetition.
BENCHMARK(BM_TodoQueryRead)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// The minimum time is measured on the manual time, which is the layer's alone.
BENCHMARK(BM_InsertOneTransaction)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_InsertAutocommit)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
