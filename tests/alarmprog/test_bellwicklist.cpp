// The alarm program's window of many alarms, run as a process on real data
// files and driven by its script.
#include "bellwickrun.h"
#include "store/alarmlistmarker.h"
#include "testdatafile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Moment the alarm program takes as now unless a test passes another. An alarm of exactly 10:00:00
// counts as due, one of 10:30:00 does not.
const QString startTime = u"2024-05-01T10:00:00"_s;

/// Due alarms of three open tasks and two events, and alarms that are not
/// due: a later one, one of a done task, one that belongs to nothing.
class BellwickListTest : public ::testing::Test
{
protected:
    // The ids follow a scheme the tests rely on: task n has alarm 10 + n, event n has alarm 20 +
    // n, and alarm 30 has no owner. ActionsForAllRows restores the links by that arithmetic, so a
    // new row must fit it.
    BellwickListTest()
    {
        file.exec(u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES "
                  "(11, '2024-05-01 09:30:00', 0, 0), (12, '2024-04-30 08:00:00', 0, 0), "
                  "(13, '2024-05-01 10:00:00', 0, 0), (14, '2024-05-01 10:30:00', 0, 0), "
                  "(15, '2024-04-01 08:00:00', 0, 0), (21, '2024-05-01 07:00:00', 0, 0), "
                  "(22, '2024-05-01 09:45:00', 0, 0), (30, '2024-04-01 08:00:00', 0, 0)"_s);
        // Status 2 is a done task. Alarm 15 lies a month back, so only the status of its task
        // keeps it out of the window.
        file.exec(u"INSERT INTO tTache (ID, Tache, Description, Status, Alarme) VALUES "
                  "(1, 'Call Bob', 'About the roof', 1, 11), (2, 'Pay rent', '', 1, 12), "
                  "(3, 'Water plants', '', 1, 13), (4, 'Later task', '', 1, 14), (5, 'Done task', '', 2, 15)"_s);
        file.exec(u"INSERT INTO tEvent (ID, Event, Description, Quand, Alarme) VALUES "
                  "(1, 'Dentist', 'Bring the card', '2024-05-01', 21), (2, 'Meeting', '', '2024-05-01', 22)"_s);
    }

    // The list marker stands where a single alarm's id would be, which makes the program open the
    // window of many.
    BellwickResult run(const QString &script, const QString &now = startTime)
    {
        return runBellwick({file.path(), alarmListMarker()}, script, now);
    }
    // Puts the alarm links of tasks and events on one line, such as "T1=0 T4=14 E1=21", where 0
    // means the alarm was taken from its item. The constant kind column sorts tasks before events,
    // because their ids overlap.
    QString links()
    {
        return rowsText(file,
                        u"SELECT link FROM (SELECT 0 AS kind, ID, 'T' || ID || '=' || Alarme AS link FROM tTache "
                        "UNION ALL SELECT 1, ID, 'E' || ID || '=' || Alarme FROM tEvent) ORDER BY kind, ID"_s)
            .replace(u'\n', u' ');
    }
    QString alarmIds() { return rowsText(file, u"SELECT ID FROM tAlarme ORDER BY ID"_s).replace(u'\n', u' '); }

    // As a member it is built before the constructor's body runs, so the rows can be inserted
    // there. Each test gets a new file.
    TestDataFile file{u"many alarms.plv"_s};
};

// Picks the printed rows of a dump, in the order the window lists them, and cuts the five
// characters of "row: ". A script that dumps twice would give both lists joined.
QStringList rowsOf(const BellwickResult &result)
{
    QStringList rows;
    for (const QString &line : result.lines) {
        if (line.startsWith(u"row: "_s))
            rows.append(line.mid(5));
    }
    return rows;
}

// Opening the window already takes the due alarms: their links become 0 while their rows in
// tAlarme stay. The script only dumps, so what the file holds afterwards is the work of the
// opening alone.
TEST_F(BellwickListTest, ListsEveryDueAlarmByMomentAndTakesThemAllAtOnce)
{
    const BellwickResult result = run(u"dump"_s);

    EXPECT_EQ(result.exitCode, 3) << "left open by the script";
    EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
    // All but the alarm of 10:00 fell due more than two minutes before the window opened.
    EXPECT_EQ(result.value(u"title"_s), u"Alarms: 5 alarms are due, 4 of them missed"_s);
    // Tasks and events are mixed by moment, not grouped by kind: Dentist of 07:00 stands between
    // two tasks, and Pay rent of the day before comes first.
    EXPECT_EQ(rowsOf(result),
              (QStringList{
                  u"2024-04-30 08:00:00|Task|Pay rent"_s,
                  u"2024-05-01 07:00:00|Event|Dentist"_s,
                  u"2024-05-01 09:30:00|Task|Call Bob"_s,
                  u"2024-05-01 09:45:00|Event|Meeting"_s,
                  u"2024-05-01 10:00:00|Task|Water plants"_s,
              }));
    // Button names end in the alarm's id, not the task's or event's: alarmOk_12 belongs to task 2.
    // The names are split at blanks so that each is matched whole.
    const QString buttons = result.value(u"buttons"_s);
    for (const char16_t *name : {u"alarmOk_12", u"todoOk_12", u"setLater_12", u"alarmOk_21", u"setLater_21",
                                 u"allAlarmOk", u"allTodoOk", u"allLater"})
        EXPECT_TRUE(buttons.split(u' ').contains(QString::fromUtf16(name))) << buttons.toStdString();
    EXPECT_FALSE(buttons.contains(u"todoOk_21"_s)) << "an event cannot be done";
    EXPECT_EQ(result.value(u"description"_s), u""_s) << "the first row, Pay rent, has none";

    // T4 keeps its link because 10:30 has not come, T5 because its task is done.
    EXPECT_EQ(links(), u"T1=0 T2=0 T3=0 T4=14 T5=15 E1=0 E2=0"_s);
    EXPECT_EQ(alarmIds(), u"11 12 13 14 15 21 22 30"_s) << "the alarm rows stay until acknowledged";
}

// The script uses up three rows in three ways and dumps the two left. The date and time must be
// filled in before setLater_21, which moves the alarm to the moment those fields hold.
TEST_F(BellwickListTest, EachRowHasTheThreeActionsAndClosingAcknowledgesTheRest)
{
    const BellwickResult result =
        run(u"click alarmOk_12;click todoOk_11;date 2024-05-02;time 08:30;click setLater_21;dump;close"_s);

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
    EXPECT_EQ(rowsOf(result),
              (QStringList{u"2024-05-01 09:45:00|Event|Meeting"_s, u"2024-05-01 10:00:00|Task|Water plants"_s}));
    EXPECT_EQ(file.intValue(u"SELECT Status FROM tTache WHERE ID = 1"_s), 2) << "Todo Ok marked Call Bob done";
    // Pay rent was dismissed with Alarm Ok, which deletes the alarm but leaves the task open.
    EXPECT_EQ(file.intValue(u"SELECT Status FROM tTache WHERE ID = 2"_s), 1);
    EXPECT_EQ(file.value(u"SELECT DateAlarme FROM tAlarme WHERE ID = 21"_s), u"2024-05-02 08:30:00"_s);
    EXPECT_EQ(links(), u"T1=0 T2=0 T3=0 T4=14 T5=15 E1=21 E2=0"_s) << "the moved alarm is linked again";
    // Alarms 11 and 12 went by their buttons, 13 and 22 by closing. Alarm 21 stays because it was
    // moved, 14, 15 and 30 because they were never listed.
    EXPECT_EQ(alarmIds(), u"14 15 21 30"_s) << "closing acknowledged the two rows left";
}

TEST_F(BellwickListTest, ActionsForAllRows)
{
    // Each case gives the script and the state expected after it: links, alarm rows left, ids of
    // done tasks, and how many alarms now stand at 11:00. Task 5 is done from the start, so it
    // appears in each done list.
    const struct {
        const char16_t *script;
        const char16_t *links;
        const char16_t *alarms;
        const char16_t *done;
        int movedTo11;
    } cases[] = {
        {u"click allAlarmOk", u"T1=0 T2=0 T3=0 T4=14 T5=15 E1=0 E2=0", u"14 15 30", u"5", 0},
        // The events stay listed after Todo Ok for all; closing acknowledges them.
        {u"click allTodoOk;dump;close", u"T1=0 T2=0 T3=0 T4=14 T5=15 E1=0 E2=0", u"14 15 30", u"1 2 3 5", 0},
        {u"time 11:00;click allLater", u"T1=11 T2=12 T3=13 T4=14 T5=15 E1=21 E2=22", u"11 12 13 14 15 21 22 30", u"5",
         5},
        // A quick choice fills the later fields: an hour from now.
        {u"click later60;click allLater", u"T1=11 T2=12 T3=13 T4=14 T5=15 E1=21 E2=22", u"11 12 13 14 15 21 22 30",
         u"5", 5},
    };
    // The cases share one data file, so each pass first restores the tasks, links and alarms that
    // the case before it changed.
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.script).toStdString());
        // Task 5 is left out because it must stay done, otherwise its old alarm would be listed as
        // a sixth row.
        file.exec(u"UPDATE tTache SET Status = 1 WHERE ID <> 5"_s);
        // Task 3 gets alarm 13 again, and event 2 gets 22 below, as in the constructor.
        file.exec(u"UPDATE tTache SET Alarme = 10 + ID"_s);
        file.exec(u"UPDATE tEvent SET Alarme = 20 + ID"_s);
        // Emptied and filled again rather than updated: one case deletes alarms, another moves
        // them, and reinserting an id that is still there would clash.
        file.exec(u"DELETE FROM tAlarme"_s);
        for (const QString &row :
             {u"11|2024-05-01 09:30:00"_s, u"12|2024-04-30 08:00:00"_s, u"13|2024-05-01 10:00:00"_s,
              u"14|2024-05-01 10:30:00"_s, u"15|2024-04-01 08:00:00"_s, u"21|2024-05-01 07:00:00"_s,
              u"22|2024-05-01 09:45:00"_s, u"30|2024-04-01 08:00:00"_s})
            file.exec(u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (%1, '%2')"_s.arg(row.section(u'|', 0, 0),
                                                                                      row.section(u'|', 1)));

        const BellwickResult result = run(QString::fromUtf16(c.script));

        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
        EXPECT_EQ(links(), QString::fromUtf16(c.links));
        EXPECT_EQ(alarmIds(), QString::fromUtf16(c.alarms));
        EXPECT_EQ(rowsText(file, u"SELECT ID FROM tTache WHERE Status = 2 ORDER BY ID"_s).replace(u'\n', u' '),
                  QString::fromUtf16(c.done));
        // Both ways to 11:00 must agree: the time typed in, and later60 counted from the start
        // time, 10:00 plus 60 minutes. Alarm 14 of 10:30 is not listed and so is not moved.
        EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme WHERE DateAlarme = '2024-05-01 11:00:00'"_s),
                  c.movedTo11);
        // Every alarm dealt with leaves its acknowledgement for other devices.
        EXPECT_EQ(file.intValue(
                      u"SELECT count(*) FROM tAlarmAck WHERE substr(Acknowledged, 1, 16) = '2024-05-01 10:00'"_s),
                  5);
        // Snoozed holds the new moment of an alarm set later. An alarm that was acknowledged or
        // whose task was done has no such moment, so those cases count 0.
        EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarmAck WHERE Snoozed = '2024-05-01 11:00:00'"_s),
                  c.movedTo11);
        // Kind 2 is an event, here Dentist. The acknowledgement names the moment the alarm was
        // due, 07:00, even where the alarm itself was moved to 11:00.
        EXPECT_EQ(file.value(u"SELECT Alarm FROM tAlarmAck WHERE Kind = 2 AND Item = 1"_s), u"2024-05-01 07:00:00"_s);
        // Left in place, these rows would make the next case count ten acknowledgements instead of
        // five.
        file.exec(u"DELETE FROM tAlarmAck"_s);
    }
}

TEST_F(BellwickListTest, NothingDueEndsWithoutAWindow)
{
    // The first of March lies before the earliest alarm, that of the first of April, so nothing is
    // due.
    const BellwickResult result = run(u"dump"_s, u"2024-03-01T10:00:00"_s);

    // Exit code 1 tells this end from 0, a window that was dealt with, and from 3, a window the
    // script left open.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.messages.isEmpty());
    EXPECT_TRUE(result.value(u"title"_s).isNull());
    EXPECT_EQ(links(), u"T1=11 T2=12 T3=13 T4=14 T5=15 E1=21 E2=22"_s);
}

TEST_F(BellwickListTest, ALaterStartHandsItsAlarmsToTheOpenWindow)
{
    // The first window stays open until the second program has ended.
    const QTemporaryDir handshake;
    // Only a path so far. The first window's script waits until a file appears there, so creating
    // it is the signal to go on.
    const QString secondEnded = handshake.filePath(u"second-ended"_s);
    std::unique_ptr<QProcess> first = startBellwick({file.path(), alarmListMarker()},
                                                    u"until %1;dump;click allAlarmOk"_s.arg(secondEnded), startTime);
    (void)QTest::qWaitFor([&] { return file.intValue(u"SELECT count(*) FROM tTache WHERE Alarme = 0"_s) >= 3; }, 20000);
    // The wait above gives up after 20 seconds without failing, so this is where a first window
    // that never took its alarms is noticed.
    ASSERT_EQ(links(), u"T1=0 T2=0 T3=0 T4=14 T5=15 E1=0 E2=0"_s) << "the first window took the due alarms";

    // The later task's alarm is moved to a due moment; the second program
    // leaves it to the first window, which has taken it when the second ends.
    file.exec(u"UPDATE tAlarme SET DateAlarme = '2024-05-01 09:50:00' WHERE ID = 14"_s);
    // Returns when the second program has ended, so the file that releases the first window cannot
    // appear too early.
    const BellwickResult second = run(u"dump"_s);
    ASSERT_TRUE(QFile(secondEnded).open(QIODevice::WriteOnly));
    // Handing over counts as success: 0, not the 1 of a start that finds nothing due.
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.value(u"title"_s).isNull()) << "no second window";
    EXPECT_EQ(links(), u"T1=0 T2=0 T3=0 T4=0 T5=15 E1=0 E2=0"_s);

    const BellwickResult result = finishBellwick(*first);
    EXPECT_EQ(result.exitCode, 0);
    // The five alarms due at the start and the one handed over. The dump runs after the signal, so
    // it shows the list as it stands with both.
    EXPECT_EQ(rowsOf(result).size(), 6);
    EXPECT_TRUE(rowsOf(result).contains(u"2024-05-01 09:50:00|Task|Later task"_s));
    // allAlarmOk also acknowledged the alarm that joined later. Only the done task's alarm and the
    // one without an owner remain.
    EXPECT_EQ(alarmIds(), u"15 30"_s);
}

} // namespace
