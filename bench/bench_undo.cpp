// The cost of recording the undo step of the bulk commands: a copy to log of
// 10,000 and of 20,000 done tasks on a file of 100,000 tasks, and the
// periodic copy of a daily todo ten years behind (3,650 occurrences), each
// timed without a journal and with its changes recorded as one step; and the
// undo of the copy of 20,000. Prints the medians and the ratio recorded / not
// recorded.
#include "appstate/cappstate.h"
#include "core/cclock.h"
#include "store/cgendatabase.h"
#include "store/chousekeeping.h"
#include "store/crecordedchange.h"
#include "store/cundojournal.h"
#include "store/periodiccopy.h"
#include "support/benchmain.h"
#include "support/datagenerator.h"
#include "support/medianreporter.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// timeCommand sets the program clock to this day and periodicFile counts its last copy date back
// from it, so the backlog has the same length on whatever day the benchmark is run.
const QDate today(2026, 12, 16);

// Runs sql on the file at path over a connection of its own and ends the process on an error,
// since timings on a half-prepared file would mean nothing. The connection is closed again before
// timeCommand copies the file.
void run(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_close(db);
}

/// 100,000 tasks of which one in every is done and the others open, made once.
const QString &copyToLogFile(int every = 10)
{
    // A map keeps its entries in place as it grows, so the reference returned for one value of
    // every stays valid when another is added. The folders live until the process ends.
    static std::map<int, std::pair<std::unique_ptr<QTemporaryDir>, QString>> files;
    auto &[dir, path] = files[every];
    if (path.isEmpty()) {
        dir = std::make_unique<QTemporaryDir>();
        path = generateLargeDataFile(dir->path());
        if (path.isEmpty())
            std::exit(1);
        // The update writes every row, so the statuses the generator drew at random no longer
        // matter and the number of done tasks is exact. With IDs 1 to 100,000, every = 10 marks
        // 10, 20, 30 and so on, 10,000 tasks; every = 5 marks 20,000.
        run(path,
            QByteArray("UPDATE tTache SET Status = CASE WHEN ID % " + QByteArray::number(every)
                       + " = 0 THEN 3 ELSE 1 END")
                .constData());
    }
    return path;
}

/// The template with a user, a project and one daily todo last copied 3,649 days ago.
const QString &periodicFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        GeneratorSizes sizes;
        sizes.tasks = 100;
        sizes.events = 100;
        // No generated rules, so that the rule inserted below is the only one the generated data
        // adds to the periodic copy.
        sizes.periodicRules = 0;
        sizes.logRows = 0;
        const QString made = generateLargeDataFile(dir.path(), sizes);
        if (made.isEmpty())
            std::exit(1);
        // Project 2 and user 1 are rows the generator makes, as it numbers projects from 1.
        // Counting 3,649 days back from 2026-12-16 gives 2016-12-19 as the last copy.
        const QString rule = u"INSERT INTO tPeriodique (Type, ProjetID, Prio, Tache, Description, Qui, Alarme, "
                             "Periodicite, Param1, Param2, Heure, JourAvantCopie, DateDerniereCopie) VALUES "
                             "(0, 2, 2, 'Water the plants', 'Every day', 1, 0, 0, 0, 0, '', 1, '%1')"_s.arg(
                                 today.addDays(-3649).toString(u"yyyy-MM-dd"_s));
        run(made, rule.toUtf8().constData());
        return made;
    }();
    return path;
}

using Clock = std::chrono::steady_clock;

/// Times work on a fresh copy of source, recorded as an undo step or not;
/// with timeUndo the work is not timed, its undo is.
void timeCommand(benchmark::State &state, const QString &source, bool recorded,
                 const std::function<bool(CGenDatabase &)> &work, bool timeUndo = false)
{
    // One folder and one file name serve all the benchmarks; each iteration replaces the file the
    // one before it left.
    static QTemporaryDir dir;
    const QString target = dir.filePath(u"work.plv"_s);
    CClock::setNow(QDateTime(today, QTime(8, 0)));
    for (auto _ : state) {
        // QFile::copy does not overwrite, so the old file has to go first. Without a fresh copy
        // the second iteration would find the work already done and time next to nothing.
        QFile::remove(target);
        QFile::copy(source, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        // Declared before db, which holds a pointer to it, so that it is destroyed after db. The
        // journal below comes after db for the same reason.
        CDbError error;
        CGenDatabase db(&error);
        if (!db.OpenDatabase(target)) {
            state.SkipWithError("cannot open the copy");
            return;
        }
        // Made before the clock starts: setting up the journal is not part of the recorded time,
        // only what it adds to the command is.
        std::unique_ptr<CUndoJournal> journal;
        if (recorded)
            journal = std::make_unique<CUndoJournal>(db);
        const auto start = Clock::now();
        bool done = false;
        {
            // The inner block ends the step before the clock is read, so closing the step counts
            // as part of the command. The plain runs create the step too, and differ only in
            // having no journal.
            const CRecordedChange step(db, u"Bulk command"_s);
            done = work(db);
        }
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // A recorded run that leaves nothing to undo is an error, because it would pass for a very
        // cheap recording. The test of recorded comes first, as journal is null in a plain run.
        if (!done || (recorded && !journal->canUndo())) {
            state.SkipWithError(error.message().toUtf8().constData());
            return;
        }
        // Needs recorded to be true as well, since the journal does the undo; copy20kUndo passes
        // both. The time of the work is then replaced, not added to.
        if (timeUndo) {
            const auto undoStart = Clock::now();
            if (!journal->undo()) {
                state.SkipWithError("the undo failed");
                return;
            }
            seconds = std::chrono::duration<double>(Clock::now() - undoStart).count();
        }
        // The benchmarks use manual time, so this value alone counts; copying and opening the file
        // stay out of it.
        state.SetIterationTime(seconds);
    }
}

// Gives CopyToLog the signature timeCommand takes; periodicCopy does the same for
// copyPeriodicItems.
bool copyToLog(CGenDatabase &db)
{
    return CHousekeeping(db).CopyToLog();
}

void copyToLogPlain(benchmark::State &state)
{
    timeCommand(state, copyToLogFile(), false, copyToLog);
}
void copyToLogRecorded(benchmark::State &state)
{
    timeCommand(state, copyToLogFile(), true, copyToLog);
}
void copy20kPlain(benchmark::State &state)
{
    timeCommand(state, copyToLogFile(5), false, copyToLog);
}
void copy20kRecorded(benchmark::State &state)
{
    timeCommand(state, copyToLogFile(5), true, copyToLog);
}
// Records the copy like copy20kRecorded, but reports the time of taking it back.
void copy20kUndo(benchmark::State &state)
{
    timeCommand(state, copyToLogFile(5), true, copyToLog, true);
}
bool periodicCopy(CGenDatabase &db)
{
    return copyPeriodicItems(db);
}

void periodicPlain(benchmark::State &state)
{
    timeCommand(state, periodicFile(), false, periodicCopy);
}
void periodicRecorded(benchmark::State &state)
{
    timeCommand(state, periodicFile(), true, periodicCopy);
}

// Seven repetitions of three iterations each, so a benchmark makes 21 fresh copies and its median
// is taken over seven averages. The endings /plain and /recorded are what printRatio looks for, so
// a renamed benchmark needs the same change in main.
#define SAFETY_BENCH(function, name)                                                                                   \
    BENCHMARK(function)                                                                                                \
        ->Name(name)                                                                                                   \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseManualTime()                                                                                              \
        ->Iterations(3)                                                                                                \
        ->Repetitions(7)                                                                                               \
        ->ReportAggregatesOnly(true)
SAFETY_BENCH(copyToLogPlain, "CopyToLog/plain");
SAFETY_BENCH(copyToLogRecorded, "CopyToLog/recorded");
SAFETY_BENCH(copy20kPlain, "CopyToLog20k/plain");
SAFETY_BENCH(copy20kRecorded, "CopyToLog20k/recorded");
SAFETY_BENCH(copy20kUndo, "CopyToLog20k/undo");
SAFETY_BENCH(periodicPlain, "PeriodicCopy/plain");
SAFETY_BENCH(periodicRecorded, "PeriodicCopy/recorded");

// Prints nothing when one of the two medians is absent, as when a filter on the command line
// selects only one, or when the plain median is 0 and cannot be divided by. For example, 130 ms
// recorded against 100 ms plain prints a ratio of 1.30, just within the goal.
void printRatio(const std::map<std::string, double> &medians, const std::string &name)
{
    const auto recorded = medians.find(name + "/recorded");
    const auto plain = medians.find(name + "/plain");
    if (recorded != medians.end() && plain != medians.end() && plain->second > 0)
        std::printf("%s: recorded median %.1f ms, not recorded %.1f ms, ratio %.2f (goal at most 1.30)\n", name.c_str(),
                    recorded->second, plain->second, recorded->second / plain->second);
}

} // namespace

// Does the steps of runBenchmarks itself because it needs its own reporter, whose medians are read
// after the run. The exit code is 0 whatever the ratios are; the goal is only printed.
int main(int argc, char **argv)
{
    const BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter.medians, "CopyToLog");
    printRatio(reporter.medians, "CopyToLog20k");
    if (const auto undo = reporter.medians.find("CopyToLog20k/undo"); undo != reporter.medians.end())
        std::printf("CopyToLog20k: undo median %.1f ms\n", undo->second);
    printRatio(reporter.medians, "PeriodicCopy");
    benchmark::Shutdown();
    return 0;
}
