#include "store/cgenrecordset.h"
#include "testdatafile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int doneTaskCount = 10000;
constexpr int openTaskCount = 200;
constexpr int taskCount = doneTaskCount + openTaskCount;

/// A data file with doneTaskCount done tasks followed by openTaskCount open
/// ones, named "Task n"; every tenth task has an alarm.
void fillWithDoneTasks(TestDataFile &file)
{
    const QString numbers =
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s.arg(taskCount);
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Work', %1, 0)"_s.arg(taskCount));
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Anne', 'AN')"_s);
    file.exec(numbers
              + u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre)"
                u" SELECT i, '2001-05-03 09:00:00', 0, 0 FROM n WHERE i % 10 = 0"_s);
    file.exec(numbers
              + u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate,"
                u" Quand, Status, UpProjet, Alarme)"
                u" SELECT i, 'Task ' || i, printf('%.*c', 300, 'x'), 1, 1 + i % 3, 1, '2001-04-01 00:00:00',"
                u" '2001-04-20', CASE WHEN i > %1 THEN 1 ELSE 2 END, 1,"
                u" CASE WHEN i % 10 = 0 THEN i ELSE 0 END FROM n"_s.arg(doneTaskCount));
}

struct ChildRun {
    bool interrupted = false; // killed while its transaction was open
    qint64 msToFinish = 0;    // from "ready" to the end, when not killed
};

/// Runs the copy in a child process on path; kills it with SIGKILL
/// killAfterUs microseconds after it reported ready (never when negative).
ChildRun runChild(const QString &path, qint64 killAfterUs)
{
    ChildRun run;
    QProcess child;
    child.start(QStringLiteral(LOG_COPY_CHILD), {path});
    EXPECT_TRUE(child.waitForStarted(10000));
    while (!child.canReadLine() && child.waitForReadyRead(10000)) {}
    EXPECT_EQ(child.readLine().trimmed(), "ready");
    QElapsedTimer clock;
    clock.start();
    if (killAfterUs >= 0) {
        QThread::usleep(killAfterUs);
        ::kill(pid_t(child.processId()), SIGKILL);
        EXPECT_TRUE(child.waitForFinished(10000));
        const QFileInfo journal(path + u"-journal"_s);
        run.interrupted = journal.exists() && journal.size() > 0;
    } else {
        EXPECT_TRUE(child.waitForFinished(60000));
        run.msToFinish = clock.elapsed();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }
    return run;
}

/// Checks that the file opens, is sound and holds every task exactly once,
/// either all still in the list or all in the log.
void expectEachTaskOnce(const QString &path)
{
    CDbError error;
    CGenDatabase db(&error);
    ASSERT_EQ(db.OpenDatabase(path), 1) << error.message().toStdString();
    auto value = [&](const QString &sql) {
        std::unique_ptr<CGenRecordSet> rs;
        EXPECT_EQ(db.OpenFirst(rs, sql), 1) << error.message().toStdString();
        return rs ? rs->GetField(0) : QString();
    };
    EXPECT_EQ(value(u"PRAGMA integrity_check"_s), u"ok"_s);

    const QString everyTask = u"SELECT Tache FROM tTache UNION ALL SELECT Tache FROM tLogTache"_s;
    EXPECT_EQ(value(u"SELECT count(*) FROM ("_s + everyTask + u')').toInt(), taskCount);
    EXPECT_EQ(value(u"SELECT count(DISTINCT Tache) FROM ("_s + everyTask + u')').toInt(), taskCount);

    const int logged = value(u"SELECT count(*) FROM tLogTache"_s).toInt();
    const int doneInList = value(u"SELECT count(*) FROM tTache WHERE Status > 1"_s).toInt();
    const int alarms = value(u"SELECT count(*) FROM tAlarme"_s).toInt();
    if (logged == 0) {
        EXPECT_EQ(doneInList, doneTaskCount);
        EXPECT_EQ(alarms, taskCount / 10);
    } else {
        EXPECT_EQ(logged, doneTaskCount);
        EXPECT_EQ(doneInList, 0);
        EXPECT_EQ(alarms, openTaskCount / 10);
    }
}

TEST(CopyToLogKilled, LeavesEachTaskOnceInTheListOrInTheLog)
{
    TestDataFile fixture(u"fixture.plv"_s);
    fillWithDoneTasks(fixture);
    fixture.db.CloseDatabase();
    auto freshCopy = [&](const QString &name) {
        const QString path = fixture.dir() + u'/' + name;
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(fixture.path(), path));
        return path;
    };

    // How long a whole copy takes here, so that the kills fall inside it.
    const QString whole = freshCopy(u"whole.plv"_s);
    const ChildRun full = runChild(whole, -1);
    expectEachTaskOnce(whole);
    const qint64 copyUs = qMax<qint64>(full.msToFinish * 1000, 1000);

    int interrupted = 0;
    constexpr int kills = 8;
    for (int k = 0; k < kills; ++k) {
        const qint64 delayUs = copyUs * k / kills + QRandomGenerator::global()->bounded(copyUs / kills);
        SCOPED_TRACE(u"killed after %1 us of a %2 us copy"_s.arg(delayUs).arg(copyUs).toStdString());
        const QString path = freshCopy(u"killed%1.plv"_s.arg(k));
        interrupted += runChild(path, delayUs).interrupted ? 1 : 0;
        expectEachTaskOnce(path);
    }
    // The kills must have hit open transactions, or nothing was shown.
    EXPECT_GE(interrupted, 1) << "no kill landed inside the copy";
    std::printf("%d of %d kills interrupted a copy of %lld us\n", interrupted, kills, copyUs);
}

} // namespace
