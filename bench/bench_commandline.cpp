// plenvo --list todo-all --format json on a generated file of 100,000 tasks
// in 1,000 projects, against raw SQLite reading the same rows and writing
// them out as JSON with the same fields and values (the project's path,
// the status as a word, the days and minutes cut as the list cuts them), in
// the same run. The clock is fixed (PLENVO_NOW for the program).
//
// BM_ListTodoAllJson: the list command in this process (opening the file
// with its check, reading the rows, writing them to /dev/null), against
// SQLite's C interface in this process; main-thread CPU.
// BM_ListText/todo and BM_ListText/agenda: plenvo --list todo and --list
// agenda in text (the open tasks; the tasks and events of the fixed day) on
// files of 1,000 and 100,000 tasks, against SQLite's C interface stepping
// the same rows in the same order and reading every field; main-thread CPU.
// BM_ListTodoAllJsonProcess: the real program started for it, against the
// sqlite3 program (sqlite3 -json) running the same query, each output read
// through a pipe, each in a home and settings folder of its own made for
// the run; wall time, start-up included.
#include "shell/commandline/clistcommand.h"
#include "appstate/cappstate.h"
#include "core/cclock.h"
#include "support/datagenerator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <span>

using namespace Qt::StringLiterals;

namespace {

// CPU time used so far by the calling thread, in seconds. Waiting for the disk and work done on
// other threads are not in it. The two parts are joined into one number: tv_sec 2 and tv_nsec
// 500,000,000 give 2.5.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs work once, on the calling thread, because cpuSeconds() reads that thread's clock alone.
double cpuTimeOf(const std::function<void()> &work)
{
    const double start = cpuSeconds();
    work();
    return cpuSeconds() - start;
}

void appendJson(std::string &out, const unsigned char *text, int bytes)
{
    out += '"';
    for (int i = 0; i < bytes; ++i) {
        // The range test below uses text[i], not c: where char is signed, a UTF-8 byte such as
        // 0xC3 would be negative in c and pass as a control character.
        const char c = char(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (text[i] < 0x20) {
            // The escape takes six characters and the terminating zero, seven of the eight bytes.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", text[i]);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

/// The rows and fields of the list, with SQLite alone: the project's path
/// from its top project, the status as a word, the due and created days and
/// the alarm's minute cut as the list cuts them.
const char rawSql[] =
    "WITH RECURSIVE path(ID, Path) AS (SELECT ID, Nom FROM tProjet WHERE IFNULL(UpProjet, 0) NOT IN "
    "(SELECT ID FROM tProjet) UNION ALL SELECT tProjet.ID, path.Path || '/' || tProjet.Nom FROM tProjet "
    "JOIN path ON tProjet.UpProjet = path.ID) "
    "SELECT 'task' AS type, path.Path AS project, CAST(tTache.Numero AS INTEGER) AS number, "
    "CASE tTache.Status WHEN 2 THEN 'done' WHEN 3 THEN 'marked' ELSE 'open' END AS status, "
    "CASE WHEN tTache.Importance BETWEEN 1 AND 3 THEN tTache.Importance ELSE 1 END AS priority, "
    "NULLIF(substr(tTache.Quand, 1, 10), '') AS due, tCollaborateur.Initiales AS user, "
    "NULLIF(substr(tAlarme.DateAlarme, 1, 16), '') AS alarm, tTache.Tache AS text, "
    "substr(tTache.DateCreate, 1, 10) AS created, tTache.Description AS description FROM tTache "
    "INNER JOIN tCollaborateur ON tTache.Qui = tCollaborateur.ID INNER JOIN tProjet ON tTache.Projet = "
    "tProjet.ID LEFT JOIN tAlarme ON tTache.Alarme = tAlarme.ID JOIN path ON path.ID = tTache.Projet "
    "ORDER BY tTache.UpProjet, tTache.Projet, tTache.Status, tTache.Importance, tTache.Quand, tTache.Numero, "
    "tTache.ID";
const char *const rawNames[] = {"type", "project", "number", "status",  "priority",   "due",
                                "user", "alarm",   "text",   "created", "description"};

/// Opens the file with SQLite alone, runs rawSql and writes each row as a
/// JSON object to out; the rows.
int rawJson(const QString &path, std::FILE *out)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, rawSql, -1, &stmt, nullptr);
    std::string buffer = "[";
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        buffer += rows++ ? ",\n{" : "\n{";
        for (int i = 0; i < 11; ++i) {
            buffer += i ? ",\"" : "\"";
            buffer += rawNames[i];
            buffer += "\":";
            const int type = sqlite3_column_type(stmt, i);
            if (type == SQLITE_NULL)
                buffer += "null";
            else if (type == SQLITE_INTEGER)
                buffer += reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            else
                appendJson(buffer, sqlite3_column_text(stmt, i), sqlite3_column_bytes(stmt, i));
        }
        buffer += '}';
        if (buffer.size() > 65536) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    }
    buffer += "\n]\n";
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    std::fflush(out);
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return rows;
}

/// The rows of --list todo and of --list agenda on 2024-01-01, each statement
/// with its order, for SQLite alone.
const char *const rawTodoSql[] = {
    "SELECT tTache.ID, tTache.Numero, tTache.Status, tTache.Importance, tCollaborateur.Initiales, tTache.Quand, "
    "tTache.Tache, tTache.Projet, tTache.Description, tTache.DateCreate, tAlarme.DateAlarme, tTacheDue.Temps FROM "
    "tTache INNER JOIN tCollaborateur ON tTache.Qui = tCollaborateur.ID INNER JOIN tProjet ON tTache.Projet = "
    "tProjet.ID LEFT JOIN tAlarme ON tTache.Alarme = tAlarme.ID LEFT JOIN tTacheDue ON tTacheDue.Tache = tTache.ID "
    "WHERE tTache.Status = 1 ORDER BY tTache.UpProjet, tTache.Projet, tTache.Status, tTache.Importance, "
    "tTache.Quand, tTache.Numero, tTache.ID"};
const char *const rawAgendaSql[] =
    {"SELECT tTache.ID, tTache.Numero, tTache.Status, tTache.Importance, tCollaborateur.Initiales, tTache.Quand, "
     "tTache.Tache, tTache.Projet, tTache.Description, tTache.DateCreate, tAlarme.DateAlarme, tTacheDue.Temps FROM "
     "tTache INNER JOIN tCollaborateur ON tTache.Qui = tCollaborateur.ID INNER JOIN tProjet ON tTache.Projet = "
     "tProjet.ID LEFT JOIN tAlarme ON tTache.Alarme = tAlarme.ID LEFT JOIN tTacheDue ON tTacheDue.Tache = tTache.ID "
     "WHERE tTache.Status = 1 AND tTache.Quand >= '2024-01-01' AND tTache.Quand < '2024-01-02' ORDER BY "
     "tTache.Quand, tTache.Importance, tTache.UpProjet, tTache.Numero, tTache.ID",
     "SELECT tEvent.ID, tEvent.Importance, tCollaborateur.Initiales, tEvent.Quand, tEvent.Event, tEvent.Description, "
     "tAlarme.DateAlarme, tEvent.Temps, tEventEnd.Jour, tEventEnd.Temps FROM tEvent INNER JOIN tCollaborateur ON "
     "tEvent.Qui = tCollaborateur.ID LEFT JOIN tAlarme ON tEvent.Alarme = tAlarme.ID LEFT JOIN tEventEnd ON "
     "tEventEnd.Event = tEvent.ID WHERE tEvent.Quand < '2024-01-02' AND MAX(tEvent.Quand, IFNULL(tEventEnd.Jour, "
     "'')) >= '2024-01-01' ORDER BY tEvent.Quand, tEvent.Temps, tEvent.Importance, tEvent.Event, tEvent.ID"};

/// Opens the file with SQLite alone and steps through the rows of each
/// statement, reading every field as text; the rows.
int rawRows(const QString &path, std::span<const char *const> statements)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    int rows = 0;
    std::size_t bytes = 0;
    for (const char *sql : statements) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                sqlite3_column_text(stmt, i);
                bytes += std::size_t(sqlite3_column_bytes(stmt, i));
            }
        }
        sqlite3_finalize(stmt);
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_close_v2(db);
    return rows;
}

/// A home, settings and runtime folder of its own for a program run by the
/// benchmark, and the fixed clock.
QProcessEnvironment ownEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        environment.insert(QString::fromLatin1(name), home.path());
    environment.insert(u"PLENVO_NOW"_s, u"2024-01-01T10:00:00"_s);
    return environment;
}

/// Runs program with arguments to its end, reading what it writes; the
/// seconds on the clock, or a negative number when it failed or wrote nothing.
double timedRun(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    qint64 bytes = 0;
    while (process.waitForReadyRead(60000))
        bytes += process.readAllStandardOutput().size();
    process.waitForFinished(60000);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && bytes > 0 ? seconds : -1;
}

/// Times the list command on arguments (the data file last), in this
/// process, against raw doing the same work; raw returns the rows.
void timeListCommand(benchmark::State &state, const QStringList &arguments, const std::function<int()> &raw)
{
    const CAppState &app = *CAppState::instance();
    std::FILE *sink = std::fopen("/dev/null", "w");
    double listed = 0, rawTotal = 0;
    int rows = 0;
    for (auto _ : state) {
        rawTotal += cpuTimeOf([&] { rows = raw(); });
        int exitCode = -1;
        const double once = cpuTimeOf([&] {
            CListCommand command;
            command.setOutput(sink);
            exitCode = command.run(arguments, app.templatePath());
        });
        if (exitCode != 0)
            state.SkipWithError("the list command failed");
        listed += once;
        state.SetIterationTime(once);
    }
    std::fclose(sink);
    const double n = double(state.iterations());
    state.counters["list_ms"] = listed / n * 1000;
    state.counters["raw_ms"] = rawTotal / n * 1000;
    state.counters["list_per_raw"] = listed / rawTotal;
    state.counters["rows"] = rows;
}

void BM_ListTodoAllJson(benchmark::State &state)
{
    const QString path = sharedLargeDataFile();
    std::FILE *rawSink = std::fopen("/dev/null", "w");
    timeListCommand(state, {u"todo-all"_s, u"--format"_s, u"json"_s, path}, [&] { return rawJson(path, rawSink); });
    std::fclose(rawSink);
}

void BM_ListText(benchmark::State &state, const char16_t *list, std::span<const char *const> rawStatements)
{
    const QString path = sharedDataFileOf(int(state.range(0)));
    timeListCommand(state, {QString::fromUtf16(list), path}, [&] { return rawRows(path, rawStatements); });
}

/// The runs of BM_ListText: files of 1,000 and 100,000 tasks, five times each, the median.
void textListRuns(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Arg(1000)
        ->Arg(100000)
        ->ArgName("tasks")
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

void BM_ListTodoAllJsonProcess(benchmark::State &state)
{
    const QString path = sharedLargeDataFile();
    const QTemporaryDir plenvoHome, sqliteHome;
    const QProcessEnvironment plenvoEnvironment = ownEnvironment(plenvoHome);
    const QProcessEnvironment sqliteEnvironment = ownEnvironment(sqliteHome);
    double listed = 0, raw = 0;
    for (auto _ : state) {
        const double rawOnce =
            timedRun(u"sqlite3"_s, {u"-json"_s, u"-readonly"_s, u"-batch"_s, path, QString::fromLatin1(rawSql)},
                     sqliteEnvironment);
        const double once = timedRun(QStringLiteral(PLENVO_BIN_DIR "/plenvo"),
                                     {u"--list"_s, u"todo-all"_s, u"--format"_s, u"json"_s, path}, plenvoEnvironment);
        if (once < 0 || rawOnce < 0)
            state.SkipWithError("plenvo --list or sqlite3 failed");
        raw += rawOnce;
        listed += once;
        state.SetIterationTime(once);
    }
    const double n = double(state.iterations());
    state.counters["process_ms"] = listed / n * 1000;
    state.counters["raw_ms"] = raw / n * 1000;
    state.counters["process_per_raw"] = listed / raw;
}

} // namespace

BENCHMARK(BM_ListTodoAllJson)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_ListText, todo, u"todo", rawTodoSql)->Apply(textListRuns);
BENCHMARK_CAPTURE(BM_ListText, agenda, u"agenda", rawAgendaSql)->Apply(textListRuns);
BENCHMARK(BM_ListTodoAllJsonProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char **argv)
{
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QCoreApplication app(argc, argv);
    CClock::setNow(QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
    CAppState plenvo;
    plenvo.programDir = QStringLiteral(PLENVO_BIN_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
