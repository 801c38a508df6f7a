/*
 * Checks how the alarm scheduler stores alarm times, decides which are due and starts a window, or
 * one list, for them. The tests write rows into a temporary data file, move a fake clock, call
 * CheckAlarms and read what a recording launcher was asked to start. Clock, data file path, edited
 * alarm and prompt are process-wide state, so a test that changes them has to leave them fit for
 * the next one. The last test swaps the recorder for the real alarm program and waits for its
 * effect on the file.
 */
#include "alarms/calarmlauncher.h"
#include "alarms/calarmscheduler.h"
#include "scriptedprompt.h"
#include "appstate/cappstate.h"
#include "statementlog.h"
#include "store/alarmlistmarker.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"
#include "testdatafile.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

/// Records what would be started; the starts listed in failures fail with
/// the given error code. Each start that did not fail opens a window, which
/// stays in open until the test closes it.
class RecordingLauncher : public CAlarmLauncher
{
public:
    struct Start {
        QString program;
        QStringList arguments;
        QPoint position;
    };

    // The call is recorded before its outcome is looked up, so failed starts appear in starts too.
    // The lookup uses the zero-based position of the call: with failures {{0, 2}} the first start
    // returns 2 and the second returns 0.
    int start(const QString &program, const QStringList &arguments, const QPoint &position) override
    {
        starts.append({program, arguments, position});
        const int error = failures.value(int(starts.size()) - 1, 0);
        // Only a successful start opens a window and uses up a process number; the numbers run
        // from 1 and are not reused.
        if (error == 0)
            open.append({++m_lastProcess, arguments});
        return error;
    }
    QList<CAlarmWindow> openWindows() override { return open; }
    /// Closes the open windows whose alarm identifier (or list marker) is id.
    void close(const QString &id)
    {
        // Argument 0 is the data file and argument 1 the alarm identifier or list marker. Every
        // match goes, so closing the marker removes all list windows recorded so far.
        open.removeIf([&](const CAlarmWindow &window) { return window.arguments.value(1) == id; });
    }

    // Second argument of each recorded start, in call order and including the failed ones.
    QStringList startedIds() const
    {
        QStringList ids;
        for (const Start &start : starts)
            ids.append(start.arguments.value(1));
        return ids;
    }

    // Tests clear this between checks. That leaves open untouched but restarts the numbering that
    // failures refers to.
    QList<Start> starts;
    // Zero-based index into starts, mapped to the error code that start returns; an index without
    // an entry succeeds.
    QMap<int, int> failures;
    QList<CAlarmWindow> open;

private:
    qint64 m_lastProcess = 0;
};

// The moment the fixture's tests begin at; alarm texts in them are chosen relative to 10:00:00 on
// this day.
const QDateTime fixedNow(QDate(2024, 5, 1), QTime(10, 0, 0));

// Members are initialised in declaration order, so file has to stand before scheduler, whose
// initialiser takes the address of file.db.
class AlarmSchedulerTest : public ::testing::Test
{
protected:
    // The prompt outlives a single test, hence the clearing of its messages. The launcher has to
    // be set before the first CheckAlarms, or the scheduler would start real alarm programs.
    void SetUp() override
    {
        CClock::setNow(fixedNow);
        appState().dataFilePath = file.path();
        prompt().messages.clear();
        scheduler.setLauncher(&launcher);
    }
    // Replaces the fixed moment with an invalid date-time so that it is not left behind for later
    // tests.
    void TearDown() override { CClock::setNow(QDateTime()); }

    // The cast is unchecked: it relies on the test program having installed a ScriptedPrompt in
    // the application state.
    static ScriptedPrompt &prompt() { return *static_cast<ScriptedPrompt *>(appState().prompt); }

    // Takes the time as raw text, so that tests can also store empty or malformed values. The
    // quotes come from quote(), which is why the statement has none around %2.
    void addAlarm(int id, const QString &when)
    {
        file.exec(u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (%1, %2, 0, 0)"_s.arg(id).arg(
            CGenDatabase::quote(when)));
    }
    // In these tests status 1 is an open task, 2 a done one and 3 one marked for removal. The
    // alarm argument is the ID of a tAlarme row, which is not checked to exist.
    void addTask(int id, int status, int alarm)
    {
        file.exec(
            u"INSERT INTO tTache (ID, Tache, Status, Alarme) VALUES (%1, 'Task %1', %2, %3)"_s.arg(id).arg(status).arg(
                alarm));
    }
    // The day is the event's own date and is independent of the time of its alarm.
    void addEvent(int id, const QString &day, int alarm)
    {
        file.exec(u"INSERT INTO tEvent (ID, Event, Quand, Alarme) VALUES (%1, 'Event %1', %2, %3)"_s.arg(id)
                      .arg(CGenDatabase::quote(day))
                      .arg(alarm));
    }

    TestDataFile file;
    CAlarmScheduler scheduler{&file.db};
    RecordingLauncher launcher;
};

TEST_F(AlarmSchedulerTest, SavesReadsAndDeletesAlarmRows)
{
    const QDateTime when(QDate(2024, 6, 2), QTime(8, 5, 9));
    // Identifier 0 asks for a new row, whose identifier is returned; any other value updates the
    // row that has it.
    const int id = scheduler.SaveAlarm(0, when, 3, 15);
    ASSERT_GT(id, 0);
    // Joining the columns checks all three in one comparison; a NULL in any of them would make the
    // whole result NULL and fail it.
    EXPECT_EQ(file.value(
                  u"SELECT DateAlarme || '|' || Periode || '|' || Parametre FROM tAlarme WHERE ID = %1"_s.arg(id)),
              u"2024-06-02 08:05:09|3|15"_s);
    EXPECT_EQ(scheduler.SaveAlarm(0, when, 0, 0), id + 1) << "a new alarm returns its own identifier";

    QDateTime read;
    ASSERT_EQ(scheduler.GetAlarmTime(id, read), 1);
    EXPECT_EQ(read, when);

    const QDateTime moved = when.addDays(1);
    EXPECT_EQ(scheduler.SaveAlarm(id, moved, 0, 0), id);
    ASSERT_EQ(scheduler.GetAlarmTime(id, read), 1);
    EXPECT_EQ(read, moved);
    // Two rows come from the two saves with identifier 0; moving the first alarm must not have
    // added a third.
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme"_s), 2);

    EXPECT_EQ(scheduler.SaveAlarm(999, when, 0, 0), 0) << "an alarm that does not exist is not created";
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme"_s), 2);

    EXPECT_EQ(scheduler.DeleteAlarm(id), 1);
    EXPECT_EQ(scheduler.GetAlarmTime(id, read), 0);
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme WHERE ID = %1"_s.arg(id)), 0);
}

TEST_F(AlarmSchedulerTest, ReadsOnlyAlarmTimesOfEightCharactersOrMore)
{
    // The length alone does not decide: "1.5.2024" and "01.05.24" both have eight characters, but
    // only the second is read. "01.05.2" has seven and is refused.
    const struct {
        const char16_t *text;
        bool readable;
    } cases[] = {
        {u"", false},        {u"1.5.2024", false}, // eight characters, but no form of a date
        {u"01.05.2", false}, {u"01.05.24", true},  {u"2024-05-01", true}, {u"2024-05-01 10:30:00", true},
        {u"soon", false},
    };
    int id = 1;
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        addAlarm(id, text);
        // Preset to a known moment so that a refused text can be shown to leave the output
        // argument unchanged.
        QDateTime read = fixedNow;
        EXPECT_EQ(scheduler.GetAlarmTime(id, read), c.readable ? 1 : 0) << text.toStdString();
        if (!c.readable) {
            EXPECT_EQ(read, fixedNow) << "left alone for " << text.toStdString();
        }
        ++id;
    }
}

// The limit is inclusive: an alarm set for exactly this second is due, one set a second later is
// not.
TEST_F(AlarmSchedulerTest, IsDueWhenNotLaterThanNow)
{
    EXPECT_EQ(CAlarmScheduler::IsDue(fixedNow.addSecs(-60), fixedNow), 1);
    EXPECT_EQ(CAlarmScheduler::IsDue(fixedNow, fixedNow), 1);
    EXPECT_EQ(CAlarmScheduler::IsDue(fixedNow.addSecs(1), fixedNow), 0);
}

TEST_F(AlarmSchedulerTest, TheCascadeStartsAtTheCentreItIsGiven)
{
    addAlarm(7, u"2024-05-01 09:59:00"_s);
    addAlarm(9, u"2024-05-01 10:00:00"_s);
    addTask(1, 1, 7);
    addTask(2, 1, 9);
    // The main window's screen, say.
    scheduler.setCascadeCentre([] { return QPoint(960, 540); });

    scheduler.CheckAlarms();

    // Each further window is shifted by 20 in both directions: (960, 540) is followed by (980,
    // 560).
    ASSERT_EQ(launcher.starts.size(), 2);
    EXPECT_EQ(launcher.starts[0].position, QPoint(960, 540));
    EXPECT_EQ(launcher.starts[1].position, QPoint(980, 560));
}

TEST_F(AlarmSchedulerTest, StartsEachDueAlarmWithACascadeOfPositions)
{
    // One alarm is a minute late and the other falls exactly on the current second, so both ends
    // of being due are started.
    addAlarm(7, u"2024-05-01 09:59:00"_s);
    addAlarm(9, u"2024-05-01 10:00:00"_s);
    addTask(1, 1, 7);
    addTask(2, 1, 9);

    scheduler.CheckAlarms();

    ASSERT_EQ(launcher.starts.size(), 2);
    const QString program = binDir() + u"/bellwick"_s;
    EXPECT_EQ(launcher.starts[0].program, program);
    EXPECT_EQ(launcher.starts[0].arguments, (QStringList{file.path(), u"7"_s}));
    // No cascade centre was set in this test, so the first window goes to (0, 0).
    EXPECT_EQ(launcher.starts[0].position, QPoint(0, 0));
    EXPECT_EQ(launcher.starts[1].arguments, (QStringList{file.path(), u"9"_s}));
    EXPECT_EQ(launcher.starts[1].position, QPoint(20, 20));
    EXPECT_TRUE(prompt().messages.isEmpty());

    // Alarms whose programs never took them are started again, from the
    // corner, once the programs had their time.
    launcher.starts.clear();
    // The recorder still reports both windows as open here. The restart therefore follows from the
    // elapsed delay and the alarms still being linked to their tasks, not from a window having
    // closed.
    CClock::advance(CAlarmScheduler::restartDelaySeconds);
    scheduler.CheckAlarms();
    ASSERT_EQ(launcher.starts.size(), 2);
    EXPECT_EQ(launcher.starts[0].position, QPoint(0, 0));
}

// One row for each reason to start or skip an alarm. The alarm's own time decides for events, so
// event 6 in December already rings in May.
TEST_F(AlarmSchedulerTest, StartsDueAlarmsOfOpenTasksAndOfEventsOnly)
{
    addAlarm(1, u"2024-05-01 09:00:00"_s); // open task, due
    addAlarm(2, u"2024-05-01 10:00:01"_s); // open task, a second early
    addAlarm(3, u"2024-04-30 09:00:00"_s); // done task
    addAlarm(4, u"2024-04-30 09:00:00"_s); // task marked for removal
    addAlarm(5, u"2024-04-30 09:00:00"_s); // event of a past day
    addAlarm(6, u"2024-05-01 08:00:00"_s); // event of a later day
    addAlarm(7, u""_s);                    // open task, no time
    addAlarm(8, u"1.5.24"_s);              // open task, too short
    addAlarm(9, u"2024-04-01 08:00:00"_s); // belongs to nothing
    addTask(1, 1, 1);
    addTask(2, 1, 2);
    addTask(3, 2, 3);
    addTask(4, 3, 4);
    addTask(7, 1, 7);
    addTask(8, 1, 8);
    addEvent(5, u"2024-04-02"_s, 5);
    addEvent(6, u"2024-12-24"_s, 6);

    scheduler.CheckAlarms();

    // Tasks are handled before events: alarm 1 comes first although alarm 5 has the earlier time.
    EXPECT_EQ(launcher.startedIds(), (QStringList{u"1"_s, u"5"_s, u"6"_s}));
    // The inner SELECT fixes the row order, so group_concat yields a text that can be compared as
    // a whole. Only tasks 3 and 4, done and marked for removal, drop to 0.
    EXPECT_EQ(file.value(u"SELECT group_concat(ID || '=' || Alarme, ' ') FROM (SELECT * FROM tTache ORDER BY ID)"_s),
              u"1=1 2=2 3=0 4=0 7=7 8=8"_s)
        << "finished tasks lose their alarm";
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme"_s), 9) << "alarm rows stay";
    EXPECT_EQ(file.error.code(), 0);

    launcher.starts.clear();
    // The clock reaches 10:00:01, the exact time of alarm 2, while alarms 1, 5 and 6 were started
    // one second ago.
    CClock::advance(1);
    scheduler.CheckAlarms();
    EXPECT_EQ(launcher.startedIds(), QStringList{u"2"_s}) << "the alarms started a second ago wait for their programs";
}

// Alarm 4 belongs to a task and alarm 5 to an event, so the exclusion is checked in both passes.
TEST_F(AlarmSchedulerTest, SkipsTheAlarmBeingEditedUntilItsDialogCloses)
{
    addAlarm(4, u"2024-05-01 09:00:00"_s);
    addAlarm(5, u"2024-05-01 09:00:00"_s);
    addTask(1, 1, 4);
    addEvent(2, u"2024-05-01"_s, 5);

    for (int edited : {4, 5}) {
        launcher.starts.clear();
        appState().editedAlarmId = edited;
        scheduler.CheckAlarms();
        // The other alarm of the pair is expected: 9 - 4 = 5 and 9 - 5 = 4. Each is started once
        // in the loop, so the restart delay does not interfere although the clock stands still.
        EXPECT_EQ(launcher.startedIds(), QStringList{QString::number(9 - edited)}) << "editing " << edited;
    }

    appState().editedAlarmId = 0;
    launcher.starts.clear();
    // Both alarms were started in the loop above and would be held back without this step,
    // whatever the edited alarm is.
    CClock::advance(CAlarmScheduler::restartDelaySeconds);
    scheduler.CheckAlarms();
    EXPECT_EQ(launcher.startedIds(), (QStringList{u"4"_s, u"5"_s}));
}

TEST_F(AlarmSchedulerTest, FailedStartIsShownAndTheCheckGoesOn)
{
    addAlarm(1, u"2024-05-01 09:00:00"_s);
    addAlarm(2, u"2024-05-01 09:00:00"_s);
    // Belongs to a done task. Its unlinking shows below that the check did not stop at the failed
    // start.
    addAlarm(3, u"2024-04-01 09:00:00"_s);
    addTask(1, 1, 1);
    addTask(2, 1, 2);
    addTask(3, 2, 3);
    launcher.failures = {{0, 2}};

    scheduler.CheckAlarms();

    EXPECT_EQ(prompt().messages, QStringList{u"CreateProcess error: 2"_s});
    ASSERT_EQ(launcher.starts.size(), 2);
    EXPECT_EQ(launcher.starts[1].arguments.value(1), u"2"_s);
    EXPECT_EQ(launcher.starts[1].position, QPoint(20, 20)) << "a failed start counts in the cascade";
    EXPECT_EQ(file.intValue(u"SELECT Alarme FROM tTache WHERE ID = 3"_s), 0) << "the check went on to its end";

    // The alarm that could not be started stays due for the next check; the
    // one that was started waits for its program.
    launcher.starts.clear();
    // Needed together with clearing starts: the next start has index 0 again and would otherwise
    // fail once more.
    launcher.failures.clear();
    scheduler.CheckAlarms();
    EXPECT_EQ(launcher.startedIds(), QStringList{u"1"_s});
}

TEST_F(AlarmSchedulerTest, AStartedAlarmIsNotStartedAgainWhileItsProgramHasNotTakenIt)
{
    addAlarm(1, u"2024-05-01 09:00:00"_s);
    addTask(1, 1, 1);
    scheduler.CheckAlarms();
    ASSERT_EQ(launcher.startedIds(), QStringList{u"1"_s});

    // The steps add up. With a delay of D seconds the first three checks run 5, D - 1 and D
    // seconds after the first start, and only the last of them starts the alarm again. The fourth
    // step changes the alarm's time, which starts it after just 5 seconds: a start holds back the
    // alarm only for the time it was started for.
    const struct {
        const char *what;
        qint64 secondsLater;
        const char16_t *newAlarmTime;
        bool startedAgain;
    } cases[] = {
        {"next check, the program is slow", 5, nullptr, false},
        {"just before the delay ends", CAlarmScheduler::restartDelaySeconds - 6, nullptr, false},
        {"the program never took it", 1, nullptr, true},
        {"the alarm was set later and is due again", 5, u"2024-05-01 10:01:00", true},
        {"the moved alarm is not started twice", 5, nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        launcher.starts.clear();
        CClock::advance(c.secondsLater);
        if (c.newAlarmTime)
            file.exec(u"UPDATE tAlarme SET DateAlarme = '%1' WHERE ID = 1"_s.arg(QString::fromUtf16(c.newAlarmTime)));
        scheduler.CheckAlarms();
        EXPECT_EQ(launcher.startedIds(), c.startedAgain ? QStringList{u"1"_s} : QStringList());
    }

    // Once another file is open, the same alarm id is an alarm of that file.
    launcher.starts.clear();
    const QString other = file.path() + u".other"_s;
    // Closed before copying, so that the copy is taken from a file this connection no longer has
    // in use.
    file.db.CloseDatabase();
    ASSERT_TRUE(QFile::copy(file.path(), other));
    ASSERT_TRUE(file.db.OpenDatabase(other));
    // The copy brings the claims of the first file along. With them deleted, only what the
    // scheduler itself remembers could hold alarm 1 back, and that must not count for another
    // file.
    EXPECT_TRUE(file.db.Execute(u"DELETE FROM tAlarmClaim"_s));
    appState().dataFilePath = other;
    scheduler.CheckAlarms();
    EXPECT_EQ(launcher.startedIds(), QStringList{u"1"_s});
}

TEST_F(AlarmSchedulerTest, ManyDueAlarmsGoToOneWindowThatListsThem)
{
    const int few = CAlarmScheduler::mostSingleWindows;
    const struct {
        const char *what;
        int due;
        bool listed;
    } cases[] = {
        {"a few alarms get a window each", few, false},
        {"one more go to one list", few + 1, true},
        {"hundreds go to one list", 300, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own file, scheduler and launcher, so no window or earlier start from
        // one case counts in the next.
        TestDataFile own;
        CAlarmScheduler checker(&own.db);
        RecordingLauncher starts;
        checker.setLauncher(&starts);
        appState().dataFilePath = own.path();
        // One transaction for all rows; the largest case inserts 600 of them, which would
        // otherwise be committed one by one.
        own.exec(u"BEGIN"_s);
        for (int id = 1; id <= c.due; ++id) {
            own.exec(u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (%1, '2024-05-01 09:00:00')"_s.arg(id));
            // Odd identifiers become tasks and even ones events, so the limit has to be applied to
            // both together. With a limit of 5, six alarms are three tasks and three events, and
            // neither kind exceeds it alone.
            if (id % 2)
                own.exec(u"INSERT INTO tTache (ID, Tache, Status, Alarme) VALUES (%1, 'T', 1, %1)"_s.arg(id));
            else
                own.exec(u"INSERT INTO tEvent (ID, Event, Quand, Alarme) VALUES (%1, 'E', '2024-05-01', %1)"_s.arg(id));
        }
        own.exec(u"COMMIT"_s);

        checker.CheckAlarms();
        if (c.listed) {
            ASSERT_EQ(starts.starts.size(), 1);
            // The marker takes the place of the alarm identifier, so one start stands for all due
            // alarms.
            EXPECT_EQ(starts.starts[0].arguments, (QStringList{own.path(), alarmListMarker()}));
            EXPECT_EQ(starts.starts[0].position, QPoint(0, 0));
        } else {
            EXPECT_EQ(starts.starts.size(), c.due);
        }

        // The list's program takes the alarms itself: until then, and until
        // the restart delay has passed, nothing is started again.
        starts.starts.clear();
        // Three checks five seconds apart cover 15 seconds, which lies within the restart delay.
        for (int check = 0; check < 3; ++check) {
            CClock::advance(5);
            checker.CheckAlarms();
        }
        EXPECT_TRUE(starts.starts.isEmpty());
        // Undoes the 15 seconds, so the next case begins at the same moment.
        CClock::setNow(fixedNow);
    }
}

TEST_F(AlarmSchedulerTest, AlarmsDueWhileManyWindowsAreOpenJoinTheList)
{
    int lastId = 0;
    // Adds tasks whose alarms are due at the current fake time. Identifiers run on over all steps:
    // 1 to 4 first, then 5 and 6, 7, 8 and 9, 10 and 11, 12, and 13 to 15, which explains the
    // numbers expected below.
    const auto addDue = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ++lastId;
            addAlarm(lastId, CClock::now().toString(u"yyyy-MM-dd HH:mm:ss"_s));
            addTask(lastId, 1, lastId);
        }
    };
    // The alarm programs take their alarms off the items.
    const auto takeStarted = [&] { file.exec(u"UPDATE tTache SET Alarme = 0"_s); };
    const QString list = alarmListMarker();

    addDue(4);
    scheduler.CheckAlarms();
    EXPECT_EQ(launcher.startedIds(), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    takeStarted();

    // Written for a limit of five windows. Step one has 4 open and 2 due, which makes six, so the
    // list is used. In step four, 2, 3 and 4 remain open and two more make exactly five, so 10 and
    // 11 get their own windows. In step two the four single windows and one alarm would make five,
    // yet the open list takes it.
    const struct {
        const char *what;
        qint64 secondsLater;
        QStringList closed;
        int due;
        QStringList started;
    } steps[] = {
        {"four windows are open: two more would make six", 30, {}, 2, {list}},
        {"the list is open: a single alarm joins it", 600, {}, 1, {list}},
        {"the four windows opened long ago are still open", 600, {list}, 2, {list}},
        {"one window and the list were closed: five may be open", 5, {u"1"_s, list}, 2, {u"10"_s, u"11"_s}},
        {"five are open again", 5, {}, 1, {list}},
        {"every window was closed",
         5,
         {u"2"_s, u"3"_s, u"4"_s, u"10"_s, u"11"_s, list},
         3,
         {u"13"_s, u"14"_s, u"15"_s}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        launcher.starts.clear();
        // Windows are closed before the check, because the scheduler asks the launcher what is
        // open at that moment.
        for (const QString &id : step.closed)
            launcher.close(id);
        CClock::advance(step.secondsLater);
        addDue(step.due);
        scheduler.CheckAlarms();
        EXPECT_EQ(launcher.startedIds(), step.started);
        // Without this the alarms of this step would still be linked and could become due again in
        // a later one.
        takeStarted();
    }
    // Only 13, 14 and 15 are left, since the last step closed everything before them.
    EXPECT_EQ(launcher.open.size(), 3);
}

// A check is expected to ask only for the data version unless the file was written, the edited
// alarm changed or an alarm's moment came.
TEST_F(AlarmSchedulerTest, ReadsNothingWhileTheFileIsUnwrittenAndNoAlarmFallsDue)
{
    addAlarm(1, u"2024-05-01 10:00:20"_s);
    addTask(1, 1, 1);
    addAlarm(2, u"2024-05-01 09:00:00"_s);
    addTask(2, 2, 2);
    CDbError otherError;
    // A second connection to the same file plays the other program; it reports to its own error
    // object.
    CGenDatabase other(&otherError);
    ASSERT_EQ(other.OpenDatabase(file.path()), 1);

    StatementLog log(file.db);
    scheduler.CheckAlarms();
    EXPECT_FALSE(log.take().filter(u"tAlarme"_s).isEmpty()) << "the first check reads the alarms";
    scheduler.CheckAlarms();
    log.take(); // the finished task's alarm was unlinked: the file changed

    // SQLite changes this value when another connection commits, but not for writes of the asking
    // connection. The case in which this connection adds an alarm therefore needs to be noticed in
    // another way.
    const QStringList onlyStamp{u"PRAGMA data_version"_s};
    // The seconds accumulate from 10:00:00. Alarm 1 starts at 10:00:20, is still waiting at
    // 10:00:50 and is started again at 10:01:20, sixty seconds after its start. Alarm 3 was
    // started at 10:00:50 and so stays out of that last check.
    const struct {
        const char *what;
        std::function<void()> change;
        qint64 seconds;
        bool reads;
        QStringList started;
    } cases[] = {
        {"nothing changed", {}, 5, false, {}},
        {"still before the alarm", {}, 5, false, {}},
        {"another program wrote the file",
         [&] { EXPECT_TRUE(other.Execute(u"UPDATE tTache SET Tache = 'x' WHERE ID = 1"_s)); },
         0,
         true,
         {}},
        {"nothing changed since", {}, 5, false, {}},
        {"the alarm's moment came", {}, 5, true, {u"1"_s}},
        {"the claim of the alarm was written", {}, 5, true, {}},
        {"its program has a minute to take it", {}, 25, false, {}},
        {"this connection added an alarm",
         [&] {
             addAlarm(3, u"2024-05-01 10:00:00"_s);
             addTask(3, 1, 3);
         },
         0,
         true,
         {u"3"_s}},
        {"a dialog edits an alarm", [&] { appState().editedAlarmId = 3; }, 0, true, {}},
        {"the dialog closed", [&] { appState().editedAlarmId = 0; }, 0, true, {}},
        {"a minute after its start, not taken: due again", {}, 30, true, {u"1"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        launcher.starts.clear();
        if (c.change)
            c.change();
        CClock::advance(c.seconds);
        // Drops the statements the change itself ran through this connection, so that only those
        // of the check are compared.
        log.take();
        scheduler.CheckAlarms();
        const QStringList run = log.take();
        if (c.reads)
            EXPECT_FALSE(run.filter(u"tAlarme"_s).isEmpty()) << run.join(u"; "_s).toStdString();
        else
            EXPECT_EQ(run, onlyStamp);
        EXPECT_EQ(launcher.startedIds(), c.started);
    }
}

TEST_F(AlarmSchedulerTest, ItsStatementsWalkIndexesOnly)
{
    addAlarm(1, u"2024-05-01 09:00:00"_s);
    // A done task with an alarm gives the check something to unlink, so the statements for
    // finished tasks are examined as well.
    addTask(1, 2, 1);
    StatementLog log(file.db);
    scheduler.CheckAlarms();
    const QStringList run = log.take().filter(u"SELECT"_s);
    // Guards the loop below, which would pass without testing anything if no statement had been
    // logged.
    ASSERT_GE(run.size(), 3);
    for (const QString &sql : run) {
        SCOPED_TRACE(sql.toStdString());
        std::unique_ptr<CGenRecordSet> plan;
        ASSERT_EQ(file.db.OpenRecordset(plan, u"EXPLAIN QUERY PLAN "_s + sql), 1);
        QStringList steps;
        // Column 3 of SQLite's query plan output holds the readable step, which begins with SCAN
        // for a full pass and SEARCH for a lookup.
        while (file.db.Next(plan.get()))
            steps.append(plan->GetField(3));
        // A check must not read every task or event: each table is searched.
        for (const QString &step : steps) {
            EXPECT_FALSE(step.startsWith(u"SCAN"_s)) << steps.join(u"; "_s).toStdString();
            // A lookup through this index would pass the SCAN test above, so it is ruled out by
            // name.
            EXPECT_FALSE(step.contains(u"ixTacheStatusQuand"_s)) << steps.join(u"; "_s).toStdString();
        }
    }
}

TEST_F(AlarmSchedulerTest, EndsWhenTheAlarmsCannotBeRead)
{
    addAlarm(1, u"2024-05-01 09:00:00"_s);
    // This event's alarm is due and its table is intact, so it would be started if the check went
    // on.
    addEvent(1, u"2024-05-01"_s, 1);
    file.exec(u"DROP TABLE tTache"_s);

    scheduler.CheckAlarms();

    EXPECT_TRUE(launcher.starts.isEmpty()) << "the events' pass does not run after the tasks' failed";
    EXPECT_EQ(file.error.code(), 8);
    EXPECT_TRUE(prompt().messages.isEmpty()) << "database errors are left to the main window";
}

// Runs without the fixture, so it sets and resets the clock, path and environment itself. No
// launcher is set, which makes the scheduler start the real program.
TEST(AlarmSchedulerProcess, StartsTheRealAlarmProgramWhichTakesTheAlarm)
{
    // The space in the name shows that the path reaches the program as a single argument.
    TestDataFile file(u"my tasks.plv"_s);
    file.exec(u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (17, '2024-05-01 09:00:00')"_s);
    file.exec(u"INSERT INTO tTache (ID, Tache, Status, Alarme) VALUES (1, 'Call', 1, 17)"_s);
    CClock::setNow(fixedNow);
    appState().dataFilePath = file.path();
    // Has to be set before the check, because the started program inherits the environment as it
    // is at that moment.
    qputenv("BELLWICK_SCRIPT", "click alarmOk");

    CAlarmScheduler scheduler(&file.db);
    scheduler.CheckAlarms();

    // A read that fails returns an empty text, never "0".
    (void)QTest::qWaitFor([&] { return file.value(u"SELECT count(*) FROM tAlarme"_s) == u"0"_s; }, 20000);
    qunsetenv("BELLWICK_SCRIPT");
    CClock::setNow(QDateTime());

    EXPECT_EQ(file.value(u"SELECT count(*) FROM tAlarme"_s), u"0"_s) << "the alarm program acknowledged the alarm";
    // The link to the alarm is gone, but the task itself stays open with status 1.
    EXPECT_EQ(file.value(u"SELECT Alarme || '/' || Status FROM tTache WHERE ID = 1"_s), u"0/1"_s);
    EXPECT_TRUE(static_cast<ScriptedPrompt *>(appState().prompt)->messages.isEmpty());
}

} // namespace
