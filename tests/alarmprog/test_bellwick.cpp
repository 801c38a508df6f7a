// The alarm program run as a process on real data files, driven by its script.
#include "alarms/calarmlauncher.h"
#include "alarms/calarmscheduler.h"
#include "alarms/cprocesslauncher.h"
#include "appstate/cappstate.h"
#include "bellwickrun.h"
#include "core/cclock.h"
#include "localnames.h"
#include "testdatafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the alarm program as a child process on a fresh SQLite file and judges it by its exit code,
// its printed lines and the rows it leaves. The fixture fills the file, and each test passes path,
// alarm ID, script and starting clock through runBellwick, then queries the file again. Showing an
// alarm sets its item's Alarme to 0 at once, so a test that starts the program again has to link
// the item first unless the alarm was put off. Exit code 0 means dealt with, 1 refused, and 3 that
// the window was still open when the script ended.
const QString startTime = u"2024-05-01T10:00:00"_s;
// The fixture's SQL spells out 5 and 6 as literals, so these constants and those rows have to
// change together.
constexpr int taskAlarm = 5;
constexpr int eventAlarm = 6;

/// A file with one task and one event, each with a due alarm, and a task
/// without one.
class BellwickTest : public ::testing::Test
{
protected:
    // The file name is a parameter so that derived fixtures can run on an awkward path with the
    // same rows.
    explicit BellwickTest(const QString &fileName = u"tasks.plv"_s)
        : file(fileName)
    {
        file.exec(u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES "
                  "(5, '2024-05-01 09:30:00', 0, 0), (6, '2024-05-01 08:00:00', 2, 15)"_s);
        // char(10) puts a real line feed into the description. Task 2 has Alarme 0, which means no
        // alarm, and shows whether a run touches a task it should leave alone.
        file.exec(
            u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, Importance, Qui, DateCreate, "
            "Quand, Status, UpProjet, Alarme) VALUES "
            "(1, 4, 'Call Bob', 'Line one' || char(10) || 'line two', 3, 2, 1, '2024-04-20', '2024-05-01', 1, 3, 5), "
            "(2, 5, 'Other task', '', 3, 1, 0, '2024-04-21', '', 1, 3, 0)"_s);
        file.exec(u"INSERT INTO tEvent (ID, Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
                  "(1, 'Dentist', 'Bring the card', 2, 0, '2024-05-02', 6, '08:15')"_s);
    }

    // The order of the command line: path first, alarm ID last.
    QStringList arguments(int alarm) const { return {file.path(), QString::number(alarm)}; }
    BellwickResult run(int alarm, const QString &script) { return runBellwick(arguments(alarm), script, startTime); }

    // The whole row as text, so that a change in any column shows. Tests that expect one change
    // replace a piece such as "|1|3|5", which depends on the table's column order.
    QString task(int id) { return rowsText(file, u"SELECT * FROM tTache WHERE ID = %1"_s.arg(id)); }
    QString event() { return rowsText(file, u"SELECT * FROM tEvent"_s); }
    QString alarms() { return rowsText(file, u"SELECT * FROM tAlarme ORDER BY ID"_s); }

    TestDataFile file;
};

class BellwickSpacedPathTest : public BellwickTest
{
protected:
    BellwickSpacedPathTest()
        : BellwickTest(u"my tasks.plv"_s)
    {
    }
};

TEST_F(BellwickTest, RefusesABadCommandLineAndChangesNothing)
{
    // In the data file's own directory, so that only the file is lacking and not the folder.
    const QString missing = QDir(file.dir()).filePath(u"missing.plv"_s);
    const struct {
        QStringList arguments;
        QStringList messages;
    } cases[] = {
        {{}, {u"Only one parameter: "_s}},
        {{u"lonely"_s}, {u"Only one parameter: lonely"_s}},
        {{file.path(), u"abc"_s}, {u"Invalid alarm: abc"_s}},
        {{file.path(), u"-3"_s}, {u"Invalid alarm: -3"_s}},
        {{file.path(), u"0"_s}, {u"Invalid alarm: 0"_s}},
        {{missing, u"5"_s}, {u"Error 1: cannot open database "_s + missing + u" (unable to open database file)"_s}},
        // An alarm that belongs to no item any more ends without a word.
        {{file.path(), u"99"_s}, {}},
    };
    // Taken once before the loop: none of the command lines may change a row, so one comparison at
    // the end covers them all.
    const QString before = task(1) + event() + alarms();
    for (const auto &c : cases) {
        const BellwickResult result = runBellwick(c.arguments, u"dump"_s, startTime);
        const std::string label = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(result.exitCode, 1) << label;
        EXPECT_EQ(result.messages, c.messages) << label;
        EXPECT_TRUE(result.value(u"title"_s).isNull()) << "no window for " << label;
    }
    EXPECT_EQ(task(1) + event() + alarms(), before);
    // SQLite can create a missing file when it opens one, so a mistyped path could otherwise leave
    // an empty data file behind.
    EXPECT_FALSE(QFile::exists(missing)) << "no data file is created";
}

TEST_F(BellwickTest, ShowsTheTaskAndTakesTheAlarmOffItAtOnce)
{
    const BellwickResult result = run(taskAlarm, u"dump"_s);

    EXPECT_EQ(result.exitCode, 3) << "left open by the script";
    EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
    EXPECT_EQ(result.value(u"title"_s), u"Alarm: Call Bob"_s);
    // The moment in the program's date format; a later moment ten minutes on.
    EXPECT_EQ(result.value(u"alarmTime"_s), localNames(u"Wed, 01.May.2024  09:30"_s));
    EXPECT_EQ(result.value(u"eventTime"_s), QString()) << "a task has no event time";
    // The line feed is printed as a backslash and an "n", so that the description stays on one
    // line of output.
    EXPECT_EQ(result.value(u"description"_s), u"Line one\\nline two"_s);
    EXPECT_EQ(result.value(u"buttons"_s), u"alarmOk todoOk help about setLater later5 later15 later60 laterTomorrow"_s);
    EXPECT_EQ(result.value(u"later"_s), u"2024-05-01 10:10"_s);

    // The link goes when the window opens, while the row stays for the buttons, which delete it or
    // move it later.
    EXPECT_EQ(file.intValue(u"SELECT Alarme FROM tTache WHERE ID = 1"_s), 0);
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme WHERE ID = 5"_s), 1) << "the alarm row stays";
}

TEST_F(BellwickTest, ShowsAnEventWithoutTodoOk)
{
    const BellwickResult result = run(eventAlarm, u"dump"_s);

    EXPECT_EQ(result.value(u"title"_s), u"Alarm: Dentist"_s);
    EXPECT_EQ(result.value(u"alarmTime"_s), localNames(u"Wed, 01.May.2024  08:00"_s));
    // Put together from the event's own Quand and Temps, 2024-05-02 and 08:15, and not from the
    // alarm's moment.
    EXPECT_EQ(result.value(u"eventTime"_s), localNames(u"Thu, 02.May.2024  08:15"_s));
    EXPECT_EQ(result.value(u"description"_s), u"Bring the card"_s);
    EXPECT_EQ(result.value(u"buttons"_s), u"alarmOk help about setLater later5 later15 later60 laterTomorrow"_s);
    EXPECT_EQ(file.intValue(u"SELECT Alarme FROM tEvent WHERE ID = 1"_s), 0);
}

TEST_F(BellwickTest, ShowsTheSpanOfAnEventThatEnds)
{
    const struct {
        // A piece of SQL with the values for Jour and Temps, spliced into the insert below.
        const char *end;
        QString shown;
    } cases[] = {
        {"'2024-05-02', '09:45'", u"Thu, 02.May.2024  08:15\u201309:45"_s},
        {"'2024-05-03', '06:00'", u"Thu, 02.May.2024  08:15\u2013Fri, 03.May.2024  06:00"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.end);
        // The run before took the alarm off the event, so it is linked again for each case. The
        // old end is deleted so that exactly one remains.
        file.exec(u"DELETE FROM tEventEnd; INSERT INTO tEventEnd (Event, Jour, Temps) VALUES (1, %1); "
                  "UPDATE tEvent SET Alarme = %2 WHERE ID = 1"_s.arg(QLatin1StringView(c.end))
                      .arg(eventAlarm));
        const BellwickResult result = run(eventAlarm, u"dump"_s);
        EXPECT_EQ(result.value(u"eventTime"_s), localNames(c.shown));
    }
    // An all-day event of several days shows its first and last day.
    file.exec(u"UPDATE tEvent SET Temps = '', Alarme = %1 WHERE ID = 1; DELETE FROM tEventEnd; "
              "INSERT INTO tEventEnd (Event, Jour, Temps) VALUES (1, '2024-05-06', '')"_s.arg(eventAlarm));
    // With both times empty only the dates are left, and the dash between them then has spaces
    // around it.
    EXPECT_EQ(run(eventAlarm, u"dump"_s).value(u"eventTime"_s),
              localNames(u"Thu, 02.May.2024 \u2013 Mon, 06.May.2024"_s));
}

TEST_F(BellwickTest, AcknowledgingDeletesTheAlarmOnly)
{
    const struct {
        int alarm;
        // Escape and closing the window count as an acknowledgement, just like the button.
        const char16_t *script;
    } cases[] = {
        {taskAlarm, u"click alarmOk"},
        {taskAlarm, u"escape"},
        {taskAlarm, u"close"},
        {eventAlarm, u"close"},
    };
    const QString otherTask = task(2);
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.script).toStdString() + " on alarm " + std::to_string(c.alarm));
        // Each run deletes one alarm and unlinks its item, so both rows and both links are
        // restored before the next.
        file.exec(u"DELETE FROM tAlarme"_s);
        file.exec(u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES "
                  "(5, '2024-05-01 09:30:00', 0, 0), (6, '2024-05-01 08:00:00', 2, 15)"_s);
        file.exec(u"UPDATE tTache SET Alarme = 5 WHERE ID = 1"_s);
        file.exec(u"UPDATE tEvent SET Alarme = 6"_s);
        const QString taskBefore = task(1);
        const QString eventBefore = event();

        const BellwickResult result = run(c.alarm, QString::fromUtf16(c.script));

        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
        EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme WHERE ID = %1"_s.arg(c.alarm)), 0);
        EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme"_s), 1) << "the other alarm stays";
        // The expected rows are the old ones with only the link changed: "|1|3|5" is status 1,
        // UpProjet 3 and alarm 5, and just the 5 becomes 0. The item whose alarm was not shown
        // keeps its link.
        QString expectedTask = taskBefore;
        QString expectedEvent = eventBefore;
        if (c.alarm == taskAlarm)
            expectedTask.replace(u"|1|3|5"_s, u"|1|3|0"_s);
        else
            expectedEvent.replace(u"|6|08:15"_s, u"|0|08:15"_s);
        EXPECT_EQ(task(1), expectedTask);
        EXPECT_EQ(event(), expectedEvent);
        EXPECT_EQ(task(2), otherTask);
    }
}

TEST_F(BellwickTest, TodoOkMarksTheTaskDoneAndDeletesTheAlarm)
{
    QString expected = task(1);
    // Two columns change together: status 1 becomes 2 and alarm 5 becomes 0, while UpProjet stays
    // 3.
    expected.replace(u"|1|3|5"_s, u"|2|3|0"_s);

    const BellwickResult result = run(taskAlarm, u"click todoOk"_s);

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messages.isEmpty());
    EXPECT_EQ(task(1), expected);
    // Only the event's alarm is left, and with its old values.
    EXPECT_EQ(alarms(), u"6|2024-05-01 08:00:00|2|15"_s);
}

TEST_F(BellwickTest, SetLaterMovesTheAlarmAndLinksItAgain)
{
    const struct {
        int alarm;
        const char16_t *script;
        // The program's clock at the start. Cases that begin at 37 seconds past show that seconds
        // are dropped: five minutes after 10:00:37 is stored as 10:05:00.
        const char16_t *now;
        // The moment expected in the file. Fifteen minutes after 23:50 runs over midnight to 00:05
        // on the 2nd, and "tomorrow" asked at 07:00 is the next day's 08:00, although 08:00 today
        // is still ahead.
        QDateTime moment;
    } cases[] = {
        {taskAlarm, u"time 11:00;click setLater", u"2024-05-01T10:00:37", QDateTime(QDate(2024, 5, 1), QTime(11, 0))},
        {taskAlarm, u"date 2024-05-03;time 09:15;click setLater", u"2024-05-01T10:00:00",
         QDateTime(QDate(2024, 5, 3), QTime(9, 15))},
        {eventAlarm, u"time 11:00;click setLater", u"2024-05-01T10:00:00", QDateTime(QDate(2024, 5, 1), QTime(11, 0))},
        // The quick choices, from the minute of now.
        {taskAlarm, u"click later5", u"2024-05-01T10:00:37", QDateTime(QDate(2024, 5, 1), QTime(10, 5))},
        {taskAlarm, u"click later15", u"2024-05-01T23:50:00", QDateTime(QDate(2024, 5, 2), QTime(0, 5))},
        {eventAlarm, u"click later60", u"2024-05-01T10:00:00", QDateTime(QDate(2024, 5, 1), QTime(11, 0))},
        {taskAlarm, u"click laterTomorrow", u"2024-05-01T07:00:00", QDateTime(QDate(2024, 5, 2), QTime(8, 0))},
    };
    // Plays the main program on the same data file, to show that an alarm put off by the other
    // process rings again.
    CAlarmScheduler scheduler(&file.db);
    // Notes the alarm ID, which is the second argument, and starts no process. It reports no open
    // windows, so no alarm counts as already on screen.
    struct : CAlarmLauncher {
        int start(const QString &, const QStringList &arguments, const QPoint &) override
        {
            started.append(arguments.value(1));
            return 0;
        }
        QList<CAlarmWindow> openWindows() override { return {}; }
        QStringList started;
    } launcher;
    scheduler.setLauncher(&launcher);
    appState().dataFilePath = file.path();

    // No rows are restored between cases: each run links its alarm to the item again, which is
    // what lets the next one open it.
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.script).toStdString());
        const BellwickResult result =
            runBellwick(arguments(c.alarm), QString::fromUtf16(c.script), QString::fromUtf16(c.now));
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
        // The format has literal zeros for the seconds.
        EXPECT_EQ(file.value(u"SELECT DateAlarme FROM tAlarme WHERE ID = %1"_s.arg(c.alarm)),
                  c.moment.toString(u"yyyy-MM-dd HH:mm:00"_s));
        const QString item = c.alarm == taskAlarm ? u"tTache"_s : u"tEvent"_s;
        EXPECT_EQ(file.intValue(u"SELECT Alarme FROM %1 WHERE ID = 1"_s.arg(item)), c.alarm);

        // Due again for the main program once the new moment has come.
        launcher.started.clear();
        // Checked one second before and then exactly at the moment, which pins down when the alarm
        // becomes due. The list is searched and not counted, because the other alarm of the file
        // may be due as well.
        CClock::setNow(c.moment.addSecs(-1));
        scheduler.CheckAlarms();
        EXPECT_FALSE(launcher.started.contains(QString::number(c.alarm)));
        CClock::setNow(c.moment);
        scheduler.CheckAlarms();
        EXPECT_TRUE(launcher.started.contains(QString::number(c.alarm)));
    }
    // The clock set here is shared by the whole process, so it is cleared for the tests that
    // follow.
    CClock::setNow(QDateTime());
}

TEST_F(BellwickTest, EachWayOfDealingWithAnAlarmLeavesItsAcknowledgementForOtherDevices)
{
    // The clock of the program runs on from its start: the seconds vary.
    const QString rows = u"SELECT Kind, Item, Alarm, substr(Acknowledged, 1, 16), ifnull(Snoozed, '') FROM tAlarmAck "
                         "ORDER BY Kind"_s;
    struct Run {
        int alarm;
        const char16_t *script;
        const char16_t *now;
    };
    const struct {
        const char *name;
        QList<Run> runs; // one after the other
        // Kind is 1 for the task and 2 for the event. Alarm keeps the moment the alarm was first
        // set for, Acknowledged the minute it was dealt with, and Snoozed the new moment if it was
        // put off.
        const char16_t *rows;
    } cases[] = {
        {"alarm ok",
         {{taskAlarm, u"click alarmOk", u"2024-05-01T10:00:00"}},
         u"1|1|2024-05-01 09:30:00|2024-05-01 10:00|"},
        {"todo ok",
         {{taskAlarm, u"click todoOk", u"2024-05-01T10:00:00"}},
         u"1|1|2024-05-01 09:30:00|2024-05-01 10:00|"},
        {"an event's window closed",
         {{eventAlarm, u"close", u"2024-05-01T10:00:00"}},
         u"2|1|2024-05-01 08:00:00|2024-05-01 10:00|"},
        {"later",
         {{taskAlarm, u"time 11:00;click setLater", u"2024-05-01T10:00:00"}},
         u"1|1|2024-05-01 09:30:00|2024-05-01 10:00|2024-05-01 11:00:00"},
        // Rung again at the moment it was put off to, it is still the alarm
        // of 09:30 for other programs.
        {"later, then ok",
         {{taskAlarm, u"time 11:00;click setLater", u"2024-05-01T10:00:00"},
          {taskAlarm, u"click alarmOk", u"2024-05-01T11:00:00"}},
         u"1|1|2024-05-01 09:30:00|2024-05-01 11:00|"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the query returns only what this case's runs wrote.
        file.exec(u"DELETE FROM tAlarmAck"_s);
        file.exec(u"DELETE FROM tAlarme"_s);
        file.exec(u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES "
                  "(5, '2024-05-01 09:30:00', 0, 0), (6, '2024-05-01 08:00:00', 2, 15)"_s);
        file.exec(u"UPDATE tTache SET Alarme = 5, Status = 1 WHERE ID = 1"_s);
        file.exec(u"UPDATE tEvent SET Alarme = 6"_s);
        // Nothing is reset between the runs of one case. In the last one the second run finds the
        // alarm at 11:00, yet the single row still names 09:30, now acknowledged at 11:00 and with
        // its snooze gone.
        for (const Run &run : c.runs) {
            const BellwickResult result =
                runBellwick(arguments(run.alarm), QString::fromUtf16(run.script), QString::fromUtf16(run.now));
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
        }
        EXPECT_EQ(rowsText(file, rows), QString::fromUtf16(c.rows));
    }
}

TEST_F(BellwickTest, UnreadableAlarmTimeIsReportedAndTheWindowStillWorks)
{
    file.exec(u"UPDATE tAlarme SET DateAlarme = 'after lunch' WHERE ID = 5"_s);

    const BellwickResult result = run(taskAlarm, u"dump;click alarmOk"_s);

    EXPECT_EQ(result.messages, QStringList{u"Unknown error at 12"_s});
    // The order of the lines shows that the message came before the window was dumped.
    EXPECT_LT(result.lines.indexOf(u"message: Unknown error at 12"_s),
              result.lines.indexOf(u"title: Alarm: Call Bob"_s));
    // Text that cannot be read as a moment is shown as it stands in the file.
    EXPECT_EQ(result.value(u"alarmTime"_s), u"after lunch"_s);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme WHERE ID = 5"_s), 0);
    EXPECT_EQ(file.intValue(u"SELECT Alarme FROM tTache WHERE ID = 1"_s), 0);
}

TEST_F(BellwickTest, AFailedWriteIsShownAndKeepsTheWindowOpen)
{
    const struct {
        // Each trigger aborts the one write its button depends on. None of them covers an update
        // of tTache.Alarme, so the window can still open and unlink the task.
        const char16_t *trigger;
        const char16_t *button;
        const char16_t *message;
    } cases[] = {
        {u"CREATE TRIGGER refuse BEFORE UPDATE OF Status ON tTache BEGIN SELECT RAISE(ABORT, 'refused'); END",
         u"todoOk", u"Error 4: refused"},
        {u"CREATE TRIGGER refuse BEFORE UPDATE OF DateAlarme ON tAlarme BEGIN SELECT RAISE(ABORT, 'refused'); END",
         u"setLater", u"Error 4: refused"},
        {u"CREATE TRIGGER refuse BEFORE DELETE ON tAlarme BEGIN SELECT RAISE(ABORT, 'refused'); END", u"alarmOk",
         u"Error 9: refused: DELETE FROM tAlarme WHERE tAlarme.[ID] = ?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.button).toStdString());
        // The run of the case before unlinked the task on opening, and a failed action does not
        // link it again.
        file.exec(u"UPDATE tTache SET Alarme = 5 WHERE ID = 1"_s);
        file.exec(QString::fromUtf16(c.trigger));
        const QString alarmsBefore = alarms();

        const BellwickResult result = run(taskAlarm, u"click "_s + QString::fromUtf16(c.button));

        EXPECT_EQ(result.messages, QStringList{QString::fromUtf16(c.message)});
        EXPECT_EQ(result.exitCode, 3) << "the window stays open";
        EXPECT_EQ(alarms(), alarmsBefore) << "nothing of the action is stored";
        EXPECT_EQ(file.intValue(u"SELECT Status FROM tTache WHERE ID = 1"_s), 1);
        // Unlinking happens when the window opens and is not part of the failed action, so it
        // stays in force while everything the button tried is undone.
        EXPECT_EQ(file.intValue(u"SELECT Alarme FROM tTache WHERE ID = 1"_s), 0);
        // Frees the name for the next trigger and keeps this one from blocking the next case.
        file.exec(u"DROP TRIGGER refuse"_s);
    }
}

TEST_F(BellwickSpacedPathTest, OpensAPathWithSpacesInOneOrSeveralArguments)
{
    ASSERT_TRUE(file.path().contains(u' '));
    const QStringList asOne = arguments(taskAlarm);
    // Cuts the path at its spaces, as an unquoted command line would: ".../my", "tasks.plv" and
    // "5". The last argument is the alarm, and those before it have to be joined into the path
    // again.
    const QStringList asSeveral = file.path().split(u' ') + QStringList{QString::number(taskAlarm)};
    for (const QStringList &args : {asOne, asSeveral}) {
        // The first of the two starts unlinks the task, so the second needs the link back.
        file.exec(u"UPDATE tTache SET Alarme = 5 WHERE ID = 1"_s);
        const BellwickResult result = runBellwick(args, u"dump"_s, startTime);
        EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
        EXPECT_EQ(result.value(u"title"_s), u"Alarm: Call Bob"_s) << args.size() << " arguments";
        EXPECT_EQ(file.intValue(u"SELECT Alarme FROM tTache WHERE ID = 1"_s), 0);
    }
}

TEST_F(BellwickTest, OpensAtThePositionTheMainProgramAsksFor)
{
    // The main program names the point the window is centred on.
    const QStringList processArguments = CProcessLauncher::processArguments(arguments(taskAlarm), QPoint(400, 300));

    const BellwickResult result = runBellwick(processArguments, u"dump;click alarmOk"_s, startTime);

    EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
    EXPECT_EQ(result.value(u"title"_s), u"Alarm: Call Bob"_s) << "the position is not part of the command line";
    const QStringList position = result.value(u"position"_s).split(u' ');
    const QStringList size = result.value(u"size"_s).split(u' ');
    ASSERT_EQ(position.size(), 2);
    ASSERT_EQ(size.size(), 2);
    // The centre is the position plus half the size. Halving an odd size drops half a pixel, hence
    // the tolerance of 1.
    EXPECT_NEAR(position[0].toInt() + size[0].toInt() / 2, 400, 1);
    EXPECT_NEAR(position[1].toInt() + size[1].toInt() / 2, 300, 1);
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme WHERE ID = 5"_s), 0);
}

TEST_F(BellwickTest, HelpOpensTheAlarmsPageOfTheGuide)
{
    const QString page = binDir() + u"/guide/alarms.html"_s;
    // Checked first, so that the message below cannot be about a page that is simply not there.
    ASSERT_TRUE(QFile::exists(page));

    // The offscreen platform has no browser to hand the page to, so the
    // program says where the page is.
    const BellwickResult result = run(taskAlarm, u"click help"_s);

    EXPECT_EQ(result.messages, QStringList{u"The user guide could not be opened: "_s + page});
    EXPECT_EQ(result.exitCode, 3) << "help leaves the alarm open";
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme WHERE ID = 5"_s), 1);
}

} // namespace

// Qt takes "-reverse" as an option of its own, for right-to-left layout, so a data file with that
// name could vanish from the arguments.
class BellwickOptionLikePathTest : public BellwickTest
{
protected:
    BellwickOptionLikePathTest()
        : BellwickTest(u"-reverse"_s)
    {
    }
};

TEST_F(BellwickOptionLikePathTest, ARelativePathThatLooksLikeAQtOptionStaysAPath)
{
    const QString before = QDir::currentPath();
    // Only a relative path begins with the dash; an absolute one would never look like an option.
    // The child process inherits this working directory and finds the file from there.
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(file.path()).absolutePath()));
    const BellwickResult result = runBellwick({u"-reverse"_s, QString::number(taskAlarm)}, u"dump"_s, startTime);
    // Put back before the checks, since the working directory belongs to the whole test process.
    QDir::setCurrent(before);

    EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
    EXPECT_EQ(result.value(u"title"_s), u"Alarm: Call Bob"_s);
    EXPECT_EQ(file.intValue(u"SELECT Alarme FROM tTache WHERE ID = 1"_s), 0);
}
