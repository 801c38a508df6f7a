// The first alarm check on a file with thousands of due alarms (half of
// tasks, half of events): reading them, claiming every one in the file and
// starting the one window that lists them, against raw SQLite storing the
// same claims in one transaction on the same file. Both sides run on a fresh
// copy of the file in each iteration; per_raw is their ratio.
#include "alarms/calarmlauncher.h"
#include "alarms/calarmscheduler.h"
#include "appstate/cappstate.h"
#include "core/cclock.h"
#include "store/cgendatabase.h"
#include "support/benchclock.h"
#include "support/benchmain.h"
#include "support/rawsqlite.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

/// Records what would be started; nothing is.
class QuietLauncher : public CAlarmLauncher
{
public:
    int start(const QString &, const QStringList &, const QPoint &) override
    {
        ++starts;
        return 0;
    }
    QList<CAlarmWindow> openWindows() override { return {}; }

    int starts = 0;
};

/// A copy of the template with count due alarms, and fresh copies of it.
class DueAlarmsFile
{
public:
    explicit DueAlarmsFile(int count)
        : m_source(m_dir.filePath(u"due.plv"_s))
        , m_work(m_dir.filePath(u"work.plv"_s))
    {
        copyDataFile(QStringLiteral(PLENVO_BIN_DIR "/plenvo.plh"), m_source);
        sqlite3 *db = nullptr;
        sqlite3_open(m_source.toUtf8().constData(), &db);
        const QString numbers =
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s.arg(count);
        rawExec(db, u"BEGIN"_s);
        rawExec(db,
                numbers
                    + u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre)"
                      u" SELECT i, '2001-05-03 09:00:00', 0, 0 FROM n"_s);
        rawExec(db,
                numbers
                    + u"INSERT INTO tTache (ID, Numero, Tache, Status, Alarme)"
                      u" SELECT i, i, 'Task ' || i, 1, i FROM n WHERE i % 2 = 1"_s);
        rawExec(db,
                numbers
                    + u"INSERT INTO tEvent (ID, Event, Quand, Alarme, Temps)"
                      u" SELECT i, 'Event ' || i, '2001-05-03', i, '10:00' FROM n WHERE i % 2 = 0"_s);
        rawExec(db, u"COMMIT"_s);
        sqlite3_close(db);
    }

    QString freshCopy() const
    {
        copyDataFile(m_source, m_work);
        return m_work;
    }

private:
    QTemporaryDir m_dir;
    QString m_source;
    QString m_work;
};

const DueAlarmsFile &dueAlarmsFile(int count)
{
    static std::map<int, DueAlarmsFile> files;
    return files.try_emplace(count, count).first->second;
}

void BM_FirstAlarmCheck(benchmark::State &state)
{
    const int count = int(state.range(0));
    const DueAlarmsFile &file = dueAlarmsFile(count);
    double ours = 0, raw = 0;
    int claims = 0;
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(file.freshCopy().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        raw += wallTimeOf([&] {
            rawExec(db, u"BEGIN IMMEDIATE"_s);
            sqlite3_stmt *insert = nullptr;
            sqlite3_prepare_v2(db,
                               "INSERT OR REPLACE INTO tAlarmClaim (Alarme, DateAlarme, ClaimedAt, Claimant) "
                               "VALUES (?, '2001-05-03 09:00:00', ?, 'raw')",
                               -1, &insert, nullptr);
            for (int id = 1; id <= count; ++id) {
                sqlite3_bind_int(insert, 1, id);
                sqlite3_bind_int64(insert, 2, CClock::now().toSecsSinceEpoch());
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            rawExec(db, u"COMMIT"_s);
        });
        sqlite3_close(db);

        CDbError error;
        CGenDatabase plenvo(&error);
        if (!plenvo.OpenDatabase(file.freshCopy()))
            qFatal("Cannot open the copy of the file");
        appState().dataFilePath = plenvo.path();
        QuietLauncher launcher;
        double once = 0;
        {
            CAlarmScheduler scheduler(&plenvo);
            scheduler.setLauncher(&launcher);
            once = wallTimeOf([&] { scheduler.CheckAlarms(); });
        }
        claims = plenvo.CountRows(u"SELECT Alarme FROM tAlarmClaim"_s);
        if (claims != count || launcher.starts != 1)
            state.SkipWithError("the check did not claim every alarm and start one list window");
        plenvo.CloseDatabase();
        ours += once;
        state.SetIterationTime(once);
    }
    const double n = double(state.iterations());
    state.counters["plenvo_ms"] = ours / n * 1000;
    state.counters["raw_ms"] = raw / n * 1000;
    state.counters["per_raw"] = ours / raw;
    state.counters["claims"] = claims;
}

BENCHMARK(BM_FirstAlarmCheck)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    const BenchApplication app(argc, argv);
    // An hour after the alarms of the file fell due.
    CClock::setNow(QDateTime(QDate(2001, 5, 3), QTime(10, 0)));
    return runBenchmarks(argc, argv);
}
