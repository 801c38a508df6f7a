// Takes a backup of a data file, or restores one, slowly, so that a test can
// kill it with SIGKILL in the middle:
//   backupchild backup <data file> <pages per step> <ms between steps>
//   backupchild restore <backup> <data file> <ms between steps> [<step to stop at>]
// Prints "copying" once the copy has begun and "step <n>" after each step of
// a restore; at the step to stop at it prints "stopped" and waits to be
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
        return job && job->run([&] { pause(ms); }) == CBackupJob::State::Done ? 0 : 1;
    }
    const int ms = args.at(4).toInt();
    const int stopAt = args.size() > 5 ? args.at(5).toInt() : 0;
    int steps = 0;
    return restoreDataFile(args.at(2), args.at(3), &error,
                           [&] {
                               pause(ms);
                               std::printf("step %d\n", ++steps);
                               if (steps == stopAt)
                                   std::puts("stopped");
                               std::fflush(stdout);
                               while (steps == stopAt)
                                   QThread::sleep(1);
                           })
            ? 0
            : 1;
}
