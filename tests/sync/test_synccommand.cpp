// plenvo --sync as a process: its exit codes, its password, and a sync cut
// short by a kill or by the server going away.
#include "syncfixture.h"

#include "core/csettings.h"
#include "sync/cdavclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Runs the program as a child process on two data files tied to one server. Unlike SyncEngineTest,
// which reads a CSyncReport, these tests judge a sync by its exit code, its output and what the
// files and the server hold afterwards.
class SyncCommandTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        // GoogleTest calls just the most derived SetUp, so the base one has to be called by hand.
        SyncFixture::SetUp();
        // A loaded test machine may keep Radicale busy for a while.
        CSettings::writeInt(u"Sync"_s, u"Timeout"_s, 120);
        connect(a);
        connect(b);
    }

    // Returns while the sync is still running, so that a test can kill it, stop the server or
    // start a second one. The caller has to wait for the process itself; runSync is for tests that
    // need just the finished result.
    static void start(QProcess &process, TestDataFile &file, const QString &password)
    {
        startPlenvo(process, {u"--sync"_s, file.path()}, password);
    }

    // A null password stands for the server's own. The test is isNull and not isEmpty, so that an
    // empty password is passed on as given instead of being replaced by the right one.
    Run runSync(TestDataFile &file, const QString &password = QString())
    {
        return runPlenvo({u"--sync"_s, file.path()}, password.isNull() ? server.password() : password);
    }

    // Adds count items, one event after each four tasks: 600 give 480 tasks and 120 events. The
    // titles carry the number, so a lost or doubled item shows when the lists are compared.
    static void fill(TestDataFile &file, int count)
    {
        // Outside a transaction SQLite commits each insert on its own, which takes long for
        // hundreds of rows.
        file.exec(u"BEGIN"_s);
        for (int i = 0; i < count; ++i) {
            // i = 4 becomes "Meeting 4" on 2027-01-05, i = 5 becomes "Task number 5" on
            // 2027-02-06. The day runs from 1 to 28 and then starts again, so it exists in
            // February too.
            if (i % 5 == 4)
                addEvent(file, u"Meeting %1"_s.arg(i), u"2027-01-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')), u"09:15"_s);
            else
                addTask(file, u"Task number %1"_s.arg(i), u"2027-02-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')));
        }
        file.exec(u"COMMIT"_s);
    }

    // The tests fill a and mostly use b as the reader: what b holds after its sync can only have
    // come through the server.
    TestDataFile a{u"a.plv"_s};
    TestDataFile b{u"b.plv"_s};
};

} // namespace

TEST_F(SyncCommandTest, SyncsWithThePasswordFromStandardInput)
{
    addTask(a, u"Book the train"_s);
    const Run run = runSync(a);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // One task was added, yet two items go out: homeProject counts the other one, which the server
    // also keeps as a VTODO.
    EXPECT_TRUE(run.out.startsWith(u"Synced: 2 sent"_s)) << qPrintable(run.out);
    // This notice goes to standard error although the sync succeeds, so error output alone does
    // not mean failure.
    EXPECT_TRUE(run.err.contains(u"no secret store is used"_s)) << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains(server.password())) << "the password is never written out";
    EXPECT_EQ(serverCount(u"VTODO"_s), 1 + homeProject);
}

TEST_F(SyncCommandTest, FailuresEndWithOneAndTheReason)
{
    // Both cases use file a, which has an account, so the password is what makes the sync fail.
    const struct {
        const char *name;
        QString password;
        QString message;
    } cases[] = {
        {"wrong password", u"guess"_s, u"refused the user name or the password"_s},
        {"no password", u""_s, u"No password was given"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Run run = runSync(a, c.password);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << qPrintable(run.err);
    }

    // This file never went through connect, so it has no account. Nothing is written to the
    // process's input either: a program that waited for a password first would still be running
    // when the 30 seconds are over.
    TestDataFile plain(u"plain.plv"_s);
    QProcess process;
    process.start(binDir() + u"/plenvo"_s, {u"--sync"_s, plain.path()});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("has no calendar account"));

    // Two data files, or an option --sync does not take: the usage alone.
    for (const QStringList &arguments : {QStringList{a.path(), plain.path()}, QStringList{u"--all"_s, a.path()}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        // The same QProcess serves one run after another. It can start again only once the
        // previous run has ended, hence the asserted wait after each start.
        process.start(binDir() + u"/plenvo"_s, QStringList{u"--sync"_s} + arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        // Wrong usage ends with 2, a sync that was tried and failed with 1.
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_EQ(process.readAllStandardError(), "plenvo: usage: plenvo --sync [<data file>]\n");
    }

    // A file given by a relative path is named by its absolute one.
    process.setWorkingDirectory(plain.dir());
    process.start(binDir() + u"/plenvo"_s, {u"--sync"_s, u"missing.plv"_s});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()),
              u"plenvo: The data file %1/missing.plv does not exist.\n"_s.arg(QDir(plain.dir()).absolutePath()));
}

// All four killed runs work on the same file and server, so each one starts from whatever the one
// before left half done.
TEST_F(SyncCommandTest, KillDuringALargeFirstSyncLosesNothing)
{
    constexpr int items = 600;
    fill(a, items);
    const QStringList tasksBefore = tasks(a);
    const QStringList eventsBefore = events(a);

    // The delays aim at different stages of the sync but are not tied to them. The checks in the
    // loop hold as well for a run that finished before its kill.
    for (const int afterMs : {150, 500, 1000, 1800}) {
        SCOPED_TRACE(afterMs);
        QProcess process;
        start(process, a, server.password());
        QThread::msleep(afterMs);
        process.kill();
        // The process must be gone before the file is read, or the checks could meet a sync that
        // is still writing.
        process.waitForFinished(10000);
        // SQLite answers with the single word ok when it finds no damage.
        EXPECT_EQ(a.value(u"PRAGMA integrity_check"_s), u"ok"_s);
        EXPECT_EQ(tasks(a), tasksBefore);
        EXPECT_EQ(events(a), eventsBefore);
    }

    const Run finish = runSync(a);
    ASSERT_EQ(finish.exitCode, 0) << qPrintable(finish.err);
    // An item may have reached the server just before a kill kept the file from noting it. Sending
    // it again as a new item would make this count too high.
    EXPECT_EQ(serverCount(u"VTODO"_s), tasksBefore.size() + homeProject) << "no item sent twice";
    EXPECT_EQ(serverCount(u"VEVENT"_s), eventsBefore.size());

    // b starts with no items of its own, so equal lists show that the contents arrived whole, not
    // just the right number of items.
    const Run other = runSync(b);
    ASSERT_EQ(other.exitCode, 0) << qPrintable(other.err);
    EXPECT_EQ(tasks(b), tasks(a));
    EXPECT_EQ(events(b), events(a));
}

TEST_F(SyncCommandTest, ServerGoingAwayMidSyncLosesNothing)
{
    fill(a, 600);
    const QStringList tasksBefore = tasks(a);
    QProcess process;
    start(process, a, server.password());
    // Here the sync must still be running when the server dies, since exit code 1 is expected. A
    // sync of 600 items that finished within this time would fail the test.
    QThread::msleep(700);
    server.kill();
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_FALSE(process.readAllStandardError().isEmpty());
    EXPECT_EQ(tasks(a), tasksBefore);

    ASSERT_TRUE(server.restart()) << qPrintable(server.error());
    // Continues from the state the broken run left in a, with no repair in between.
    const Run again = runSync(a);
    ASSERT_EQ(again.exitCode, 0) << qPrintable(again.err);
    const Run other = runSync(b);
    ASSERT_EQ(other.exitCode, 0) << qPrintable(other.err);
    EXPECT_EQ(tasks(b), tasks(a));
    EXPECT_EQ(events(b), events(a));
}

TEST_F(SyncCommandTest, TwoSyncsOfOneFileAtOnceSendEachItemOnce)
{
    // Into a calendar that holds an item already, items go one by one:
    // long enough for both syncs to meet.
    addTask(b, u"Already there"_s);
    // This sync also brings the items counted by homeProject to the server, so they are there
    // before the two processes start.
    ASSERT_EQ(runSync(b).exitCode, 0);
    constexpr int items = 400;
    fill(a, items);
    QProcess first;
    QProcess second;
    start(first, a, server.password());
    start(second, a, server.password());
    ASSERT_TRUE(first.waitForFinished(240000));
    ASSERT_TRUE(second.waitForFinished(240000));
    // Meeting another sync is no failure for the command: both processes have to end with 0.
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    // 400 items from a, one from b and homeProject. An item sent by both processes would raise the
    // sum.
    EXPECT_EQ(serverCount(u"VTODO"_s) + serverCount(u"VEVENT"_s), items + 1 + homeProject) << "no item sent twice";
}

namespace {

// The data file is not connected here, as storing the account is the work of the command under
// test.
class SyncSetupCommandTest : public SyncFixture
{
protected:
    static Run runSetup(const QStringList &arguments, const QString &password)
    {
        return runPlenvo(QStringList{u"--sync-setup"_s} + arguments, password);
    }

    // Puts the server's address and the user in front of more. Callers end more with the data
    // file: account({c.path()}) gives the address, --user, the name and the path.
    QStringList account(const QStringList &more) const
    {
        return QStringList{server.url().toString(), u"--user"_s, server.user()} + more;
    }

    TestDataFile c{u"c.plv"_s};
};

} // namespace

TEST_F(SyncSetupCommandTest, SetsUpTheAccountWithCalendarsFoundOrCreated)
{
    c.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Anna', 'AN')"_s);
    // The child process works on the file next, so this one gives up its connection and opens the
    // file again to read what was stored.
    c.db.CloseDatabase();
    const Run setup = runSetup(account({u"--events-calendar"_s, u"Meetings"_s, c.path()}), server.password());
    ASSERT_EQ(setup.exitCode, 0) << qPrintable(setup.err);
    // The two are the calendars for tasks and events already on the server. Meetings is not among
    // them, as the command creates it.
    EXPECT_TRUE(setup.out.contains(u"2 calendars found on 127.0.0.1."_s)) << qPrintable(setup.out);
    EXPECT_TRUE(setup.out.contains(u"Plenvo tasks (tasks): "_s)) << qPrintable(setup.out);
    EXPECT_TRUE(setup.out.contains(u"Created the calendar \"Meetings\" for the events"_s)) << qPrintable(setup.out);
    ASSERT_TRUE(c.db.OpenDatabase(c.path()));
    EXPECT_EQ(c.value(u"SELECT UserName FROM tSyncAccount"_s), server.user());
    // No calendar was named for the tasks, so the command had to pick the one that takes them.
    // Comparing paths leaves aside how the rest of the address is written.
    EXPECT_EQ(QUrl(c.value(u"SELECT Url FROM tSyncCollection WHERE Component = 'VTODO'"_s)).path(), tasksUrl.path());
    EXPECT_EQ(c.value(u"SELECT DisplayName FROM tSyncCollection WHERE Component = 'VEVENT'"_s), u"Meetings"_s);
    EXPECT_EQ(c.intValue(u"SELECT COUNT(*) FROM tSyncAccount WHERE Certificate LIKE '%s3cret%'"_s), 0);

    // The file syncs as one set up in the window.
    c.exec(u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) "
           "VALUES ('Standup', '', 2, 1, '2027-01-11', 0, '09:00')"_s);
    c.db.CloseDatabase();
    const Run sync = runPlenvo({u"--sync"_s, c.path()}, server.password());
    EXPECT_EQ(sync.exitCode, 0) << qPrintable(sync.err);
    EXPECT_EQ(serverCount(u"VEVENT"_s), 0) << "the event went to Meetings, not to Plenvo events";
}

TEST_F(SyncSetupCommandTest, RefusesWhatCannotBeSetUpAndStoresNothing)
{
    c.db.CloseDatabase();
    const QString right = server.password();
    // The calendar itself, named by another host: the login goes to the
    // account's server only.
    QUrl elsewhere = tasksUrl;
    // Port and path stay the same, so a comparison by path alone would take this for the account's
    // calendar.
    elsewhere.setHost(u"localhost"_s);
    // Exit code 2 stands for arguments refused as they are, 1 for a setup that failed over the
    // password or the calendars.
    const struct {
        const char *name;
        QStringList arguments;
        QString password;
        int exitCode;
        const char *message;
    } cases[] = {
        {"no user", {server.url().toString(), c.path()}, right, 2, "--user is missing"},
        {"plain http elsewhere",
         {u"http://dav.example.org/"_s, u"--user"_s, u"anna"_s, c.path()},
         right,
         2,
         "is not encrypted"},
        {"wrong password", account({c.path()}), u"not it"_s, 1, "refused the user name or the password"},
        {"no password", account({c.path()}), QString(), 1, "No password was given"},
        {"no calendar there", account({u"--tasks-calendar"_s, u"/anna/nothing-here/"_s, c.path()}), right, 1,
         "The server has no calendar at"},
        {"a calendar of another server", account({u"--tasks-calendar"_s, elsewhere.toString(), c.path()}), right, 1,
         "The server has no calendar at"},
        {"calendar of events for the tasks", account({u"--tasks-calendar"_s, u"Plenvo events"_s, c.path()}), right, 1,
         "does not take tasks"},
    };
    // The cases share one data file. Each must leave it without an account, which also gives the
    // next case the same start.
    for (const auto &refused : cases) {
        SCOPED_TRACE(refused.name);
        const Run run = runSetup(refused.arguments, refused.password);
        EXPECT_EQ(run.exitCode, refused.exitCode) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(refused.message))) << qPrintable(run.err);
        ASSERT_TRUE(c.db.OpenDatabase(c.path()));
        EXPECT_EQ(c.intValue(u"SELECT COUNT(*) FROM tSyncAccount"_s), 0);
        // Closed again before the next case starts its process on the file.
        c.db.CloseDatabase();
    }
}

TEST_F(SyncCommandTest, CalendarGoneFromTheServerTellsHowToChooseAnother)
{
    addTask(a, u"Keep me"_s);
    // After this sync the file knows the task as one the server holds, which is what makes the
    // vanished calendar a risk to it.
    ASSERT_EQ(runSync(a).exitCode, 0);
    CDavClient client({server.url(), server.user(), server.password(), {}});
    // DELETE on the address of the calendar removes the collection together with its items,
    // through a client the data file knows nothing of.
    ASSERT_TRUE(client.send({"DELETE", tasksUrl, {}, {}}).ok());

    const Run run = runSync(a);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(u"is no longer on the server"_s)) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(u"plenvo --sync-setup %1 --user %2"_s.arg(server.url().toString(), server.user())))
        << qPrintable(run.err);
    // A missing calendar must not be read as the removal of each item in it: the task stays in the
    // file.
    EXPECT_EQ(a.intValue(u"SELECT COUNT(*) FROM tTache WHERE Tache = 'Keep me'"_s), 1);
}
