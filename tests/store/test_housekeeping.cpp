/*
 * Runs the housekeeping of a task database against a real data file and checks which rows move,
 * stay or go: done tasks into the log, alarms without a holder, old log rows and old events. The
 * tests share a fixture that pins the clock and seeds rows through SQL, then call the housekeeping
 * and read the tables back as lists of strings. Table-driven tests empty the tables at the top of
 * each round, because one data file serves the whole test. Undo, rollback after a failed step, the
 * combined run on opening and the command that asks first are covered as well.
 */
#include "store/chousekeeping.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"
#include "store/crecordedchange.h"
#include "store/cundojournal.h"
#include "qstringprinter.h"
#include "scriptedprompt.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Midday, so that "days × 24 hours back" and "days calendar days back" fall
// on the same day.
const QDateTime openingMoment(QDate(2001, 5, 3), QTime(12, 0));

// GoogleTest builds a new fixture object for each test, so rows and triggers left in the data file
// object's tables by one test are not meant to be relied on by another. The clock is set through a
// static call instead, which is why it is set and reset explicitly.
class Housekeeping : public ::testing::Test
{
protected:
    // The expected dates and purge limits below are literals counted from this moment, so they
    // hold only while the clock is pinned.
    void SetUp() override { CClock::setNow(openingMoment); }
    void TearDown() override { CClock::setNow(QDateTime()); }

    void addTask(int id, int status, int alarm = 0)
    {
        // Projet 7, Importance 3, Qui 4 and UpProjet 6 differ from one another, and Numero is the
        // ID plus 100, so a copy that mixed up these columns would show. An alarm of 0 means that
        // the task holds none.
        file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, Importance, Qui, DateCreate,"
                  u" Quand, Status, UpProjet, Alarme) VALUES (%1, %2, 'Task %1', 'About %1', 7, 3, 4,"
                  u" '2001-04-01 00:00:00', '2001-04-20', %3, 6, %4)"_s.arg(id)
                      .arg(id + 100)
                      .arg(status)
                      .arg(alarm));
    }
    void addAlarm(int id)
    {
        file.exec(
            u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (%1, '2001-05-03 09:00:00', 0, 0)"_s.arg(
                id));
    }
    void addEvent(const QString &day, int alarm = 0)
    {
        file.exec(
            u"INSERT INTO tEvent (Event, Qui, Quand, Alarme) VALUES ('On %1', 1, '%1', %2)"_s.arg(day).arg(alarm));
    }
    // No ID is given, so the database assigns it. The day goes into both Tache and Quand, which
    // lets a test recognise the row by either column.
    void addLogRow(const QString &doneDay)
    {
        file.exec(
            u"INSERT INTO tLogTache (Numero, Tache, Projet, Qui, Quand, Status) VALUES (1, 'Done %1', 1, 1, '%1', 2)"_s
                .arg(doneDay));
    }
    // Returns only the first field of each row, so queries that need several columns join them
    // with ||. A failed open is reported with EXPECT, since ASSERT cannot be used in a function
    // that returns a value, and the check of rs then yields an empty list.
    QStringList column(const QString &sql)
    {
        QStringList values;
        std::unique_ptr<CGenRecordSet> rs;
        EXPECT_EQ(file.db.OpenRecordset(rs, sql), 1) << file.error.message().toStdString();
        while (rs && file.db.Next(rs.get()))
            values.append(rs->GetField(0));
        return values;
    }
    int count(const QString &table) { return file.intValue(u"SELECT count(*) FROM "_s + table); }

    TestDataFile file;
};

// Statuses 2, 3 and 5 count as finished and leave tTache, while status 1 stays.
TEST_F(Housekeeping, CopyToLogMovesFinishedTasksColumnByColumn)
{
    addLogRow(u"2001-01-01"_s); // log IDs are the log's own, not the tasks'
    addTask(11, 1);
    addTask(12, 2);
    addTask(13, 3);
    addTask(14, 5);

    ASSERT_TRUE(CHousekeeping(file.db).CopyToLog()) << file.error.message().toStdString();

    EXPECT_EQ(column(u"SELECT ID FROM tTache"_s), QStringList{u"11"_s});
    // Quand is the one task value that changes: the seeded 2001-04-20 becomes the pinned day,
    // without a time. The IDs start at 2 because the seeded log row took 1.
    const QStringList expected = {
        u"2|112|Task 12|About 12|7|3|4|2001-04-01 00:00:00|2001-05-03|2|6"_s,
        u"3|113|Task 13|About 13|7|3|4|2001-04-01 00:00:00|2001-05-03|3|6"_s,
        u"4|114|Task 14|About 14|7|3|4|2001-04-01 00:00:00|2001-05-03|5|6"_s,
    };
    EXPECT_EQ(column(u"SELECT ID || '|' || Numero || '|' || Tache || '|' || Description || '|' || Projet || '|'"
                     u" || Importance || '|' || Qui || '|' || DateCreate || '|' || Quand || '|' || Status || '|'"
                     u" || UpProjet FROM tLogTache WHERE ID > 1 ORDER BY ID"_s),
              expected);
}

TEST_F(Housekeeping, CopyToLogTakesTheUidsOfTheTasksToTheirLogRows)
{
    // Log row 2 was deleted: its ID is not given again, and the UID it
    // left behind stays where it is.
    addLogRow(u"2001-01-01"_s);
    addLogRow(u"2001-01-02"_s);
    file.exec(u"DELETE FROM tLogTache WHERE ID = 2"_s);
    addTask(11, 2);
    addTask(12, 1);
    addTask(13, 3);
    addTask(14, 2);
    file.exec(u"INSERT INTO tIcalUid (Kind, ItemID, UID, Recurrence) VALUES (0, 11, 'a@x', ''), (0, 12, 'b@x', ''),"
              u" (0, 14, 'd@x', ''), (1, 11, 'event@x', ''), (3, 1, 'log@x', ''), (3, 2, 'gone@x', '')"_s);

    // Kind 0 marks a task's UID and kind 3 a log row's. The fixed order makes the lists before the
    // copy, after it and after undo directly comparable.
    const QString uids = u"SELECT Kind || ' ' || ItemID || ' ' || UID FROM tIcalUid ORDER BY Kind, ItemID"_s;
    const QStringList before = column(uids);
    CUndoJournal journal(file.db);
    {
        // The inner block ends the recorded step before undo is called on the journal.
        const CRecordedChange step(file.db, u"Copy to log"_s);
        ASSERT_TRUE(CHousekeeping(file.db).CopyToLog()) << file.error.message().toStdString();
    }

    EXPECT_EQ(column(u"SELECT l.ID || ' ' || l.Tache FROM tLogTache l ORDER BY l.ID"_s),
              (QStringList{u"1 Done 2001-01-01"_s, u"3 Task 11"_s, u"4 Task 13"_s, u"5 Task 14"_s}));
    const QStringList after = column(uids);
    // Task 11 became log row 3, so 0/11 turns into 3/3, and task 14 turns from 0/14 into 3/5. Task
    // 13 had no UID, so log row 4 gets none. The event with item ID 11 keeps its UID, because the
    // kind has to match as well as the ID.
    EXPECT_EQ(after,
              (QStringList{u"0 12 b@x"_s, u"1 11 event@x"_s, u"3 1 log@x"_s, u"3 2 gone@x"_s, u"3 3 a@x"_s,
                           u"3 5 d@x"_s}));

    // The UIDs are part of the step: undone, they are the tasks' again.
    ASSERT_TRUE(journal.undo());
    EXPECT_EQ(column(uids), before);
    ASSERT_TRUE(journal.redo());
    EXPECT_EQ(column(uids), after);
}

TEST_F(Housekeeping, CopyToLogRemovesAlarmsNothingRefersTo)
{
    struct Case {
        const char *name;
        bool doneTaskHasIt;
        bool openTaskHasIt;
        bool eventHasIt;
        bool kept;
    };
    const Case cases[] = {
        {"alarm of the done task", true, false, false, false},
        {"alarm of the done task also held by an open task", true, true, false, true},
        {"alarm of the done task also held by an event", true, false, true, true},
        {"alarm of an event only", false, false, true, true},
        {"alarm of an open task only", false, true, false, true},
        {"alarm nothing refers to", false, false, false, false},
    };
    // Task 1 is always done and task 2 always open, whoever holds alarm 9, so the task and log
    // checks at the end are the same for all cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        file.exec(u"DELETE FROM tTache; DELETE FROM tEvent; DELETE FROM tAlarme; DELETE FROM tLogTache"_s);
        addAlarm(9);
        addTask(1, 2, c.doneTaskHasIt ? 9 : 0);
        addTask(2, 1, c.openTaskHasIt ? 9 : 0);
        addEvent(u"2001-05-10"_s, c.eventHasIt ? 9 : 0);

        ASSERT_TRUE(CHousekeeping(file.db).CopyToLog()) << file.error.message().toStdString();
        EXPECT_EQ(count(u"tAlarme"_s), c.kept ? 1 : 0);
        EXPECT_EQ(column(u"SELECT ID FROM tTache"_s), QStringList{u"2"_s});
        EXPECT_EQ(column(u"SELECT Tache FROM tLogTache"_s), QStringList{u"Task 1"_s});
    }
}

// The alarm cleanup does not depend on a task having moved. Alarm 1 is held by the open task and
// alarm 2 by the event, so only 3 goes.
TEST_F(Housekeeping, CopyToLogWithNothingDoneStillRemovesUnreferencedAlarms)
{
    addAlarm(1);
    addAlarm(2);
    addAlarm(3);
    addTask(1, 1, 1);
    addEvent(u"2001-05-10"_s, 2);

    ASSERT_TRUE(CHousekeeping(file.db).CopyToLog());
    EXPECT_EQ(count(u"tLogTache"_s), 0);
    EXPECT_EQ(count(u"tTache"_s), 1);
    EXPECT_EQ(column(u"SELECT ID FROM tAlarme ORDER BY ID"_s), (QStringList{u"1"_s, u"2"_s}));
}

TEST_F(Housekeeping, FailedCopyToLogLeavesEverythingAsItWas)
{
    // Each trigger makes one step of the copy fail after the earlier ones ran.
    const QString failingSteps[] = {
        u"CREATE TRIGGER refuse BEFORE INSERT ON tLogTache WHEN NEW.Tache = 'Task 3'"
        u" BEGIN SELECT RAISE(ABORT, 'refused'); END"_s,
        u"CREATE TRIGGER refuse BEFORE DELETE ON tTache WHEN OLD.ID = 4"
        u" BEGIN SELECT RAISE(ABORT, 'refused'); END"_s,
        u"CREATE TRIGGER refuse BEFORE DELETE ON tAlarme BEGIN SELECT RAISE(ABORT, 'refused'); END"_s,
    };
    for (const QString &trigger : failingSteps) {
        SCOPED_TRACE(trigger.toStdString());
        file.exec(u"DELETE FROM tTache; DELETE FROM tAlarme; DELETE FROM tLogTache"_s);
        addAlarm(8);
        // Alarm 8 belongs to task 2 alone, so moving that task leaves it without a holder. Without
        // this the trigger on tAlarme would have no delete to refuse.
        for (int id = 1; id <= 5; ++id)
            addTask(id, 2, id == 2 ? 8 : 0);
        // The trigger comes after the seeding, and is dropped before the next round, because it
        // would also refuse the deletes that empty the tables.
        file.exec(trigger);
        // Clears whatever the setup left, so that the error checked below comes from the copy.
        file.error.clear();

        EXPECT_FALSE(CHousekeeping(file.db).CopyToLog());
        EXPECT_NE(file.error.code(), 0);
        EXPECT_TRUE(file.error.message().contains(u"refused"_s)) << file.error.message().toStdString();
        EXPECT_EQ(count(u"tTache"_s), 5);
        EXPECT_EQ(count(u"tLogTache"_s), 0);
        EXPECT_EQ(count(u"tAlarme"_s), 1);

        // Once the cause is gone, the next copy writes each task once.
        file.exec(u"DROP TRIGGER refuse"_s);
        ASSERT_TRUE(CHousekeeping(file.db).CopyToLog());
        EXPECT_EQ(count(u"tTache"_s), 0);
        // Five distinct names and five rows in total together rule out both a missing task and a
        // doubled one.
        EXPECT_EQ(file.intValue(u"SELECT count(DISTINCT Tache) FROM tLogTache"_s), 5);
        EXPECT_EQ(count(u"tLogTache"_s), 5);
        EXPECT_EQ(count(u"tAlarme"_s), 0);
    }
}

TEST_F(Housekeeping, PurgesKeepTheRowsOfTheLastDays)
{
    struct Case {
        const char *name;
        bool log; // the log, otherwise the agenda
        int days;
        QStringList kept;
    };
    // Sixty days back from 2001-05-03 is 2001-03-04, and that day itself is kept while 2001-03-03
    // goes. Zero days differs between the two: the log loses even its row dated 2001-06-01,
    // whereas the agenda keeps today and later.
    const Case cases[] = {
        {"log, 60 days", true, 60, {u"2001-03-04"_s, u"2001-05-02"_s, u"2001-05-03"_s, u"2001-06-01"_s}},
        {"log, 1 day", true, 1, {u"2001-05-02"_s, u"2001-05-03"_s, u"2001-06-01"_s}},
        {"log, 0 days empties it", true, 0, {}},
        {"agenda, 60 days", false, 60, {u"2001-03-04"_s, u"2001-05-02"_s, u"2001-05-03"_s, u"2001-06-01"_s}},
        {"agenda, 0 days keeps today", false, 0, {u"2001-05-03"_s, u"2001-06-01"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        file.exec(u"DELETE FROM tLogTache; DELETE FROM tEvent"_s);
        for (const QString &day : {u"2001-03-03"_s, u"2001-03-04"_s, u"2001-05-02"_s, u"2001-05-03"_s, u"2001-06-01"_s})
            c.log ? addLogRow(day) : addEvent(day);
        CHousekeeping housekeeping(file.db);
        ASSERT_TRUE(c.log ? housekeeping.PurgeLog(c.days) : housekeeping.PurgeAgenda(c.days));
        EXPECT_EQ(column(c.log ? u"SELECT Quand FROM tLogTache ORDER BY Quand"_s
                               : u"SELECT Quand FROM tEvent ORDER BY Quand"_s),
                  c.kept);
    }
}

TEST_F(Housekeeping, OpeningRunsTheStepsThatAreOnInOrder)
{
    struct Case {
        const char *name;
        // The values are, in order: copy on, log purge on, its days, agenda purge on, its days.
        // Empty braces leave the defaults in place.
        CHousekeepingOptions options;
        QStringList log; // Tache of the log rows, by done date
        QStringList tasks;
        int events;
    };
    // The log purge of 0 days shows the order: had it run before the copy, Task 2 would still be
    // in the log.
    const Case cases[] = {
        {"defaults: only old events go", {}, {u"Done 2001-01-10"_s}, {u"Task 1"_s, u"Task 2"_s}, 1},
        {"everything off", {0, 0, 60, 0, 60}, {u"Done 2001-01-10"_s}, {u"Task 1"_s, u"Task 2"_s}, 2},
        {"copy, then a purge of 60 days keeps what was just copied",
         {1, 1, 60, 1, 60},
         {u"Task 2"_s},
         {u"Task 1"_s},
         1},
        {"copy, then a purge of 0 days empties the whole log", {1, 1, 0, 0, 60}, {}, {u"Task 1"_s}, 2},
        {"purge without copy", {0, 1, 60, 0, 60}, {}, {u"Task 1"_s, u"Task 2"_s}, 2},
        {"agenda purge of 0 days", {0, 0, 60, 1, 0}, {u"Done 2001-01-10"_s}, {u"Task 1"_s, u"Task 2"_s}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The row and event of 2001-01-10 are older than 60 days, and the event of 2001-05-03 is
        // today's, which no agenda purge here removes.
        file.exec(u"DELETE FROM tTache; DELETE FROM tEvent; DELETE FROM tLogTache"_s);
        addLogRow(u"2001-01-10"_s);
        addTask(1, 1);
        addTask(2, 2);
        addEvent(u"2001-01-10"_s);
        addEvent(u"2001-05-03"_s);

        EXPECT_TRUE(runOpeningHousekeeping(file.db, c.options)) << file.error.message().toStdString();
        EXPECT_EQ(column(u"SELECT Tache FROM tLogTache ORDER BY Quand"_s), c.log);
        EXPECT_EQ(column(u"SELECT Tache FROM tTache ORDER BY ID"_s), c.tasks);
        EXPECT_EQ(count(u"tEvent"_s), c.events);
    }
}

TEST_F(Housekeeping, CopyToLogCommandAsksFirst)
{
    // The command returns the answer given, so a refusal gives false and must leave both tables
    // untouched. Comparing the whole question list also checks that it asks exactly once.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        file.exec(u"DELETE FROM tTache; DELETE FROM tLogTache"_s);
        addTask(1, 2);
        ScriptedPrompt prompt({yes});

        EXPECT_EQ(runCopyToLogCommand(file.db, prompt), yes);
        EXPECT_EQ(prompt.questions,
                  QStringList{u"You are going to copy the done tasks to the log file. Do you want to continue?"_s});
        EXPECT_EQ(count(u"tTache"_s), yes ? 0 : 1);
        EXPECT_EQ(count(u"tLogTache"_s), yes ? 1 : 0);
    }
}

} // namespace
