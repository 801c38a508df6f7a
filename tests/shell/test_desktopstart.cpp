// Starting the real program: plenvo <file>, one Plenvo per user (a later
// start hands its file to the running one), and plenvo --tray checking the
// alarms without a window.
#include "plenvorun.h"
#include "testdatafile.h"

#include "store/cdberror.h"
#include "store/cgendatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// The tests keep long-running programs in first and second, and use plenvo.run for starts that are
// expected to end by themselves. Tests see the effect of a start through what it leaves outside
// the process: the settings file, the socket file and the database.
class DesktopStart : public ::testing::Test
{
protected:
    // Ends the background programs in the destructor body, which runs before any member is
    // destroyed, so they are gone before the data files and the environment they work on.
    ~DesktopStart() override
    {
        for (QProcess *process : {&first, &second}) {
            // Covers a process that was never started, such as second in most tests, and one that
            // has already ended.
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            // A program that does not react to the polite request within ten seconds is killed, so
            // that a hanging one cannot outlive the test.
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // Returns void because ASSERT_TRUE needs it. A failed assertion leaves this helper but not the
    // test; waitFor then gives up early, since the process is not running.
    void startInBackground(QProcess &process, const QStringList &arguments)
    {
        process.setProcessEnvironment(plenvo.environment);
        // Error output of the background program goes straight to that of the test, where it helps
        // to explain a timeout.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(binDir() + u"/plenvo"_s, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // Opens the settings anew on each call, because another process writes them. A key not yet
    // written gives an empty string, so this can be polled from the start.
    QString rememberedFile() const
    {
        QSettings settings(plenvo.configHome() + u"/Local AppWizard-Generated Applications/Plenvo.conf"_s,
                           QSettings::IniFormat);
        return settings.value(u"Dossiel/Filename"_s).toString();
    }

    /// Waits until done() or the process ended.
    static bool waitFor(const QProcess &process, const std::function<bool()> &done, int timeoutMs = 15000)
    {
        // The wait also stops when the process ends, so done() is asked once more to tell success
        // from an early exit. It is called repeatedly and must therefore have no side effects.
        return QTest::qWaitFor([&] { return done() || process.state() != QProcess::Running; }, timeoutMs) && done();
    }

    // The file shows that a program has opened its socket, but not that it still runs: after a
    // SIGKILL it stays behind.
    QString socket() const { return plenvo.runtimeDir() + u"/plenvo.socket"_s; }

    // Members are destroyed in reverse order: the processes first, then the environment, then the
    // data files.
    TestDataFile home{u"home.plv"_s};
    TestDataFile work{u"work.plv"_s};
    PlenvoRun plenvo;
    QProcess first;
    QProcess second;
};

TEST_F(DesktopStart, ALaterStartHandsItsFileToTheRunningPlenvo)
{
    startInBackground(first, {home.path()});
    // Both conditions are needed before the next start: the file has been opened, and there is a
    // socket to hand another file to.
    ASSERT_TRUE(waitFor(first, [&] { return rememberedFile() == home.path() && QFile::exists(socket()); }))
        << rememberedFile().toStdString();
    // The socket is the user's alone.
    EXPECT_EQ(QFile::permissions(socket())
                  & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());

    // The exit code shows that this start ended by itself; the remembered file changing to
    // work.plv shows that its argument was taken up.
    const PlenvoRun::Result opened = plenvo.run({work.path()}, 15000);
    EXPECT_EQ(opened.exitCode, 0) << opened.errors.toStdString();
    EXPECT_TRUE(waitFor(first, [&] { return rememberedFile() == work.path(); })) << rememberedFile().toStdString();

    // Neither start names a file, so there is nothing new to open and work.plv must still be
    // remembered after both.
    for (const QStringList &arguments : {QStringList(), QStringList{u"--tray"_s}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const PlenvoRun::Result shown = plenvo.run(arguments, 15000);
        EXPECT_EQ(shown.exitCode, 0) << shown.errors.toStdString();
        EXPECT_EQ(shown.errors, QString());
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(rememberedFile(), work.path());
}

TEST_F(DesktopStart, AConnectionThatSendsNoRequestIsClosedAndLaterStartsStillHandOver)
{
    startInBackground(first, {home.path()});
    ASSERT_TRUE(waitFor(first, [&] { return rememberedFile() == home.path() && QFile::exists(socket()); }));

    // One connection that sends nothing, one that sends half a request.
    QLocalSocket silent;
    QLocalSocket halfway;
    for (QLocalSocket *connection : {&silent, &halfway}) {
        connection->connectToServer(socket());
        ASSERT_TRUE(connection->waitForConnected(5000)) << connection->errorString().toStdString();
    }
    // The length is given because the bytes start with a zero, at which a plain C string would
    // end.
    halfway.write(QByteArray("\0\0\0\2", 4));
    halfway.flush();
    QElapsedTimer waited;
    waited.start();
    // qWaitFor runs the event loop, through which both sockets learn that the other side has
    // closed them.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return silent.state() == QLocalSocket::UnconnectedState
                && halfway.state() == QLocalSocket::UnconnectedState;
        },
        15000));
    // Together with the wait above this sets the accepted range: closed after at least one second
    // and within fifteen.
    EXPECT_GE(waited.elapsed(), 1000) << "closed before a slow program could send its request";

    const PlenvoRun::Result opened = plenvo.run({work.path()}, 15000);
    EXPECT_EQ(opened.exitCode, 0) << opened.errors.toStdString();
    EXPECT_TRUE(waitFor(first, [&] { return rememberedFile() == work.path(); })) << rememberedFile().toStdString();
}

TEST_F(DesktopStart, AProgramThatEndedWithoutCleaningUpLeavesNoHandOver)
{
    startInBackground(first, {home.path()});
    ASSERT_TRUE(waitFor(first, [&] { return QFile::exists(socket()); }));
    ::kill(pid_t(first.processId()), SIGKILL);
    first.waitForFinished();
    // Checks the precondition of the rest: SIGKILL leaves no chance to clean up, so the socket
    // file is still there.
    ASSERT_TRUE(QFile::exists(socket()));

    // The next start finds the lock of a program that is gone: it runs itself.
    startInBackground(second, {work.path()});
    // The leftover socket exists already and says nothing about the second program, so the
    // remembered file is the sign that it is up.
    ASSERT_TRUE(waitFor(second, [&] { return rememberedFile() == work.path(); }));
    // A third start reaches the second program, which shows that the leftover socket did not block
    // a new one.
    const PlenvoRun::Result handedOver = plenvo.run({home.path()}, 15000);
    EXPECT_EQ(handedOver.exitCode, 0) << handedOver.errors.toStdString();
    EXPECT_TRUE(waitFor(second, [&] { return rememberedFile() == home.path(); }));
}

TEST_F(DesktopStart, WrongStartsEndAtOnce)
{
    const PlenvoRun::Result twoFiles = plenvo.run({home.path(), work.path()});
    EXPECT_EQ(twoFiles.exitCode, 2);
    EXPECT_EQ(twoFiles.errors, u"plenvo: give one data file at most (plenvo --help lists the commands)\n"_s);
    const PlenvoRun::Result trayWithFile = plenvo.run({u"--tray"_s, home.path()});
    EXPECT_EQ(trayWithFile.exitCode, 2);
    const PlenvoRun::Result itemWithoutFile = plenvo.run({u"--show-item"_s, u"task:1"_s});
    EXPECT_EQ(itemWithoutFile.exitCode, 2);
    EXPECT_EQ(itemWithoutFile.errors,
              u"plenvo: --show-item names the data file the item is in: --show-item "
              "<task|event>:<ID> <data file>\n"_s);
    // None of the refused starts got as far as opening a socket.
    EXPECT_FALSE(QFile::exists(socket()));
}

TEST_F(DesktopStart, InTheTrayTheAlarmsRingWithoutAWindow)
{
    // The test fills the file through its own connection and closes it before the program starts.
    EXPECT_TRUE(home.db.OpenDatabase(home.path()));
    home.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Jo', 'JO')"_s);
    home.exec(u"INSERT INTO tProjet (ID, Nom, UpProjet) VALUES (1, 'Home', 0)"_s);
    // The alarm time lies in the past, so it is due as soon as the program checks. The task below
    // refers to it by Alarme = 1.
    home.exec(u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (1, '2024-06-12 08:30:00', 0, 0)"_s);
    home.exec(
        u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, UpProjet, Importance, Qui, Status, Alarme, "
        "DateCreate, Quand) VALUES (1, 1, 'Water the plants', '', 1, 1, 2, 1, 1, 1, '2024-06-01', '2024-06-12')"_s);
    home.db.CloseDatabase();
    // --tray takes no file argument, as WrongStartsEndAtOnce shows, so the file has to come from
    // the settings.
    plenvo.rememberDataFile(home.path());
    // Both variables must be set before startInBackground, which copies the environment into the
    // process.
    plenvo.environment.insert(u"PLENVO_SYSTEM_TRAY"_s, u"1"_s);
    plenvo.environment.insert(u"BELLWICK_SCRIPT"_s, u"click todoOk"_s);
    startInBackground(first, {u"--tray"_s});

    CDbError error;
    CGenDatabase db(&error);
    ASSERT_TRUE(db.OpenDatabase(home.path()));
    // The file holds a single task, inserted with Status 1, so a count of 1 means that the program
    // changed it to 2.
    EXPECT_TRUE(waitFor(first, [&] { return db.CountRows(u"SELECT ID FROM tTache WHERE Status = 2"_s) == 1; }))
        << "the alarm program marked the task done";
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace
