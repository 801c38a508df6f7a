// Clicks and double clicks in the agenda: the description of a cell, editing
// tasks and events in their dialogs, creating events for a day and hour, and
// what is redrawn or reloaded afterwards.
#include "agendafixture.h"

#include "qstringprinter.h"
#include "store/cagendarow.h"
#include "core/cclock.h"
#include "store/ceventrecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The click is handled before this returns, so a dialog that accepts or rejects on it is already
// closed when the handler given to withDialogs ends. A disabled button ignores the click, and the
// dialog would then be reported as left open.
void press(QDialog &dialog, const char *button)
{
    control<QPushButton>(dialog, QString::fromLatin1(button))->click();
}

// Calls the mode's click handlers directly, without mouse events, and answers the dialogs they
// open through withDialogs. Most tests then check the result twice: in the file, for what was
// stored, and in the list, for what was redrawn or reloaded.
class AgendaEditingTest : public AgendaTest
{
protected:
    /// The list row whose time text is time.
    int hourRow(const QString &time) const { return int(timeTexts().indexOf(time)); }

    // Passes row on unchecked, and hourRow gives -1 for a time that is not listed. Column 1 holds
    // the times and the days start at column 2, so with five days shown from Monday the 14th,
    // column 4 is Wednesday the 16th.
    void doubleClick(int row, int column)
    {
        ListHit hit{row, column, -1};
        mode.OnRowDoubleClick(hit);
    }

    // Joins the columns so that one comparison covers them: "2026-12-16|14:00|Plumber|1", or
    // "2026-12-16||Fair|1" for an all-day event. In SQL a NULL part makes the whole result NULL,
    // so the second form also shows that the time is stored as empty text and not as NULL.
    QString eventRow(int id)
    {
        return file.value(
            u"SELECT Quand || '|' || Temps || '|' || Event || '|' || Qui FROM tEvent WHERE ID = %1"_s.arg(id));
    }
};

TEST_F(AgendaEditingTest, DoubleClickOnAnEmptyHourCellCreatesAnEventAtThatDayAndHour)
{
    show(5);
    const int row = hourRow(u"14:00"_s);
    ASSERT_GE(row, 0);
    QDate shownDate;
    QString shownTime;
    // Both flags start at the opposite of what is expected below, so a handler that never ran
    // cannot pass for a correct dialog.
    bool allDay = true;
    bool editing = false;
    const int dialogs = withDialogs([&] { doubleClick(row, 4); },
                                    [&](QDialog &dialog) {
                                        shownDate = control<QDateEdit>(dialog, u"date"_s)->date();
                                        shownTime = control<QTimeEdit>(dialog, u"time"_s)->time().toString(u"HH:mm"_s);
                                        allDay = control<QCheckBox>(dialog, u"allDay"_s)->isChecked();
                                        editing = mode.isEditing();
                                        // While its dialog is open the mode turns a refresh down,
                                        // which keeps the rows the dialog was opened from in
                                        // place.
                                        EXPECT_FALSE(mode.Refresh(false));
                                        control<QLineEdit>(dialog, u"eventText"_s)->setText(u"Plumber"_s);
                                        press(dialog, "ok");
                                    });
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(shownDate, wednesday);
    EXPECT_EQ(shownTime, u"14:00"_s);
    EXPECT_FALSE(allDay);
    EXPECT_TRUE(editing);
    EXPECT_FALSE(mode.isEditing());

    // The program picks the ID of the new event, so the test looks for the highest one.
    const int id = file.intValue(u"SELECT MAX(ID) FROM tEvent"_s);
    EXPECT_EQ(eventRow(id), u"2026-12-16|14:00|Plumber|1"_s);
    // The row is looked up again because saving may have rebuilt the list. A timed event shows its
    // user and time after the text, while an all-day event shows the text alone.
    EXPECT_EQ(list.cellText(hourRow(u"14:00"_s), 4), u"Plumber (AS - 14:00)"_s);
}

// The records are chosen to give each kind of row: a task, an all-day event, and two events at
// 10:00, the second of which needs a continuation row. Every dialog is cancelled, so the row
// numbers in the table stay right from case to case.
TEST_F(AgendaEditingTest, WhereAnEventIsCreated)
{
    addTask(1, u"2026-12-16"_s, u"Task"_s);
    addEvent(1, wednesday, QString(), u"Birthday"_s);
    addEvent(2, wednesday, u"10:00"_s, u"A"_s);
    addEvent(3, wednesday, u"10:00"_s, u"B"_s);
    struct Case {
        const char *name;
        std::function<void(CAgendaMode &)> action;
        QDate day;
        QString time; // empty for an all-day event
    };
    // Rows: 0 task, 1 all-day, 2 08:00, 3 09:00, 4 10:00, 5 continuation, ...
    const QList<Case> cases = {
        {"empty all-day cell",
         [](CAgendaMode &m) {
             // Column 5 is Thursday. An all-day row has no hour, so the dialog must come up with
             // all day ticked.
             ListHit hit{1, 5, -1};
             m.OnRowDoubleClick(hit);
         },
         wednesday.addDays(1), QString()},
        {"continuation row",
         [](CAgendaMode &m) {
             // A continuation row has no time text of its own: although it belongs to 10:00, the
             // new event is an all-day one, here on Friday in column 6.
             ListHit hit{5, 6, -1};
             m.OnRowDoubleClick(hit);
         },
         wednesday.addDays(2), QString()},
        {"time column of an hour row",
         [](CAgendaMode &m) {
             // The time column belongs to no day, so the first shown day, Monday, is used, but the
             // hour of the row is kept.
             ListHit hit{2, 1, -1};
             m.OnRowDoubleClick(hit);
         },
         wednesday.addDays(-2), u"08:00"_s},
        {"below the rows",
         [](CAgendaMode &m) {
             // Below the rows there is no hour, yet the column still picks the day: column 3 is
             // Tuesday.
             ListHit hit{-1, 3, -1};
             m.OnEmptyDoubleClick(&hit);
         },
         wednesday.addDays(-1), QString()},
        {"below the rows, outside the days",
         [](CAgendaMode &m) {
             // Five days fill columns 2 to 6, so column 9 falls back to the first shown day, as
             // the command without a hit does.
             ListHit hit{-1, 9, -1};
             m.OnEmptyDoubleClick(&hit);
         },
         wednesday.addDays(-2), QString()},
        {"the new event command", [](CAgendaMode &m) { m.OnEmptyDoubleClick(nullptr); }, wednesday.addDays(-2),
         QString()},
    };
    show(5);
    // Background 1 is a task row and 4 an all-day row. Hour rows alternate between 3 and 2 (08:00
    // is 3, 09:00 is 2, 10:00 is 3), and the continuation row keeps the 3 of its hour. The check
    // comes first because the cases address rows by number.
    ASSERT_EQ(rowKinds().mid(0, 6), (QList<int>{1, 4, 3, 2, 3, 3}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDate day;
        bool allDay = false;
        QString time;
        const int dialogs = withDialogs([&] { c.action(mode); },
                                        [&](QDialog &dialog) {
                                            day = control<QDateEdit>(dialog, u"date"_s)->date();
                                            allDay = control<QCheckBox>(dialog, u"allDay"_s)->isChecked();
                                            time = control<QTimeEdit>(dialog, u"time"_s)->time().toString(u"HH:mm"_s);
                                            press(dialog, "cancel");
                                        });
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(allDay, c.time.isEmpty());
        // The time field has no expected value when the event is an all-day one.
        if (!c.time.isEmpty()) {
            EXPECT_EQ(time, c.time);
        }
    }
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent"_s), 3);

    // An empty cell of a task row opens nothing.
    EXPECT_EQ(withDialogs([&] { doubleClick(0, 2); }, [](QDialog &dialog) { dialog.reject(); }), 0);
}

// Two days later means two columns to the right, from 4 to 6. The row number can be used again
// after saving because hour rows are listed whether or not they hold an event.
TEST_F(AgendaEditingTest, ChangingAnEventsDateMovesItToItsNewDay)
{
    addEvent(1, wednesday, u"09:00"_s, u"Dentist"_s);
    show(5);
    const int row = hourRow(u"09:00"_s);
    ASSERT_EQ(list.cellText(row, 4), u"Dentist (AS - 09:00)"_s);

    withDialogs([&] { doubleClick(row, 4); },
                [&](QDialog &dialog) {
                    control<QDateEdit>(dialog, u"date"_s)->setDate(wednesday.addDays(2));
                    press(dialog, "ok");
                });
    EXPECT_EQ(eventRow(1), u"2026-12-18|09:00|Dentist|1"_s);
    EXPECT_EQ(list.cellText(row, 4), QString());
    EXPECT_EQ(list.cellText(row, 6), u"Dentist (AS - 09:00)"_s);
    EXPECT_FALSE(mode.isEditing());
}

// A second connection to the same file plays the other writer. It changes fields the user does not
// touch after the dialog has read them, so saving every field as first shown would bring the old
// values back. The expected record mixes both: the text from the dialog, the rest from the other
// writer.
TEST_F(AgendaEditingTest, OkKeepsWhatAnotherWriterStoredWhileTheDialogWasOpen)
{
    addEvent(1, wednesday, u"09:00"_s, u"Dentist"_s);
    addTask(2, u"2026-12-16"_s, u"Paint"_s);
    show(5);
    CDbError secondError;
    CGenDatabase second(&secondError);
    ASSERT_EQ(second.OpenDatabase(file.path()), 1);

    const int row = hourRow(u"09:00"_s);
    withDialogs([&] { doubleClick(row, 4); },
                [&](QDialog &dialog) {
                    EXPECT_EQ(second.Execute(u"UPDATE tEvent SET Description = 'Bring the card', Importance = 1"_s), 1);
                    control<QLineEdit>(dialog, u"eventText"_s)->setText(u"Dentist at noon"_s);
                    press(dialog, "ok");
                });
    EXPECT_EQ(file.value(u"SELECT Event || '|' || Description || '|' || Importance FROM tEvent WHERE ID = 1"_s),
              u"Dentist at noon|Bring the card|1"_s);

    // Found by its text, which for a task ends in user and project, so the test does not depend on
    // where task rows are placed.
    const int taskRow = int(columnTexts(4).indexOf(u"Paint (AS - House)"_s));
    ASSERT_GE(taskRow, 0);
    withDialogs([&] { doubleClick(taskRow, 4); },
                [&](QDialog &dialog) {
                    // Marked done elsewhere (the alarm window's "Todo Ok", say).
                    EXPECT_EQ(second.Execute(u"UPDATE tTache SET Status = 2, Description = 'Two coats'"_s), 1);
                    control<QLineEdit>(dialog, u"taskText"_s)->setText(u"Paint the door"_s);
                    press(dialog, "okButton");
                });
    EXPECT_EQ(file.value(u"SELECT Tache || '|' || Description || '|' || Status FROM tTache WHERE ID = 2"_s),
              u"Paint the door|Two coats|2"_s);
}

TEST_F(AgendaEditingTest, ChangingOnlyTheTextRedrawsTheRowInPlace)
{
    addEvent(1, wednesday, u"09:00"_s, u"Dentist"_s);
    show(5);
    const int row = hourRow(u"09:00"_s);
    // Kept only to compare addresses, never to read through: had the grid been reloaded, the
    // object could be gone.
    const CAgendaRow *before = mode.agendaRow(row);
    const qsizetype loads = description.loads.size();

    withDialogs([&] { doubleClick(row, 4); },
                [&](QDialog &dialog) {
                    control<QLineEdit>(dialog, u"eventText"_s)->setText(u"Dentist at noon"_s);
                    press(dialog, "ok");
                });
    EXPECT_EQ(eventRow(1), u"2026-12-16|09:00|Dentist at noon|1"_s);
    EXPECT_EQ(list.cellText(row, 4), u"Dentist at noon (AS - 09:00)"_s);
    // Not reloaded: the same row objects, and the description was not emptied.
    EXPECT_EQ(mode.agendaRow(row), before);
    EXPECT_EQ(description.loads.size(), loads);
}

// With one day shown, column 2 is the only day column. Cancel must leave both file and cell as
// they were, and delete must remove the record and its row, leaving one all-day row above the
// hours.
TEST_F(AgendaEditingTest, CancelAndDeleteReloadTheGrid)
{
    addEvent(1, wednesday, QString(), u"Birthday"_s);
    addEvent(2, wednesday, QString(), u"Fair"_s);
    show(1);
    ASSERT_EQ(rowKinds().mid(0, 3), (QList<int>{4, 4, 3}));
    // Searched for, since the order of two all-day events on the same day is not taken for
    // granted.
    const int fairRow = int(columnTexts(2).indexOf(u"Fair"_s));

    withDialogs([&] { doubleClick(fairRow, 2); },
                [&](QDialog &dialog) {
                    control<QLineEdit>(dialog, u"eventText"_s)->setText(u"Not kept"_s);
                    press(dialog, "cancel");
                });
    EXPECT_EQ(eventRow(2), u"2026-12-16||Fair|1"_s);
    EXPECT_EQ(list.cellText(fairRow, 2), u"Fair"_s);

    withDialogs([&] { doubleClick(fairRow, 2); }, [&](QDialog &dialog) { press(dialog, "delete"); });
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent WHERE ID = 2"_s), 0);
    EXPECT_EQ(rowKinds().mid(0, 2), (QList<int>{4, 3}));
    EXPECT_EQ(list.cellText(0, 2), u"Birthday"_s);
    EXPECT_FALSE(mode.isEditing());
}

TEST_F(AgendaEditingTest, ANewEventForAUserWithAQuoteInTheNickname)
{
    show(1);
    withDialogs([&] { mode.OnEmptyDoubleClick(nullptr); },
                [&](QDialog &dialog) {
                    auto *user = control<QComboBox>(dialog, u"user"_s);
                    // A failed assertion leaves only this handler; withDialogs then finds the
                    // dialog still open and rejects it, so the test does not hang.
                    ASSERT_NE(user, nullptr);
                    user->setCurrentIndex(user->findText(u"O'Brien"_s));
                    control<QLineEdit>(dialog, u"eventText"_s)->setText(u"Lunch"_s);
                    press(dialog, "ok");
                });
    const int id = file.intValue(u"SELECT MAX(ID) FROM tEvent"_s);
    // The one shown day is Wednesday itself, so the event command starts there, and the chosen
    // nickname is stored as user ID 2.
    EXPECT_EQ(eventRow(id), u"2026-12-16||Lunch|2"_s);
    EXPECT_EQ(list.cellText(0, 2), u"Lunch"_s);
    EXPECT_EQ(list.rowStyle(0).background, 4);
}

// Saves one edit and cancels a second one on the same row. The cancelled text must not reach the
// file, which still holds the first edit.
TEST_F(AgendaEditingTest, EditingATaskSavesItAndRedrawsItsCell)
{
    addTask(1, u"2026-12-16"_s, u"Paint"_s);
    addTask(2, u"2026-12-01"_s, u"Overdue"_s);
    show(5);
    const int row = int(columnTexts(4).indexOf(u"Paint (AS - House)"_s));
    ASSERT_GE(row, 0);

    QString shownText;
    withDialogs([&] { doubleClick(row, 4); },
                [&](QDialog &dialog) {
                    auto *text = control<QLineEdit>(dialog, u"taskText"_s);
                    ASSERT_NE(text, nullptr);
                    shownText = text->text();
                    text->setText(u"Paint the door"_s);
                    press(dialog, "okButton");
                });
    EXPECT_EQ(shownText, u"Paint"_s);
    EXPECT_EQ(file.value(u"SELECT Tache FROM tTache WHERE ID = 1"_s), u"Paint the door"_s);
    EXPECT_TRUE(columnTexts(4).contains(u"Paint the door (AS - House)"_s));
    EXPECT_FALSE(mode.isEditing());

    withDialogs([&] { doubleClick(row, 4); },
                [&](QDialog &dialog) {
                    control<QLineEdit>(dialog, u"taskText"_s)->setText(u"Not kept"_s);
                    press(dialog, "cancelButton");
                });
    EXPECT_EQ(file.value(u"SELECT Tache FROM tTache WHERE ID = 1"_s), u"Paint the door"_s);
}

TEST_F(AgendaEditingTest, ClickingACellShowsItsDescription)
{
    addTask(7, u"2026-12-16"_s, u"Paint"_s);
    addEvent(9, wednesday, u"10:00"_s, u"Meeting"_s);
    show(5);
    struct Case {
        int row;
        int column;
        QString load;
    };
    // A cell without a record asks for ID 0, which matches no record, so the description of the
    // cell clicked before does not stay on show. The time column of an hour row counts as such a
    // cell even when the row holds an event.
    const QList<Case> cases = {
        {0, 4, u"SELECT tTache.[ID], tTache.[Description] FROM tTache WHERE tTache.[ID] = 7"_s},
        {0, 5, u"SELECT tTache.[ID], tTache.[Description] FROM tTache WHERE tTache.[ID] = 0"_s},
        {hourRow(u"10:00"_s), 4, u"SELECT tEvent.[ID], tEvent.[Description] FROM tEvent WHERE tEvent.[ID] = 9"_s},
        {hourRow(u"10:00"_s), 1, u"SELECT tEvent.[ID], tEvent.[Description] FROM tEvent WHERE tEvent.[ID] = 0"_s},
    };
    for (const Case &c : cases) {
        // Emptied for each case so that the comparison also proves that one click causes exactly
        // one load.
        description.loads.clear();
        ListHit hit{c.row, c.column, -1};
        mode.OnCellClick(hit);
        EXPECT_EQ(description.loads, QStringList{c.load});
    }
    description.loads.clear();
    // Rows count from 0, so this is one past the last. Both handlers must ignore it; no
    // withDialogs is at hand here to close a dialog.
    ListHit outside{list.rowCount(), 4, -1};
    mode.OnCellClick(outside);
    mode.OnRowDoubleClick(outside);
    EXPECT_TRUE(description.loads.isEmpty());
}

} // namespace
