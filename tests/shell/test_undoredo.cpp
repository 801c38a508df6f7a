// Undo and Redo of the main window: every command that writes the data file
// is one step that Undo takes back row for row and Redo gives again, named
// in the Edit menu; a change by another program makes the undo refuse.
#include "../agenda/agendafixture.h"
#include "damagedfile.h"
#include "../agenda/eventdialogdriver.h"
#include "agenda/ceventdialog.h"
#include "lists/clistmode.h"
#include "shell/cmainlistview.h"
#include "lists/cmaintreeview.h"
#include "lists/cprojecttree.h"
#include "lists/crowstylelistctrl.h"
#include "todo/ctodomode.h"
#include "qstringprinter.h"
#include "scriptedprompt.h"
#include "shell/cframecommands.h"
#include "shell/cicalcommands.h"
#include "shell/cmainframe.h"
#include "appstate/commandids.h"
#include "appstate/cappstate.h"
#include "shell/ctraycontroller.h"
#include "shell/cundocommands.h"
#include "shell/cwindowstart.h"
#include "store/cbackupstore.h"
#include "core/cclock.h"
#include "store/cdatafile.h"
#include "core/csettings.h"
#include "testdatafile.h"
#include "tools/ctexteditview.h"
#include "users/cuserdialog.h"
#include "wholetables.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

namespace Id = CommandId;

/// Clicks button, which opens a modal dialog, and hands that dialog to act.
void clickWithDialog(QPushButton *button, const std::function<void(QDialog &)> &act)
{
    ASSERT_NE(button, nullptr);
    // Queued before the click, because the click does not return until the dialog is closed; the
    // dialog's own event loop runs this. For the same reason the captured references are still
    // valid when it does.
    QTimer::singleShot(0, button, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            act(*dialog);
            // If act leaves the dialog open it is closed here, as the click below would otherwise
            // wait for ever.
            if (dialog->isVisible())
                dialog->reject();
        }
    });
    QTest::mouseClick(button, Qt::LeftButton);
}

void setText(QDialog &dialog, const char *name, const QString &text)
{
    // The text is typed key by key, so that the edit reports it as user input, which
    // QLineEdit::setText would not do. A missing control ends this helper but not the test that
    // called it.
    auto *edit = control<QLineEdit>(dialog, QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Starts the whole window on a fresh example file at a fixed time. Each test gets the file as the
// start-up leaves it and changes it through the commands of the menu, the handlers of the lists
// or, where it needs a special state, by SQL.
class UndoRedoWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixed at 09:00 on 8 March 2027. Tests rely on it: an alarm at 08:00 of that day is
        // already past.
        CClock::setNow(QDateTime(QDate(2027, 3, 8), QTime(9, 0)));
        // Settings, example file and backups are removed before the frame exists, so that its
        // start makes a new file and the backup tests can count from none.
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        QFile::remove(CAppState::exampleFilePath());
        QDir(CBackupStore::backupsRoot()).removeRecursively();
        appState().prompt = &prompt;
        frame = std::make_unique<CMainFrame>();
        frame->show();
        (void)QTest::qWaitFor([&] { return !frame->timer(CMainFrame::StartupTimer).isActive(); }, 3000);
        // The result of the wait above is dropped, because an open file is what the tests need and
        // this line asks for it.
        ASSERT_TRUE(appState().fileOpen);
    }
    void TearDown() override
    {
        // Closes the data file before it is deleted below, and while the prompt still exists.
        frame.reset();
        CClock::setNow(QDateTime());
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        QFile::remove(CAppState::exampleFilePath());
    }

    CFrameCommands &commands() const { return frame->commands(); }
    CProjectTree &tree() const { return *frame->treePane()->tree(); }
    CRowStyleListCtrl &list() const { return *frame->listPane()->listControl(); }
    // Asked for anew at each call, since a command of the View menu can change the current mode.
    // Don't keep the reference across such a command.
    CListMode &mode() const { return *frame->listPane()->currentMode(); }
    QStringList columnTexts(int column) const
    {
        QStringList texts;
        for (int row = 0; row < list().rowCount(); ++row)
            texts.append(list().cellText(row, column));
        return texts;
    }
    void run(int id)
    {
        // A disabled command is reported but still run, so the checks that follow may fail as
        // well.
        EXPECT_TRUE(commands().action(id)->isEnabled()) << id;
        commands().run(id);
    }

    /// Runs command, undoes it and redoes it, comparing every row of the
    /// file with the states before and after.
    void checkStep(const QString &name, const std::function<void()> &command)
    {
        SCOPED_TRACE(name.toStdString());
        CGenDatabase &db = frame->database();
        const QStringList before = wholeTables(db);
        command();
        const QStringList after = wholeTables(db);
        // Without a change the comparisons after undo and redo would hold even if both did
        // nothing.
        ASSERT_NE(after, before) << "the command changed nothing";
        QAction *undo = commands().action(Id::Undo);
        EXPECT_TRUE(undo->isEnabled());
        // For the name "New project" the text is "Und&o New project", then a tab and the key.
        EXPECT_EQ(undo->text(), u"Und&o "_s + name + u"\tCtrl+Z"_s);

        run(Id::Undo);
        EXPECT_EQ(wholeTables(db), before);
        EXPECT_EQ(commands().action(Id::Redo)->text(), u"Re&do "_s + name + u"\tCtrl+Y"_s);
        // The step ends redone, and the next step of the test builds on that: a project renamed in
        // one is still renamed in the next.
        run(Id::Redo);
        EXPECT_EQ(wholeTables(db), after);
        // Messages add up over the whole test, so a command that is expected to show one cannot be
        // run through checkStep.
        EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'\n').toStdString();
    }

    ScriptedPrompt prompt;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(UndoRedoWindowTest, EveryCommandOfTheTreeAndTheTodoListIsOneStep)
{
    // Starting up and making the example file must not count as steps.
    EXPECT_FALSE(commands().action(Id::Undo)->isEnabled()) << commands().action(Id::Undo)->text().toStdString();
    EXPECT_FALSE(commands().action(Id::Redo)->isEnabled());
    checkStep(u"New project"_s, [&] { run(Id::NewProject); });
    // A new project gets the highest ID, which is how the test finds it.
    const int project = static_cast<int>(frame->database().MaxValue(u"tProjet"_s, u"ID"_s));
    ASSERT_TRUE(tree().SelectProject(project));
    checkStep(u"Rename project"_s, [&] { ASSERT_TRUE(tree().RenameCurrent(u"Garden"_s)); });
    EXPECT_EQ(tree().ProjectName(project), u"Garden"_s);
    checkStep(u"New sub-project"_s, [&] { run(Id::NewSubProject); });
    // The highest ID is now that of the sub-project, so the removal below takes that one and
    // leaves "Garden".
    ASSERT_TRUE(tree().SelectProject(static_cast<int>(frame->database().MaxValue(u"tProjet"_s, u"ID"_s))));
    checkStep(u"Remove project"_s, [&] {
        // The answer to the confirmation is set right before the command that asks for it.
        prompt.answers = {true};
        run(Id::RemoveProject);
    });

    ASSERT_TRUE(tree().SelectProject(1));
    // The steps below address rows 0 and 1 by number.
    ASSERT_GT(list().rowCount(), 2);
    checkStep(u"Check task"_s, [&] {
        // The handler gets a hit made by hand, which saves working out where the cell is on the
        // screen.
        ListHit hit{0, CTodoMode::CheckedColumn};
        mode().OnCellClick(hit);
    });
    checkStep(u"Edit task"_s, [&] {
        // The first function opens the dialog and blocks until it closes; the second is handed the
        // dialog meanwhile.
        withDialogs(
            [&] {
                ListHit hit{1, CTodoMode::TaskColumn};
                mode().OnRowDoubleClick(hit);
            },
            [](QDialog &dialog) {
                setText(dialog, "taskText", u"Renamed task"_s);
                QTest::mouseClick(control<QPushButton>(dialog, u"okButton"_s), Qt::LeftButton);
            });
    });
    checkStep(u"Edit description"_s, [&] {
        list().selectRow(1);
        ListHit hit{1, CTodoMode::TaskColumn};
        // Called by hand so that the pane shows the description of row 1 before anything is typed
        // into it.
        mode().OnRowSelected(hit);
        CTextEditView *pane = frame->descriptionPane();
        pane->setFocus();
        QTest::keyClicks(pane, u"more words"_s);
        // Typing alone writes nothing to the file. Storing does, and the whole typed text becomes
        // one step.
        ASSERT_TRUE(pane->storeDescription());
    });
    // The pane shows the text that undo and redo give back.
    run(Id::Undo);
    // An empty pane would lack the words too, so this first makes sure that it still shows a task.
    EXPECT_FALSE(frame->descriptionPane()->shownQuery().isEmpty());
    EXPECT_FALSE(frame->descriptionPane()->toPlainText().contains(u"more words"_s));
    run(Id::Redo);
    EXPECT_TRUE(frame->descriptionPane()->toPlainText().contains(u"more words"_s));

    // Marked tasks (status 3) go with Remove tasks and with Copy to log.
    const auto markTwo = [&] {
        // Sets the status by SQL on the two tasks with the lowest IDs, wherever they are listed.
        // The list does not notice that, hence the refresh.
        EXPECT_TRUE(frame->database().Execute(u"UPDATE tTache SET Status = 3 WHERE ID IN (SELECT ID FROM tTache "
                                              "ORDER BY ID LIMIT 2)"_s));
        mode().Refresh(true);
    };
    // Marked with clicks, the tasks come back from an undone removal as they
    // were before the clicks, and shown; the next undo marks them again.
    CGenDatabase &db = frame->database();
    mode().Refresh(true);
    const int shown = list().rowCount();
    // The first of three snapshots: open before the clicks, marked after them, removed after the
    // command. The undos and redos below are compared with these.
    const QStringList open = wholeTables(db);
    for (int row : {0, 1}) {
        // Each row is clicked twice, after which the highest status in the table is 3.
        for (int click = 0; click < 2; ++click) {
            ListHit hit{row, CTodoMode::CheckedColumn};
            mode().OnCellClick(hit);
        }
    }
    const QStringList marked = wholeTables(db);
    ASSERT_EQ(db.MaxValue(u"tTache"_s, u"Status"_s), 3);
    prompt.answers = {true};
    run(Id::RemoveTask);
    const QStringList removed = wholeTables(db);
    ASSERT_NE(removed, marked);
    EXPECT_EQ(commands().action(Id::Undo)->text(), u"Und&o Remove tasks\tCtrl+Z"_s);
    run(Id::Undo);
    // The undo goes from removed straight to open, past marked: tasks that came back still marked
    // would not be shown as open ones.
    EXPECT_EQ(wholeTables(db), open);
    EXPECT_EQ(list().rowCount(), shown) << "the list shows the tasks back at once";
    run(Id::Undo);
    EXPECT_EQ(wholeTables(db), marked);
    // Two undos were made, so two redos are needed to reach the removed state again. The state
    // between them is not compared.
    run(Id::Redo);
    run(Id::Redo);
    EXPECT_EQ(wholeTables(db), removed);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'\n').toStdString();
    // The tasks marked by the clicks are gone again after the redos, so the copy needs two new
    // ones.
    markTwo();
    checkStep(u"Copy to log"_s, [&] {
        prompt.answers = {true};
        run(Id::CopyToLog);
    });
}

TEST_F(UndoRedoWindowTest, EventAndPeriodicDialogsAndTheUserListAreSteps)
{
    // This view lists the events whatever their date, so the new one shows up without choosing a
    // day.
    run(Id::ViewAgendaAll);
    checkStep(u"New event"_s, [&] {
        EXPECT_TRUE(withEventDialog([&] { run(Id::NewEvent); },
                                    [](CEventDialog &dialog) {
                                        EventDialogControls controls(dialog);
                                        controls.eventText->setText(u"Dentist"_s);
                                        click(controls.ok);
                                    }));
    });
    // openEvent uses row 0, so the new event has to be the one row.
    ASSERT_EQ(list().rowCount(), 1);
    const auto openEvent = [&] {
        ListHit hit{0, 1};
        mode().OnRowDoubleClick(hit);
    };
    checkStep(u"Edit event"_s, [&] {
        EXPECT_TRUE(withEventDialog(openEvent, [](CEventDialog &dialog) {
            EventDialogControls controls(dialog);
            controls.eventText->setText(u"Dentist at nine"_s);
            click(controls.ok);
        }));
    });
    checkStep(u"Delete event"_s, [&] {
        EXPECT_TRUE(
            withEventDialog(openEvent, [](CEventDialog &dialog) { click(EventDialogControls(dialog).deleteButton); }));
    });
    EXPECT_EQ(list().rowCount(), 0);
    // checkStep left the event deleted. It is brought back to look at the list, then deleted again
    // so that the file is as the step left it.
    run(Id::Undo);
    EXPECT_EQ(list().rowCount(), 1) << "the deleted event is listed again at once";
    run(Id::Redo);

    // A daily rule copies its occurrences of the next days in the same step.
    run(Id::ViewPeriodicTodo);
    ASSERT_TRUE(tree().SelectProject(1));
    checkStep(u"New periodic item"_s, [&] {
        withDialogs([&] { run(Id::NewPeriodic); },
                    [](QDialog &dialog) {
                        setText(dialog, "text", u"Water plants"_s);
                        QTest::mouseClick(control<QRadioButton>(dialog, u"periodicityDay"_s), Qt::LeftButton);
                        setText(dialog, "daysBefore", u"5"_s);
                        QTest::mouseClick(control<QPushButton>(dialog, u"ok"_s), Qt::LeftButton);
                    });
        // Counted within the step, so the copied tasks belong to the state that undo has to take
        // back together with the rule.
        EXPECT_GT(frame->database().CountRows(u"SELECT ID FROM tTache WHERE Tache = 'Water plants'"_s), 0);
    });

    const auto withUserList = [&](const std::function<void(QDialog &)> &act) {
        withDialogs([&] { run(Id::UserList); },
                    [&](QDialog &dialog) {
                        act(dialog);
                        // Rejecting the list loses nothing: the buttons in it have written their
                        // change by then, which checkStep confirms by comparing the tables.
                        dialog.reject();
                    });
    };
    const auto enterUser = [](QDialog &list, const char *button, const QString &nickname) {
        // The user dialog opens on top of the list, which is itself modal, so this inner click
        // needs a handler of its own. The new and the modify button lead to the same fields.
        clickWithDialog(control<QPushButton>(list, QString::fromLatin1(button)), [&](QDialog &userDialog) {
            setText(userDialog, "nicknameEdit", nickname);
            setText(userDialog, "nameEdit", u"Bo Berg"_s);
            QTest::mouseClick(control<QPushButton>(userDialog, u"okButton"_s), Qt::LeftButton);
        });
    };
    const auto select = [](QDialog &dialog, const QString &nickname) {
        auto *users = control<QTreeWidget>(dialog, u"userList"_s);
        ASSERT_NE(users, nullptr);
        // An exact match in the first column, so that "BB" cannot pick a nickname that merely
        // contains it.
        const QList<QTreeWidgetItem *> rows = users->findItems(nickname, Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1);
        users->setCurrentItem(rows.first());
    };
    checkStep(u"New user"_s, [&] { withUserList([&](QDialog &dialog) { enterUser(dialog, "newButton", u"BB"_s); }); });
    // The three user steps form a chain: BB is created, renamed to BOB and removed as BOB.
    // Changing a nickname in one means changing the next.
    checkStep(u"Edit user"_s, [&] {
        withUserList([&](QDialog &dialog) {
            select(dialog, u"BB"_s);
            enterUser(dialog, "modifyButton", u"BOB"_s);
        });
    });
    checkStep(u"Remove user"_s, [&] {
        withUserList([&](QDialog &dialog) {
            select(dialog, u"BOB"_s);
            prompt.answers = {true};
            QTest::mouseClick(control<QPushButton>(dialog, u"removeButton"_s), Qt::LeftButton);
        });
    });
}

TEST_F(UndoRedoWindowTest, AChangeByAnotherProgramRefusesTheUndoWithTheItemNamed)
{
    ASSERT_TRUE(tree().SelectProject(1));
    checkStep(u"Rename project"_s, [&] { ASSERT_TRUE(tree().RenameCurrent(u"Garden"_s)); });
    {
        CDbError error;
        // A second connection plays the other program. It ends with this block, before the undo
        // runs, and error is declared first because the database keeps a pointer to it.
        CGenDatabase other(&error);
        ASSERT_EQ(other.OpenDatabase(frame->database().path()), 1);
        ASSERT_EQ(other.Execute(u"UPDATE tProjet SET Nom = 'Orchard' WHERE ID = 1"_s), 1);
    }
    // Taken after the foreign change: the refused undo must leave "Orchard" in place and not bring
    // back the old name.
    const QStringList changed = wholeTables(frame->database());
    // Undo is still enabled here, as the conflict is found when the undo is tried and not before.
    run(Id::Undo);
    EXPECT_EQ(wholeTables(frame->database()), changed);
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(prompt.messages.first(),
              u"Cannot undo \"Rename project\": the project \"Orchard\" was changed by "
              "another program since. Nothing was undone."_s);
    // The refused step is dropped, so Undo is disabled and its text names no command any more.
    EXPECT_FALSE(commands().action(Id::Undo)->isEnabled());
    EXPECT_EQ(commands().action(Id::Undo)->text(), u"Und&o\tCtrl+Z"_s);
    // The tree shows the other program's name.
    EXPECT_EQ(tree().ProjectName(1), u"Orchard"_s);
}

TEST_F(UndoRedoWindowTest, ANewTaskAndItsAlarmAreOneStepThatTheAlarmProgramsChangeRefuses)
{
    ASSERT_TRUE(tree().SelectProject(1));
    const auto newTaskWithAlarm = [&] {
        // Its alarm is at 08:00 of today, already past: the dialog asks first.
        prompt.answers = {true};
        withDialogs([&] { mode().OnEmptyDoubleClick(nullptr); },
                    [](QDialog &dialog) {
                        setText(dialog, "taskText", u"Buy milk"_s);
                        QTest::mouseClick(control<QCheckBox>(dialog, u"dueDateCheck"_s), Qt::LeftButton);
                        QTest::mouseClick(control<QCheckBox>(dialog, u"alarmCheck"_s), Qt::LeftButton);
                        QTest::mouseClick(control<QPushButton>(dialog, u"okButton"_s), Qt::LeftButton);
                    });
    };
    CGenDatabase &db = frame->database();
    checkStep(u"New task"_s, [&] {
        newTaskWithAlarm();
        // Checked within the step, which shows that the alarm is written by the same command as
        // the task.
        EXPECT_GT(db.MaxValue(u"tAlarme"_s, u"ID"_s), 0);
    });
    run(Id::Undo);
    // The file has no other alarm, so the highest ID falls below 1 once this one is gone.
    EXPECT_LT(db.MaxValue(u"tAlarme"_s, u"ID"_s), 1) << "the undo takes the alarm too";

    // Made a second time after the undo, so that a step which has not been undone is the one on
    // top.
    newTaskWithAlarm();
    const qint64 alarm = db.MaxValue(u"tAlarme"_s, u"ID"_s);
    ASSERT_GT(alarm, 0);
    {
        // The alarm program moves the alarm ("5 min").
        CDbError error;
        CGenDatabase other(&error);
        ASSERT_EQ(other.OpenDatabase(db.path()), 1);
        // Five minutes after the fixed time of 09:00. The task's own row stays as it was: a change
        // to the alarm alone is enough for the refusal, and the message names the task it belongs
        // to.
        ASSERT_EQ(other.Execute(u"UPDATE tAlarme SET DateAlarme = '2027-03-08 09:05:00' WHERE ID = %1"_s.arg(alarm)),
                  1);
    }
    const QStringList changed = wholeTables(db);
    prompt.messages.clear();
    run(Id::Undo);
    EXPECT_EQ(wholeTables(db), changed);
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(prompt.messages.first(),
              u"Cannot undo \"New task\": the alarm of the task \"Buy milk\" was changed by "
              "another program since. Nothing was undone."_s);
}

TEST_F(UndoRedoWindowTest, TheAlarmProgramsOpenShowsTheWindowOnTheTask)
{
    CGenDatabase &db = frame->database();
    // Two tasks in a project that is not the current one, so that the right project and the right
    // row both have to be found.
    ASSERT_EQ(db.Execute(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (20, 'Garden', 0, 1); "
                         "INSERT INTO tTache (ID, Numero, Tache, Projet, Importance, Qui, Status, UpProjet, Alarme) "
                         "VALUES (40, 8, 'Mow', 20, 2, 1, 1, 1, 0), (41, 9, 'Rake', 20, 2, 1, 1, 1, 0)"_s),
              1);
    // The rows came by SQL, so the tree has to be loaded again before it knows project 20.
    ASSERT_TRUE(tree().LoadWithFilter(QString()));
    CTrayController tray(*frame);
    frame->hide();

    // carryOut gives an empty string when it could do what was asked, and otherwise the sentence
    // to show. The second call below asks for task 40, which this file has, so it is the differing
    // path that refuses it.
    EXPECT_EQ(CWindowStart::carryOut({u"item"_s, db.path(), u"task:41"_s}, *frame, tray), QString());
    EXPECT_TRUE(frame->isVisible());
    // The selection may follow after the call returns, so both the project and a selected row are
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree().currentProject() == 20 && list().selectedRow() >= 0; }, 3000));
    // "Rake" is task 41. "Mow" in the same project would show that the task number was not
    // followed.
    EXPECT_EQ(list().cellText(list().selectedRow(), CTodoMode::TaskColumn), u"Rake"_s);

    // An item of another file is not looked for by its number.
    EXPECT_EQ(CWindowStart::carryOut({u"item"_s, u"/elsewhere.plv"_s, u"task:40"_s}, *frame, tray),
              u"Plenvo shows another data file than /elsewhere.plv."_s);
}

TEST_F(UndoRedoWindowTest, TheKeysAndTheToolbarReachUndoAndRedo)
{
    EXPECT_EQ(commands().action(Id::Undo)->shortcut(), QKeySequence(u"Ctrl+Z"_s));
    EXPECT_EQ(commands().action(Id::Redo)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(u"Ctrl+Y"_s), QKeySequence(u"Ctrl+Shift+Z"_s)}));
    // The toolbar holds the same action objects as the menu, so their text and enabled state
    // cannot differ between the two.
    const QList<QAction *> bar = frame->toolBar()->actions();
    EXPECT_TRUE(bar.contains(commands().action(Id::Undo)));
    EXPECT_TRUE(bar.contains(commands().action(Id::Redo)));
}

} // namespace

namespace {

// Adds the backups of the open file to the undo fixture, whose start removes old ones. The backup
// of the day is made beside the start-up, so these tests first wait for it and count from one.
class BackupWindowTest : public UndoRedoWindowTest
{
protected:
    // A new store at each call, made from the current path and setting.
    CBackupStore backups() const { return CBackupStore(frame->database().path(), CBackupStore::keepSetting()); }
    bool waitForBackups(int count)
    {
        // The wait ends at count or above, then the number has to be exact. One backup too many
        // fails at once and not after the five seconds.
        return QTest::qWaitFor([&] { return backups().list().size() >= count; }, 5000)
            && backups().list().size() == count;
    }
};

} // namespace

TEST_F(BackupWindowTest, OpeningTakesTheDaysBackupOnceAndBulkCommandsTakeOneFirst)
{
    ASSERT_TRUE(waitForBackups(1));
    const QString path = frame->database().path();
    // Opens the same file again on the same day, which must not add a backup.
    ASSERT_TRUE(frame->OpenDataFile(path));
    // That nothing happens cannot be waited for, so a needless second backup gets a short time to
    // appear.
    QTest::qWait(100);
    EXPECT_EQ(backups().list().size(), 1) << "one a day";

    ASSERT_TRUE(tree().SelectProject(1));
    // One task with status 3, so the copy adds exactly one row to the log.
    EXPECT_TRUE(frame->database().Execute(u"UPDATE tTache SET Status = 3 WHERE ID = 1"_s));
    prompt.answers = {true};
    run(Id::CopyToLog);
    // The copy is checked and counted beside the command.
    ASSERT_TRUE(waitForBackups(2));
    // The backup holds the file as it was before the copy.
    CBackupEntry before = backups().list(true).first();
    // No rows in the log of the backup against one in the open file: the backup was taken before
    // the command wrote. The newest backup is the first in the list.
    EXPECT_EQ(before.logRows, 0);
    EXPECT_EQ(frame->database().CountRows(u"SELECT ID FROM tLogTache"_s), 1);
}

TEST_F(BackupWindowTest, AnImportIsOneStepTakenAfterABackup)
{
    ASSERT_TRUE(waitForBackups(1));
    const QTemporaryDir dir;
    const QString icsPath = dir.filePath(u"in.ics"_s);
    QFile ics(icsPath);
    ASSERT_TRUE(ics.open(QIODevice::WriteOnly));
    // Two tasks of one category and an event. The category becomes a project, and the checks below
    // expect one "Garage" for both tasks.
    ics.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
              "BEGIN:VTODO\r\nUID:new-1\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Imported task\r\n"
              "CATEGORIES:Garage\r\nEND:VTODO\r\n"
              "BEGIN:VTODO\r\nUID:new-2\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Second task\r\n"
              "CATEGORIES:Garage\r\nEND:VTODO\r\n"
              "BEGIN:VEVENT\r\nUID:new-3\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20300613T090000\r\n"
              "SUMMARY:Imported event\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // Closing writes out what is still buffered; the import reads the file by its path.
    ics.close();
    CIcalCommands &ical = frame->icalCommands();
    // The path and the confirmation come from these two callbacks in place of dialogs.
    ical.setPathChooser([&](QWidget *, const QString &, bool) { return icsPath; });
    ical.setImportConfirmer([](QWidget *, const QString &, const QString &) { return true; });

    // checkStep takes a snapshot of its own, but this one is needed afterwards for the comparison
    // with the backup.
    const QStringList before = wholeTables(frame->database());
    checkStep(u"Import iCalendar"_s, [&] { run(Id::ImportIcal); });
    EXPECT_EQ(frame->database().CountRows(u"SELECT ID FROM tProjet WHERE Nom = 'Garage'"_s), 1);
    EXPECT_EQ(frame->database().CountRows(u"SELECT ID FROM tTache WHERE Projet IN (SELECT ID FROM tProjet WHERE "
                                          "Nom = 'Garage')"_s),
              2);

    // The backup taken first holds the file as it was before the import.
    ASSERT_TRUE(waitForBackups(2));
    // The import was run, undone and redone by now, yet there are just two backups: the one of the
    // day and the one before the import.
    const QList<CBackupEntry> entries = backups().list();
    CDbError error;
    CGenDatabase saved(&error);
    ASSERT_EQ(saved.OpenDatabase(entries.first().path), 1);
    EXPECT_EQ(wholeTables(saved), before);
}

TEST_F(BackupWindowTest, RestoreFromBackupReplacesTheFileAfterBackingItUp)
{
    ASSERT_TRUE(waitForBackups(1));
    const QStringList backedUp = wholeTables(frame->database());
    ASSERT_TRUE(tree().SelectProject(1));
    prompt.answers = {true};
    run(Id::RemoveTask);
    // Removes the tasks that the command left, so that the file differs from its backup in a way
    // the dialog's task count shows too.
    EXPECT_TRUE(frame->database().Execute(u"DELETE FROM tTache"_s));
    mode().Refresh(true);
    ASSERT_EQ(list().rowCount(), 0);
    const QStringList emptied = wholeTables(frame->database());

    // The answer to the question whether to restore.
    prompt.answers = {true};
    const int dialogs =
        withDialogs([&] { run(Id::RestoreBackup); },
                    [](QDialog &dialog) {
                        auto *backupList = control<QTreeWidget>(dialog, u"backupList"_s);
                        ASSERT_NE(backupList, nullptr);
                        EXPECT_EQ(backupList->topLevelItemCount(), 1);
                        // Column 1 holds the number of tasks: 7, as in the example file before it
                        // was emptied.
                        EXPECT_EQ(backupList->topLevelItem(0)->text(1), u"7"_s) << "tasks";
                        QTest::mouseClick(control<QPushButton>(dialog, u"restoreButton"_s), Qt::LeftButton);
                    });
    // withDialogs returns how many dialogs it handled. A second one would mean that something
    // unexpected was asked.
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(appState().fileOpen);
    EXPECT_EQ(wholeTables(frame->database()), backedUp);
    EXPECT_FALSE(commands().action(Id::Undo)->isEnabled()) << "the steps belonged to the replaced file";
    // The restore replaced the file under the window, so the project is selected again before its
    // rows are counted.
    ASSERT_TRUE(tree().SelectProject(1));
    EXPECT_EQ(list().rowCount(), 7);

    // The emptied file was backed up before it was replaced.
    const QList<CBackupEntry> entries = backups().list(true);
    ASSERT_EQ(entries.size(), 2);
    // The first entry is the newest, the backup of the emptied file, so a restore chosen by
    // mistake can itself be taken back.
    EXPECT_EQ(entries.first().tasks, 0);
    CDbError error;
    CGenDatabase saved(&error);
    ASSERT_EQ(saved.OpenDatabase(entries.first().path), 1);
    EXPECT_EQ(wholeTables(saved), emptied);
}

TEST_F(BackupWindowTest, ADamagedBackupIsMarkedAndRefusedInOneSentenceWithTheDetailsApart)
{
    ASSERT_TRUE(waitForBackups(1));
    const QString backup = backups().list().first().path;
    // Zero means that no page could be found, in which case the test is skipped and not failed.
    const int page = leafPageOf(backup, u"tTache"_s);
    if (page == 0)
        GTEST_SKIP() << "The SQLite library has no dbstat table to find a page with.";
    // Cell pointers beyond the page, as a torn write leaves them.
    ASSERT_TRUE(damagePage(backup, page, [](QByteArray &bytes) { bytes.replace(8, 8, QByteArray(8, '\xff')); }));
    // The header of a leaf page takes 8 bytes, so the 8 bytes overwritten above are four cell
    // pointers of two bytes, now 65535 each. The engine has to see this as damage, or the rest
    // would prove nothing.
    ASSERT_NE(integrityOf(backup), u"ok"_s);
    const QStringList before = wholeTables(frame->database());

    QString state;
    QString tip;
    withDialogs([&] { run(Id::RestoreBackup); },
                [&](QDialog &dialog) {
                    auto *backupList = control<QTreeWidget>(dialog, u"backupList"_s);
                    ASSERT_NE(backupList, nullptr);
                    // Read before the button is clicked, to show that the list itself marks the
                    // backup.
                    state = backupList->topLevelItem(0)->text(4);
                    tip = backupList->topLevelItem(0)->toolTip(1);
                    QTest::mouseClick(control<QPushButton>(dialog, u"restoreButton"_s), Qt::LeftButton);
                });
    EXPECT_EQ(state, u"damaged"_s) << "marked before it is chosen";
    EXPECT_EQ(tip, u"This backup is damaged and cannot be restored."_s);
    // No answer was prepared and none is needed: the refusal comes before any question.
    EXPECT_TRUE(prompt.questions.isEmpty()) << prompt.questions.join(u'\n').toStdString();
    EXPECT_EQ(prompt.messages,
              QStringList{u"This backup is damaged and cannot be restored. The data file was not changed."_s});
    // The message is one plain sentence; what the engine reported goes into the details beside it.
    ASSERT_EQ(prompt.details.size(), 1);
    EXPECT_FALSE(prompt.details.first().isEmpty()) << "what the engine found, for whoever wants it";
    EXPECT_EQ(wholeTables(frame->database()), before);
    EXPECT_EQ(backups().list().size(), 1) << "nothing was backed up for a restore that cannot be";
}

// The parameter is the answer to the question about the account: true keeps it, false lets it go.
class BackupAccountTest : public BackupWindowTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(BackupAccountTest, RestoringABackupWithoutTheCalendarAccountAsksWhetherToKeepIt)
{
    const bool keep = GetParam();
    ASSERT_TRUE(waitForBackups(1));
    // Added once the backup of the day is finished, so that the file has an account and the backup
    // has none.
    ASSERT_TRUE(frame->database().Execute(u"INSERT INTO tSyncAccount (Server, UserName, Certificate) VALUES "
                                          "('https://cal.example/dav/', 'ann', '')"_s));
    // The first answer confirms the restore, the second says whether to keep the account.
    prompt.answers = {true, keep};
    withDialogs([&] { run(Id::RestoreBackup); },
                [](QDialog &dialog) {
                    auto *backupList = control<QTreeWidget>(dialog, u"backupList"_s);
                    ASSERT_NE(backupList, nullptr);
                    ASSERT_EQ(backupList->topLevelItemCount(), 1);
                    QTest::mouseClick(control<QPushButton>(dialog, u"restoreButton"_s), Qt::LeftButton);
                });
    ASSERT_EQ(prompt.questions.size(), 2) << prompt.questions.join(u'\n').toStdString();
    EXPECT_EQ(prompt.questions.at(1),
              u"This backup has no calendar account; after the restore %1 would no longer sync with "
              "https://cal.example/dav/ as ann. Do you want to keep this account in the restored file?"_s.arg(
                  QFileInfo(frame->database().path()).fileName()));
    ASSERT_TRUE(appState().fileOpen);
    // The account is looked for in the restored file by both server and user name: one row if it
    // was kept, none otherwise.
    EXPECT_EQ(frame->database().CountRows(u"SELECT ID FROM tSyncAccount WHERE Server = 'https://cal.example/dav/' "
                                          "AND UserName = 'ann'"_s),
              keep ? 1 : 0);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(KeptOrNot, BackupAccountTest, ::testing::Bool());

TEST_F(UndoRedoWindowTest, CheckDataFileReportsAndItsRepairIsUndoable)
{
    // Gives task 2 a user that does not exist, which the check has to count as one task of a
    // missing user.
    EXPECT_TRUE(frame->database().Execute(u"UPDATE tTache SET Qui = 99 WHERE ID = 2"_s));
    const QStringList broken = wholeTables(frame->database());
    QString report;
    withDialogs([&] { run(Id::CheckDataFile); },
                [&](QDialog &dialog) {
                    report = control<QPlainTextEdit>(dialog, u"report"_s)->toPlainText();
                    // The repair runs within the click and the same dialog then shows a new
                    // report, so the first one was copied before.
                    QTest::mouseClick(control<QPushButton>(dialog, u"repairButton"_s), Qt::LeftButton);
                    EXPECT_TRUE(control<QPlainTextEdit>(dialog, u"report"_s)
                                    ->toPlainText()
                                    .startsWith(u"The data file is sound"_s));
                    EXPECT_FALSE(control<QPushButton>(dialog, u"repairButton"_s)->isEnabled());
                    dialog.reject();
                });
    EXPECT_TRUE(report.contains(u"tasks of a missing user: 1"_s)) << report.toStdString();
    EXPECT_EQ(frame->database().CountRows(u"SELECT ID FROM tTache WHERE Qui = 99"_s), 0);
    EXPECT_EQ(commands().action(Id::Undo)->text(), u"Und&o Repair data file\tCtrl+Z"_s);
    run(Id::Undo);
    // The undo brings back even the reference to the missing user: it restores the rows as they
    // were, sound or not.
    EXPECT_EQ(wholeTables(frame->database()), broken);
}

TEST_F(UndoRedoWindowTest, CheckDataFileRebuildsAFileWhoseIndexNoLongerMatchesItsRows)
{
    // The damage is aimed at pages found through the dbstat table, which SQLite has only when
    // built with this option.
    if (!sqlite3_compileoption_used("ENABLE_DBSTAT_VTAB"))
        GTEST_SKIP() << "The SQLite library has no dbstat table to find a page with.";
    const QString path = frame->database().path();
    // Gives every task a date, so that the index on this column has keys to damage.
    ASSERT_TRUE(frame->database().Execute(u"UPDATE tTache SET Quand = '2026-05-01'"_s));
    const QStringList sound = wholeTables(frame->database());
    // The file is closed first, because the damage is done to its bytes on disk, behind the back
    // of any connection.
    frame->OpenDataFile(CDataFile::noFile());
    ASSERT_FALSE(appState().fileOpen);
    ASSERT_TRUE(damageIndexKeys(path, u"ixTacheQuand"_s));
    // The damaged file still opens, so it is the check that has to find the damage.
    ASSERT_TRUE(frame->OpenDataFile(path));
    ASSERT_TRUE(tree().SelectProject(1));

    QString found;
    QString rebuilt;
    // The answer to the question asked before the rebuild.
    prompt.answers = {true};
    withDialogs([&] { run(Id::CheckDataFile); },
                [&](QDialog &dialog) {
                    found = control<QPlainTextEdit>(dialog, u"report"_s)->toPlainText();
                    // Repair deals with wrong rows. For damage found by the engine the rebuild is
                    // offered in its place.
                    EXPECT_FALSE(control<QPushButton>(dialog, u"repairButton"_s)->isEnabled());
                    QTest::mouseClick(control<QPushButton>(dialog, u"rebuildButton"_s), Qt::LeftButton);
                    rebuilt = control<QPlainTextEdit>(dialog, u"report"_s)->toPlainText();
                    EXPECT_FALSE(control<QPushButton>(dialog, u"rebuildButton"_s)->isEnabled());
                    dialog.reject();
                });
    EXPECT_TRUE(found.contains(u"The engine found damage"_s)) << found.toStdString();
    EXPECT_TRUE(rebuilt.startsWith(u"The data file was rebuilt"_s)) << rebuilt.toStdString();
    EXPECT_TRUE(rebuilt.contains(u"Every row could be read."_s)) << rebuilt.toStdString();
    EXPECT_TRUE(rebuilt.contains(u"The data file is sound"_s)) << rebuilt.toStdString();
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'\n').toStdString();

    ASSERT_TRUE(appState().fileOpen);
    EXPECT_EQ(frame->database().path(), path);
    EXPECT_EQ(integrityOf(path), u"ok"_s);
    // The damage was in an index and not in the table, so no row may be lost or changed by the
    // rebuild.
    EXPECT_EQ(wholeTables(frame->database()), sound);
    EXPECT_EQ(list().rowCount(), 7) << "the lists show the rebuilt file";
    // The damaged file is kept with the backups, where no restore offers it.
    const QStringList kept = QDir(CBackupStore(path, 10).folder()).entryList({u"*-damaged.plv"_s}, QDir::Files);
    EXPECT_EQ(kept.size(), 1);
    // The kept copy must still be the damaged file and not the rebuilt one. value(0) gives an
    // empty name if none was kept, where at(0) would stop the test program.
    EXPECT_NE(integrityOf(CBackupStore(path, 10).folder() + u'/' + kept.value(0)), u"ok"_s);
}
