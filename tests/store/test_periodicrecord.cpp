/*
 * Checks CPeriodicRecord, a repeating rule kept as a row of tPeriodique, from its display text to
 * its stored form. The first two tests need no data file: they run tables of cases through
 * periodicityText and NextOccurrence. The fixture tests then load rows through loadRules, compare
 * records with Equals and write them with SaveRow. These depend on the clock being set in SetUp,
 * because a new record takes its last copy date from CClock. SaveRow turns the nickname into a
 * user ID, so the users inserted in SetUp must exist before a rule can be stored.
 */
#include "store/cperiodicrecord.h"
#include "core/cclock.h"
#include "periodicrules.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Stored last copy dates hold a day without a time and load as midnight, so expected values are
// built the same way.
QDateTime midnight(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0));
}

// Weekday and month parameters count from 0 while the day of the month counts from 1: (3, 14, 1)
// gives 14 February, and (1, 6, 0) gives Sunday. A periodicity outside 0 to 3 gives an empty text.
TEST(PeriodicityText, NamesOfEveryPeriodicity)
{
    const struct {
        // The meaning of the parameters depends on periodicity: weekly uses param1 as the weekday,
        // monthly uses it as the day, and yearly uses param1 as the day and param2 as the month.
        int periodicity, param1, param2;
        const char16_t *text;
    } cases[] = {
        {0, 0, 0, u"Daily"},
        {1, 0, 0, u"Weekly: Monday"},
        {1, 3, 0, u"Weekly: Thurday"},
        {1, 6, 0, u"Weekly: Sunday"},
        {2, 28, 0, u"Monthly: day 28"},
        {3, 14, 1, u"Yearly: 14, February"},
        {3, 25, 11, u"Yearly: 25, December"},
        {4, 1, 1, u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CPeriodicRecord::periodicityText(c.periodicity, c.param1, c.param2), QString::fromUtf16(c.text));
    EXPECT_EQ(CPeriodicRecord::weekdayNames().size(), 7);
    EXPECT_EQ(CPeriodicRecord::monthNames().size(), 12);
}

// The due date is the first day after the last copy that fits the rule, whatever today is: a daily
// rule last copied on 1 January 2000 is due on 2 January 2000, even when today is in March 2001. A
// day that a month or year lacks is skipped rather than moved, so day 31 goes from March to May
// and 29 February waits for 2004.
TEST(PeriodicNextOccurrence, DueDateAndWhetherToCopyIt)
{
    // 5 March 2001 is a Monday.
    const struct {
        const char *what;
        // Lead time in days. The copy is wanted once today reaches due minus daysBefore: for 14
        // February 2002 and 60 days that is 16 December 2001, so 20 December copies and 15
        // December, 61 days ahead, does not.
        int periodicity, param1, param2, daysBefore;
        QDate last, today;
        QDate due; // invalid: the rule never falls due
        // The expected return value of NextOccurrence, which is separate from the due date: a rule
        // can have a valid due date and still be too early to copy.
        bool copy;
    } cases[] = {
        {"daily, tomorrow", 0, 0, 0, 1, {2001, 3, 5}, {2001, 3, 5}, {2001, 3, 6}, true},
        {"daily, two days ahead", 0, 0, 0, 1, {2001, 3, 6}, {2001, 3, 5}, {2001, 3, 7}, false},
        {"daily, days before 0", 0, 0, 0, 0, {2001, 3, 5}, {2001, 3, 6}, {2001, 3, 6}, true},
        {"daily, long past", 0, 0, 0, 1, {2000, 1, 1}, {2001, 3, 5}, {2000, 1, 2}, true},
        {"weekly Monday from Monday", 1, 0, 0, 6, {2001, 3, 5}, {2001, 3, 6}, {2001, 3, 12}, true},
        {"the Monday after", 1, 0, 0, 6, {2001, 3, 12}, {2001, 3, 6}, {2001, 3, 19}, false},
        {"weekly Wednesday from Wednesday", 1, 2, 0, 7, {2001, 3, 7}, {2001, 3, 7}, {2001, 3, 14}, true},
        {"weekly Sunday from Monday", 1, 6, 0, 1, {2001, 3, 5}, {2001, 3, 5}, {2001, 3, 11}, false},
        {"monthly 28 from 28 January", 2, 28, 0, 1, {2001, 1, 28}, {2001, 3, 27}, {2001, 2, 28}, true},
        {"monthly 28 from 28 February", 2, 28, 0, 1, {2001, 2, 28}, {2001, 3, 27}, {2001, 3, 28}, true},
        {"monthly 5 into January", 2, 5, 0, 7, {2001, 12, 10}, {2001, 12, 30}, {2002, 1, 5}, true},
        {"monthly 20 later this month", 2, 20, 0, 7, {2001, 3, 5}, {2001, 3, 5}, {2001, 3, 20}, false},
        {"monthly day 31 skips short months", 2, 31, 0, 7, {2001, 3, 31}, {2001, 3, 31}, {2001, 5, 31}, false},
        {"monthly day 0 never", 2, 0, 0, 7, {2001, 3, 5}, {2001, 3, 5}, {}, false},
        {"yearly 14 February, 60 days", 3, 14, 1, 60, {2001, 2, 14}, {2001, 12, 20}, {2002, 2, 14}, true},
        {"yearly, 61 days ahead", 3, 14, 1, 60, {2001, 2, 14}, {2001, 12, 15}, {2002, 2, 14}, false},
        {"yearly after the last copy", 3, 14, 1, 1, {2001, 1, 10}, {2001, 2, 13}, {2001, 2, 14}, true},
        {"yearly on the last copy", 3, 14, 1, 1, {2001, 2, 14}, {2001, 2, 13}, {2002, 2, 14}, false},
        {"yearly before the last copy", 3, 14, 1, 1, {2001, 3, 1}, {2002, 2, 13}, {2002, 2, 14}, true},
        {"yearly 29 February", 3, 29, 1, 1, {2001, 3, 1}, {2001, 3, 1}, {2004, 2, 29}, false},
        {"unknown periodicity", 5, 1, 1, 1, {2001, 3, 1}, {2001, 3, 1}, {}, false},
    };
    for (const auto &c : cases) {
        CPeriodicRecord rule;
        rule.periodicity = c.periodicity;
        rule.param1 = c.param1;
        rule.param2 = c.param2;
        rule.daysBefore = c.daysBefore;
        rule.lastCopyDate = QDateTime(c.last, QTime(0, 0));
        QDateTime due;
        EXPECT_EQ(rule.NextOccurrence(c.today, due), c.copy) << c.what;
        // Where the rule never falls due, just the false return value is checked; the content of
        // due is left open.
        if (c.due.isValid()) {
            EXPECT_EQ(due, QDateTime(c.due, QTime(0, 0))) << c.what;
        }
    }
}

/// Users "You" (1) and "O'Brien" (2), project "Home" (1).
class PeriodicRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The time of day is deliberately not midnight, so a date taken from the clock can be told
        // from one loaded out of the table.
        CClock::setNow(QDateTime(QDate(2001, 3, 5), QTime(9, 30)));
        file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('New user', 'You'), ('Pat', 'O''Brien')"_s);
        file.exec(u"INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES ('Home', 0, 0)"_s);
    }
    // The clock is set through a static call and outlives the fixture, so the fixed moment has to
    // be replaced here or it would reach later tests.
    void TearDown() override { CClock::setNow(QDateTime()); }

    QString column(const QString &name, int id)
    {
        return file.value(u"SELECT %1 FROM tPeriodique WHERE ID = %2"_s.arg(name).arg(id));
    }

    // GoogleTest builds a new fixture object for each test, so rows written by one test are not
    // seen by the next.
    TestDataFile file;
};

// Four rows go in and two come out. Kind 0 drops the row whose project 9 does not exist, and kind
// 1 drops the row whose user 9 does not exist.
TEST_F(PeriodicRecordTest, LoadsBothKinds)
{
    file.exec(u"INSERT INTO tPeriodique (Type, ProjetID, Prio, Tache, Description, Qui, Alarme, Periodicite, Param1, "
              "Param2, Heure, JourAvantCopie, DateDerniereCopie) VALUES "
              "(0, 1, 3, 'Water', 'Plants', 2, 1, 1, 3, 0, '', 2, '2001-02-27'), "
              "(1, 0, 7, 'Birthday', '', 1, 0, 3, 14, 1, '14:30', 60, '2001'), "
              "(0, 9, 2, 'Gone project', '', 1, 0, 0, 0, 0, '', 1, '2001-02-27'), "
              "(1, 9, 2, 'Gone user', '', 9, 0, 0, 0, 0, '', 1, '2001-02-27')"_s);

    const QList<CPeriodicRecord> todos = loadRules(file, 0);
    // Must stop the test on a mismatch, since the next line indexes the list.
    ASSERT_EQ(todos.size(), 1);
    const CPeriodicRecord &todo = todos[0];
    EXPECT_EQ(todo.id, 1);
    EXPECT_EQ(todo.kind, 0);
    EXPECT_EQ(todo.projectId, 1);
    EXPECT_EQ(todo.priority, 3);
    EXPECT_EQ(todo.text, u"Water"_s);
    EXPECT_EQ(todo.displayText, u"Water"_s);
    EXPECT_EQ(todo.description, u"Plants"_s);
    EXPECT_EQ(todo.nickname, u"O'Brien"_s);
    EXPECT_EQ(todo.alarmFlag, 1);
    EXPECT_EQ(todo.periodicity, 1);
    EXPECT_EQ(todo.param1, 3);
    EXPECT_EQ(todo.periodicityDisplay, u"Weekly: Thurday"_s);
    EXPECT_EQ(todo.daysBefore, 2);
    EXPECT_EQ(todo.lastCopyDate, midnight(2001, 2, 27));
    EXPECT_EQ(todo.projectName, u"Home"_s);

    // Events are listed whatever their project; a rule without its user is not.
    const QList<CPeriodicRecord> events = loadRules(file, 1);
    ASSERT_EQ(events.size(), 1);
    const CPeriodicRecord &event = events[0];
    // The row stores priority 7, which is outside the known codes and loads as 1.
    EXPECT_EQ(event.priority, 1);
    EXPECT_EQ(event.time, u"14:30"_s);
    EXPECT_EQ(event.periodicityDisplay, u"Yearly: 14, February"_s);
    EXPECT_TRUE(event.projectName.isEmpty());
    // A last copy date that is not a full date leaves the record's own.
    EXPECT_EQ(event.lastCopyDate, CClock::now());
}

TEST_F(PeriodicRecordTest, EqualsComparesTheRule)
{
    CPeriodicRecord base(CPeriodicRecord::Todo, 1);
    base.id = 4;
    base.text = u"Water"_s;
    base.nickname = u"You"_s;
    base.projectName = u"Home"_s;
    // Derives displayText and periodicityDisplay from the fields set above; CopyFrom then carries
    // the results over, as the checks on the copy show.
    base.updateTexts();

    CPeriodicRecord copy;
    copy.CopyFrom(base);
    EXPECT_TRUE(copy.Equals(base));
    EXPECT_EQ(copy.lastCopyDate, base.lastCopyDate);
    EXPECT_EQ(copy.displayText, u"Water"_s);
    EXPECT_EQ(copy.periodicityDisplay, u"Daily"_s);

    // Each entry changes one field to a value that base does not have, so a field left out of
    // Equals shows up by its index. The change from Water to water also pins the comparison as
    // case sensitive.
    const std::function<void(CPeriodicRecord &)> compared[] = {
        [](CPeriodicRecord &r) { r.id = 5; },
        [](CPeriodicRecord &r) { r.projectId = 2; },
        [](CPeriodicRecord &r) { r.priority = 1; },
        [](CPeriodicRecord &r) { r.kind = 1; },
        [](CPeriodicRecord &r) { r.periodicity = 2; },
        [](CPeriodicRecord &r) { r.param1 = 1; },
        [](CPeriodicRecord &r) { r.param2 = 1; },
        [](CPeriodicRecord &r) { r.time = u"08:00"_s; },
        [](CPeriodicRecord &r) { r.text = u"water"_s; },
        [](CPeriodicRecord &r) { r.description = u"x"_s; },
        [](CPeriodicRecord &r) { r.projectName = u"Work"_s; },
        [](CPeriodicRecord &r) { r.nickname = u"O'Brien"_s; },
        [](CPeriodicRecord &r) { r.alarmFlag = 1; },
        [](CPeriodicRecord &r) { r.daysBefore = 6; },
        // The timed refresh must bring a row object's last copy date up to date.
        [](CPeriodicRecord &r) { r.lastCopyDate = r.lastCopyDate.addDays(9); },
    };
    for (size_t i = 0; i < std::size(compared); ++i) {
        // A fresh copy per round keeps an earlier change from hiding that a later one goes
        // unnoticed.
        CPeriodicRecord other;
        other.CopyFrom(base);
        compared[i](other);
        EXPECT_FALSE(other.Equals(base)) << "change " << i;
    }
    CPeriodicRecord other;
    other.CopyFrom(base);
    // Same day, other time: Equals looks at the day of the last copy. The two display texts are
    // ignored as well, being derived from fields already compared.
    other.lastCopyDate = QDateTime(other.lastCopyDate.date(), QTime(0, 0));
    other.displayText = u"other"_s;
    other.periodicityDisplay = u"other"_s;
    EXPECT_TRUE(other.Equals(base));
}

TEST_F(PeriodicRecordTest, SavesNewAndEditedRules)
{
    CPeriodicRecord rule(CPeriodicRecord::Event);
    EXPECT_EQ(rule.priority, 2);
    EXPECT_EQ(rule.daysBefore, 1);
    EXPECT_EQ(rule.lastCopyDate, CClock::now());
    rule.text = u"Meeting"_s;
    rule.description = u"Room 'B'"_s;
    rule.nickname = u"O'Brien"_s;
    rule.alarmFlag = 1;
    rule.periodicity = CPeriodicRecord::Weekly;
    rule.param1 = 4;
    rule.time = u"14:30"_s;
    rule.daysBefore = 6;
    // Starts as true so that the check for false proves SaveRow sets it.
    bool changed = true;
    ASSERT_TRUE(rule.SaveRow(file.db, changed, true)) << file.error.message().toStdString();
    EXPECT_FALSE(changed);
    EXPECT_EQ(rule.id, 1);
    // Joining the columns checks the whole row at once. In SQLite a NULL in one of them would make
    // the joined text NULL, so this also shows that no column was left unset.
    EXPECT_EQ(file.value(u"SELECT Type || '|' || ProjetID || '|' || Prio || '|' || Tache || '|' || Description || '|' "
                         "|| Qui || '|' || Alarme || '|' || Periodicite || '|' || Param1 || '|' || Param2 || '|' || "
                         "Heure || '|' || JourAvantCopie || '|' || DateDerniereCopie FROM tPeriodique"_s),
              u"1|0|2|Meeting|Room 'B'|2|1|1|4|0|14:30|6|2001-03-05"_s);

    const QList<CPeriodicRecord> loaded = loadRules(file, 1);
    ASSERT_EQ(loaded.size(), 1);
    // The loaded rule has midnight as its last copy time and the saved one 9:30; they are equal
    // because just the day counts.
    EXPECT_TRUE(loaded[0].Equals(rule));

    rule.periodicity = CPeriodicRecord::Monthly;
    rule.param1 = 28;
    rule.nickname = u"You"_s;
    rule.lastCopyDate = midnight(2001, 3, 28);
    // With isNew false the row with the rule's ID is updated in place, so the count stays at 1.
    ASSERT_TRUE(rule.SaveRow(file.db, changed, false));
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tPeriodique"_s), 1);
    EXPECT_EQ(column(u"Periodicite"_s, 1), u"2"_s);
    EXPECT_EQ(column(u"Param1"_s, 1), u"28"_s);
    EXPECT_EQ(column(u"Qui"_s, 1), u"1"_s);
    EXPECT_EQ(column(u"DateDerniereCopie"_s, 1), u"2001-03-28"_s);
}

TEST_F(PeriodicRecordTest, UnknownNicknameWritesNothing)
{
    CPeriodicRecord rule(CPeriodicRecord::Todo, 1);
    // Pasted unescaped between quotes, this text would turn the user search into a condition that
    // is true for every row. It has to be compared as plain text and match nobody.
    rule.nickname = u"Nobody' OR '1'='1"_s;
    bool changed = true;
    EXPECT_FALSE(rule.SaveRow(file.db, changed, true));
    EXPECT_FALSE(changed);
    EXPECT_EQ(rule.id, 0);
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tPeriodique"_s), 0);
}

} // namespace
