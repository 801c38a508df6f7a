// The iCalendar import as a whole process, `plenvo --import-ics` into a new
// data file each run, in a home and settings folder of its own and with the
// clock fixed: its time and its peak memory (its largest resident set, as
// /usr/bin/time of the package time gives it) against the size of the file,
// for files exported from generated data files of 10,000, 100,000 and
// 300,000 tasks. Its time is set against calcurse importing the same file
// (`calcurse -i`, in a folder of its own) at 10,000 tasks and against
// libical alone parsing the file in this process at 100,000. iCalendar
// files given as arguments are measured as well; arguments starting with --
// go to Google Benchmark. Each figure is the median of 3 runs; the ratios
// are printed at the end.
#include "ical/cicalcomponent.h"
#include "ical/cicalexport.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "support/datagenerator.h"
#include "support/medianreporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>
#include <string>
#include <vector>

extern char **environ;

using namespace Qt::StringLiterals;

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

/// The iCalendar file of a generated data file of tasks tasks, made once.
QString exportedFile(int tasks)
{
    static std::map<int, QString> made;
    QString &path = made[tasks];
    if (!path.isEmpty())
        return path;
    const QString dir = folder().filePath(u"data-%1"_s.arg(tasks));
    QDir().mkpath(dir);
    const QString data = generateLargeDataFile(dir, scaledSizes(tasks));
    CDbError error;
    CGenDatabase db(&error);
    if (data.isEmpty() || !db.OpenDatabase(data))
        std::exit(1);
    path = folder().filePath(u"tasks-%1.ics"_s.arg(tasks));
    if (CIcalExport(db).write(path, CIcalExport::Selection()) != CIcalExport::Result::Written)
        std::exit(1);
    return path;
}

struct ChildRun {
    double seconds = -1; // on the clock; negative when it failed
    double peakMiB = 0;
};

/// Runs arguments as a child process in a home of its own, with the clock
/// fixed, its output thrown away. It runs under /usr/bin/time, whose own
/// child starts from a small process: the largest resident set the kernel
/// gives for a child spawned from this one would count this one's memory,
/// taken over at its start.
ChildRun runChild(const QStringList &arguments, const QString &home)
{
    const QString peakFile = home + u"/peak"_s;
    QStringList command{u"/usr/bin/time"_s, u"-f"_s, u"%M"_s, u"-o"_s, peakFile};
    command += arguments;
    std::vector<std::string> words;
    for (const QString &argument : std::as_const(command))
        words.push_back(argument.toStdString());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char **variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (text.rfind("HOME=", 0) != 0 && text.rfind("XDG_", 0) != 0 && text.rfind("PLENVO_NOW=", 0) != 0)
            variables.push_back(text);
    }
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        variables.push_back(std::string(name) + '=' + home.toStdString());
    variables.push_back("PLENVO_NOW=2024-01-01T10:00:00");
    std::vector<char *> envp;
    for (std::string &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv.front(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child)
        return run;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QFile peak(peakFile);
    if (!peak.open(QIODevice::ReadOnly))
        return run;
    // The last line is the peak in KiB; a failed command has a line before.
    const QList<QByteArray> lines = peak.readAll().trimmed().split('\n');
    run.peakMiB = lines.last().toDouble() / 1024.0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.seconds = seconds;
    return run;
}

/// A home for one run, and a new data file in it.
struct RunFolder {
    QTemporaryDir home;
    QString dataFile = home.filePath(u"import.plv"_s);

    RunFolder()
    {
        QFile::copy(benchTemplatePath(), dataFile);
        QFile::setPermissions(dataFile, QFile::ReadOwner | QFile::WriteOwner);
    }
};

void importPlenvo(benchmark::State &state, const QString &file)
{
    ChildRun run;
    for (auto _ : state) {
        RunFolder place;
        run = runChild({QStringLiteral(PLENVO_BIN_DIR) + u"/plenvo"_s, u"--import-ics"_s, file, place.dataFile},
                       place.home.path());
        if (run.seconds < 0) {
            state.SkipWithError("the import failed");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    const double fileMiB = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    state.counters["file_MiB"] = fileMiB;
    state.counters["peak_MiB"] = run.peakMiB;
    state.counters["peak_per_file"] = run.peakMiB / fileMiB;
}

void importCalcurse(benchmark::State &state, const QString &file)
{
    const QString calcurse = QStandardPaths::findExecutable(u"calcurse"_s);
    if (calcurse.isEmpty()) {
        state.SkipWithError("calcurse is not installed");
        return;
    }
    for (auto _ : state) {
        RunFolder place;
        const QString own = place.home.filePath(u"calcurse"_s);
        QDir().mkpath(own);
        const ChildRun run = runChild({calcurse, u"-D"_s, own, u"-q"_s, u"-i"_s, file}, place.home.path());
        if (run.seconds < 0) {
            state.SkipWithError("calcurse failed");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
}

void parseLibical(benchmark::State &state, const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot read the file");
        return;
    }
    const QByteArray text = in.readAll();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CIcalComponentPtr calendar(icalparser_parse_string(text.constData()));
        benchmark::DoNotOptimize(calendar.get());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void measured(const std::string &name, void (*function)(benchmark::State &, const QString &), const QString &file)
{
    benchmark::RegisterBenchmark(name.c_str(), [function, file](benchmark::State &state) { function(state, file); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

void printRatio(const std::map<std::string, double> &medians, const std::string &ours, const std::string &theirs,
                const char *what)
{
    const auto a = medians.find(ours);
    const auto b = medians.find(theirs);
    if (a != medians.end() && b != medians.end() && b->second > 0)
        std::printf("%s: median %.0f ms against %.0f ms, ratio %.2f\n", what, a->second, b->second,
                    a->second / b->second);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The repetitions run in a random order, so that the load of a shared
    // machine weighs on each side of a ratio alike.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> arguments{argv[0], interleave};
    std::vector<QString> files;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--", 0) == 0)
            arguments.push_back(argv[i]);
        else
            files.push_back(QString::fromLocal8Bit(argv[i]));
    }
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    for (const int tasks : {10000, 100000, 300000}) {
        const QString file = exportedFile(tasks);
        const std::string size = std::to_string(tasks);
        measured("Import/plenvo/" + size, importPlenvo, file);
        if (tasks == 10000)
            measured("Import/calcurse/" + size, importCalcurse, file);
        if (tasks == 100000)
            measured("Parse/libical/" + size, parseLibical, file);
    }
    for (const QString &file : files)
        measured("Import/plenvo/" + QFileInfo(file).fileName().toStdString(), importPlenvo, file);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter.medians, "Import/plenvo/10000", "Import/calcurse/10000",
               "import of 10,000 tasks, whole process, against calcurse -i");
    printRatio(reporter.medians, "Import/plenvo/100000", "Parse/libical/100000",
               "import of 100,000 tasks, whole process, against libical parsing the file");
    benchmark::Shutdown();
    return 0;
}
