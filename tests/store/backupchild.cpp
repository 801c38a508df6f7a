// Takes a backup of a data file, or restores one, slowly, so that a test can
// kill it with SIGKILL in the middle:
//   backupchild backup <data file> <pages per step> <ms between steps>
//   backupchild restore <backup> <data file> <ms between steps> [<phase to stop at>]
// Prints "copying" once the copy has begun and "step <phase>" after each
// step of a restore, with the number of the job's phase; at the first step
// that reached the phase to stop at it prints "stopped" and waits to be
// killed. Exit 0 when done.
#include "store/cbackupjob.h"
#include "store/cbackupstore.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    bool told = false;
    const auto pause = [&](int ms) {
        if (!told) {
            std::puts("copying");
            std::fflush(stdout);
            told = true;
        }
        QThread::msleep(static_cast<unsigned long>(ms));
    };
    QString error;
    if (args.at(1) == QStringLiteral("backup")) {
        std::unique_ptr<CBackupJob> job = CBackupStore(args.at(2), 10).start(&error, args.at(3).toInt());
        const int ms = args.at(4).toInt();
        return job && job->run([&](const CBackupJob &) { pause(ms); }) == CBackupJob::State::Done ? 0 : 1;
    }
    const int ms = args.at(4).toInt();
    const int stopAt = args.size() > 5 ? args.at(5).toInt() : -1;
    return restoreDataFile(args.at(2), args.at(3), &error,
                           [&](const CBackupJob &job) {
                               pause(ms);
                               const int phase = static_cast<int>(job.phase());
                               std::printf("step %d\n", phase);
                               const bool stop = stopAt >= 0 && phase >= stopAt;
                               if (stop)
                                   std::puts("stopped");
                               std::fflush(stdout);
                               while (stop)
                                   QThread::sleep(1);
                           })
        ? 0
        : 1;
}
