// A backup of a file of 100,000 tasks with the online backup in steps,
// against a plain copy of the same file and a plain copy synced to the disk:
// the time until the copy is made (what a command that backs up first waits
// for, the check going on beside it) and until the copy is checked with
// quick_check, synced and renamed (when it counts as a backup). Prints the
// medians and the ratios.
#include "store/cbackupjob.h"
#include "core/cclock.h"
#include "support/datagenerator.h"
#include "support/medianreporter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString target()
{
    static QTemporaryDir dir;
    return dir.filePath(u"copy.plv"_s);
}

void backupJob(benchmark::State &state, bool whole)
{
    const QString source = sharedLargeDataFile();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target());
        state.ResumeTiming();
        auto job = std::make_unique<CBackupJob>(source, target());
        if ((whole ? job->run() : job->runUntilCopied()) == CBackupJob::State::Failed)
            state.SkipWithError(job->error().toUtf8().constData());
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(QFile(source).size()) / 1e6;
}

void backupCopied(benchmark::State &state)
{
    backupJob(state, false);
}
void backupChecked(benchmark::State &state)
{
    backupJob(state, true);
}

void plainCopy(benchmark::State &state, bool synced)
{
    const QString source = sharedLargeDataFile();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target());
        state.ResumeTiming();
        if (!QFile::copy(source, target()))
            state.SkipWithError("cannot copy");
        if (synced) {
            const int fd = ::open(QFile::encodeName(target()).constData(), O_RDWR);
            ::fsync(fd);
            ::close(fd);
        }
    }
}

void copyOnly(benchmark::State &state)
{
    plainCopy(state, false);
}
void copySynced(benchmark::State &state)
{
    plainCopy(state, true);
}

BENCHMARK(backupCopied)
    ->Name("Backup/copied")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(backupChecked)
    ->Name("Backup/checked")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(copyOnly)
    ->Name("Backup/copy")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(copySynced)
    ->Name("Backup/copy+fsync")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The middle of the generated dates, as in every benchmark.
    CClock::setNow(QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &m = reporter.medians;
    for (const char *backup : {"Backup/copied", "Backup/checked"}) {
        if (m.contains(backup) && m.contains("Backup/copy") && m.contains("Backup/copy+fsync"))
            std::printf("%s, 100,000 tasks: median %.1f ms; plain copy %.1f ms (ratio %.2f); copy and fsync %.1f ms "
                        "(ratio %.2f); goal at most 2.00\n",
                        backup, m.at(backup), m.at("Backup/copy"), m.at(backup) / m.at("Backup/copy"),
                        m.at("Backup/copy+fsync"), m.at(backup) / m.at("Backup/copy+fsync"));
    }
    benchmark::Shutdown();
    return 0;
}
