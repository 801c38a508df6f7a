#include "store/ctaskrow.h"
#include "store/ceventrecord.h"
#include "store/rowsaving.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"
#include "testdatafile.h"

#include <QDir>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// LoadRow takes values by position, so the order of these columns matters. The inner joins leave
// out a task whose user or project does not exist.
const QString todoQuery =
    u"SELECT tTache.[ID], tTache.[Numero], tTache.[Status], tTache.[Importance], tCollaborateur.[Initiales], "
    "tTache.[Quand], tTache.[Tache], tProjet.[Nom], tTache.[Projet], tTache.[Description], tTache.[UpProjet], "
    "tTache.[Alarme] FROM tProjet INNER JOIN (tTache INNER JOIN tCollaborateur ON tTache.[Qui] = "
    "tCollaborateur.[ID]) ON tTache.[Projet] = tProjet.[ID]"_s;

// The default hour keeps the clock away from midnight, so code that forgets to drop the time of
// day shows up in the comparisons.
QDateTime at(int year, int month, int day, int hour = 10)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

/// Users "You" (1) and "O'Brien" (2); top project A (1) with sub-projects
/// A1 (2) and A2 (3), top project B (4) whose MaxTaches is 7.
class TaskRowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::setNow(at(2001, 3, 5));
        // The IDs named above come from the insertion order, so new rows belong at the end.
        file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('New user', 'You'), ('Pat', 'O''Brien')"_s);
        file.exec(u"INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES ('A', 0, 0), ('A1', 0, 1), ('A2', 0, 1), "
                  "('B', 7, 0)"_s);
    }
    void TearDown() override { CClock::setNow(QDateTime()); }

    // The nickname must be that of an existing user or SaveRow refuses the row. dueDateText stays
    // empty, which means the task is stored without a due date although dueDate holds the current
    // time.
    CTaskRow newTask(int project, int top, const QString &text = u"Task"_s)
    {
        CTaskRow task(project, top);
        task.nickname = u"You"_s;
        task.taskText = text;
        return task;
    }

    /// Saves task, failing the test when the save fails; returns changed.
    bool save(CTaskRow &task, bool isNew)
    {
        bool changed = false;
        EXPECT_TRUE(task.SaveRow(file.db, changed, isNew)) << file.error.message().toStdString();
        return changed;
    }

    /// The todo list's row of task id.
    CTaskRow loaded(int id, bool showDayCount = true)
    {
        std::unique_ptr<CGenRecordSet> rs;
        CTaskRow row;
        row.showDayCount = showDayCount;
        EXPECT_EQ(file.db.OpenFirst(rs, todoQuery + u" WHERE tTache.[ID] = %1"_s.arg(id)), 1);
        // A failed open may leave no record set; the failure is already reported above, and the
        // row is then returned with its initial values.
        if (rs)
            row.LoadRow(*rs);
        return row;
    }

    QString column(const QString &name, int id)
    {
        return file.value(u"SELECT %1 FROM tTache WHERE ID = %2"_s.arg(name).arg(id));
    }

    int maxTaches(int project) { return file.intValue(u"SELECT MaxTaches FROM tProjet WHERE ID = %1"_s.arg(project)); }

    TestDataFile file;
};

// The text counts from today to the due day: 3 February to 5 March 2001 is 30 days, and a negative
// count becomes "ov." with its absolute value. One day is singular on both sides.
TEST(TaskRowTexts, DayCountsAroundTheDueDay)
{
    const QDate due(2001, 3, 5);
    const struct {
        QDate today;
        const char16_t *text;
    } cases[] = {
        {QDate(2001, 3, 5), u"today"},     {QDate(2001, 3, 4), u"1 day"},      {QDate(2001, 3, 3), u"2 days"},
        {QDate(2001, 3, 6), u"ov. 1 day"}, {QDate(2001, 3, 8), u"ov. 3 days"}, {QDate(2001, 2, 3), u"30 days"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CTaskRow::dayCountText(due, c.today), QString::fromUtf16(c.text)) << c.today.toString().toStdString();
}

TEST_F(TaskRowTest, LoadsTheTodoQueryColumns)
{
    file.exec(u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, Quand, Status, UpProjet, "
              "Alarme) VALUES (12, 'Call', 'Line 1\nLine 2', 2, 3, 2, '2001-03-03', 2, 1, 9)"_s);
    // Moves today from 5 March to 1 March before loading, because the day count is worked out
    // while the row loads: due on 3 March gives "2 days".
    CClock::setNow(at(2001, 3, 1));
    const CTaskRow row = loaded(1);
    EXPECT_EQ(row.id, 1);
    EXPECT_EQ(row.number, u"12"_s);
    EXPECT_EQ(row.status, 2);
    EXPECT_EQ(row.priority, 3);
    EXPECT_EQ(row.nickname, u"O'Brien"_s);
    EXPECT_EQ(row.dueDate, QDateTime(QDate(2001, 3, 3), QTime(0, 0)));
    EXPECT_EQ(row.dueDateText, u"2 days"_s);
    EXPECT_EQ(row.taskText, u"Call"_s);
    EXPECT_EQ(row.displayText, u"Call"_s);
    EXPECT_EQ(row.projectName, u"A1"_s);
    EXPECT_EQ(row.projectId, 2);
    EXPECT_EQ(row.description, u"Line 1\nLine 2"_s);
    EXPECT_EQ(row.topProjectId, 1);
    EXPECT_EQ(row.alarmId, 9);

    // Without the day count the same column shows the stored date.
    EXPECT_EQ(loaded(1, false).dueDateText, u"2001-03-03"_s);
}

// Values in the table need not be valid. A date that is too short or names no real day loads as no
// due date, and a status or priority above 3 falls back to 1 instead of being kept.
TEST_F(TaskRowTest, DueDatesAndCodesAsLoaded)
{
    const struct {
        const char16_t *quand;
        int status, priority;
        const char16_t *dueText;
        int loadedStatus, loadedPriority;
    } cases[] = {
        {u"2001-03-05", 1, 2, u"today", 1, 2},
        {u"2001-3-5", 1, 2, u"", 1, 2},   // shorter than a date: no due date
        {u"2001-13-45", 1, 2, u"", 1, 2}, // not a day
        {u"", 1, 2, u"", 1, 2},
        {u"2001-03-08", 5, 7, u"3 days", 1, 1}, // codes above 3 read as 1
        {u"2001-03-02", 3, 3, u"ov. 3 days", 3, 3},
    };
    for (const auto &c : cases) {
        // Each case reuses ID 1, so the previous row has to go first.
        file.exec(u"DELETE FROM tTache"_s);
        file.exec(u"INSERT INTO tTache (ID, Projet, Qui, Quand, Status, Importance) VALUES (1, 1, 1, %1, %2, %3)"_s
                      .arg(CGenDatabase::quote(QString::fromUtf16(c.quand)))
                      .arg(c.status)
                      .arg(c.priority));
        const CTaskRow row = loaded(1);
        EXPECT_EQ(row.dueDateText, QString::fromUtf16(c.dueText)) << QString::fromUtf16(c.quand).toStdString();
        EXPECT_EQ(row.status, c.loadedStatus);
        EXPECT_EQ(row.priority, c.loadedPriority);
    }
}

// The log query ends after the project name, eight columns in. LoadRow must cope with the missing
// ones and reset their fields rather than keep what the row object held before.
TEST_F(TaskRowTest, LogQueryLeavesTheTodoOnlyValuesEmpty)
{
    file.exec(u"INSERT INTO tTache (Projet, Qui, Description, UpProjet, Alarme) VALUES (2, 1, 'Text', 1, 4)"_s);
    std::unique_ptr<CGenRecordSet> rs;
    ASSERT_EQ(file.db.OpenFirst(rs,
                                u"SELECT tTache.[ID], tTache.[Numero], tTache.[Status], tTache.[Importance], "
                                "'You', tTache.[Quand], tTache.[Tache], 'A1' FROM tTache"_s),
              1);
    // Starts with project 5 and top project 6 so that the zeros below prove a reset and not merely
    // untouched defaults.
    CTaskRow row(5, 6);
    row.LoadRow(*rs);
    EXPECT_EQ(row.projectId, 0);
    EXPECT_EQ(row.topProjectId, 0);
    EXPECT_EQ(row.alarmId, 0);
    EXPECT_TRUE(row.description.isEmpty());
    EXPECT_EQ(row.projectName, u"A1"_s);
}

TEST_F(TaskRowTest, EqualsComparesWhatTheListShows)
{
    CTaskRow base = newTask(2, 1);
    base.id = 3;
    base.number = u"4"_s;
    base.dueDateText = u"today"_s;
    base.description = u"d"_s;
    base.projectName = u"A1"_s;

    CTaskRow copy;
    copy.CopyFrom(base);
    EXPECT_TRUE(copy.Equals(base));
    EXPECT_EQ(copy.dueDate, base.dueDate);
    EXPECT_EQ(copy.displayText, base.displayText);

    // One change per entry, each to a value base does not have. The entries for nickname, text and
    // description differ from base in letter case alone, so the comparison has to be case
    // sensitive.
    const std::function<void(CTaskRow &)> shown[] = {
        [](CTaskRow &r) { r.id = 9; },
        [](CTaskRow &r) { r.projectId = 9; },
        [](CTaskRow &r) { r.topProjectId = 9; },
        [](CTaskRow &r) { r.number = u"5"_s; },
        [](CTaskRow &r) { r.status = 2; },
        [](CTaskRow &r) { r.priority = 1; },
        [](CTaskRow &r) { r.alarmId = 1; },
        [](CTaskRow &r) { r.dueDateText = u"1 day"_s; },
        [](CTaskRow &r) { r.nickname = u"you"_s; },
        [](CTaskRow &r) { r.taskText = u"task"_s; },
        [](CTaskRow &r) { r.description = u"D"_s; },
        [](CTaskRow &r) { r.projectName = u"A2"_s; },
    };
    for (size_t i = 0; i < std::size(shown); ++i) {
        CTaskRow other;
        other.CopyFrom(base);
        shown[i](other);
        EXPECT_FALSE(other.Equals(base)) << "change " << i;
    }

    CTaskRow other;
    other.CopyFrom(base);
    // dueDate and displayText may differ without making the rows unequal; the due day takes part
    // through dueDateText, which is what the list shows.
    other.dueDate = other.dueDate.addDays(3);
    other.displayText = u"shown otherwise"_s;
    EXPECT_TRUE(other.Equals(base));
}

// ID 0 marks a task that is not stored yet. The due date is preset to the current time, but the
// empty dueDateText still means that no due date is set.
TEST_F(TaskRowTest, NewTaskValues)
{
    const CTaskRow task(2, 1);
    EXPECT_EQ(task.projectId, 2);
    EXPECT_EQ(task.topProjectId, 1);
    EXPECT_EQ(task.id, 0);
    EXPECT_EQ(task.alarmId, 0);
    EXPECT_EQ(task.status, 1);
    EXPECT_EQ(task.priority, 2);
    EXPECT_EQ(task.dueDate, CClock::now());
    EXPECT_TRUE(task.number.isEmpty() && task.dueDateText.isEmpty() && task.nickname.isEmpty());
}

// The counter lives in the top project's MaxTaches, not in that of the sub-project. Tasks in A1,
// A2 and A therefore get 1, 2 and 3 in the order they are saved.
TEST_F(TaskRowTest, NumbersRunPerTopProjectAcrossItsSubProjects)
{
    CTaskRow first = newTask(2, 1, u"First"_s);
    CTaskRow second = newTask(3, 1, u"Second"_s);
    CTaskRow top = newTask(1, 1, u"Top"_s);
    EXPECT_TRUE(save(first, true));
    EXPECT_TRUE(save(second, true));
    EXPECT_TRUE(save(top, true));
    EXPECT_EQ(column(u"Numero"_s, first.id), u"1"_s);
    EXPECT_EQ(column(u"Numero"_s, second.id), u"2"_s);
    EXPECT_EQ(column(u"Numero"_s, top.id), u"3"_s);
    EXPECT_EQ(second.number, u"2"_s);
    EXPECT_EQ(maxTaches(1), 3);
    EXPECT_EQ(column(u"UpProjet"_s, second.id), u"1"_s);
    EXPECT_EQ(column(u"Projet"_s, second.id), u"3"_s);

    // Another project under the same top project keeps the number.
    first.projectId = 3;
    // Moving from A1 to A2 stays under top project 1, so neither the number nor the counter may
    // change.
    EXPECT_TRUE(save(first, false));
    EXPECT_EQ(column(u"Numero"_s, first.id), u"1"_s);
    EXPECT_EQ(maxTaches(1), 3);

    // Under another top project the task takes that one's next number.
    first.projectId = 4;
    first.topProjectId = 4;
    // B starts with MaxTaches 7, so the task becomes number 8 and the counter is raised to 8 along
    // with it.
    EXPECT_TRUE(save(first, false));
    EXPECT_EQ(column(u"Numero"_s, first.id), u"8"_s);
    EXPECT_EQ(first.number, u"8"_s);
    EXPECT_EQ(maxTaches(4), 8);
    // The counter of the project left behind is not lowered, so the freed number 1 is not given
    // out again.
    EXPECT_EQ(maxTaches(1), 3);
    EXPECT_EQ(column(u"UpProjet"_s, first.id), u"4"_s);

    CTaskRow reread = loaded(first.id);
    EXPECT_EQ(reread.number, u"8"_s);
    EXPECT_EQ(reread.projectName, u"B"_s);
}

TEST_F(TaskRowTest, SavedValuesAndTheDayOfTheLastChange)
{
    CTaskRow task = newTask(2, 1, u"Pay"_s);
    task.priority = 1;
    task.description = u"It's due"_s;
    task.alarmId = 6;
    task.dueDate = QDateTime(QDate(2001, 3, 7), QTime(0, 0));
    // Must not be empty: SaveRow stores dueDate just when this text is set, as the last case below
    // shows by clearing it.
    task.dueDateText = u"2 days"_s; // as the list shows it
    EXPECT_TRUE(save(task, true));
    EXPECT_EQ(column(u"Quand"_s, task.id), u"2001-03-07"_s);
    // Holds the day of the last change with the time set to zero, although the clock stands at
    // 10:00.
    EXPECT_EQ(column(u"DateCreate"_s, task.id), u"2001-03-05 00:00:00"_s);
    EXPECT_EQ(column(u"Importance"_s, task.id), u"1"_s);
    EXPECT_EQ(column(u"Description"_s, task.id), u"It's due"_s);
    EXPECT_EQ(column(u"Qui"_s, task.id), u"1"_s);
    EXPECT_EQ(column(u"Status"_s, task.id), u"1"_s);
    EXPECT_EQ(column(u"Alarme"_s, task.id), u"6"_s);

    // Each row: a change made on a later day, whether the list must reload,
    // and whether the day of the last change moves to that day.
    const struct {
        // The cases run in order on the same task and their changes add up, so the checks after
        // the loop see the state left by all of them.
        const char *what;
        std::function<void(CTaskRow &)> change;
        bool changed;
        bool newDay;
    } cases[] = {
        {"nothing", [](CTaskRow &) {}, false, false},
        {"description", [](CTaskRow &t) { t.description = u"Other"_s; }, false, false},
        {"priority", [](CTaskRow &t) { t.priority = 3; }, false, false},
        {"status", [](CTaskRow &t) { t.status = 2; }, true, false},
        {"project", [](CTaskRow &t) { t.projectId = 3; }, true, false},
        {"text", [](CTaskRow &t) { t.taskText = u"Pay now"_s; }, true, true},
        {"user", [](CTaskRow &t) { t.nickname = u"O'Brien"_s; }, true, true},
        {"due date", [](CTaskRow &t) { t.dueDate = t.dueDate.addDays(1); }, true, true},
        {"no due date", [](CTaskRow &t) { t.dueDateText.clear(); }, true, true},
    };
    // Starts a day after the creation and moves on by one each round, so a DateCreate that was
    // wrongly renewed cannot match the old value. The text case, the sixth, runs on 11 March and
    // must store that day.
    QDateTime day = at(2001, 3, 6);
    for (const auto &c : cases) {
        CClock::setNow(day);
        // Read before the save, as this is the value that has to survive when the day should not
        // move.
        const QString before = column(u"DateCreate"_s, task.id);
        c.change(task);
        EXPECT_EQ(save(task, false), c.changed) << c.what;
        EXPECT_EQ(column(u"DateCreate"_s, task.id), c.newDay ? day.toString(u"yyyy-MM-dd 00:00:00"_s) : before)
            << c.what;
        day = day.addDays(1);
    }
    EXPECT_TRUE(column(u"Quand"_s, task.id).isEmpty());
    EXPECT_EQ(column(u"Qui"_s, task.id), u"2"_s);
    // Still 1 after nine saves and a move to project 3, which belongs to the same top project.
    EXPECT_EQ(column(u"Numero"_s, task.id), u"1"_s);
}

TEST_F(TaskRowTest, UnknownNicknameWritesNothing)
{
    CTaskRow task = newTask(2, 1);
    // Pasted unescaped between quotes, this would make a condition that is true for every user. It
    // must be treated as an unknown nickname instead.
    task.nickname = u"' OR ''='"_s;
    bool changed = true;
    EXPECT_FALSE(task.SaveRow(file.db, changed, true));
    EXPECT_FALSE(changed);
    EXPECT_EQ(task.id, 0);
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tTache"_s), 0);
    // A refused save must not use up a number either.
    EXPECT_EQ(maxTaches(1), 0);
}

TEST_F(TaskRowTest, FailedSaveLeavesNoHalfWrittenTask)
{
    CTaskRow kept = newTask(2, 1);
    // Saved before the trigger exists, so the counter stands at 1 and there is a stored task to
    // move later on.
    save(kept, true);
    // The final store of a task fails: the empty new row and the raised
    // MaxTaches must go with it.
    file.exec(u"CREATE TRIGGER refuse BEFORE UPDATE OF Tache ON tTache BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    // The trigger refuses any update of the Tache column, which strikes after the row was inserted
    // and the number taken. The whole save has to be rolled back for the table and the counter to
    // look untouched.
    CTaskRow task = newTask(3, 1, u"Lost"_s);
    bool changed = false;
    EXPECT_FALSE(task.SaveRow(file.db, changed, true));
    // The object must be restored along with the table: a row that kept an ID or number would
    // refer to a task that does not exist.
    EXPECT_EQ(task.id, 0);
    EXPECT_TRUE(task.number.isEmpty());
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tTache"_s), 1);
    EXPECT_EQ(maxTaches(1), 1);
    EXPECT_TRUE(file.error.message().contains(u"disk full"_s));

    // The same for an existing task: the move to B would take number 8, but after the failure the
    // task keeps 1 and B's counter stays at 7.
    kept.projectId = 4;
    kept.topProjectId = 4;
    EXPECT_FALSE(kept.SaveRow(file.db, changed, false));
    EXPECT_EQ(kept.number, u"1"_s);
    EXPECT_EQ(maxTaches(4), 7);
    EXPECT_EQ(column(u"Numero"_s, kept.id), u"1"_s);
}

// Both writers save under top project 1 through different sub-projects, so they compete for one
// counter. Reading and raising it must happen as one unit, or two tasks could get the same number.
TEST_F(TaskRowTest, TwoProgramsSavingAtOnceNeverShareANumber)
{
    constexpr int perWriter = 300;
    auto writer = [this](int project) {
        CDbError error;
        // Each thread opens its own connection with its own error object, as a separate program
        // would, and does not use the fixture's database.
        CGenDatabase db(&error);
        ASSERT_EQ(db.OpenDatabase(file.path()), 1);
        for (int i = 0; i < perWriter; ++i) {
            CTaskRow task = newTask(project, 1, u"Task %1"_s.arg(i));
            bool changed = false;
            ASSERT_TRUE(task.SaveRow(db, changed, true)) << error.message().toStdString();
        }
    };
    std::thread one(writer, 2);
    std::thread two(writer, 3);
    // Both threads must have finished before the table is read and before the fixture they refer
    // to goes away.
    one.join();
    two.join();

    // Two writers with 300 tasks each must give 600 different numbers. With the highest also being
    // 600, the numbers run from 1 to 600 without a gap.
    EXPECT_EQ(file.intValue(u"SELECT count(DISTINCT Numero) FROM tTache"_s), 2 * perWriter);
    EXPECT_EQ(file.intValue(u"SELECT max(Numero) FROM tTache"_s), 2 * perWriter);
    EXPECT_EQ(maxTaches(1), 2 * perWriter);
}

} // namespace

// Users 1 and 2 share the text before the NUL character. A lookup that cut the nickname there
// would return user 1 for the second case.
TEST(UserLookup, ANicknameOfAnyTextFindsItsUserAndNoOther)
{
    TestDataFile file;
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Plain', 'AB'), "
              "(2, 'Nul', 'AB' || char(0) || 'C'), (3, 'Quote', 'O''Brien')"_s);
    struct Case {
        const char *what;
        QString nickname;
        QString id; // empty: no user
    };
    const Case cases[] = {
        {"plain", u"AB"_s, u"1"_s},
        {"a NUL inside", u"AB"_s + QChar(0) + u"C"_s, u"2"_s},
        {"a quote", u"O'Brien"_s, u"3"_s},
        {"a statement in the text", u"x' OR '1'='1"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString id;
        const bool found = findUserId(file.db, c.nickname, id);
        EXPECT_EQ(found, !c.id.isEmpty());
        if (found) {
            EXPECT_EQ(id, c.id);
        }
        // Not finding a user is a normal result, so the database must not report an error for it,
        // nor for the quote or the NUL.
        EXPECT_EQ(file.error.code(), 0) << file.error.message().toStdString();
    }
}

// The named columns of the row objects' statements, which the lists and the
// command line read by name: each name at its position, as the statement
// selects it from the template.
TEST(RowColumns, EachNamedColumnIsWhereTheStatementSelectsIt)
{
    TestDataFile file;
    using Task = CTaskRow::Column;
    using Event = CEventRecord::Column;
    // Positions are checked against names because a name alone can be ambiguous: the event
    // statement selects two columns called Temps, one for the start and one for the end.
    const struct {
        QString select;
        std::vector<std::pair<int, const char16_t *>> columns;
        // Positions count from 0, so the number of columns is the last position plus one. This
        // catches a column added at the end, which the pairs alone would miss.
        int count;
    } statements[] = {
        {CTaskRow::selectText(),
         {{Task::IdColumn, u"ID"},
          {Task::NumberColumn, u"Numero"},
          {Task::StatusColumn, u"Status"},
          {Task::PriorityColumn, u"Importance"},
          {Task::NicknameColumn, u"Initiales"},
          {Task::DueColumn, u"Quand"},
          {Task::TextColumn, u"Tache"},
          {Task::ProjectNameColumn, u"Nom"},
          {Task::ProjectColumn, u"Projet"},
          {Task::DescriptionColumn, u"Description"},
          {Task::TopProjectColumn, u"UpProjet"},
          {Task::AlarmColumn, u"Alarme"},
          {Task::DueTimeColumn, u"Temps"},
          {Task::CreatedColumn, u"DateCreate"}},
         Task::CreatedColumn + 1},
        {CTaskRow::selectText(false, false),
         {{Task::ProjectColumn, u"Projet"}, {Task::DescriptionColumn, u"Description"}, {Task::DueTimeColumn, u"Temps"}},
         Task::CreatedColumn + 1},
        {CTaskRow::logSelectText(true),
         {{Task::IdColumn, u"ID"},
          {Task::DueColumn, u"Quand"},
          {Task::TextColumn, u"Tache"},
          {Task::ProjectNameColumn, u"Nom"},
          {Task::ProjectColumn, u"Projet"},
          {Task::DescriptionColumn, u"Description"}},
         Task::DescriptionColumn + 1},
        {CTaskRow::logSelectText(), {{Task::ProjectNameColumn, u"Nom"}}, Task::ProjectNameColumn + 1},
        {CEventRecord::selectText(),
         {{Event::IdColumn, u"ID"},
          {Event::PriorityColumn, u"Importance"},
          {Event::NicknameColumn, u"Initiales"},
          {Event::DayColumn, u"Quand"},
          {Event::TextColumn, u"Event"},
          {Event::DescriptionColumn, u"Description"},
          {Event::AlarmColumn, u"Alarme"},
          {Event::TimeColumn, u"Temps"},
          {Event::EndDayColumn, u"Jour"},
          {Event::EndTimeColumn, u"Temps"}},
         Event::EndTimeColumn + 1},
    };
    for (const auto &statement : statements) {
        SCOPED_TRACE(statement.select.toStdString());
        std::unique_ptr<CGenRecordSet> rs;
        // Stops the test if the statement cannot be opened, since rs is used right after.
        ASSERT_TRUE(file.db.OpenRecordset(rs, statement.select)) << file.error.message().toStdString();
        EXPECT_EQ(rs->columnCount(), statement.count);
        for (const auto &[position, name] : statement.columns)
            EXPECT_EQ(rs->columnName(position), QString::fromUtf16(name)) << position;
    }
}
