// plenvo --list todo-all --format json on a generated file of 100,000 tasks
// in 1,000 projects, against raw SQLite reading the same rows and writing
// them out as JSON, in the same run.
//
// BM_ListTodoAllJson: the list command in this process (opening the file
// with its check, reading the rows, writing them to /dev/null).
// BM_ListTodoAllJsonProcess: the real program started for it, output read
// through a pipe (wall time, start-up included).
#include "shell/commandline/clistcommand.h"
#include "appstate/cappstate.h"
#include "support/datagenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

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

/// Opens the file with SQLite alone, reads every task with its user,
/// project and alarm, and writes each as a JSON object to out; the rows.
int rawJson(const QString &path, std::FILE *out)
{
    // The inner joins leave out a task whose user or project has no row; the left join keeps a
    // task without an alarm, with NULL as its date.
    static const char sql[] =
        "SELECT tTache.Numero, tTache.Status, tTache.Importance, tCollaborateur.Initiales, tTache.Quand, "
        "tTache.Tache, tProjet.Nom, tTache.Description, tTache.DateCreate, tAlarme.DateAlarme FROM tTache "
        "INNER JOIN tCollaborateur ON tTache.Qui = tCollaborateur.ID INNER JOIN tProjet ON tTache.Projet = "
        "tProjet.ID LEFT JOIN tAlarme ON tTache.Alarme = tAlarme.ID ORDER BY tTache.UpProjet, tTache.Projet, "
        "tTache.Status, tTache.Importance, tTache.Quand, tTache.Numero, tTache.ID";
    // Paired by position with the columns selected above. A column added or moved there needs the
    // same change here and in the loop bound of 10.
    static const char *const names[] = {"number", "status", "priority", "user", "due",
                                        "text", "project", "description", "created", "alarm"};
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    std::string buffer = "[";
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // rows is still 0 at the first row, which therefore gets no comma in front; the later ones
        // do.
        buffer += rows++ ? ",\n{\"type\":\"task\"" : "\n{\"type\":\"task\"";
        for (int i = 0; i < 10; ++i) {
            buffer += ",\"";
            buffer += names[i];
            buffer += "\":";
            // The type is asked before the text is read, as SQLite leaves it undefined after a
            // conversion. Values other than NULL go out as quoted strings, numbers too.
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                buffer += "null";
            else
                appendJson(buffer, sqlite3_column_text(stmt, i), sqlite3_column_bytes(stmt, i));
        }
        buffer += '}';
        // Tested after a whole row, so the buffer holds at most 64 KiB and one row more.
        if (buffer.size() > 65536) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    }
    // Without any row the output is still a valid empty array, an opening and a closing bracket.
    buffer += "\n]\n";
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    // Flushed here so that the writing counts in the time of this run.
    std::fflush(out);
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return rows;
}

void BM_ListTodoAllJson(benchmark::State &state)
{
    const QString path = sharedLargeDataFile();
    const CAppState &app = *CAppState::instance();
    std::FILE *sink = std::fopen("/dev/null", "w");
    double listed = 0, raw = 0;
    int rows = 0;
    for (auto _ : state) {
        raw += cpuTimeOf([&] { rows = rawJson(path, sink); });
        int exitCode = -1;
        // The command is made, run and destroyed inside the measured work.
        const double once = cpuTimeOf([&] {
            CListCommand command;
            command.setOutput(sink);
            exitCode = command.run({u"todo-all"_s, u"--format"_s, u"json"_s, path}, app.templatePath());
        });
        if (exitCode != 0)
            state.SkipWithError("the list command failed");
        listed += once;
        // With UseManualTime only this value counts as the time of the iteration; the raw read
        // before it shows up in the counters alone.
        state.SetIterationTime(once);
    }
    std::fclose(sink);
    const double n = double(state.iterations());
    // Sums of seconds become a mean in milliseconds: 5 iterations taking 2 s together give 400.
    // The ratio below is that of the two sums.
    state.counters["list_ms"] = listed / n * 1000;
    state.counters["raw_ms"] = raw / n * 1000;
    state.counters["list_per_raw"] = listed / raw;
    state.counters["rows"] = rows;
}

// Measures wall time on both sides, since the CPU time of a child process does not appear on the
// clock of this thread.
void BM_ListTodoAllJsonProcess(benchmark::State &state)
{
    const QString path = sharedLargeDataFile();
    std::FILE *sink = std::fopen("/dev/null", "w");
    double listed = 0, raw = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        rawJson(path, sink);
        raw += double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        QProcess plenvo;
        plenvo.start(QStringLiteral(PLENVO_BIN_DIR "/plenvo"),
                     {u"--list"_s, u"todo-all"_s, u"--format"_s, u"json"_s, path});
        qint64 bytes = 0;
        // Draining the pipe keeps the program from blocking on a full one. The loop ends when the
        // program has finished or sends nothing for 60 seconds.
        while (plenvo.waitForReadyRead(60000))
            bytes += plenvo.readAllStandardOutput().size();
        plenvo.waitForFinished(60000);
        const double once = double(timer.nsecsElapsed()) / 1e9;
        // No output at all counts as a failure too, whatever the exit code says.
        if (plenvo.exitCode() != 0 || bytes == 0)
            state.SkipWithError("plenvo --list failed");
        listed += once;
        state.SetIterationTime(once);
    }
    std::fclose(sink);
    const double n = double(state.iterations());
    state.counters["process_ms"] = listed / n * 1000;
    state.counters["raw_ms"] = raw / n * 1000;
    state.counters["process_per_raw"] = listed / raw;
}

} // namespace

BENCHMARK(BM_ListTodoAllJson)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ListTodoAllJsonProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char **argv)
{
    // Declared first and so destroyed last, after the application objects. The path is set before
    // they exist, so that user settings are looked up in this empty folder.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QCoreApplication app(argc, argv);
    CAppState plenvo;
    plenvo.programDir = QStringLiteral(PLENVO_BIN_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
