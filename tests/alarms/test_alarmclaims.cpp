// Two programs with one data file open start each due alarm once: the alarm
// is claimed in the file, and a claim its program never took passes on.
#include "alarms/calarmclaims.h"
#include "alarms/calarmlauncher.h"
#include "alarms/calarmscheduler.h"
#include "appstate/cappstate.h"
#include "qstringprinter.h"
#include "scriptedprompt.h"
#include "store/alarmlistmarker.h"
#include "core/cclock.h"
#include "testdatafile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Records what a check tries to start, either an alarm's id or the list marker, which is the
// second argument in both cases.
class CountingLauncher : public CAlarmLauncher
{
public:
    int start(const QString &, const QStringList &arguments, const QPoint &) override
    {
        // Noted before the result is chosen, so a start that fails is seen by the tests too.
        ids.append(arguments.value(1));
        return failing ? 2 : 0;
    }
    // The windows close at once: each check may open as many as are due.
    QList<CAlarmWindow> openWindows() override { return {}; }
    // Hands over the ids and leaves the list empty, so each call tells only what was started since
    // the last one.
    QStringList takeIds() { return std::exchange(ids, {}); }

    QStringList ids;
    bool failing = false;
};

const QDateTime fixedNow(QDate(2024, 5, 1), QTime(10, 0, 0));

/// Two programs: each its own connection to the file and its own scheduler.
class AlarmClaimsTest : public ::testing::Test
{
protected:
    // Both schedulers live in this process and share the clock and appState. What makes them two
    // programs is that each has its own connection, launcher and memory of what it started.
    void SetUp() override
    {
        CClock::setNow(fixedNow);
        appState().dataFilePath = file.path();
        ASSERT_TRUE(otherDb.OpenDatabase(file.path()));
        first.setLauncher(&firstLauncher);
        second.setLauncher(&secondLauncher);
    }
    // A null moment ends the fixed time, so it does not reach tests that run later.
    void TearDown() override { CClock::setNow(QDateTime()); }

    // The alarm and its task get the same id, so a test can name either by one number.
    void addTaskAlarm(int id, const QString &when)
    {
        file.exec(
            u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (%1, '%2', 0, 0)"_s.arg(id).arg(when));
        file.exec(u"INSERT INTO tTache (ID, Tache, Status, Alarme) VALUES (%1, 'Task %1', 1, %1)"_s.arg(id));
    }

    /// count due alarms, of tasks and events in turn, with ids from 1.
    void addDueAlarms(int count)
    {
        // One transaction for all rows: thousands of inserts would otherwise each be a commit of
        // their own.
        file.exec(u"BEGIN"_s);
        for (int id = 1; id <= count; ++id) {
            file.exec(
                u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (%1, '2024-05-01 09:00:00', 0, 0)"_s
                    .arg(id));
            // Odd ids go to tasks and even ones to events, so claiming must work for both kinds
            // within one check.
            if (id % 2)
                file.exec(u"INSERT INTO tTache (ID, Tache, Status, Alarme) VALUES (%1, 'T', 1, %1)"_s.arg(id));
            else
                file.exec(
                    u"INSERT INTO tEvent (ID, Event, Quand, Alarme) VALUES (%1, 'E', '2024-05-01', %1)"_s.arg(id));
        }
        file.exec(u"COMMIT"_s);
    }

    /// Counts the commits of db's connection into counter; null stops counting.
    static void countCommits(CGenDatabase &db, int *counter)
    {
        // SQLite calls this just before a commit. It must return 0, as any other value would turn
        // the commit into a rollback.
        const auto count = [](void *into) {
            ++*static_cast<int *>(into);
            return 0;
        };
        // The plus turns the lambda into a plain function pointer, which the conditional needs
        // beside nullptr. SQLite keeps the counter's address, so counting must be stopped before
        // the counter goes out of scope.
        sqlite3_commit_hook(db.handle(), counter ? +count : nullptr, counter);
    }

    // The order of these members matters: the second connection takes the address of its error
    // object, and each scheduler takes that of its connection. They are built from top to bottom
    // and destroyed the other way round.
    TestDataFile file;
    CDbError otherError;
    CGenDatabase otherDb{&otherError};
    CAlarmScheduler first{&file.db};
    CAlarmScheduler second{&otherDb};
    CountingLauncher firstLauncher;
    CountingLauncher secondLauncher;
};

TEST_F(AlarmClaimsTest, EachDueAlarmIsStartedByOneProgram)
{
    addTaskAlarm(1, u"2024-05-01 09:00:00"_s);
    addTaskAlarm(2, u"2024-05-01 09:30:00"_s);
    first.CheckAlarms();
    second.CheckAlarms();
    EXPECT_EQ(firstLauncher.takeIds(), QStringList({u"1"_s, u"2"_s}));
    EXPECT_EQ(secondLauncher.takeIds(), QStringList());
    // A claim holds the alarm's moment besides its id. That is how an alarm moved to another time
    // can be told from the one already claimed.
    EXPECT_EQ(file.value(u"SELECT group_concat(Alarme || ' ' || DateAlarme, ', ') FROM tAlarmClaim"_s),
              u"1 2024-05-01 09:00:00, 2 2024-05-01 09:30:00"_s);

    // The seconds add up from step to step. The first three bring the claims to an age of 30, then
    // staleSeconds - 1, then exactly staleSeconds, at which the second program may take them over.
    const struct {
        const char *what;
        qint64 secondsLater;
        QString sql;        // what happened to the alarms meanwhile
        QStringList second; // what the second program starts at its check
    } steps[] = {
        {"the first program's alarm windows are open", 30, {}, {}},
        {"just before the claims go stale", CAlarmClaims::staleSeconds - 31, {}, {}},
        {"the first program's windows never took them", 1, {}, {u"1"_s, u"2"_s}},
        {"the second program's claims are fresh", 5, {}, {}},
        {"alarm 2 was moved later and is due again",
         5,
         u"UPDATE tAlarme SET DateAlarme = '2024-05-01 10:01:00' WHERE ID = 2"_s,
         {u"2"_s}},
        {"alarm 1 was taken, alarm 2's claim is stale",
         CAlarmClaims::staleSeconds,
         u"UPDATE tTache SET Alarme = 0 WHERE ID = 1"_s,
         {u"2"_s}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        CClock::advance(step.secondsLater);
        if (!step.sql.isEmpty())
            file.exec(step.sql);
        // The second program checks before the first in each step, so it is the one that meets a
        // claim just gone stale and renews it under its own connection.
        second.CheckAlarms();
        EXPECT_EQ(secondLauncher.takeIds(), step.second);
        // The first program started them before: its own memory keeps it
        // from starting them again, the claims keep it from taking them back.
        first.CheckAlarms();
        EXPECT_EQ(firstLauncher.takeIds(), QStringList());
    }
    EXPECT_TRUE(static_cast<ScriptedPrompt *>(appState().prompt)->messages.isEmpty());
}

// The clock stands still throughout. The second program can therefore get the alarm only because
// the claim was given up, not because it went stale.
TEST_F(AlarmClaimsTest, AFailedStartGivesTheClaimUp)
{
    addTaskAlarm(1, u"2024-05-01 09:00:00"_s);
    firstLauncher.failing = true;
    first.CheckAlarms();
    EXPECT_EQ(firstLauncher.takeIds(), QStringList{u"1"_s});
    // The prompt is shared by all tests, so anything the failed start reported must not be left
    // for the next one.
    static_cast<ScriptedPrompt *>(appState().prompt)->messages.clear();
    second.CheckAlarms();
    EXPECT_EQ(secondLauncher.takeIds(), QStringList{u"1"_s}) << "at once, not a minute later";
}

TEST_F(AlarmClaimsTest, AlarmTakenMeanwhileIsNotClaimed)
{
    addTaskAlarm(1, u"2024-05-01 09:00:00"_s);
    // The second program read the alarm as due; before it claims it, the
    // first one's alarm program took it.
    CAlarmClaims claims(otherDb, u"second"_s);
    // Status 2 marks the task done, so its alarm is no longer due even though the alarm row and
    // the link are unchanged.
    file.exec(u"UPDATE tTache SET Status = 2 WHERE ID = 1"_s);
    EXPECT_FALSE(claims.claim(1, u"2024-05-01 09:00:00"_s, fixedNow));
    file.exec(u"UPDATE tTache SET Status = 1 WHERE ID = 1"_s);
    // The moment passed in must equal the one in the file. A program that read 08:00 before the
    // alarm was set to 09:00 gets no claim.
    EXPECT_FALSE(claims.claim(1, u"2024-05-01 08:00:00"_s, fixedNow)) << "the alarm was moved meanwhile";
    EXPECT_TRUE(claims.claim(1, u"2024-05-01 09:00:00"_s, fixedNow));
    EXPECT_EQ(file.value(u"SELECT Claimant FROM tAlarmClaim WHERE Alarme = 1"_s), u"second"_s);
    // Another claimant is still refused 59 seconds later, with the alarm due and unchanged: the
    // claim of the second program alone stands in its way.
    EXPECT_FALSE(CAlarmClaims(file.db, u"first"_s).claim(1, u"2024-05-01 09:00:00"_s, fixedNow.addSecs(59)));
}

TEST_F(AlarmClaimsTest, ThousandsOfDueAlarmsAreClaimedInOneCommit)
{
    const int count = 5000;
    addDueAlarms(count);
    // One counter for each connection, since the hook sees only the commits of the connection it
    // is set on. The rows are added before the hooks are set and so are not counted.
    int commits[2] = {0, 0};
    countCommits(file.db, &commits[0]);
    countCommits(otherDb, &commits[1]);
    first.CheckAlarms();
    second.CheckAlarms();
    countCommits(file.db, nullptr);
    countCommits(otherDb, nullptr);

    EXPECT_EQ(commits[0], 1) << "one write transaction for every claim";
    EXPECT_EQ(commits[1], 0) << "the second program found them claimed without taking the write lock";
    // Counts distinct alarms of this claimant, and the next check counts all rows. Both giving
    // 5000 means no alarm is missing, claimed twice or claimed under another name.
    EXPECT_EQ(file.intValue(u"SELECT count(DISTINCT Alarme) FROM tAlarmClaim WHERE Claimant = '%1'"_s.arg(
                  CAlarmClaims::defaultClaimant())),
              count);
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarmClaim"_s), count);
    EXPECT_EQ(firstLauncher.takeIds(), QStringList{alarmListMarker()}) << "one window lists them all";
    EXPECT_EQ(secondLauncher.takeIds(), QStringList());
}

// With 300 alarms due there is one window for all of them, so a single failed start has to release
// all 300 claims.
TEST_F(AlarmClaimsTest, AFailedListWindowGivesEveryClaimUpInOneCommit)
{
    const int count = 300;
    addDueAlarms(count);
    firstLauncher.failing = true;
    int commits = 0;
    countCommits(file.db, &commits);
    first.CheckAlarms();
    countCommits(file.db, nullptr);
    EXPECT_EQ(firstLauncher.takeIds(), QStringList{alarmListMarker()});
    EXPECT_EQ(commits, 2) << "the claims, then their release";
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarmClaim"_s), 0);
    static_cast<ScriptedPrompt *>(appState().prompt)->messages.clear();
    // The clock has not moved, so finding the alarms free again shows that the release reached the
    // file.
    second.CheckAlarms();
    EXPECT_EQ(secondLauncher.takeIds(), QStringList{alarmListMarker()}) << "at once, not a minute later";
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarmClaim"_s), count);
}

TEST_F(AlarmClaimsTest, ABusyFileClaimsNothingUntilItIsFree)
{
    addTaskAlarm(1, u"2024-05-01 09:00:00"_s);
    addTaskAlarm(2, u"2024-05-01 09:30:00"_s);
    // Both connections are used from this one thread, so the lock cannot be released while the
    // check waits for it. A short timeout keeps that wait to 20 ms.
    file.db.setBusyTimeout(20);
    // Another program writes the file all through the first check.
    ASSERT_TRUE(otherDb.Execute(u"BEGIN IMMEDIATE"_s));
    // BEGIN IMMEDIATE holds the write lock before anything is written. The check can still read
    // which alarms are due but cannot store its claims.
    first.CheckAlarms();
    EXPECT_EQ(firstLauncher.takeIds(), QStringList()) << "no alarm is started without its claim";
    // A real change, so that the commit alters the file. It touches only a name, leaving both
    // alarms due.
    ASSERT_TRUE(otherDb.Execute(u"UPDATE tTache SET Tache = 'Renamed' WHERE ID = 2"_s));
    ASSERT_TRUE(otherDb.Execute(u"COMMIT"_s));
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarmClaim"_s), 0);

    // The file was written meanwhile: the next check reads and claims again.
    first.CheckAlarms();
    EXPECT_EQ(firstLauncher.takeIds(), QStringList({u"1"_s, u"2"_s}));
    static_cast<ScriptedPrompt *>(appState().prompt)->messages.clear();
}

/// How often the programs of the test check their alarms (5 s otherwise).
constexpr int alarmCheckMs = 200;

/// plenvo with its own settings and runtime folders, as a second user
/// sharing the file would run it.
void startPlenvo(QProcess &process, const QString &home, const QString &dataFile)
{
    // Lies under the XDG_CONFIG_HOME set below, which is where the program looks for its settings.
    // The data file's path must be in them before it starts.
    const QString config = home + u"/config/Local AppWizard-Generated Applications"_s;
    QDir().mkpath(config);
    QDir().mkpath(home + u"/runtime"_s);
    // The runtime folder has to be open to its owner alone, as the XDG rules demand.
    QFile::setPermissions(home + u"/runtime"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile settings(config + u"/Plenvo.conf"_s);
    // In a helper, ASSERT leaves only this function. The process then never starts, which the
    // caller notices when it waits for it.
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Dossiel]\nFilename=" + dataFile.toUtf8() + "\n");
    settings.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the two programs off the session bus of the desktop the test runs on, which they would
    // otherwise both inherit.
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"HOME"_s, home);
    environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    environment.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, home + u"/runtime"_s);
    environment.insert(u"PLENVO_NOW"_s, u"2024-05-01T10:00:00"_s);
    environment.insert(u"PLENVO_ALARM_CHECK_MS"_s, QString::number(alarmCheckMs));
    // Each alarm window shows itself, stays open over a few checks of both
    // programs, then is acknowledged.
    environment.insert(u"BELLWICK_SCRIPT"_s, u"dump; wait %1; click alarmOk"_s.arg(5 * alarmCheckMs));
    // Has to come before start, as a running process keeps the environment it was given. The alarm
    // windows get their script by inheriting it from plenvo.
    process.setProcessEnvironment(environment);
    process.start(binDir() + u"/plenvo"_s, {});
}

TEST(AlarmClaimsProcess, TwoProgramsOnOneFileStartEachAlarmOnce)
{
    TestDataFile file(u"shared.plv"_s);
    // As many as still get a window each; more would share one list window.
    const int due = CAlarmScheduler::mostSingleWindows;
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Jo', 'JO')"_s);
    file.exec(u"INSERT INTO tProjet (ID, Nom, UpProjet) VALUES (1, 'Home', 0)"_s);
    for (int id = 1; id <= due; ++id) {
        // The minute has room for one digit after the 0, so this works while due is at most 9:
        // alarm 4 falls at 09:04.
        file.exec(
            u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (%1, '2024-05-01 09:0%1:00', 0, 0)"_s.arg(
                id));
        file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, UpProjet, Importance, Qui, Status, "
                  "Alarme, DateCreate, Quand) VALUES (%1, %1, 'Task %1', 'Alarm number %1', 1, 1, 2, 1, 1, %1, "
                  "'2024-04-01', '2024-05-01')"_s.arg(id));
    }
    // The rows are complete and this connection is closed before the two programs open the file.
    file.db.CloseDatabase();

    // Declared before the processes, so the folders are removed only after both process objects
    // are gone.
    QTemporaryDir homes;
    QProcess one;
    QProcess two;
    startPlenvo(one, homes.filePath(u"one"_s), file.path());
    startPlenvo(two, homes.filePath(u"two"_s), file.path());
    ASSERT_TRUE(one.waitForStarted(10000));
    ASSERT_TRUE(two.waitForStarted(10000));

    // A third connection that only watches the file. It counts the alarm rows, which vanish as the
    // windows acknowledge them.
    CDbError error;
    CGenDatabase db(&error);
    ASSERT_TRUE(db.OpenDatabase(file.path()));
    (void)QTest::qWaitFor([&] { return db.CountRows(u"SELECT ID FROM tAlarme"_s) == 0; }, 60000);
    // EXPECT rather than ASSERT, so that after a timeout the test still goes on to stop both
    // programs.
    EXPECT_EQ(db.CountRows(u"SELECT ID FROM tAlarme"_s), 0) << "every alarm was acknowledged";
    // Past a few more checks of both programs.
    QTest::qWait(10 * alarmCheckMs);
    for (QProcess *process : {&one, &two}) {
        // Neither program may have ended by itself, or the extra checks just waited for would
        // prove nothing about it.
        EXPECT_EQ(process->state(), QProcess::Running);
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished();
        }
    }
    // Both outputs are joined because either program may win any of the alarms. Only the total is
    // fixed.
    const QString output = QString::fromUtf8(one.readAllStandardError() + two.readAllStandardError());
    QStringList shown;
    for (const QString &line : output.split(u'\n')) {
        if (line.startsWith(u"description: "_s))
            shown.append(line);
    }
    // The windows appear in no fixed order, so the lines are sorted. With ids of one digit, the
    // order of the text is that of the numbers in expected.
    shown.sort();
    QStringList expected;
    for (int id = 1; id <= due; ++id)
        expected.append(u"description: Alarm number %1"_s.arg(id));
    // An alarm started by both programs would show its line twice, and one started by neither
    // would be absent. Either makes the lists differ.
    EXPECT_EQ(shown, expected) << output.toStdString();
}

} // namespace
