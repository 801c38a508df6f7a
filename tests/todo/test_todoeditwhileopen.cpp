// The task dialog's OK writes back only what was changed in the dialog:
// what another writer stored while the dialog was open (the description
// pane, a second connection, the alarm program) stays.
#include "../alarmprog/bellwickrun.h"
#include "qstringprinter.h"
#include "store/cgenrecordset.h"
#include "todo/ctaskdialog.h"
#include "todo/ctodomode.h"
#include "todofixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeEdit>

using namespace Qt::StringLiterals;

namespace {

// Two connections work on one file: the fixture's own and second, which plays the other writer.
// Tests act through openTask, whose callback runs while the dialog is open, and then compare what
// the file holds after OK.
class TodoEditWhileOpenTest : public TodoFixture
{
protected:
    void SetUp() override
    {
        TodoFixture::SetUp();
        addUser(u"New user"_s, u"You"_s);
        other = addUser(u"Other user"_s, u"Ot"_s);
        home = addProject(u"Home"_s);
        task = addTask(
            {.text = u"Paint the fence"_s, .project = home, .quand = u"2001-03-09"_s, .description = u"White"_s});
        ASSERT_EQ(second.OpenDatabase(file.path()), 1);
        pane.show();
        ASSERT_TRUE(tree.LoadWithFilter(QString()));
        showTodo();
        ASSERT_TRUE(todo().TodoAll());
    }

    // Double-clicks the task's row and hands the open dialog to onDialog; returning true there
    // presses OK. A failed ASSERT leaves this helper but not the test that called it.
    void openTask(const std::function<bool(CTaskDialog &)> &onDialog)
    {
        CRowStyleListCtrl &list = *pane.listControl();
        // The text is read from the file because the cases rename the task, so the list must
        // already show the stored text for the row to be found.
        const int row = rowOf(file.value(u"SELECT Tache FROM tTache WHERE ID = %1"_s.arg(task)));
        ASSERT_GE(row, 0);
        const QPoint cell = list.visualRect(list.model()->index(row, 6)).center();
        ASSERT_TRUE(withTaskDialog([&] { QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell); }, onDialog));
    }
    // Joins the compared columns into one text, such as Paint the gate|Green|1|2|2001-03-09|1|0 if
    // You has ID 1. A NULL in one of them would make the whole result NULL.
    QString stored()
    {
        return file.value(u"SELECT Tache || '|' || Description || '|' || Status || '|' || Importance || '|' || "
                          "Quand || '|' || Qui || '|' || Alarme FROM tTache WHERE ID = %1"_s.arg(task));
    }
    void write(const QString &sql) { EXPECT_EQ(second.Execute(sql), 1) << secondError.message().toStdString(); }

    int other = 0;
    int home = 0;
    int task = 0;
    // Declared before second, which is given its address: members are built in this order and
    // destroyed in reverse.
    CDbError secondError;
    CGenDatabase second{&secondError};
};

// The cases run in order on the same task and build on one another: Green from the first is still
// expected in the second and third, and priority 1 with 2001-03-20 from the third in the fourth.
TEST_F(TodoEditWhileOpenTest, OkKeepsWhatAnotherWriterStoredMeanwhile)
{
    const struct {
        const char *name;
        QString otherWrite;                      // run by the second connection while the dialog is open
        std::function<void(CTaskDialog &)> edit; // what the user changes in the dialog
        QString expected;
    } cases[] = {
        {"description elsewhere, text here", u"UPDATE tTache SET Description = 'Green'"_s,
         [](CTaskDialog &d) { d.findChild<QLineEdit *>(u"taskText"_s)->setText(u"Paint the gate"_s); },
         u"Paint the gate|Green|1|2|2001-03-09|%1|0"_s},
        {"text and user elsewhere, nothing here", u"UPDATE tTache SET Tache = 'Paint it', Qui = %2"_s,
         [](CTaskDialog &) {}, u"Paint it|Green|1|2|2001-03-09|%2|0"_s},
        {"priority and due date elsewhere, text here", u"UPDATE tTache SET Importance = 1, Quand = '2001-03-20'"_s,
         [](CTaskDialog &d) { d.findChild<QLineEdit *>(u"taskText"_s)->setText(u"Paint the fence"_s); },
         u"Paint the fence|Green|1|1|2001-03-20|%2|0"_s},
        {"done elsewhere, description here", u"UPDATE tTache SET Status = 2"_s,
         [](CTaskDialog &d) { d.findChild<QPlainTextEdit *>(u"description"_s)->setPlainText(u"Blue"_s); },
         u"Paint the fence|Blue|2|1|2001-03-20|%2|0"_s},
    };
    const int you = file.intValue(u"SELECT ID FROM tCollaborateur WHERE Initiales = 'You'"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openTask([&](CTaskDialog &dialog) {
            // Runs after the dialog has opened and before OK, so the dialog was filled with the
            // older values. In the second case arg turns %2 into the other user's ID.
            write(c.otherWrite.arg(other));
            c.edit(dialog);
            return true;
        });
        // replace is used and not arg, because arg fills the lowest marker present: in a text with
        // %2 alone a first arg call would put in the ID of You.
        EXPECT_EQ(stored(),
                  QString(c.expected).replace(u"%1"_s, QString::number(you)).replace(u"%2"_s, QString::number(other)));
        // The row object holds what is stored: the list shows it (done tasks
        // are not listed).
        if (file.intValue(u"SELECT Status FROM tTache WHERE ID = %1"_s.arg(task)) != 1)
            continue;
        const QString text = file.value(u"SELECT Tache FROM tTache WHERE ID = %1"_s.arg(task));
        EXPECT_GE(rowOf(text), 0) << text.toStdString() << " in "
                                  << column(CTodoMode::TaskColumn).join(u',').toStdString();
    }
}

// SetUp read the list while the note was still White. The dialog must show the stored text, and OK
// without an edit must leave it.
TEST_F(TodoEditWhileOpenTest, DialogShowsWhatThePaneStoredSinceTheListWasRead)
{
    // The description pane writes the note after the list read the task.
    file.exec(u"UPDATE tTache SET Description = 'Two coats' WHERE ID = %1"_s.arg(task));
    QString shown;
    openTask([&](CTaskDialog &dialog) {
        shown = dialog.findChild<QPlainTextEdit *>(u"description"_s)->toPlainText();
        return true;
    });
    EXPECT_EQ(shown, u"Two coats"_s);
    EXPECT_EQ(file.value(u"SELECT Description FROM tTache WHERE ID = %1"_s.arg(task)), u"Two coats"_s);
}

// The alarm program sets Status to 2, clears the link and deletes the alarm while the dialog was
// filled from an open task with an alarm. OK stores the new text but must not put the old status
// or alarm back.
TEST_F(TodoEditWhileOpenTest, TodoOkInTheAlarmWindowSurvivesTheDialogsOk)
{
    file.exec(u"INSERT INTO tAlarme (DateAlarme, Periode, Parametre) VALUES ('2001-03-05 09:00:00', 0, 0)"_s);
    const int alarm = file.intValue(u"SELECT MAX(ID) FROM tAlarme"_s);
    file.exec(u"UPDATE tTache SET Alarme = %1 WHERE ID = %2"_s.arg(alarm).arg(task));
    ASSERT_TRUE(todo().Refresh(true));

    BellwickResult bellwick;
    openTask([&](CTaskDialog &dialog) {
        EXPECT_TRUE(dialog.findChild<QCheckBox *>(u"alarmCheck"_s)->isChecked());
        // The alarm comes up while the dialog is open and the task is marked done there.
        bellwick = runBellwick({file.path(), QString::number(alarm)}, u"click todoOk"_s);
        dialog.findChild<QLineEdit *>(u"taskText"_s)->setText(u"Paint the gate"_s);
        return true;
    });
    EXPECT_EQ(bellwick.exitCode, 0);
    EXPECT_TRUE(bellwick.messages.isEmpty()) << bellwick.messages.join(u'\n').toStdString();
    EXPECT_EQ(file.value(u"SELECT Tache || '|' || Status || '|' || Alarme FROM tTache WHERE ID = %1"_s.arg(task)),
              u"Paint the gate|2|0"_s);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tAlarme"_s), 0);
}

// The alarm the dialog shows is gone by the time OK is pressed, yet the changed time counts as an
// edit, so one alarm has to exist afterwards and the task has to point to it.
TEST_F(TodoEditWhileOpenTest, AlarmChangedInTheDialogIsKeptWhenTheAlarmWindowTookTheOldOne)
{
    file.exec(u"INSERT INTO tAlarme (DateAlarme, Periode, Parametre) VALUES ('2001-03-05 09:00:00', 0, 0)"_s);
    const int alarm = file.intValue(u"SELECT MAX(ID) FROM tAlarme"_s);
    file.exec(u"UPDATE tTache SET Alarme = %1 WHERE ID = %2"_s.arg(alarm).arg(task));
    ASSERT_TRUE(todo().Refresh(true));

    openTask([&](CTaskDialog &dialog) {
        // "&Alarm Ok" in the alarm window deletes the alarm the dialog shows;
        // the user then sets a new time for it.
        EXPECT_EQ(runBellwick({file.path(), QString::number(alarm)}, u"click alarmOk"_s).exitCode, 0);
        dialog.findChild<QTimeEdit *>(u"alarmTime"_s)->setTime(QTime(17, 30));
        return true;
    });
    // The ID is read back from the task, since the old alarm's row was deleted. The date
    // 2001-03-05 comes from that alarm and 17:30 from the edit.
    const int linked = file.intValue(u"SELECT Alarme FROM tTache WHERE ID = %1"_s.arg(task));
    EXPECT_NE(linked, 0);
    EXPECT_EQ(file.value(u"SELECT DateAlarme FROM tAlarme WHERE ID = %1"_s.arg(linked)), u"2001-03-05 17:30:00"_s);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tAlarme"_s), 1);
}

} // namespace
