// Copy to log of 10,000 done tasks on a large data file, against raw SQLite
// doing the same work in one transaction on the same file; and opening the
// log list of 100,000 rows, against raw SQLite reading every column of the
// list's query. Both sides run in each iteration; per_raw is their ratio.
#include "appstate/cappstate.h"
#include "log/clogmode.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "store/cgendatabase.h"
#include "store/chousekeeping.h"
#include "support/benchclock.h"
#include "support/benchmain.h"
#include "support/datagenerator.h"
#include "support/rawsqlite.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr int taskCount = 100000;
constexpr int projectCount = 1000;
constexpr int userCount = 200;
constexpr int eventCount = 20000;
constexpr int logCount = 50000;

QString numbers(int count)
{
    return u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s.arg(count);
}

/// The large file: a copy of the template with projects, users, events with
/// alarms, a log, and tasks of which every tenth is done; every fifth task
/// has an alarm.
class Fixture
{
public:
    Fixture()
        : m_source(m_dir.filePath(u"large.plv"_s))
        , m_work(m_dir.filePath(u"work.plv"_s))
    {
        copyDataFile(QStringLiteral(PLENVO_BIN_DIR "/plenvo.plh"), m_source);
        sqlite3 *db = nullptr;
        sqlite3_open(m_source.toUtf8().constData(), &db);
        rawExec(db, u"BEGIN"_s);
        rawExec(db,
                numbers(projectCount)
                    + u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet)"
                      u" SELECT i, 'Project ' || i, 0, CASE WHEN i > 100 THEN i % 100 + 1 ELSE 0 END FROM n"_s);
        rawExec(db,
                numbers(userCount)
                    + u"INSERT INTO tCollaborateur (ID, Nom, Initiales) SELECT i, 'User ' || i, 'u' || i FROM n"_s);
        rawExec(db,
                numbers(taskCount + eventCount)
                    + u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre)"
                      u" SELECT i, '2001-05-03 09:00:00', 0, 0 FROM n WHERE i % 5 = 0"_s);
        rawExec(db,
                numbers(taskCount)
                    + u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui,"
                      u" DateCreate, Quand, Status, UpProjet, Alarme)"
                      u" SELECT i, 'Task number ' || i, 'Some words about task ' || i || ' to make it real',"
                      u" i % 1000 + 1, i % 3 + 1, i % 200 + 1, '2001-04-01 00:00:00', '2001-05-' || (i % 28 + 1),"
                      u" CASE WHEN i % 10 = 0 THEN 2 ELSE 1 END, (i % 1000) % 100 + 1,"
                      u" CASE WHEN i % 5 = 0 THEN i ELSE 0 END FROM n"_s);
        rawExec(db,
                numbers(eventCount)
                    + u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps)"
                      u" SELECT 'Event ' || i, '', 2, i % 200 + 1, '2001-06-' || (i % 28 + 1),"
                      u" CASE WHEN i % 5 = 0 THEN %1 + i ELSE 0 END, '10:00' FROM n"_s.arg(taskCount));
        rawExec(db,
                numbers(logCount)
                    + u"INSERT INTO tLogTache (Numero, Tache, Description, Projet, Importance, Qui,"
                      u" DateCreate, Quand, Status, UpProjet)"
                      u" SELECT i, 'Old task ' || i, '', i % 1000 + 1, 2, i % 200 + 1,"
                      u" '2000-01-01 00:00:00', '2001-0' || (i % 4 + 1) || '-10', 2, 1 FROM n"_s);
        rawExec(db, u"COMMIT"_s);
        sqlite3_close(db);
    }

    /// A fresh copy of the large file, for one copy to log.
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

const Fixture &fixture()
{
    static const Fixture f;
    return f;
}

/// Each iteration copies to the log on a fresh copy of the file with SQLite
/// alone, then on another fresh copy with Plenvo; Plenvo's time is the
/// iteration's, both are counters.
void BM_CopyToLog(benchmark::State &state)
{
    const QString copy = u"INSERT INTO tLogTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate,"
                         u" Quand, Status, UpProjet) SELECT Numero, Tache, Description, Projet, Importance, Qui,"
                         u" DateCreate, '2001-05-03', Status, UpProjet FROM tTache WHERE Status > 1 ORDER BY ID;"
                         u" DELETE FROM tTache WHERE Status > 1;"
                         u" DELETE FROM tAlarme WHERE ID NOT IN (SELECT Alarme FROM tTache WHERE Alarme <> 0)"
                         u" AND ID NOT IN (SELECT Alarme FROM tEvent WHERE Alarme <> 0);"_s;
    double ours = 0, raw = 0;
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(fixture().freshCopy().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        rawExec(db, u"PRAGMA quick_check"_s); // the file read through once, as the open below does
        raw += wallTimeOf([&] { rawExec(db, u"BEGIN IMMEDIATE; "_s + copy + u" COMMIT"_s); });
        sqlite3_close(db);

        CDbError error;
        CGenDatabase plenvo(&error);
        // Opening also reads the file through once.
        if (!plenvo.OpenDatabase(fixture().freshCopy()))
            qFatal("Cannot open the copy of the log file");
        bool copied = false;
        const double once = wallTimeOf([&] { copied = CHousekeeping(plenvo).CopyToLog(); });
        if (!copied)
            state.SkipWithError(error.message().toUtf8().constData());
        plenvo.CloseDatabase();
        ours += once;
        state.SetIterationTime(once);
    }
    const double n = double(state.iterations());
    state.counters["plenvo_ms"] = ours / n * 1000;
    state.counters["raw_ms"] = raw / n * 1000;
    state.counters["per_raw"] = ours / raw;
}

constexpr int logListRows = 100000;

/// A generated file whose log holds logListRows rows; the tasks are few, the
/// log list does not read them.
const QString &logListFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        GeneratorSizes sizes;
        sizes.tasks = 1000;
        sizes.logRows = logListRows;
        const QString made = generateLargeDataFile(dir.path(), sizes);
        if (made.isEmpty())
            std::exit(1);
        return made;
    }();
    return path;
}

/// Showing the log (its columns set up, every row read, made into a row
/// object and drawn into the list pane's list), against SQLite alone reading
/// every column of every row of the same query, prepared once, in each
/// iteration.
void BM_OpenLogList(benchmark::State &state)
{
    appState().options.autoDeleteAgenda = 0; // the file stays as generated
    CDbError error;
    CGenDatabase db(&error);
    if (!db.OpenDatabase(logListFile())) {
        state.SkipWithError(error.message().toUtf8().constData());
        return;
    }
    CMainListView pane;
    pane.SetDatabase(&db);
    CListMode *log = pane.mode(ListModeId::Log);
    const QByteArray sql = CLogMode().BuildQuery(QString(), 0).toUtf8();
    sqlite3 *rawDb = nullptr;
    sqlite3_open_v2(logListFile().toUtf8().constData(), &rawDb, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(rawDb, sql.constData(), -1, &stmt, nullptr);
    double ours = 0, raw = 0;
    for (auto _ : state) {
        raw += wallTimeOf([&] {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int i = 0; i < 8; ++i)
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
            }
            sqlite3_reset(stmt);
        });
        const double once = wallTimeOf([&] {
            if (!log->Activate())
                state.SkipWithError(error.message().toUtf8().constData());
        });
        ours += once;
        state.SetIterationTime(once);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(rawDb);
    const double n = double(state.iterations());
    state.counters["plenvo_ms"] = ours / n * 1000;
    state.counters["raw_ms"] = raw / n * 1000;
    state.counters["per_raw"] = ours / raw;
    state.counters["rows"] = double(log->rows().size());
}

BENCHMARK(BM_CopyToLog)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenLogList)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    const BenchApplication app(argc, argv);
    // The day the raw side writes into the copied rows.
    CClock::setNow(QDateTime(QDate(2001, 5, 3), QTime(10, 0)));
    return runBenchmarks(argc, argv);
}
