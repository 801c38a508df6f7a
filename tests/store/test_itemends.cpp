// The end of an event and the due time of a task: saved and read with their
// records, gone with them, kept by undo, and the texts the lists show.
#include "qstringprinter.h"
#include "core/cclock.h"
#include "store/ceventrecord.h"
#include "store/crecordedchange.h"
#include "store/ctaskrow.h"
#include "store/cundojournal.h"
#include "store/itemends.h"
#include "store/rowsaving.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives each test its own data file holding one user with the initials "AS" and one project. The
// time set through CClock is static state, so TearDown clears it with a null QDateTime instead of
// leaving 4 January 2027 to later tests.
class ItemEndsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::setNow(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Ann', 'AS')"_s);
        file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'House', 0, 0)"_s);
    }
    void TearDown() override { CClock::setNow(QDateTime()); }

    // Builds an unsaved event without an end. The day goes into both date and dateText, which have
    // to agree; the id is there only after SaveRow has inserted the record.
    CEventRecord newEvent(const QDate &day, const QString &time)
    {
        CEventRecord event;
        event.nickname = u"AS"_s;
        event.eventText = u"Meeting"_s;
        event.date = QDateTime(day, QTime(0, 0));
        event.dateText = day.toString(u"yyyy-MM-dd"_s);
        event.time = time;
        return event;
    }

    // Reads the end straight from its table, past the record class. An event without a row in
    // tEventEnd gives an empty text, which the undo test counts on.
    QString storedEnd(int eventId)
    {
        return file.value(u"SELECT Jour || '|' || Temps FROM tEventEnd WHERE Event = %1"_s.arg(eventId));
    }

    TestDataFile file;
};

} // namespace

TEST_F(ItemEndsTest, AnEventsEndIsSavedReadChangedAndRemovedWithIt)
{
    CEventRecord event = newEvent(QDate(2027, 1, 11), u"10:00"_s);
    event.endDay = u"2027-01-11"_s;
    event.endTime = u"11:30"_s;
    bool changed = false;
    // With true as the last argument the record is inserted and receives its id; the later saves
    // of the same row pass false.
    ASSERT_TRUE(event.SaveRow(file.db, changed, true));
    EXPECT_EQ(storedEnd(event.id), u"2027-01-11|11:30"_s);

    CEventRecord read;
    // Only the id is set before reload(), so the values compared below come from the file and not
    // from the record that was saved.
    read.id = event.id;
    ASSERT_TRUE(read.reload(file.db));
    EXPECT_EQ(read.endDay, u"2027-01-11"_s);
    EXPECT_EQ(read.endTime, u"11:30"_s);
    // An end on the day of the start shows its time alone, without repeating the date.
    EXPECT_EQ(read.spanText(), u"10:00\u201311:30"_s);
    EXPECT_TRUE(read.Equals(event));

    // Only the end changes: the agenda must draw it again.
    read.endTime = u"12:00"_s;
    ASSERT_TRUE(read.SaveRow(file.db, changed, false));
    EXPECT_TRUE(changed);
    // Saving the same values a second time must report no change, which shows that the flag comes
    // from a comparison and is reset to false by the save.
    ASSERT_TRUE(read.SaveRow(file.db, changed, false));
    EXPECT_FALSE(changed);

    // An end with neither day nor time is stored as no row at all, not as a row of empty texts.
    read.endDay.clear();
    read.endTime.clear();
    ASSERT_TRUE(read.SaveRow(file.db, changed, false));
    EXPECT_TRUE(changed);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEventEnd"_s), 0);

    // The end is put back so that there is a row to lose. The event is then deleted by plain SQL,
    // so the row has to go without help from the record class.
    read.endDay = u"2027-01-12"_s;
    read.endTime = u"09:00"_s;
    ASSERT_TRUE(read.SaveRow(file.db, changed, false));
    file.exec(u"DELETE FROM tEvent WHERE ID = %1"_s.arg(read.id));
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEventEnd"_s), 0);
}

TEST_F(ItemEndsTest, AnEditedEndIsTakenAndAnotherWritersValuesStay)
{
    CEventRecord event = newEvent(QDate(2027, 1, 11), u"10:00"_s);
    bool changed = false;
    ASSERT_TRUE(event.SaveRow(file.db, changed, true));
    // Keeps the values as they were before the edit. saveEdits() needs them to tell the edited
    // fields from the untouched ones.
    CEventRecord before;
    before.CopyFrom(event);
    event.endDay = u"2027-01-11"_s;
    event.endTime = u"11:30"_s;
    // Meanwhile another program renamed the event.
    file.exec(u"UPDATE tEvent SET Event = 'Board meeting' WHERE ID = %1"_s.arg(event.id));
    // The end differs from the copy in before, so it is written. The text is the same in both, so
    // the other program's "Board meeting" stays in the file and is taken into the record.
    ASSERT_TRUE(saveEdits(file.db, event, before, changed));
    EXPECT_EQ(event.eventText, u"Board meeting"_s);
    EXPECT_EQ(storedEnd(event.id), u"2027-01-11|11:30"_s);
}

TEST_F(ItemEndsTest, UndoAndRedoTakeTheEndAndTheDueTimeAlong)
{
    CUndoJournal journal(file.db);
    CEventRecord event = newEvent(QDate(2027, 1, 11), u"10:00"_s);
    CTaskRow task(1, 1);
    task.nickname = u"AS"_s;
    task.taskText = u"Send the report"_s;
    task.dueDate = QDateTime(QDate(2027, 1, 11), QTime(0, 0));
    task.dueDateText = u"2027-01-11"_s;
    task.dueTime = u"17:00"_s;
    bool changed = false;
    {
        // The changes made while step is alive form one undo step, so the closing brace matters:
        // the event and the task are undone together.
        const CRecordedChange step(file.db, u"New event"_s);
        event.endDay = u"2027-01-11"_s;
        event.endTime = u"11:30"_s;
        ASSERT_TRUE(event.SaveRow(file.db, changed, true));
        ASSERT_TRUE(task.SaveRow(file.db, changed, true));
    }
    {
        const CRecordedChange step(file.db, u"Edit event"_s);
        event.endTime = u"12:45"_s;
        ASSERT_TRUE(event.SaveRow(file.db, changed, false));
        task.dueTime = u"18:15"_s;
        ASSERT_TRUE(task.SaveRow(file.db, changed, false));
    }
    // Gives the stored end, a space and the due time. MAX makes the query return a row even when
    // the task has none, so IFNULL can turn the NULL into "-"; with both gone the result is " -".
    const auto state = [&]() -> QString {
        return storedEnd(event.id) + u' '
            + file.value(u"SELECT IFNULL(MAX(Temps), '-') FROM tTacheDue WHERE Tache = %1"_s.arg(task.id));
    };
    EXPECT_EQ(state(), u"2027-01-11|12:45 18:15"_s);
    QString refusal;
    // The first undo takes back the edit, 12:45 to 11:30 and 18:15 to 17:00 in one go. The second
    // takes back the inserts, so neither row is left.
    ASSERT_TRUE(journal.undo(&refusal)) << refusal.toStdString();
    EXPECT_EQ(state(), u"2027-01-11|11:30 17:00"_s);
    ASSERT_TRUE(journal.undo(&refusal)) << refusal.toStdString();
    EXPECT_EQ(state(), u" -"_s);
    ASSERT_TRUE(journal.redo(&refusal)) << refusal.toStdString();
    ASSERT_TRUE(journal.redo(&refusal)) << refusal.toStdString();
    EXPECT_EQ(state(), u"2027-01-11|12:45 18:15"_s);

    // Deleting the items takes their rows along, by the triggers; undo
    // brings them back and redo deletes them again.
    {
        const CRecordedChange step(file.db, u"Delete"_s);
        // No record class takes part in this deletion, yet the undo below restores the end and the
        // due time too.
        file.exec(u"DELETE FROM tEvent; DELETE FROM tTache"_s);
    }
    EXPECT_EQ(state(), u" -"_s);
    ASSERT_TRUE(journal.undo(&refusal)) << refusal.toStdString();
    EXPECT_EQ(state(), u"2027-01-11|12:45 18:15"_s);
    ASSERT_TRUE(journal.redo(&refusal)) << refusal.toStdString();
    EXPECT_EQ(state(), u" -"_s);
}

TEST_F(ItemEndsTest, ATasksDueTimeIsSavedReadAndGoesWithItsDueDay)
{
    CTaskRow task(1, 1);
    task.nickname = u"AS"_s;
    task.taskText = u"Send the report"_s;
    task.showDayCount = false;
    task.dueDate = QDateTime(QDate(2027, 1, 11), QTime(0, 0));
    task.dueDateText = u"2027-01-11"_s;
    task.dueTime = u"17:00"_s;
    bool changed = false;
    ASSERT_TRUE(task.SaveRow(file.db, changed, true));

    CTaskRow read;
    // As with events, reading into a fresh record by its id shows what the file holds.
    read.id = task.id;
    ASSERT_TRUE(read.reload(file.db));
    EXPECT_EQ(read.dueTime, u"17:00"_s);

    read.dueTime = u"08:15"_s;
    ASSERT_TRUE(read.SaveRow(file.db, changed, false));
    EXPECT_TRUE(changed);
    EXPECT_EQ(file.value(u"SELECT Temps FROM tTacheDue WHERE Tache = %1"_s.arg(task.id)), u"08:15"_s);

    // Without a due day there is no time of day either.
    read.dueDateText.clear();
    // Only dueDateText was cleared; dueDate and the time 08:15 are still set in the record. The
    // empty text alone decides that the row goes.
    ASSERT_TRUE(read.SaveRow(file.db, changed, false));
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTacheDue"_s), 0);

    // A due day and time are stored again so that deleting the task has a row to remove.
    read.dueDateText = u"2027-01-12"_s;
    read.dueDate = QDateTime(QDate(2027, 1, 12), QTime(0, 0));
    read.dueTime = u"09:00"_s;
    ASSERT_TRUE(read.SaveRow(file.db, changed, false));
    file.exec(u"DELETE FROM tTache WHERE ID = %1"_s.arg(task.id));
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTacheDue"_s), 0);
}

TEST(EventSpan, TextsLengthsAndLastDays)
{
    // One event starting on 11 January 2027 and what is expected of it: time, endDay and endTime
    // go in, the other fields are the results.
    struct Case {
        const char *name;
        QString time;
        QString endDay;
        QString endTime;
        QString span;
        QString end;
        qint64 minutes;
        QDate lastDay;
    };
    const QDate day(2027, 1, 11);
    // "night" runs from 22:00 to 06:00, 2 + 6 hours or 480 minutes. "conference" counts from the
    // 11th to the 15th as 4 days, though its last day is the 15th itself. An end before the start
    // is still shown as stored, but the length is 0 and the last day is that of the start.
    const QList<Case> cases = {
        {"meeting", u"10:00"_s, u"2027-01-11"_s, u"11:30"_s, u"10:00\u201311:30"_s, u"11:30"_s, 90, day},
        {"night", u"22:00"_s, u"2027-01-12"_s, u"06:00"_s, u"22:00\u20132027-01-12 06:00"_s, u"2027-01-12 06:00"_s, 480,
         day.addDays(1)},
        {"conference", QString(), u"2027-01-15"_s, QString(), u"2027-01-11\u20132027-01-15"_s, u"2027-01-15"_s,
         4 * 24 * 60, day.addDays(4)},
        {"no end", u"09:00"_s, QString(), QString(), u"09:00"_s, QString(), 0, day},
        {"all day", QString(), QString(), QString(), QString(), QString(), 0, day},
        {"an end before the start lasts no longer than its day", u"09:00"_s, u"2027-01-10"_s, u"10:00"_s,
         u"09:00\u20132027-01-10 10:00"_s, u"2027-01-10 10:00"_s, 0, day},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CEventRecord event;
        event.date = QDateTime(day, QTime(0, 0));
        event.time = c.time;
        event.endDay = c.endDay;
        event.endTime = c.endTime;
        EXPECT_EQ(event.spanText(), c.span);
        EXPECT_EQ(event.endText(), c.end);
        EXPECT_EQ(event.lengthInMinutes(), c.minutes);
        EXPECT_EQ(event.lastDay(), c.lastDay);
    }
}

TEST(EventSpan, ALengthSetsTheEndOnTheClockFace)
{
    CEventRecord event;
    event.date = QDateTime(QDate(2027, 3, 27), QTime(0, 0));
    event.time = u"23:00"_s;
    // 23:00 plus 150 minutes is 01:30 on the next day. Clocks in Europe go forward that night, and
    // in some zones 01:30 is skipped; the end must follow the plain sum regardless.
    event.setLength(150);
    EXPECT_EQ(event.endDay, u"2027-03-28"_s);
    EXPECT_EQ(event.endTime, u"01:30"_s);
    event.setLength(0);
    EXPECT_TRUE(event.endDay.isEmpty());
    EXPECT_TRUE(event.endTime.isEmpty());

    event.time.clear();
    // Without a start time the length counts in days: 3 * 24 * 60 minutes from the 27th end on the
    // 30th, with no end time. The 60 minutes below do not fill a day, so they leave no end.
    event.setLength(3 * 24 * 60);
    EXPECT_EQ(event.endDay, u"2027-03-30"_s);
    EXPECT_TRUE(event.endTime.isEmpty());
    event.setLength(60);
    EXPECT_TRUE(event.endDay.isEmpty());
}

TEST(EventSpan, TimeTextsAreCheckedAndWrittenWithTwoDigits)
{
    // Blanks around the text are dropped and the hour is padded. Text that is no time of day gives
    // an empty string, 24:00 included, as the day ends at 23:59.
    EXPECT_EQ(checkedTimeText(u"9:05"_s), u"09:05"_s);
    EXPECT_EQ(checkedTimeText(u" 19:19 "_s), u"19:19"_s);
    EXPECT_EQ(checkedTimeText(u"24:00"_s), QString());
    EXPECT_EQ(checkedTimeText(u"noon"_s), QString());
}
