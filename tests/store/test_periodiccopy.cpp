/*
 * Checks how periodic rules in tPeriodique become tasks and events. A test sets today's date, adds
 * rules with the date of their last copy, runs copyPeriodicItems() and reads the tables back with
 * SQL. A rule yields its occurrences after that last date, up to today plus its days in advance,
 * and the date then moves to the newest copy. That stored date is what keeps a second run, or a
 * second program, from copying again. The later tests compare the contents of whole tables to show
 * that a run which fails or dies leaves nothing behind.
 */
#include "store/periodiccopy.h"
#include "appstate/cappstate.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"
#include "periodicrules.h"
#include "testdatafile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <latch>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

/// The first column of the rows sql returns, joined by ",".
QString list(TestDataFile &f, const QString &sql)
{
    std::unique_ptr<CGenRecordSet> rs;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. The loop below
    // therefore tests rs itself, in case the query failed.
    EXPECT_EQ(f.db.OpenRecordset(rs, sql), 1) << f.error.message().toStdString();
    QStringList values;
    while (rs && f.db.Next(rs.get()))
        values.append(rs->GetField(0));
    return values.join(u',');
}

/// Everything the copy may write, to compare files.
QString contents(TestDataFile &f)
{
    // In SQL a NULL makes the whole joined text NULL, and group_concat leaves NULLs out. Without
    // ifnull a task that has no number would be missing from the comparison.
    return list(f, u"SELECT group_concat(ID || ':' || ifnull(Numero, '') || ':' || Quand, ';') FROM tTache"_s) + u'/'
        + list(f, u"SELECT group_concat(ID || ':' || Quand, ';') FROM tEvent"_s) + u'/'
        + list(f, u"SELECT group_concat(ID || ':' || DateAlarme, ';') FROM tAlarme"_s) + u'/'
        + list(f, u"SELECT group_concat(ID || ':' || DateDerniereCopie, ';') FROM tPeriodique"_s) + u'/'
        + list(f, u"SELECT group_concat(ID || ':' || ifnull(MaxTaches, ''), ';') FROM tProjet"_s);
}

/// Users "You" (1) and "Pat" (2); top project Home (1) with sub-project
/// Garden (2) and under it Trees (3); top project Work (4) whose MaxTaches
/// is 20; project Stray (5) whose parent is gone.
class PeriodicCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The rows get their ids in the order of insertion, starting from 1. The UpProjet values
        // and the project and user numbers in the rules rely on that.
        file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('New user', 'You'), ('Pat', 'Pat')"_s);
        file.exec(u"INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES ('Home', 0, 0), ('Garden', 0, 1), "
                  "('Trees', 0, 2), ('Work', 20, 0), ('Stray', 0, 99)"_s);
    }
    void TearDown() override { CClock::setNow(QDateTime()); }

    // The time is not midnight, so the DateCreate values ending in 00:00:00 that are expected
    // further down show that the copy takes just the day.
    static void setToday(const QDate &day) { CClock::setNow(QDateTime(day, QTime(7, 45))); }

    // The leading "::" is needed, as the member hides the free function of the same name. The same
    // goes for list() and contents() below.
    int addRule(const PeriodicRule &rule) { return ::addRule(file, rule); }

    bool copy()
    {
        // Reports the database error here and also returns the result, so that a test can stop
        // with ASSERT_TRUE.
        const bool copied = copyPeriodicItems(file.db);
        EXPECT_TRUE(copied) << file.error.message().toStdString();
        return copied;
    }

    QString list(const QString &sql) { return ::list(file, sql); }
    QString contents() { return ::contents(file); }

    QString lastCopy(int rule)
    {
        return file.value(u"SELECT DateDerniereCopie FROM tPeriodique WHERE ID = %1"_s.arg(rule));
    }

    /// A few rules of both kinds that all have occurrences to copy on 15 March 2001.
    void addRulesOfBothKinds()
    {
        // With one day in advance the copies reach 16 March: 11 daily tasks from the 6th, 6 weekly
        // ones on the Wednesdays from 7 February to 14 March, and 15 events from the 2nd.
        setToday(QDate(2001, 3, 15));
        addRule({.text = u"Daily todo"_s, .alarm = 1, .last = QDate(2001, 3, 5)});
        addRule({.project = 4, .text = u"Weekly todo"_s, .periodicity = 1, .param1 = 2, .last = QDate(2001, 2, 1)});
        addRule({.kind = 1, .text = u"Daily event"_s, .alarm = 1, .time = u"09:15"_s, .last = QDate(2001, 3, 1)});
    }

    TestDataFile file;
};

TEST_F(PeriodicCopyTest, OccurrencesOfEachPeriodicity)
{
    // Periodicity 0 is daily, 1 weekly with param1 counting from Monday as 0, 2 monthly with the
    // day in param1, and 3 yearly with the day in param1 and the month in param2, counting from 0.
    // For the 60 days before: 20 December plus 60 days is 18 February, so 14 February 2002 is due.
    // An occurrence on the last copy date itself is not made again, and a rule with nothing to
    // copy keeps its date.
    const struct {
        const char *what;
        QDate today;
        PeriodicRule rule;
        const char16_t *dueDates;
        const char16_t *lastCopy;
    } cases[] = {
        {"daily ten days behind",
         {2001, 3, 15},
         {.last = QDate(2001, 3, 5)},
         u"2001-03-06,2001-03-07,2001-03-08,2001-03-09,2001-03-10,2001-03-11,2001-03-12,2001-03-13,2001-03-14,"
         "2001-03-15,2001-03-16",
         u"2001-03-16"},
        {"weekly Monday on a Tuesday",
         {2001, 3, 6},
         {.kind = 1, .periodicity = 1, .param1 = 0, .daysBefore = 6, .last = QDate(2001, 3, 5)},
         u"2001-03-12",
         u"2001-03-12"},
        {"monthly 28 from 28 January",
         {2001, 4, 27},
         {.periodicity = 2, .param1 = 28, .last = QDate(2001, 1, 28)},
         u"2001-02-28,2001-03-28,2001-04-28",
         u"2001-04-28"},
        {"yearly 14 February 60 days before",
         {2001, 12, 20},
         {.kind = 1, .periodicity = 3, .param1 = 14, .param2 = 1, .daysBefore = 60, .last = QDate(2001, 2, 14)},
         u"2002-02-14",
         u"2002-02-14"},
        {"yearly after the last copy date",
         {2001, 2, 13},
         {.periodicity = 3, .param1 = 14, .param2 = 1, .last = QDate(2001, 1, 10)},
         u"2001-02-14",
         u"2001-02-14"},
        {"yearly on the last copy date",
         {2001, 2, 13},
         {.periodicity = 3, .param1 = 14, .param2 = 1, .last = QDate(2001, 2, 14)},
         u"",
         u"2001-02-14"},
        {"yearly before the last copy date",
         {2002, 2, 13},
         {.kind = 1, .periodicity = 3, .param1 = 14, .param2 = 1, .last = QDate(2001, 3, 1)},
         u"2002-02-14",
         u"2002-02-14"},
        {"new weekly Wednesday rule on a Wednesday",
         {2001, 3, 7},
         {.periodicity = 1, .param1 = 2, .daysBefore = 6, .last = QDate(2001, 3, 7)},
         u"",
         u"2001-03-07"},
    };
    for (const auto &c : cases) {
        // Each case starts without rules or items, so the dates listed below belong to its own
        // rule.
        file.exec(u"DELETE FROM tPeriodique; DELETE FROM tTache; DELETE FROM tEvent"_s);
        setToday(c.today);
        const int rule = addRule(c.rule);
        ASSERT_TRUE(copy()) << c.what;
        // Rules of kind 0 make tasks, those of kind 1 make events.
        const QString table = c.rule.kind == 0 ? u"tTache"_s : u"tEvent"_s;
        EXPECT_EQ(list(u"SELECT Quand FROM %1 ORDER BY Quand"_s.arg(table)), QString::fromUtf16(c.dueDates)) << c.what;
        EXPECT_EQ(lastCopy(rule), QString::fromUtf16(c.lastCopy)) << c.what;
    }
}

TEST_F(PeriodicCopyTest, ATodoRepeatingFromCompletionWaitsForItsCopyToBeDone)
{
    // Weekly on Mondays, copied six days ahead; 5 March 2001 is a Monday.
    setToday(QDate(2001, 3, 6));
    const PeriodicRule weekly{.text = u"Weekly review"_s, .periodicity = 1, .param1 = 0, .daysBefore = 6};
    const int fromCompletion = addRule(weekly);
    // Mode 1 makes the rule wait for completion. The second rule gets no row in this table and
    // goes by its due dates.
    file.exec(u"INSERT INTO tPeriodiqueRepeat (Periodique, Mode) VALUES (%1, 1)"_s.arg(fromCompletion));
    PeriodicRule byDueDate = weekly;
    byDueDate.text = u"Weekly chores"_s;
    addRule(byDueDate);
    // The text is left open as %1, so one query serves both rules.
    const QString copies = u"SELECT Quand FROM tTache WHERE Tache = '%1' ORDER BY Quand"_s;
    ASSERT_TRUE(copy());
    EXPECT_EQ(list(copies.arg(weekly.text)), u"2001-03-12"_s);

    // Weeks go by with the copy open: nothing more is copied of it.
    setToday(QDate(2001, 3, 27));
    // 27 March plus six days is 2 April. The rule that goes by due dates catches up with the
    // Mondays 19 and 26 March and 2 April.
    ASSERT_TRUE(copy());
    EXPECT_EQ(list(copies.arg(weekly.text)), u"2001-03-12"_s);
    EXPECT_EQ(list(copies.arg(byDueDate.text)), u"2001-03-12,2001-03-19,2001-03-26,2001-04-02"_s);

    // Done: the next is the first occurrence from today on, the ones that
    // came meanwhile are not made.
    file.exec(u"UPDATE tTache SET Status = 2 WHERE Tache = 'Weekly review'"_s);
    ASSERT_TRUE(copy());
    EXPECT_EQ(list(copies.arg(weekly.text)), u"2001-03-12,2001-04-02"_s);
    EXPECT_EQ(lastCopy(fromCompletion), u"2001-04-02"_s);
    // The copy for 2 April is open now, so another run must add nothing.
    ASSERT_TRUE(copy());
    EXPECT_EQ(list(copies.arg(weekly.text)), u"2001-03-12,2001-04-02"_s) << "one open copy at a time";
}

TEST_F(PeriodicCopyTest, StoredValuesOutsideTheDialogsRangesAreCorrectedAndReportedOnce)
{
    setToday(QDate(2001, 3, 15));
    // Unchecked, this rule would ask for two thousand million daily tasks. It is cut to 1000 days,
    // which gives 1001 tasks as today counts too.
    const int far = addRule({.text = u"Far ahead"_s, .daysBefore = 2000000000, .last = QDate(2001, 3, 14)});
    const int negative = addRule({.text = u"Negative"_s, .daysBefore = -5, .last = QDate(2001, 3, 14)});
    const int monthly = addRule({.text = u"Day"_s, .periodicity = 2, .param1 = 2000000000, .last = QDate(2001, 3, 1)});
    // param2 is the largest int, so even adding 1 to get a month counted from 1 would overflow. It
    // becomes 11, which is December.
    const int yearly = addRule(
        {.text = u"Month"_s, .periodicity = 3, .param1 = 15, .param2 = 2147483647, .last = QDate(2000, 12, 20)});
    const int weekly = addRule({.text = u"Weekday"_s, .periodicity = 1, .param1 = -7, .last = QDate(2001, 3, 12)});
    const int sound = addRule({.text = u"In range"_s, .last = QDate(2001, 3, 14)});

    // Receives the texts of the rules that were corrected. They are sorted before comparing, so
    // the test does not depend on the order in which rules are handled.
    QStringList corrected;
    ASSERT_TRUE(copyPeriodicItems(file.db, &corrected)) << file.error.message().toStdString();
    corrected.sort();
    EXPECT_EQ(corrected, QStringList({u"Day"_s, u"Far ahead"_s, u"Month"_s, u"Negative"_s, u"Weekday"_s}));
    const struct {
        int rule;
        QString stored; // JourAvantCopie, Param1, Param2 once corrected
        int tasks;
    } cases[] = {
        {far, u"1000,0,0"_s, 1001},                            // today up to 1000 days ahead
        {negative, u"0,0,0"_s, 1},  {monthly, u"1,31,0"_s, 0}, // 31 March is more than a day ahead
        {yearly, u"1,15,11"_s, 0},                             // 15 December
        {weekly, u"1,0,0"_s, 0},                               // next Monday, 19 March
        {sound, u"1,0,0"_s, 2},                                // today and tomorrow
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(file.value(
                      u"SELECT JourAvantCopie || ',' || Param1 || ',' || Param2 FROM tPeriodique WHERE ID = %1"_s.arg(
                          c.rule)),
                  c.stored);
        // The tasks are found by the text of their rule, which works because the six texts differ.
        EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tTache WHERE Tache = (SELECT Tache FROM tPeriodique WHERE "
                                "ID = %1)"_s.arg(c.rule)),
                  c.tasks);
    }

    // The corrected values are stored: the next opening has nothing to say.
    const QString before = contents();
    // Emptied first, so that a text found in it afterwards could only come from the second run.
    corrected.clear();
    ASSERT_TRUE(copyPeriodicItems(file.db, &corrected));
    EXPECT_EQ(corrected, QStringList());
    EXPECT_EQ(contents(), before);
}

TEST_F(PeriodicCopyTest, CopiedTasksAndEventsCarryTheRule)
{
    setToday(QDate(2001, 3, 5));
    // Trees lies under Garden, which lies under Home, so these tasks are numbered in Home. Last
    // copied on the 3rd, the rule yields the 4th, 5th and 6th, numbered 1 to 3.
    addRule({.project = 3, .priority = 3, .text = u"Prune"_s, .user = 2, .last = QDate(2001, 3, 3)});
    addRule({.project = 4, .priority = 3, .text = u"Report"_s, .last = QDate(2001, 3, 4)});
    addRule({.project = 5, .priority = 3, .text = u"Stray"_s, .last = QDate(2001, 3, 4)});
    addRule({.kind = 1, .priority = 3, .text = u"Call"_s, .user = 2, .time = u"14:30"_s, .last = QDate(2001, 3, 4)});
    ASSERT_TRUE(copy());

    // Numbered per top project, from its MaxTaches; a project outside the
    // tree gets no top project and no number.
    EXPECT_EQ(list(u"SELECT Tache || '|' || Projet || '|' || UpProjet || '|' || ifnull(Numero, '') || '|' || Qui || "
                   "'|' || Importance || '|' || Description || '|' || Status || '|' || Alarme || '|' || DateCreate "
                   "FROM tTache ORDER BY ID"_s),
              u"Prune|3|1|1|2|3|About it|1|0|2001-03-05 00:00:00,Prune|3|1|2|2|3|About it|1|0|2001-03-05 00:00:00,"
              "Prune|3|1|3|2|3|About it|1|0|2001-03-05 00:00:00,Report|4|4|21|1|3|About it|1|0|2001-03-05 00:00:00,"
              "Report|4|4|22|1|3|About it|1|0|2001-03-05 00:00:00,Stray|5|0||1|3|About it|1|0|2001-03-05 00:00:00,"
              "Stray|5|0||1|3|About it|1|0|2001-03-05 00:00:00"_s);
    // The highest number given is written back to the top project, so later tasks go on from
    // there: Home ends at 3, and Work goes from 20 to 22.
    EXPECT_EQ(file.intValue(u"SELECT MaxTaches FROM tProjet WHERE ID = 1"_s), 3);
    EXPECT_EQ(file.intValue(u"SELECT MaxTaches FROM tProjet WHERE ID = 4"_s), 22);
    EXPECT_EQ(list(u"SELECT Event || '|' || Quand || '|' || Temps || '|' || Qui || '|' || Importance || '|' || "
                   "Description || '|' || Alarme FROM tEvent ORDER BY ID"_s),
              u"Call|2001-03-05|14:30|2|3|About it|0,Call|2001-03-06|14:30|2|3|About it|0"_s);
}

TEST_F(PeriodicCopyTest, AlarmsOfCopiedItems)
{
    setToday(QDate(2001, 3, 5));
    // Each rule yields one item, on 6 March. The alarm of an event without a time is set to 08:00,
    // that of a timed event to its time and that of a task to midnight.
    const struct {
        PeriodicRule rule;
        const char16_t *table;
        const char16_t *alarm;
    } cases[] = {
        {{.kind = 1, .text = u"All day"_s, .alarm = 1, .last = QDate(2001, 3, 5)}, u"tEvent", u"2001-03-06 08:00:00"},
        {{.kind = 1, .text = u"Timed"_s, .alarm = 1, .time = u"14:30"_s, .last = QDate(2001, 3, 5)},
         u"tEvent",
         u"2001-03-06 14:30:00"},
        {{.text = u"Todo"_s, .alarm = 1, .last = QDate(2001, 3, 5)}, u"tTache", u"2001-03-06 00:00:00"},
        {{.text = u"Silent"_s, .alarm = 0, .last = QDate(2001, 3, 5)}, u"tTache", u""},
    };
    for (const auto &c : cases)
        addRule(c.rule);
    ASSERT_TRUE(copy());
    for (const auto &c : cases) {
        const QString table = QString::fromUtf16(c.table);
        const QString textColumn = table == u"tTache"_s ? u"Tache"_s : u"Event"_s;
        // The item's Alarme column holds the id of its alarm. The inner join drops an item without
        // one, so the silent rule gives an empty list.
        EXPECT_EQ(list(u"SELECT tAlarme.DateAlarme || '|' || tAlarme.Periode || '|' || tAlarme.Parametre FROM %1 "
                       "INNER JOIN tAlarme ON %1.Alarme = tAlarme.ID WHERE %1.%2 = %3"_s
                           .arg(table, textColumn, CGenDatabase::quote(c.rule.text))),
                  c.alarm[0] ? QString::fromUtf16(c.alarm) + u"|0|0"_s : QString())
            << c.rule.text.toStdString();
    }
    // Three alarms for four items: the silent rule must not leave a row that no item refers to.
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme"_s), 3);
}

TEST_F(PeriodicCopyTest, EveryUsersRulesButNoneWithoutProjectOrUser)
{
    setToday(QDate(2001, 3, 5));
    // The filter is set to user 2, yet the rules of user 1 must be copied as well.
    appState().userFilter = 2;
    addRule({.text = u"Mine"_s, .user = 1, .last = QDate(2001, 3, 4)});
    addRule({.text = u"Pat's"_s, .user = 2, .last = QDate(2001, 3, 4)});
    addRule({.kind = 1, .text = u"My event"_s, .user = 1, .last = QDate(2001, 3, 4)});
    const int removedProject = addRule({.project = 77, .text = u"Removed project"_s, .last = QDate(2001, 3, 4)});
    const int removedUser = addRule({.text = u"Removed user"_s, .user = 9, .last = QDate(2001, 3, 4)});
    // The missing project stops a task rule but not an event rule, which is copied for the 5th and
    // 6th.
    const int eventWithoutProject =
        addRule({.kind = 1, .project = 77, .text = u"Event anywhere"_s, .last = QDate(2001, 3, 4)});
    ASSERT_TRUE(copy());

    EXPECT_EQ(list(u"SELECT DISTINCT Tache FROM tTache ORDER BY Tache"_s), u"Mine,Pat's"_s);
    EXPECT_EQ(list(u"SELECT DISTINCT Event FROM tEvent ORDER BY Event"_s), u"Event anywhere,My event"_s);
    // A rule that is passed over keeps its last copy date, as nothing was made from it.
    EXPECT_EQ(lastCopy(removedProject), u"2001-03-04"_s);
    EXPECT_EQ(lastCopy(removedUser), u"2001-03-04"_s);
    EXPECT_EQ(lastCopy(eventWithoutProject), u"2001-03-06"_s);
}

TEST_F(PeriodicCopyTest, ASecondRunTheSameDayCreatesNothing)
{
    addRulesOfBothKinds();
    ASSERT_TRUE(copy());
    const QString afterFirst = contents();
    ASSERT_TRUE(copy());
    EXPECT_EQ(contents(), afterFirst);

    // Another connection, as when the file is opened again.
    CDbError error;
    // This connection knows nothing of the first run except what the file holds, so the rules'
    // stored dates alone must prevent new copies.
    CGenDatabase other(&error);
    ASSERT_EQ(other.OpenDatabase(file.path()), 1);
    ASSERT_TRUE(copyPeriodicItems(other));
    EXPECT_EQ(contents(), afterFirst);

    // The next day brings exactly the next occurrence of each daily rule.
    const int tasks = file.intValue(u"SELECT count(*) FROM tTache"_s);
    const int events = file.intValue(u"SELECT count(*) FROM tEvent"_s);
    // Copies now reach 17 March, one more day for the daily task and the daily event. The weekly
    // rule adds nothing, as its next Wednesday is the 21st.
    setToday(QDate(2001, 3, 16));
    ASSERT_TRUE(copy());
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tTache"_s), tasks + 1);
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tEvent"_s), events + 1);
}

TEST_F(PeriodicCopyTest, TwoProgramsCopyingAtOnceCopyOnce)
{
    addRulesOfBothKinds();
    // The reference result: the same starting file, copied by one program alone. Its own database
    // is closed and removed first because QFile::copy() does not overwrite an existing file.
    TestDataFile alone;
    ASSERT_EQ(alone.db.CloseDatabase(), 1);
    ASSERT_TRUE(QFile::remove(alone.path()));
    ASSERT_TRUE(QFile::copy(file.path(), alone.path()));
    ASSERT_EQ(alone.db.OpenDatabase(alone.path()), 1);
    ASSERT_TRUE(copyPeriodicItems(alone.db)) << alone.error.message().toStdString();

    std::latch opened(2);
    auto program = [this, &opened] {
        CDbError error;
        CGenDatabase db(&error);
        // EXPECT lets the thread go on to the latch even if opening fails. Leaving here would keep
        // the other thread waiting forever.
        EXPECT_EQ(db.OpenDatabase(file.path()), 1);
        // Neither thread starts to copy before both have the file open, so that the two runs
        // really compete.
        opened.arrive_and_wait();
        EXPECT_TRUE(copyPeriodicItems(db)) << error.message().toStdString();
    };
    std::thread one(program);
    std::thread two(program);
    // Both threads use the latch by reference and write to the file, so they must have ended
    // before the results are read.
    one.join();
    two.join();
    EXPECT_EQ(::contents(file), ::contents(alone));
}

TEST_F(PeriodicCopyTest, AFailureInTheMiddleKeepsNothing)
{
    // Each trigger breaks the copy at a different kind of write. RAISE(ABORT) takes back just the
    // failing statement, so the rows written earlier in the run disappear only if the copy rolls
    // back as a whole.
    const struct {
        const char *where;
        const char16_t *trigger;
    } cases[] = {
        {"fifth task",
         u"CREATE TRIGGER fail AFTER INSERT ON tTache WHEN (SELECT count(*) FROM tTache) >= 5 "
         "BEGIN SELECT RAISE(ABORT, 'injected'); END"},
        {"first event", u"CREATE TRIGGER fail AFTER INSERT ON tEvent BEGIN SELECT RAISE(ABORT, 'injected'); END"},
        {"third alarm",
         u"CREATE TRIGGER fail AFTER INSERT ON tAlarme WHEN (SELECT count(*) FROM tAlarme) >= 3 "
         "BEGIN SELECT RAISE(ABORT, 'injected'); END"},
        {"saving a rule",
         u"CREATE TRIGGER fail BEFORE UPDATE OF DateDerniereCopie ON tPeriodique "
         "BEGIN SELECT RAISE(ABORT, 'injected'); END"},
    };
    addRulesOfBothKinds();
    const QString before = contents();
    for (const auto &c : cases) {
        file.exec(QString::fromUtf16(c.trigger));
        // Cleared so that the message checked below comes from this case and not from the one
        // before.
        file.error.clear();
        EXPECT_FALSE(copyPeriodicItems(file.db)) << c.where;
        EXPECT_TRUE(file.error.message().contains(u"injected"_s)) << c.where;
        EXPECT_EQ(contents(), before) << c.where;
        // The next case creates a trigger with the same name, and the last copy has to run without
        // one.
        file.exec(u"DROP TRIGGER fail"_s);
    }
    // Working again on the same connection shows that the failed runs left no transaction open.
    ASSERT_TRUE(copy());
    EXPECT_NE(contents(), before);
}

TEST_F(PeriodicCopyTest, ACrashInTheMiddleLeavesTheFileAsBefore)
{
    addRulesOfBothKinds();
    const QString before = contents();
    // An open SQLite connection must not be carried across fork(), so the parent closes its own
    // and the child opens another.
    ASSERT_EQ(file.db.CloseDatabase(), 1);

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The program dies while it writes the fifth task.
        CDbError error;
        CGenDatabase db(&error);
        if (db.OpenDatabase(file.path()) != 1)
            _exit(1);
        // Static because the hook is a plain C function pointer, so the lambda cannot capture a
        // counter.
        static int inserted = 0;
        sqlite3_update_hook(
            db.handle(),
            [](void *, int operation, const char *, const char *table, sqlite3_int64) {
                // _exit() ends the process at once, without destructors or a rollback, as a crash
                // would. The code 42 tells this planned end from 1, when the file could not be
                // opened, and from 2, when the copy came to its end.
                if (operation == SQLITE_INSERT && qstrcmp(table, "tTache") == 0 && ++inserted == 5)
                    _exit(42);
            },
            nullptr);
        copyPeriodicItems(db);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42);
    // The journal left behind shows that the child died inside a transaction. SQLite uses it to
    // restore the file when the database is next opened and read.
    EXPECT_TRUE(QFile::exists(file.path() + u"-journal"_s));

    ASSERT_EQ(file.db.OpenDatabase(file.path()), 1) << file.error.message().toStdString();
    EXPECT_EQ(contents(), before);
    ASSERT_TRUE(copy());
    // The new run makes the full set of daily tasks, 6 to 16 March, with none lost or doubled by
    // the broken one.
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tTache WHERE Tache = 'Daily todo'"_s), 11);
}

} // namespace
