// Copy to log of 10,000 done tasks on a large data file, against raw SQLite
// doing the same work in one transaction on the same file; and opening the
// log list of 100,000 rows, against raw SQLite reading every column of the
// list's query. Prints the ratios of the medians at the end.
#include "appstate/cappstate.h"
#include "log/clogmode.h"
#include "shell/cmainlistview.h"
#include "store/cgendatabase.h"
#include "store/chousekeeping.h"
#include "support/datagenerator.h"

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
constexpr int doneTaskCount = 10000;
constexpr int projectCount = 1000;
constexpr int userCount = 200;
constexpr int eventCount = 20000;
constexpr int logCount = 50000;

void exec(sqlite3 *db, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(text + ": " + sql.toStdString());
    }
}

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
        if (!QFile::copy(QStringLiteral(PLENVO_BIN_DIR "/plenvo.plh"), m_source))
            throw std::runtime_error("template missing");
        QFile::setPermissions(m_source, QFile::ReadOwner | QFile::WriteOwner);
        sqlite3 *db = nullptr;
        sqlite3_open(m_source.toUtf8().constData(), &db);
        exec(db, u"BEGIN"_s);
        exec(db, numbers(projectCount) + u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet)"
                                         u" SELECT i, 'Project ' || i, 0, CASE WHEN i > 100 THEN i % 100 + 1 ELSE 0 END FROM n"_s);
        exec(db, numbers(userCount) + u"INSERT INTO tCollaborateur (ID, Nom, Initiales) SELECT i, 'User ' || i, 'u' || i FROM n"_s);
        exec(db, numbers(taskCount + eventCount) + u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre)"
                                                   u" SELECT i, '2001-05-03 09:00:00', 0, 0 FROM n WHERE i % 5 = 0"_s);
        exec(db, numbers(taskCount) + u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui,"
                                      u" DateCreate, Quand, Status, UpProjet, Alarme)"
                                      u" SELECT i, 'Task number ' || i, 'Some words about task ' || i || ' to make it real',"
                                      u" i % 1000 + 1, i % 3 + 1, i % 200 + 1, '2001-04-01 00:00:00', '2001-05-' || (i % 28 + 1),"
                                      u" CASE WHEN i % 10 = 0 THEN 2 ELSE 1 END, (i % 1000) % 100 + 1,"
                                      u" CASE WHEN i % 5 = 0 THEN i ELSE 0 END FROM n"_s);
        exec(db, numbers(eventCount) + u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps)"
                                       u" SELECT 'Event ' || i, '', 2, i % 200 + 1, '2001-06-' || (i % 28 + 1),"
                                       u" CASE WHEN i % 5 = 0 THEN %1 + i ELSE 0 END, '10:00' FROM n"_s.arg(taskCount));
        exec(db, numbers(logCount) + u"INSERT INTO tLogTache (Numero, Tache, Description, Projet, Importance, Qui,"
                                     u" DateCreate, Quand, Status, UpProjet)"
                                     u" SELECT i, 'Old task ' || i, '', i % 1000 + 1, 2, i % 200 + 1,"
                                     u" '2000-01-01 00:00:00', '2001-0' || (i % 4 + 1) || '-10', 2, 1 FROM n"_s);
        exec(db, u"COMMIT"_s);
        sqlite3_close(db);
    }

    /// A fresh copy of the large file, for one copy to log.
    QString freshCopy() const
    {
        QFile::remove(m_work);
        QFile::remove(m_work + u"-journal"_s);
        if (!QFile::copy(m_source, m_work))
            throw std::runtime_error("cannot copy the large file");
        QFile::setPermissions(m_work, QFile::ReadOwner | QFile::WriteOwner);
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

void copyToLogPlenvo(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CDbError error;
        CGenDatabase db(&error);
        // Opening also reads the file through once.
        if (!db.OpenDatabase(fixture().freshCopy()))
            qFatal("Cannot open the copy of the log file");
        state.ResumeTiming();
        if (!CHousekeeping(db).CopyToLog())
            state.SkipWithError(error.message().toUtf8().constData());
        state.PauseTiming();
        db.CloseDatabase();
        state.ResumeTiming();
    }
}

void copyToLogRawSqlite(benchmark::State &state)
{
    const QString copy = u"INSERT INTO tLogTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate,"
                         u" Quand, Status, UpProjet) SELECT Numero, Tache, Description, Projet, Importance, Qui,"
                         u" DateCreate, '2001-05-03', Status, UpProjet FROM tTache WHERE Status > 1 ORDER BY ID;"
                         u" DELETE FROM tTache WHERE Status > 1;"
                         u" DELETE FROM tAlarme WHERE ID NOT IN (SELECT Alarme FROM tTache WHERE Alarme <> 0)"
                         u" AND ID NOT IN (SELECT Alarme FROM tEvent WHERE Alarme <> 0);"_s;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3 *db = nullptr;
        sqlite3_open_v2(fixture().freshCopy().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        exec(db, u"PRAGMA quick_check"_s);
        state.ResumeTiming();
        exec(db, u"BEGIN IMMEDIATE; "_s + copy + u" COMMIT"_s);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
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

/// Showing the log: its columns set up, every row read, made into a row
/// object and drawn into the list pane's list.
void openLogListPlenvo(benchmark::State &state)
{
    appState().options.autoDeleteAgenda = 0;   // the file stays as generated
    CDbError error;
    CGenDatabase db(&error);
    if (!db.OpenDatabase(logListFile())) {
        state.SkipWithError(error.message().toUtf8().constData());
        return;
    }
    CMainListView pane;
    pane.SetDatabase(&db);
    CListMode *log = pane.mode(CMainListView::LogMode);
    for (auto _ : state) {
        if (!log->Activate())
            state.SkipWithError(error.message().toUtf8().constData());
    }
    state.counters["rows"] = double(log->rows().size());
}

/// The same query with SQLite alone, every column of every row read as text.
void openLogListRawSqlite(benchmark::State &state)
{
    const QByteArray sql = CLogMode().BuildQuery(QString(), 0).toUtf8();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(logListFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < 8; ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
            ++rows;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
}

BENCHMARK(copyToLogPlenvo)->Name("CopyToLog/plenvo")->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(3)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(copyToLogRawSqlite)->Name("CopyToLog/raw")->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(3)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(openLogListPlenvo)->Name("OpenLogList/plenvo")->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(3)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(openLogListRawSqlite)->Name("OpenLogList/raw")->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(3)->Repetitions(7)->ReportAggregatesOnly(true);

/// The console report, keeping the medians for the ratio.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

/// Prints the ratio of the medians of name's two runs, when both ran.
void printRatio(const std::map<std::string, double> &medians, const std::string &name, const char *what)
{
    const auto ours = medians.find(name + "/plenvo");
    const auto raw = medians.find(name + "/raw");
    if (ours != medians.end() && raw != medians.end() && raw->second > 0)
        std::printf("%s: median %.1f ms, raw SQLite %.1f ms, ratio %.2f\n", what, ours->second, raw->second,
                    ours->second / raw->second);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QApplication qapp(argc, argv);
    CAppState app;
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string copy = "copy to log of " + std::to_string(doneTaskCount) + " done tasks among "
                             + std::to_string(taskCount);
    printRatio(reporter.medians, "CopyToLog", copy.c_str());
    const std::string open = "opening the log list of " + std::to_string(logListRows) + " rows";
    printRatio(reporter.medians, "OpenLogList", open.c_str());
    benchmark::Shutdown();
    return 0;
}
