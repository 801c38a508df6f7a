/*
 * Drives the task dialog with clicks, keys and values set in its controls, and checks what it
 * shows, what it copies into the task row and what it writes to the alarm table. The fixture fixes
 * the clock at 1 March 2001, 10:00, and fills a data file with three users and three projects.
 * Modal tests go through run(), which queues the test's actions before the dialog's own event loop
 * starts. OK changes only the task row; the alarm table follows when writeAlarm() is called
 * afterwards. The current project and the edited alarm live in the shared appState(), which the
 * dialog changes while it is open.
 */
#include "appstate/cappstate.h"
#include "controls.h"
#include "lists/cprojecttree.h"
#include "lists/cusercombo.h"
#include "qstringprinter.h"
#include "scriptedprompt.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"
#include "core/csettings.h"
#include "store/ctaskrow.h"
#include "testdatafile.h"
#include "todo/ctaskdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The day the clock is fixed at. Expected texts count from it: 5 March is "4 days" and 26 February
// is "ov. 3 days".
const QDate today(2001, 3, 1);
const QDate fifthOfMarch(2001, 3, 5);

// Renders the icon at 16 by 16 for a comparison pixel by pixel, so the dialog's labels have to use
// that size too. The mode picks the greyed look of a disabled icon.
QImage iconImage(const QString &path, QIcon::Mode mode = QIcon::Normal)
{
    return QIcon(path).pixmap(16, 16, mode).toImage();
}

// A label without a pixmap gives a null image. Two null images compare equal, which is why some
// tests also check isNull() before they trust a match.
QImage shownImage(const QLabel *label)
{
    return label->pixmap().toImage();
}

/// Users You (1), anne (2) and bob (3); top project A (1) with the
/// sub-project A1 (2), and top project B (3).
class TaskDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before a dialog is built, because the proposed dates, the relative due texts and the
        // question about a past alarm depend on the current time.
        CClock::setNow(QDateTime(today, QTime(10, 0)));
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'New user', 'You'), "
                  "(2, 'Anne', 'anne'), (3, 'Bob', 'bob')"_s);
        file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'A', 0, 0), (2, 'A1', 0, 1), "
                  "(3, 'B', 0, 0)"_s);
        // The settings and appState() lie outside the fixture's data file, so they are set afresh
        // here instead of keeping what an earlier test left.
        CSettings::writeInt(u"LAST"_s, u"WHO"_s, 0);
        // A1 under A is deliberately not the project of storedTask(), which is B. A dialog that
        // failed to put the current project back would therefore be noticed.
        appState().currentProject = 2;
        appState().currentParentProject = 1;
    }
    // Takes back the fixed time, which would otherwise last beyond this fixture.
    void TearDown() override { CClock::setNow(QDateTime()); }

    /// A stored open task of bob in project B, due on 5 March when due.
    CTaskRow storedTask(bool due, int alarmId = 0)
    {
        // The first 3 is the project and the second its top project; B is a top project, so both
        // are the same. The status is not set and stays at the row's default of 1, an open task.
        CTaskRow task(3, 3);
        task.id = 12;
        task.number = u"4"_s;
        task.nickname = u"bob"_s;
        task.taskText = u"Write the report"_s;
        task.description = u"Two pages"_s;
        task.projectName = u"B"_s;
        // This only names an alarm. The row itself exists when the test also calls addAlarm(), and
        // one test leaves it out on purpose.
        task.alarmId = alarmId;
        if (due) {
            // A due day is kept as midnight of that day. A time of day is held apart from it, as
            // text in dueTime.
            task.dueDate = QDateTime(fifthOfMarch, QTime(0, 0));
            task.dueDateText = u"2001-03-05"_s;
        }
        return task;
    }

    void addAlarm(int id, const QString &moment)
    {
        // The test chooses the ID so that a task can name the row. The moment must be in the form
        // yyyy-MM-dd HH:mm:ss, because alarmRows() hands the text back unchanged for comparison.
        file.exec(
            u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (%1, '%2', 0, 0)"_s.arg(id).arg(moment));
    }
    QStringList alarmRows()
    {
        // Each row becomes its ID, a space and the moment, as in "7 2001-03-04 18:00:00". Tests
        // that cannot know the ID split the text at the first space.
        QStringList rows;
        std::unique_ptr<CGenRecordSet> rs;
        EXPECT_EQ(file.db.OpenRecordset(rs, u"SELECT ID, DateAlarme FROM tAlarme ORDER BY ID"_s), 1);
        // The check of rs keeps a failed query from being read through a null pointer; the list
        // then stays empty.
        while (rs && file.db.Next(rs.get()))
            rows.append(rs->GetField(0) + u' ' + rs->GetField(1));
        return rows;
    }

    /// Runs dialog modally; act gets the dialog once it is shown and should
    /// close it. A dialog act leaves open is cancelled and fails the test.
    int run(CTaskDialog &dialog, const std::function<void(CTaskDialog &)> &act)
    {
        // A timer of 0 ms does not fire until an event loop runs, here the one inside exec(), so
        // act meets a dialog that is already open. Capturing act by reference is fine because
        // exec() returns before run() does.
        QTimer::singleShot(0, &dialog, [&dialog, &act] {
            EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
            act(dialog);
            // A failed ASSERT inside act leaves only act and not the test, so the dialog may still
            // be open here. Without the reject() exec() would not return and the test would hang.
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog.reject();
            }
        });
        return dialog.exec();
    }

    static void click(const CTaskDialog &dialog, const QString &button)
    {
        // QAbstractButton covers both push buttons and check boxes. click() does nothing on a
        // disabled button, as it would for a user.
        control<QAbstractButton>(dialog, button)->click();
    }

    // Outlives the dialogs of a test, which are locals and hold a pointer to its database.
    TestDataFile file;
};

TEST_F(TaskDialogTest, NewTaskInTopProjectOpensWithProjectSelectedAndNothingDue)
{
    // 2 is an index into the user box, the third entry, and not a user ID.
    CSettings::writeInt(u"LAST"_s, u"WHO"_s, 2);
    CTaskRow task(3, 3);
    // The row holds a due moment but no dueDateText, and the box is expected to be clear: the
    // moment alone does not make the task due. It still shows as the date in the disabled field.
    task.dueDate = QDateTime(today, QTime(10, 0));
    CTaskDialog dialog(&task, &file.db);
    dialog.show();

    auto *tree = control<CProjectTree>(dialog, u"projectTree"_s);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), u"B"_s);
    EXPECT_EQ(tree->currentProject(), 3);

    auto *dueFlag = control<QCheckBox>(dialog, u"dueDateCheck"_s);
    auto *dueDate = control<QDateEdit>(dialog, u"dueDate"_s);
    EXPECT_FALSE(dueFlag->isChecked());
    EXPECT_FALSE(dueDate->isEnabled());
    EXPECT_EQ(dueDate->date(), today);

    EXPECT_FALSE(control<QCheckBox>(dialog, u"alarmCheck"_s)->isChecked());
    EXPECT_FALSE(control<QDateEdit>(dialog, u"alarmDate"_s)->isEnabled());
    EXPECT_FALSE(control<QTimeEdit>(dialog, u"alarmTime"_s)->isEnabled());
    // A clear alarm box goes with the greyed icon, so the comparison uses the disabled rendering.
    EXPECT_EQ(shownImage(control<QLabel>(dialog, u"alarmIcon"_s)), iconImage(u":/icons/alarm.svg"_s, QIcon::Disabled));

    EXPECT_EQ(control<QComboBox>(dialog, u"userCombo"_s)->currentIndex(), 2);
    // The cursor starts in the task's text, ready for typing, although the project tree comes with
    // a selection.
    EXPECT_EQ(dialog.focusWidget(), control<QLineEdit>(dialog, u"taskText"_s));
    EXPECT_EQ(dialog.windowTitle(), u"Todo..."_s);
}

TEST_F(TaskDialogTest, UserIsTheTasksOrTheOneChosenLastTime)
{
    // The entries stand in the order the statement returns the users.
    const struct {
        QString nickname;
        int lastIndex;
        int shownIndex; // -1: the entry of the nickname
    } cases[] = {
        {QString(), 1, 1},  {QString(), 2, 2},  {QString(), 7, 0}, // no entry at that index: the first
        {QString(), -1, 0}, {u"ANNE"_s, 2, -1},                    // the task's user wins, whatever its case
        {u"gone"_s, 2, 0},                                         // a user that no longer exists: the first
    };
    // A task without a user takes the index kept in the settings. With three entries the valid
    // indexes are 0 to 2, so 7 and -1 both fall back to the first. A task naming the unknown user
    // "gone" also gets the first entry and not the kept index 2.
    for (const auto &c : cases) {
        CSettings::writeInt(u"LAST"_s, u"WHO"_s, c.lastIndex);
        CTaskRow task(3, 3);
        task.nickname = c.nickname;
        CTaskDialog dialog(&task, &file.db);
        auto *users = control<QComboBox>(dialog, u"userCombo"_s);
        ASSERT_EQ(users->count(), 3);
        // For -1 the expected entry is looked up by its text, so this row does not depend on the
        // order of the users. The stored "ANNE" has to find the entry "anne".
        const int expected = c.shownIndex >= 0 ? c.shownIndex : users->findText(u"anne"_s);
        EXPECT_EQ(users->currentIndex(), expected) << c.nickname.toStdString() << " " << c.lastIndex;
    }
}

TEST_F(TaskDialogTest, CheckTaskIsOfferedOnlyForAStoredOpenTask)
{
    // An ID of 0 is a task not yet stored. Of the statuses 1, 2 and 3 only 1, an open task, may
    // show the button.
    const struct {
        int id;
        int status;
        bool shown;
    } cases[] = {{0, 1, false}, {12, 1, true}, {12, 2, false}, {12, 3, false}};
    for (const auto &c : cases) {
        CTaskRow task = storedTask(false);
        task.id = c.id;
        task.status = c.status;
        CTaskDialog dialog(&task, &file.db);
        // isVisible() is false for a child of a window that is not shown, so without this the row
        // expecting the button would fail.
        dialog.show();
        EXPECT_EQ(control<QPushButton>(dialog, u"checkTaskButton"_s)->isVisible(), c.shown) << c.id << " " << c.status;
    }
}

TEST_F(TaskDialogTest, AlarmNeedsADueDate)
{
    CTaskRow task = storedTask(false);
    CTaskDialog dialog(&task, &file.db);
    dialog.show();
    auto *alarmFlag = control<QCheckBox>(dialog, u"alarmCheck"_s);
    auto *alarmDate = control<QDateEdit>(dialog, u"alarmDate"_s);
    auto *alarmTime = control<QTimeEdit>(dialog, u"alarmTime"_s);
    auto *alarmIcon = control<QLabel>(dialog, u"alarmIcon"_s);

    auto *alarmHint = control<QLabel>(dialog, u"alarmHint"_s);

    // Without a due date the click has no effect: the box stays clear, the date stays disabled and
    // the icon stays grey.
    click(dialog, u"alarmCheck"_s);
    EXPECT_FALSE(alarmFlag->isChecked());
    EXPECT_FALSE(alarmDate->isEnabled());
    EXPECT_EQ(shownImage(alarmIcon), iconImage(u":/icons/alarm.svg"_s, QIcon::Disabled));
    // The grey box says why, in its tooltips and on the line below it.
    const QString why = u"The alarm needs a due date: tick \"Due date\" first."_s;
    EXPECT_TRUE(alarmHint->isVisible());
    EXPECT_EQ(alarmHint->text(), why);
    // The casts give the three pointers one common type, which the braced list needs to be looped
    // over.
    for (QWidget *widget :
         {static_cast<QWidget *>(alarmFlag), static_cast<QWidget *>(alarmDate), static_cast<QWidget *>(alarmTime)})
        EXPECT_EQ(widget->toolTip(), why) << widget->objectName().toStdString();

    // Ticking the due date removes the obstacle, so the hint and the tooltip have to go before the
    // alarm is even touched.
    click(dialog, u"dueDateCheck"_s);
    EXPECT_TRUE(control<QDateEdit>(dialog, u"dueDate"_s)->isEnabled());
    EXPECT_FALSE(alarmHint->isVisible());
    EXPECT_TRUE(alarmFlag->toolTip().isEmpty());
    click(dialog, u"alarmCheck"_s);
    EXPECT_TRUE(alarmFlag->isChecked());
    EXPECT_TRUE(alarmDate->isEnabled());
    EXPECT_TRUE(alarmTime->isEnabled());
    // Makes sure that an icon is there at all, since two missing images would pass the next
    // comparison.
    EXPECT_FALSE(shownImage(alarmIcon).isNull());
    EXPECT_EQ(shownImage(alarmIcon), iconImage(u":/icons/alarm.svg"_s));

    // Clearing the due date afterwards leaves the alarm as it is.
    click(dialog, u"dueDateCheck"_s);
    EXPECT_FALSE(control<QDateEdit>(dialog, u"dueDate"_s)->isEnabled());
    EXPECT_TRUE(alarmFlag->isChecked());
}

TEST_F(TaskDialogTest, AlarmIsProposedOnTheDueDayAtEightAndFollowsTheDueDate)
{
    // The task has a due day but no due time, the case in which the alarm is proposed at 8:00 and
    // not at the due time.
    CTaskRow task = storedTask(true);
    CTaskDialog dialog(&task, &file.db);
    dialog.show();
    auto *alarmDate = control<QDateEdit>(dialog, u"alarmDate"_s);
    auto *alarmTime = control<QTimeEdit>(dialog, u"alarmTime"_s);

    click(dialog, u"alarmCheck"_s);
    EXPECT_TRUE(control<QCheckBox>(dialog, u"alarmCheck"_s)->isChecked());
    EXPECT_EQ(alarmDate->date(), fifthOfMarch);
    EXPECT_EQ(alarmTime->time(), QTime(8, 0));

    // A time set by hand has to survive the change of the due date: the alarm's day moves from 5
    // to 9 March, and 14:30 stays.
    alarmTime->setTime(QTime(14, 30));
    control<QDateEdit>(dialog, u"dueDate"_s)->setDate(QDate(2001, 3, 9));
    EXPECT_EQ(alarmDate->date(), QDate(2001, 3, 9));
    EXPECT_EQ(alarmTime->time(), QTime(14, 30));
}

TEST_F(TaskDialogTest, ADueTimeIsOfferedWithADueDateTypedAndKept)
{
    CTaskRow task = storedTask(true);
    // The due time is text in the form HH:mm, both when the dialog reads it and when OK writes it
    // back.
    task.dueTime = u"09:30"_s;
    CTaskDialog dialog(&task, &file.db);
    run(dialog, [&](CTaskDialog &d) {
        auto *flag = control<QCheckBox>(d, u"dueTimeCheck"_s);
        auto *time = control<QTimeEdit>(d, u"dueTime"_s);
        EXPECT_TRUE(flag->isChecked());
        EXPECT_TRUE(time->isEnabled());
        EXPECT_EQ(time->time(), QTime(9, 30));
        // Typed over the whole field, the digits give the time they spell.
        time->setFocus();
        // With the whole field selected, the digits have to spell hours and then minutes, so 1919
        // becomes 19:19 and does not replace just one section.
        time->selectAll();
        QTest::keyClicks(time, u"1919"_s);
        EXPECT_EQ(time->time(), QTime(19, 19));
        // The alarm proposed for a task due at a time is at that time, and
        // follows it while it changes.
        click(d, u"alarmCheck"_s);
        // With a due time the proposal is that time, here the one just typed, and not 8:00.
        EXPECT_EQ(control<QTimeEdit>(d, u"alarmTime"_s)->time(), QTime(19, 19));
        // Without a due date there is no due time either.
        click(d, u"dueDateCheck"_s);
        EXPECT_FALSE(flag->isEnabled());
        EXPECT_FALSE(time->isEnabled());
        // Ticking the due date again has to bring the due time back with it, because OK is
        // expected to store the 19:19 typed before.
        click(d, u"dueDateCheck"_s);
        click(d, u"okButton"_s);
    });
    EXPECT_EQ(task.dueTime, u"19:19"_s);

    // A second dialog on the same row starts from the 19:19 just stored, so its due time box is
    // ticked and the click below clears it.
    CTaskDialog again(&task, &file.db);
    run(again, [&](CTaskDialog &d) {
        click(d, u"dueTimeCheck"_s);
        click(d, u"okButton"_s);
    });
    EXPECT_EQ(task.dueTime, QString());
}

TEST_F(TaskDialogTest, AnAlarmBeforeTheDueMomentIsChosenByKeyAndFollowsTheDueDateAndTime)
{
    const struct {
        bool dueTime; // the task is due at 17:00, otherwise on its day
        int downs;    // Down presses on the offset from "At the due time"
        QString offset;
        QDateTime alarm;
    } cases[] = {
        {true, 0, u"At the due time"_s, QDateTime(fifthOfMarch, QTime(17, 0))},
        {true, 1, u"5 minutes before"_s, QDateTime(fifthOfMarch, QTime(16, 55))},
        {true, 2, u"15 minutes before"_s, QDateTime(fifthOfMarch, QTime(16, 45))},
        {true, 3, u"30 minutes before"_s, QDateTime(fifthOfMarch, QTime(16, 30))},
        {true, 4, u"1 hour before"_s, QDateTime(fifthOfMarch, QTime(16, 0))},
        {true, 5, u"1 day before"_s, QDateTime(QDate(2001, 3, 4), QTime(17, 0))},
        // Without a due time the offset counts from the start of the due day.
        {false, 0, u"At the due time"_s, QDateTime(fifthOfMarch, QTime(0, 0))},
        {false, 4, u"1 hour before"_s, QDateTime(QDate(2001, 3, 4), QTime(23, 0))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset.toStdString() + (c.dueTime ? " from 17:00" : " from the due day"));
        // All cases share one data file, so the alarm that the case before stored has to go first.
        file.exec(u"DELETE FROM tAlarme"_s);
        CTaskRow task = storedTask(true);
        if (c.dueTime)
            task.dueTime = u"17:00"_s;
        CTaskDialog dialog(&task, &file.db);
        const int result = run(dialog, [&](CTaskDialog &d) {
            // Keyboard focus and the Alt shortcuts need an active window. If that fails, ASSERT
            // leaves only this function and run() closes the dialog.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            auto *offset = control<QComboBox>(d, u"alarmOffset"_s);
            auto *alarmDate = control<QDateEdit>(d, u"alarmDate"_s);
            auto *alarmTime = control<QTimeEdit>(d, u"alarmTime"_s);
            const auto shown = [&] { return QDateTime(alarmDate->date(), alarmTime->time()); };
            EXPECT_FALSE(offset->isEnabled());
            // Alt+A moves the focus to the alarm box and Space ticks it, which enables the offset.
            // Only then can Alt+W reach the offset, as a disabled control takes no focus.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            ASSERT_TRUE(offset->isEnabled());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
            ASSERT_EQ(QApplication::focusWidget(), offset);
            // Home goes to the first entry, "At the due time", so that downs counts from a known
            // place: 4 presses give "1 hour before".
            QTest::keyClick(offset, Qt::Key_Home);
            for (int i = 0; i < c.downs; ++i)
                QTest::keyClick(offset, Qt::Key_Down);
            EXPECT_EQ(offset->currentText(), c.offset);
            EXPECT_EQ(shown(), c.alarm);

            // The alarm keeps its distance from the due moment as that moves.
            control<QDateEdit>(d, u"dueDate"_s)->setDate(QDate(2001, 3, 9));
            // The due day moves from 5 to 9 March, so the alarm moves 4 days as well: 5 March
            // 16:55 becomes 9 March 16:55.
            EXPECT_EQ(shown(), c.alarm.addDays(4));
            if (c.dueTime) {
                // From 17:00 to 18:30 is 90 minutes, so "5 minutes before" moves on from 16:55 to
                // 18:25.
                control<QTimeEdit>(d, u"dueTime"_s)->setTime(QTime(18, 30));
                EXPECT_EQ(shown(), c.alarm.addDays(4).addSecs(90 * 60));
            }
            EXPECT_EQ(offset->currentText(), c.offset);
            click(d, u"okButton"_s);
        });
        ASSERT_EQ(result, QDialog::Accepted);
        // OK has only recorded the choice; this call writes the row and puts its ID into
        // task.alarmId, which the expected text below uses.
        dialog.writeAlarm();
        // The alarm row holds the moment itself.
        const QDateTime stored = c.alarm.addDays(4).addSecs(c.dueTime ? 90 * 60 : 0);
        EXPECT_EQ(alarmRows(),
                  QStringList{u"%1 %2"_s.arg(task.alarmId).arg(stored.toString(u"yyyy-MM-dd HH:mm:ss"_s))});
    }
}

TEST_F(TaskDialogTest, AnAlarmSetByHandStaysWhereItIsPut)
{
    CTaskRow task = storedTask(true);
    task.dueTime = u"17:00"_s;
    CTaskDialog dialog(&task, &file.db);
    dialog.show();
    auto *offset = control<QComboBox>(dialog, u"alarmOffset"_s);
    auto *alarmDate = control<QDateEdit>(dialog, u"alarmDate"_s);
    auto *alarmTime = control<QTimeEdit>(dialog, u"alarmTime"_s);
    // Ticking the box takes the due time as the proposal, 17:00 on 5 March, so the offset shows
    // its first entry.
    click(dialog, u"alarmCheck"_s);
    EXPECT_EQ(offset->currentText(), u"At the due time"_s);

    // Typing a time of one's own switches the offset to it.
    alarmTime->setFocus();
    alarmTime->selectAll();
    QTest::keyClicks(alarmTime, u"1420"_s);
    EXPECT_EQ(alarmTime->time(), QTime(14, 20));
    // The offset has to change by itself once the time no longer comes from it, otherwise the next
    // change of the due time would overwrite the time typed.
    EXPECT_EQ(offset->currentText(), u"At a time I choose"_s);
    // A changed due time leaves it; a changed due day takes its time of day along.
    control<QTimeEdit>(dialog, u"dueTime"_s)->setTime(QTime(9, 0));
    EXPECT_EQ(QDateTime(alarmDate->date(), alarmTime->time()), QDateTime(fifthOfMarch, QTime(14, 20)));
    // The day moves from 5 to 7 March and takes the alarm along, while 14:20 stays, because a
    // chosen time is tied to the due day and not to the due time.
    control<QDateEdit>(dialog, u"dueDate"_s)->setDate(QDate(2001, 3, 7));
    EXPECT_EQ(QDateTime(alarmDate->date(), alarmTime->time()), QDateTime(QDate(2001, 3, 7), QTime(14, 20)));
    EXPECT_EQ(offset->currentText(), u"At a time I choose"_s);

    // Choosing an offset again puts the alarm back before the due moment.
    offset->setCurrentIndex(offset->findText(u"30 minutes before"_s));
    // The due moment is now 7 March 9:00, so 30 minutes before it is 8:30 on the same day.
    EXPECT_EQ(QDateTime(alarmDate->date(), alarmTime->time()), QDateTime(QDate(2001, 3, 7), QTime(8, 30)));
    // Changing the alarm's day by hand counts as choosing a time just as typing one does, and it
    // leaves the 8:30 alone.
    alarmDate->setDate(QDate(2001, 3, 6));
    EXPECT_EQ(offset->currentText(), u"At a time I choose"_s);
    EXPECT_EQ(alarmTime->time(), QTime(8, 30));

    // Without its due time the offset counts from the start of the due day.
    offset->setCurrentIndex(offset->findText(u"1 hour before"_s));
    EXPECT_EQ(QDateTime(alarmDate->date(), alarmTime->time()), QDateTime(QDate(2001, 3, 7), QTime(8, 0)));
    click(dialog, u"dueTimeCheck"_s);
    // With the due time off, one hour is taken from midnight of 7 March, which leads to 23:00 on 6
    // March.
    EXPECT_EQ(QDateTime(alarmDate->date(), alarmTime->time()), QDateTime(QDate(2001, 3, 6), QTime(23, 0)));
    click(dialog, u"dueTimeCheck"_s);
    // Ticking the due time again brings back its 9:00, and the offset, unchanged all along, gives
    // 8:00 again.
    EXPECT_EQ(QDateTime(alarmDate->date(), alarmTime->time()), QDateTime(QDate(2001, 3, 7), QTime(8, 0)));
    EXPECT_EQ(offset->currentText(), u"1 hour before"_s);
}

TEST_F(TaskDialogTest, AStoredAlarmOpensWithTheOffsetItHas)
{
    // The offset is worked out from the distance between the stored alarm and the due moment.
    // 16:45 is 15 minutes before 17:00 and matches an entry; 16:50 is 10 minutes before and
    // matches none; 17:05 comes after the due time. Without a due time the count is from midnight,
    // so 23:30 on 4 March is 30 minutes before and 8:00 on the due day lies after it.
    const struct {
        QString dueTime;
        QString alarm;
        QString offset;
    } cases[] = {
        {u"17:00"_s, u"2001-03-05 16:45:00"_s, u"15 minutes before"_s},
        {u"17:00"_s, u"2001-03-04 17:00:00"_s, u"1 day before"_s},
        {u"17:00"_s, u"2001-03-05 17:00:00"_s, u"At the due time"_s},
        {u"17:00"_s, u"2001-03-05 16:50:00"_s, u"At a time I choose"_s},
        {u"17:00"_s, u"2001-03-05 17:05:00"_s, u"At a time I choose"_s},
        {QString(), u"2001-03-04 23:30:00"_s, u"30 minutes before"_s},
        {QString(), u"2001-03-05 08:00:00"_s, u"At a time I choose"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alarm.toStdString());
        file.exec(u"DELETE FROM tAlarme"_s);
        // The row must exist before the dialog is built, as the dialog reads the alarm when it
        // opens.
        addAlarm(7, c.alarm);
        CTaskRow task = storedTask(true, 7);
        task.dueTime = c.dueTime;
        CTaskDialog dialog(&task, &file.db);
        dialog.show();
        EXPECT_EQ(control<QComboBox>(dialog, u"alarmOffset"_s)->currentText(), c.offset);
        const QDateTime shown(control<QDateEdit>(dialog, u"alarmDate"_s)->date(),
                              control<QTimeEdit>(dialog, u"alarmTime"_s)->time());
        EXPECT_EQ(shown, QDateTime::fromString(c.alarm, u"yyyy-MM-dd HH:mm:ss"_s));
        // Shown as it was, the alarm is left alone on OK.
        dialog.accept();
        dialog.writeAlarm();
        // The ID counts as much as the moment: a changed alarm is stored under a new row, so an
        // unchanged 7 shows that nothing was written anew.
        EXPECT_EQ(alarmRows(), QStringList{u"7 "_s + c.alarm});
    }
}

TEST_F(TaskDialogTest, PriorityArrowsStayWithinHighAndLow)
{
    // 1 is high, 2 normal and 3 low, so "up" lowers the number. From 1 the keys "dDD" go to 2, to
    // 3 and then stay at 3.
    const struct {
        int start;
        QString keys; // u: up arrow, d: down arrow, U, D: the Up and Down keys
        int result;
        QString icon;
    } cases[] = {
        {1, u"u"_s, 1, u"high"_s},   {2, u"dd"_s, 3, u"low"_s},  {2, u"u"_s, 1, u"high"_s},    {3, u"D"_s, 3, u"low"_s},
        {3, u"UUU"_s, 1, u"high"_s}, {1, u"dDD"_s, 3, u"low"_s}, {2, u"ud"_s, 2, u"normal"_s},
    };
    for (const auto &c : cases) {
        CTaskRow task = storedTask(false);
        task.priority = c.start;
        CTaskDialog dialog(&task, &file.db);
        const int result = run(dialog, [&](CTaskDialog &d) {
            auto *upDown = control<QWidget>(d, u"priorityUpDown"_s);
            // Lower-case letters click the arrow buttons and capitals send the keys to the control
            // itself, so a row like "dDD" mixes both ways in one sequence.
            for (const QChar key : c.keys) {
                if (key == u'u')
                    click(d, u"priorityUp"_s);
                else if (key == u'd')
                    click(d, u"priorityDown"_s);
                else
                    QTest::keyClick(upDown, key == u'U' ? Qt::Key_Up : Qt::Key_Down);
            }
            // The dialog's own value is checked while it is open; the task row is checked after
            // OK, because it is not filled before.
            EXPECT_EQ(d.priority(), c.result) << c.start << " " << c.keys.toStdString();
            const QImage shown = shownImage(control<QLabel>(d, u"priorityIcon"_s));
            // Rules out a missing icon file, with which both images would be null and equal.
            EXPECT_FALSE(shown.isNull());
            EXPECT_EQ(shown, iconImage(u":/icons/priority/%1.svg"_s.arg(c.icon)))
                << c.start << " " << c.keys.toStdString();
            click(d, u"okButton"_s);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(task.priority, c.result) << c.start << " " << c.keys.toStdString();
    }
}

TEST_F(TaskDialogTest, CancelChangesNeitherTheTaskNorTheFile)
{
    addAlarm(7, u"2001-03-04 18:00:00"_s);
    CTaskRow task = storedTask(true, 7);
    task.priority = 2;
    CTaskRow before;
    // A copy of the row as it was before the dialog got hold of it, for the comparison after
    // Cancel.
    before.CopyFrom(task);

    CTaskDialog dialog(&task, &file.db);
    const int result = run(dialog, [&](CTaskDialog &d) {
        // The changes touch the priority, the text, the alarm and the user, so a field written to
        // the task before OK would show up.
        click(d, u"priorityUp"_s);
        control<QLineEdit>(d, u"taskText"_s)->setText(u"Something else"_s);
        control<QTimeEdit>(d, u"alarmTime"_s)->setTime(QTime(6, 0));
        control<QComboBox>(d, u"userCombo"_s)->setCurrentIndex(0);
        click(d, u"cancelButton"_s);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(task.Equals(before));
    EXPECT_EQ(task.priority, 2);
    EXPECT_EQ(task.dueDate, before.dueDate);
    // The row keeps both its ID and its moment, although the alarm time was changed in the dialog.
    EXPECT_EQ(alarmRows(), QStringList{u"7 2001-03-04 18:00:00"_s});
    EXPECT_EQ(CSettings::readInt(u"LAST"_s, u"WHO"_s, -5), 0);
}

TEST_F(TaskDialogTest, OkCopiesTheValuesIntoTheTask)
{
    // With nbDays 1 the due text is relative to 1 March: 5 March is "4 days" and 26 February is
    // "ov. 3 days". With 0 the same 5 March is written as a date.
    const struct {
        int nbDays;
        QDate due;
        QString dueText;
    } cases[] = {
        {1, fifthOfMarch, u"4 days"_s},
        {1, today, u"today"_s},
        {1, QDate(2001, 2, 26), u"ov. 3 days"_s},
        {0, fifthOfMarch, u"2001-03-05"_s},
    };
    for (const auto &c : cases) {
        appState().options.nbDays = c.nbDays;
        CTaskRow task = storedTask(false);
        CTaskDialog dialog(&task, &file.db);
        run(dialog, [&](CTaskDialog &d) {
            auto *tree = control<CProjectTree>(d, u"projectTree"_s);
            // Selecting A1 has to change three fields of the row together: the project, its name,
            // and the top project, which becomes 1 because A1 lies under A.
            ASSERT_TRUE(tree->SelectProject(2));
            control<QLineEdit>(d, u"taskText"_s)->setText(u"Call the printer"_s);
            click(d, u"dueDateCheck"_s);
            control<QDateEdit>(d, u"dueDate"_s)->setDate(c.due);
            auto *users = control<QComboBox>(d, u"userCombo"_s);
            users->setCurrentIndex(users->findText(u"anne"_s));
            control<QPlainTextEdit>(d, u"description"_s)->setPlainText(u"Ask for\nthe toner"_s);
            click(d, u"okButton"_s);
        });
        EXPECT_EQ(task.projectId, 2);
        EXPECT_EQ(task.topProjectId, 1);
        EXPECT_EQ(task.projectName, u"A1"_s);
        EXPECT_EQ(task.taskText, u"Call the printer"_s);
        // No due time was ticked, so the moment stored is midnight of the day chosen.
        EXPECT_EQ(task.dueDate, QDateTime(c.due, QTime(0, 0)));
        EXPECT_EQ(task.dueDateText, c.dueText);
        EXPECT_EQ(task.nickname, u"anne"_s);
        EXPECT_EQ(task.description, u"Ask for\nthe toner"_s);
        EXPECT_EQ(task.status, 1);
        EXPECT_EQ(CSettings::readInt(u"LAST"_s, u"WHO"_s, -5), 0); // anne comes first
    }
}

TEST_F(TaskDialogTest, OkWithoutDueDateOrFoundProject)
{
    CTaskRow task = storedTask(true);
    task.projectId = 99; // deleted meanwhile
    task.topProjectId = 99;
    CTaskDialog dialog(&task, &file.db);
    run(dialog, [&](CTaskDialog &d) {
        // The task was due, so this click clears the box, and OK has to empty the due text.
        click(d, u"dueDateCheck"_s);
        click(d, u"okButton"_s);
    });
    EXPECT_TRUE(task.dueDateText.isEmpty());
    EXPECT_EQ(task.nickname, u"bob"_s);
    // The project the tree cannot show: the task moves to the first top project.
    EXPECT_EQ(task.projectId, 1);
    EXPECT_EQ(task.topProjectId, 1);
    EXPECT_EQ(task.projectName, u"A"_s);
}

TEST_F(TaskDialogTest, WithNoUsersOkAndCheckTaskTellHowToCreateOneAndKeepTheTask)
{
    // A task without a user could not be stored: it would be lost at OK.
    file.exec(u"DELETE FROM tCollaborateur"_s);
    // The cast holds only as long as the prompt installed for these tests is a ScriptedPrompt;
    // with another type it would be undefined behaviour.
    auto &prompt = *static_cast<ScriptedPrompt *>(appState().prompt);
    for (const QString &button : {u"okButton"_s, u"checkTaskButton"_s}) {
        SCOPED_TRACE(button.toStdString());
        // The prompt is shared through appState(), so the message of the first button would
        // otherwise be counted for the second as well.
        prompt.messages.clear();
        CTaskRow task = storedTask(true);
        CTaskDialog dialog(&task, &file.db);
        const int result = run(dialog, [&](CTaskDialog &d) {
            // Ticks an alarm so that there is something that could be stored by mistake; the
            // checks at the end want no alarm ID and no row.
            click(d, u"alarmCheck"_s);
            click(d, button);
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
            // The focus goes to the control that kept the dialog from closing.
            EXPECT_EQ(d.focusWidget(), control<QWidget>(d, u"userCombo"_s));
            // Neither button closed the dialog, so the test ends it itself, which is also why the
            // result is Rejected.
            d.reject();
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(prompt.messages, QStringList{CUserCombo::noUserMessage});
        EXPECT_EQ(task.status, 1);
        EXPECT_EQ(task.alarmId, 0);
        EXPECT_TRUE(alarmRows().isEmpty());
    }
}

TEST_F(TaskDialogTest, CheckTaskClosesWithTheTaskDone)
{
    CTaskRow task = storedTask(false);
    CTaskDialog dialog(&task, &file.db);
    const int result = run(dialog, [&](CTaskDialog &d) {
        control<QLineEdit>(d, u"taskText"_s)->setText(u"Report written"_s);
        // Check Task does the work of OK and sets the status to 2 as well, so the text edited just
        // before must reach the task too.
        click(d, u"checkTaskButton"_s);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(task.status, 2);
    EXPECT_EQ(task.taskText, u"Report written"_s);
}

TEST_F(TaskDialogTest, OkWritesMovesAndDeletesAlarmRows)
{
    // The new alarm takes the due day, 5 March, and its 9:15:40 is stored as 09:15:00, without
    // seconds. The moved one keeps its day, 4 March, and changes only the time. In "deleted alarm"
    // the click meets a box that is already ticked and clears it.
    const struct {
        const char *name;
        bool stored; // the task's alarm row exists when the dialog opens
        bool tick;   // click the alarm box
        QTime time;  // then set this alarm time (when valid)
        QStringList rowsAfter;
        int alarmIdAfter; // -1: the one new row's ID
    } cases[] = {
        {"new alarm", false, true, QTime(9, 15, 40), {u"2001-03-05 09:15:00"_s}, -1},
        // A changed alarm is stored as a new row, so that an alarm window still
        // showing the old one cannot delete or move it.
        {"moved alarm", true, false, QTime(18, 45), {u"2001-03-04 18:45:00"_s}, -1},
        {"deleted alarm", true, true, QTime(), {}, 0},
        {"untouched alarm", true, false, QTime(), {u"7 2001-03-04 18:00:00"_s}, 7},
        {"no alarm", false, false, QTime(), {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        file.exec(u"DELETE FROM tAlarme"_s);
        if (c.stored)
            addAlarm(7, u"2001-03-04 18:00:00"_s);
        CTaskRow task = storedTask(true, c.stored ? 7 : 0);
        CTaskDialog dialog(&task, &file.db);
        // Read after the dialog was built, for the check that OK alone leaves the table as it is.
        const QStringList rowsBefore = alarmRows();
        const int result = run(dialog, [&](CTaskDialog &d) {
            EXPECT_EQ(control<QCheckBox>(d, u"alarmCheck"_s)->isChecked(), c.stored);
            if (c.stored) {
                EXPECT_EQ(control<QDateEdit>(d, u"alarmDate"_s)->date(), QDate(2001, 3, 4));
                EXPECT_EQ(control<QTimeEdit>(d, u"alarmTime"_s)->time(), QTime(18, 0));
            }
            if (c.tick)
                click(d, u"alarmCheck"_s);
            // An invalid QTime marks the rows in which the time is not touched.
            if (c.time.isValid())
                control<QTimeEdit>(d, u"alarmTime"_s)->setTime(c.time);
            click(d, u"okButton"_s);
        });
        ASSERT_EQ(result, QDialog::Accepted);
        // OK leaves the rows to whoever saves the task, inside its step.
        EXPECT_EQ(alarmRows(), rowsBefore);
        dialog.writeAlarm();
        const QStringList rows = alarmRows();
        ASSERT_EQ(rows.size(), c.rowsAfter.size());
        if (c.alarmIdAfter == -1) {
            ASSERT_EQ(rows.size(), 1);
            // The ID of a new row is not known beforehand, so the text is split at the first
            // space: the part after it is the moment, the part before it is the ID that the task
            // has to name.
            EXPECT_EQ(rows.first().section(u' ', 1), c.rowsAfter.first());
            EXPECT_EQ(task.alarmId, rows.first().section(u' ', 0, 0).toInt());
            EXPECT_NE(task.alarmId, 0);
        } else {
            EXPECT_EQ(rows, c.rowsAfter);
            EXPECT_EQ(task.alarmId, c.alarmIdAfter);
        }
    }
}

TEST_F(TaskDialogTest, AnAlarmTimeAlreadyPastIsStoredOnlyWhenConfirmed)
{
    auto &prompt = *static_cast<ScriptedPrompt *>(appState().prompt);
    // The clock stands at 1 March 10:00, so an alarm at 9:30 that day is past and one at 9:30 on 5
    // March is not. A past alarm that was stored before and is left alone is not asked about.
    const struct {
        const char *name;
        QString button;
        QDate date;
        bool storedPast; // the task's alarm is stored at 1 March 09:00, before now
        bool answer;
        bool asked;
        bool accepted;
    } cases[] = {
        {"past, declined", u"okButton"_s, today, false, false, true, false},
        {"past, confirmed", u"okButton"_s, today, false, true, true, true},
        {"past, declined at Check Task", u"checkTaskButton"_s, today, false, false, true, false},
        {"future", u"okButton"_s, fifthOfMarch, false, false, false, true},
        {"stored past alarm left as it was", u"okButton"_s, QDate(), true, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        file.exec(u"DELETE FROM tAlarme"_s);
        prompt.questions.clear();
        // Replaces the answers instead of adding to them, so that one left unused by a case
        // without a question does not serve the next case.
        prompt.answers = {c.answer};
        if (c.storedPast)
            addAlarm(7, u"2001-03-01 09:00:00"_s);
        CTaskRow task = storedTask(true, c.storedPast ? 7 : 0);
        CTaskDialog dialog(&task, &file.db);
        const int result = run(dialog, [&](CTaskDialog &d) {
            // An invalid date stands for leaving the alarm controls alone, which the case of the
            // stored past alarm needs.
            if (c.date.isValid()) {
                click(d, u"alarmCheck"_s);
                control<QDateEdit>(d, u"alarmDate"_s)->setDate(c.date);
                control<QTimeEdit>(d, u"alarmTime"_s)->setTime(QTime(9, 30));
            }
            click(d, c.button);
            // The dialog is still open only when the answer was no. The focus is then on the alarm
            // time, ready for correction, and reject() lets run() end.
            if (d.isVisible()) {
                EXPECT_EQ(d.focusWidget(), control<QWidget>(d, u"alarmTime"_s));
                d.reject();
            }
        });
        EXPECT_EQ(result == QDialog::Accepted, c.accepted);
        ASSERT_EQ(prompt.questions.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_TRUE(prompt.questions.first().contains(u"is already past"_s))
                << prompt.questions.first().toStdString();
        }
        // The only Check Task row here is a declined one, so the status expected is 1 in each
        // case: declining must not leave the task marked as done.
        EXPECT_EQ(task.status, c.accepted && c.button == u"checkTaskButton"_s ? 2 : 1);
    }
}

TEST_F(TaskDialogTest, AlarmDeletedMeanwhileOpensClearAndCanBeSetAgain)
{
    // The task still names alarm 7, whose row the alarm program removed.
    CTaskRow task = storedTask(true, 7);
    CTaskDialog dialog(&task, &file.db);
    run(dialog, [&](CTaskDialog &d) {
        EXPECT_FALSE(control<QCheckBox>(d, u"alarmCheck"_s)->isChecked());
        // With no row to edit, the shared state must not name alarm 7 as being edited.
        EXPECT_EQ(appState().editedAlarmId, 0);
        // The controls show the usual proposal, the due day at 8:00, as for a task that has no
        // alarm.
        EXPECT_EQ(control<QDateEdit>(d, u"alarmDate"_s)->date(), fifthOfMarch);
        EXPECT_EQ(control<QTimeEdit>(d, u"alarmTime"_s)->time(), QTime(8, 0));
        click(d, u"alarmCheck"_s);
        click(d, u"okButton"_s);
    });
    dialog.writeAlarm();
    const QStringList rows = alarmRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().section(u' ', 1), u"2001-03-05 08:00:00"_s);
    // The alarm is a new row, and the task has to name that row from now on.
    EXPECT_EQ(task.alarmId, rows.first().section(u' ', 0, 0).toInt());

    // Left clear, the task lets go of the missing alarm.
    CTaskRow other = storedTask(true, 42);
    CTaskDialog second(&other, &file.db);
    run(second, [&](CTaskDialog &d) { click(d, u"okButton"_s); });
    // Even with nothing to store the call matters, because it is followed by the task's ID going
    // from 42 to 0.
    second.writeAlarm();
    EXPECT_EQ(other.alarmId, 0);
    // The one row left is the alarm set through the first dialog; the second added none.
    EXPECT_EQ(alarmRows().size(), 1);
}

TEST_F(TaskDialogTest, EveryWayOfClosingPutsBackTheCurrentProjectAndTheEditedAlarm)
{
    // Two ways of accepting and three of leaving. Escape and the close box go past the dialog's
    // buttons, so putting the state back cannot depend on a button's click.
    const struct {
        const char *name;
        std::function<void(CTaskDialog &)> close;
        int result;
    } cases[] = {
        {"OK", [](CTaskDialog &d) { click(d, u"okButton"_s); }, QDialog::Accepted},
        {"Cancel", [](CTaskDialog &d) { click(d, u"cancelButton"_s); }, QDialog::Rejected},
        {"Check Task", [](CTaskDialog &d) { click(d, u"checkTaskButton"_s); }, QDialog::Accepted},
        {"Escape", [](CTaskDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected},
        {"close box", [](CTaskDialog &d) { d.close(); }, QDialog::Rejected},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        file.exec(u"DELETE FROM tAlarme"_s);
        addAlarm(7, u"2001-03-04 18:00:00"_s);
        CTaskRow task = storedTask(true, 7);
        CTaskDialog dialog(&task, &file.db);
        const int result = run(dialog, [&](CTaskDialog &d) {
            // The dialog's tree selected the task's project, B.
            EXPECT_EQ(appState().currentProject, 3);
            EXPECT_EQ(appState().currentParentProject, 3);
            EXPECT_EQ(appState().editedAlarmId, 7);
            c.close(d);
        });
        EXPECT_EQ(result, c.result);
        // The dialog object still exists at this point, so the state has to be back once the
        // dialog is closed and not only when it is destroyed.
        EXPECT_EQ(appState().currentProject, 2);
        EXPECT_EQ(appState().currentParentProject, 1);
        EXPECT_EQ(appState().editedAlarmId, 0);
    }
}

TEST_F(TaskDialogTest, TextsKeepToTheirLengthsButStoredTextsStayWhole)
{
    const QString longStored = QString(300, u'x');
    // The limits are 50 characters for the text and 250 for the description. Stored texts of 60
    // and 300 are already over them: nothing can be added, but nothing may be cut off either.
    const struct {
        QString storedText;
        QString storedDescription;
        int textLength;
        int descriptionLength;
    } cases[] = {
        {QString(), QString(), 50, 250},
        {QString(60, u'y'), longStored, 60, 300},
    };
    for (const auto &c : cases) {
        CTaskRow task = storedTask(false);
        task.taskText = c.storedText;
        task.description = c.storedDescription;
        CTaskDialog dialog(&task, &file.db);
        run(dialog, [&](CTaskDialog &d) {
            auto *text = control<QLineEdit>(d, u"taskText"_s);
            // Puts the cursor at the end and drops the selection, as typing over a selected text
            // would replace it.
            text->end(false);
            QTest::keyClicks(text, QString(70, u'a'));
            auto *description = control<QPlainTextEdit>(d, u"description"_s);
            // Inserting at the start is the harder case: a limit that simply cut the end would
            // lose stored text, which the endsWith() check below would show.
            description->moveCursor(QTextCursor::Start);
            description->insertPlainText(QString(200, u'b'));
            QTest::keyClicks(description, u"cc"_s);
            description->moveCursor(QTextCursor::End);
            description->insertPlainText(QString(200, u'd'));
            click(d, u"okButton"_s);
        });
        EXPECT_EQ(task.taskText.size(), c.textLength);
        EXPECT_TRUE(task.taskText.startsWith(c.storedText));
        ASSERT_EQ(task.description.size(), c.descriptionLength);
        // Insertions that do not fit are cut; what was there stays.
        EXPECT_TRUE(task.description.endsWith(c.storedDescription));
        if (c.storedDescription.isEmpty()) {
            // The 200 b and the 2 typed c make 202, which leaves room for 48 of the 200 d up to
            // the limit of 250.
            EXPECT_EQ(task.description, QString(200, u'b') + u"cc"_s + QString(48, u'd'));
        }
    }
}

TEST_F(TaskDialogTest, EveryControlIsReachedByItsMnemonicAndByTab)
{
    CTaskRow task = storedTask(true);
    CTaskDialog dialog(&task, &file.db);
    run(dialog, [&](CTaskDialog &d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>(d, u"taskText"_s));
        // With the alarm ticked, every alarm control takes the focus.
        click(d, u"alarmCheck"_s);

        const struct {
            Qt::Key key;
            QString focused;
        } mnemonics[] = {
            {Qt::Key_P, u"projectTree"_s},  {Qt::Key_A, u"alarmCheck"_s},   {Qt::Key_R, u"priorityUpDown"_s},
            {Qt::Key_D, u"taskText"_s},     {Qt::Key_U, u"dueDateCheck"_s}, {Qt::Key_S, u"userCombo"_s},
            {Qt::Key_I, u"dueTimeCheck"_s}, {Qt::Key_W, u"alarmOffset"_s},
        };
        for (const auto &m : mnemonics) {
            // The key goes to whatever has the focus at that moment, so each row starts from the
            // control that the row before it reached.
            QTest::keyClick(QApplication::focusWidget(), m.key, Qt::AltModifier);
            QWidget *focus = QApplication::focusWidget();
            EXPECT_EQ(focus ? focus->objectName() : QString(), m.focused);
        }

        control<QWidget>(d, u"projectTree"_s)->setFocus();
        // The due time field itself is missing from this list because the task has no due time:
        // the field is disabled and Tab passes over it.
        const QStringList order = {u"priorityUpDown"_s, u"taskText"_s,        u"dueDateCheck"_s, u"dueDate"_s,
                                   u"dueTimeCheck"_s,   u"userCombo"_s,       u"description"_s,  u"alarmCheck"_s,
                                   u"alarmDate"_s,      u"alarmTime"_s,       u"alarmOffset"_s,  u"okButton"_s,
                                   u"cancelButton"_s,   u"checkTaskButton"_s, u"projectTree"_s};
        // Tab also walks through the sections of a date or a time before it
        // leaves the editor; a control is listed once however many it takes.
        QStringList visited;
        // Ends when the focus is back on the tree where it began, or after 40 presses if it never
        // gets there. On the first pass the list is empty, and value() then returns an empty text
        // where last() would not be allowed.
        for (int i = 0; i < 40 && visited.value(visited.size() - 1) != u"projectTree"_s; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            // Date and time editors take the focus in their inner line edit.
            while (focus && focus->objectName().isEmpty() && focus->parentWidget() != &d)
                focus = focus->parentWidget();
            const QString name = focus ? focus->objectName() : QString();
            // Only a repeat right after the same name is dropped, so a control reached twice by
            // separate ways would still show up as an error in the order.
            if (visited.isEmpty() || visited.last() != name)
                visited.append(name);
        }
        EXPECT_EQ(visited, order);

        // Up on the focused priority control raises the priority; Alt+T
        // presses Check Task, which closes the dialog a moment later.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_EQ(d.priority(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
        (void)QTest::qWaitFor([&] { return !d.isVisible(); }, 1000);
    });
    // Both actions came from the keyboard alone: Alt+T marked the task as done and the Up key's
    // priority was taken along with it.
    EXPECT_EQ(task.status, 2);
    EXPECT_EQ(task.priority, 1);
}

} // namespace
