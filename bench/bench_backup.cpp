// A backup of a file of 100,000 tasks with the online backup in steps (the
// copy checked with quick_check and synced before its rename), against a
// plain copy of the same file, and a plain copy synced to the disk. Prints
// the medians and the ratios.
#include "store/cbackupjob.h"
#include "support/datagenerator.h"
#include "support/medianreporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString target()
{
    static QTemporaryDir dir;
    return dir.filePath(u"copy.plv"_s);
}

void backupJob(benchmark::State &state)
{
    const QString source = sharedLargeDataFile();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target());
        state.ResumeTiming();
        CBackupJob job(source, target());
        if (job.run() != CBackupJob::State::Done)
            state.SkipWithError(job.error().toUtf8().constData());
    }
    state.counters["MB"] = double(QFile(source).size()) / 1e6;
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

BENCHMARK(backupJob)->Name("Backup/online")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
    ->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(copyOnly)->Name("Backup/copy")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
    ->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(copySynced)->Name("Backup/copy+fsync")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
    ->Repetitions(7)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &m = reporter.medians;
    if (m.contains("Backup/online") && m.contains("Backup/copy") && m.contains("Backup/copy+fsync"))
        std::printf("Backup of 100,000 tasks: median %.1f ms; plain copy %.1f ms (ratio %.2f); copy and fsync "
                    "%.1f ms (ratio %.2f); goal at most 2.00\n",
                    m.at("Backup/online"), m.at("Backup/copy"), m.at("Backup/online") / m.at("Backup/copy"),
                    m.at("Backup/copy+fsync"), m.at("Backup/online") / m.at("Backup/copy+fsync"));
    benchmark::Shutdown();
    return 0;
}
