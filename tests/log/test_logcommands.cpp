// The log commands of the main window on a real data file: "&Copy to log"
// with its question, "&Remove from log" with its dialog, and the description
// pane while the log is shown.
#include "../lists/testlistmode.h"
#include "appstate/cappstate.h"
#include "appstate/commandids.h"
#include "lists/crowstylelistctrl.h"
#include "log/cpurgelogdialog.h"
#include "localnames.h"
#include "qstringprinter.h"
#include "scriptedprompt.h"
#include "shell/cframecommands.h"
#include "shell/cmainframe.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "core/csettings.h"
#include "testdatafile.h"
#include "tools/ctexteditview.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

namespace Id = CommandId;

// All expected dates hang on this day: 60 days before it is 4 March 2001 and 30 days before it is
// 3 April.
const QDateTime now(QDate(2001, 5, 3), QTime(12, 0));
const QString copyQuestion = u"You are going to copy the done tasks to the log file. Do you want to continue?"_s;

/// Answers from a script and notes whether the lists could refresh while
/// each question was open.
class TimerWorkPrompt : public ScriptedPrompt
{
public:
    bool askYesNo(const QString &text) override
    {
        // The flag is noted before the scripted answer is given, that is, while the question
        // counts as open.
        timerWorkDuringQuestion.append(appState().timerWork);
        return ScriptedPrompt::askYesNo(text);
    }
    QList<bool> timerWorkDuringQuestion;
};

class LogCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::setNow(now);
        // Settings stored by an earlier run would otherwise have a say in how the window behaves.
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        appState().options.autoDeleteAgenda = 0;
        appState().prompt = &prompt;
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Ann Smith', 'AS')"_s);
        file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'House', 3, 0)"_s);
        // Status 1, 2 and 3 stand for open, done and marked. Copying to the log takes the last two
        // and leaves the first.
        file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, Importance, Qui, Quand, Status, "
                  "UpProjet, Alarme) VALUES (1, 1, 'Open', '', 1, 2, 1, '', 1, 1, 0), "
                  "(2, 2, 'Done', '', 1, 2, 1, '', 2, 1, 0), (3, 3, 'Marked', '', 1, 2, 1, '', 3, 1, 0)"_s);

        auto todo = std::make_unique<TestTaskMode>(u"TODO"_s);
        // The pointer is taken before the mode is moved into the list pane, which owns it from
        // then on.
        todoMode = todo.get();
        frame.listPane()->setMode(ListModeId::Todo, std::move(todo));
        ASSERT_TRUE(frame.OpenDataFile(file.path()));
        ASSERT_EQ(frame.listPane()->currentModeId(), ListModeId::Todo);
    }
    // The fixed time is shared by the whole process and must not reach the tests that run later.
    void TearDown() override { CClock::setNow(QDateTime()); }

    QAction *action(int id) { return frame.commands().action(id); }
    // Joins one column into a text such as "Open,Done,Marked". The inner query has to name its
    // column v and sets the order. Without rows group_concat gives NULL, which the tests expect as
    // an empty text.
    QString column(const QString &sql) { return file.value(u"SELECT group_concat(v, ',') FROM ("_s + sql + u")"_s); }
    QString tasks() { return column(u"SELECT Tache AS v FROM tTache ORDER BY ID"_s); }
    QString logDays() { return column(u"SELECT Quand AS v FROM tLogTache ORDER BY Quand, ID"_s); }
    int shownRows() { return frame.listPane()->listControl()->rowCount(); }

    /// Triggers action id while work handles the dialog it opens.
    void triggerWithDialog(int id, std::function<void(CPurgeLogDialog &)> work)
    {
        bool handled = false;
        // The dialog blocks trigger() until it is closed, so the work is queued first and runs
        // from the dialog's own event loop. The work has to close the dialog, or trigger() never
        // returns. The references stay valid, because the call is still in progress at that time.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<CPurgeLogDialog *>(QApplication::activeModalWidget());
            // With no dialog open, handled stays false and the check after the trigger reports it.
            if (!dialog)
                return;
            handled = true;
            work(*dialog);
        });
        action(id)->trigger();
        EXPECT_TRUE(handled) << "no dialog was shown";
    }

    // Members are destroyed in reverse order, so the window goes first, while the prompt and the
    // data file it works with still exist.
    TestDataFile file;
    TimerWorkPrompt prompt;
    CMainFrame frame;
    TestTaskMode *todoMode = nullptr;
};

TEST_F(LogCommandsTest, CopyToLogAsksFirstAndMovesTheDoneTasksOnYes)
{
    // No has to come first: it leaves all three tasks in place, and the Yes case needs them.
    const struct {
        bool answer;
        QString tasks;
        QString logged;
        int rowsAfter;
    } cases[] = {
        {false, u"Open,Done,Marked"_s, QString(), 3},
        {true, u"Open"_s, u"Done,Marked"_s, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer ? "Yes" : "No");
        prompt.answers = {c.answer};
        prompt.questions.clear();
        prompt.timerWorkDuringQuestion.clear();
        ASSERT_TRUE(action(Id::CopyToLog)->isEnabled());
        ASSERT_EQ(shownRows(), 3);
        // Opening the file has already filled the list, so only fills beyond this number belong to
        // the command.
        const int fills = todoMode->fills;

        action(Id::CopyToLog)->trigger();

        EXPECT_EQ(prompt.questions, QStringList{copyQuestion});
        // The lists must not refresh while the question is open, and the flag has to be back on
        // afterwards whichever answer was given.
        EXPECT_EQ(prompt.timerWorkDuringQuestion, QList<bool>{false});
        EXPECT_TRUE(appState().timerWork);
        EXPECT_EQ(tasks(), c.tasks);
        // The tasks have no date of their own, so the day in the log can only come from the clock
        // fixed in SetUp.
        EXPECT_EQ(column(u"SELECT Tache AS v FROM tLogTache WHERE Quand = '2001-05-03' ORDER BY ID"_s), c.logged);
        // Yes reloads the todo list at once; No leaves it as it was.
        EXPECT_EQ(todoMode->fills > fills, c.answer);
        EXPECT_EQ(shownRows(), c.rowsAfter);
    }
}

TEST_F(LogCommandsTest, CopyToLogIsOnlyForTheTodoList)
{
    ASSERT_TRUE(frame.listPane()->ShowMode(ListModeId::Log, 0));
    // The state of the actions is brought up to date by hand, so the check doesn't depend on when
    // the window would do it.
    frame.updateCommands();
    EXPECT_FALSE(action(Id::CopyToLog)->isEnabled());
    // Triggering a disabled action does nothing, so neither a question nor a change in the table
    // may follow.
    action(Id::CopyToLog)->trigger();
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_EQ(tasks(), u"Open,Done,Marked"_s);
}

TEST_F(LogCommandsTest, RemoveFromLogAsksForTheDaysAndDeletesOlderRows)
{
    const QString allDays = u"2001-02-01,2001-03-03,2001-03-04,2001-04-20"_s;
    // The cut-off day itself is kept: with 60 days the row of 3 March goes and that of 4 March
    // stays. 0 days is no cut-off at today but clears the whole log, and an option of -5 is shown
    // as 0.
    const struct {
        const char *name;
        int optionDays;
        int shownDays;
        int chosenDays;     // -1 cancels
        QString cutOffText; // shown for the chosen days
        QString kept;
    } cases[] = {
        {"the option's 60 days", 60, 60, 60, localNames(u"The tasks done before Sun, 04.Mar.2001 are removed."_s),
         u"2001-03-04,2001-04-20"_s},
        {"30 days typed", 60, 60, 30, localNames(u"The tasks done before Tue, 03.Apr.2001 are removed."_s),
         u"2001-04-20"_s},
        {"0 days: the whole log", 45, 45, 0, u"Every task of the log is removed."_s, QString()},
        {"a negative option starts at 0", -5, 0, -1, u"Every task of the log is removed."_s, allDays},
        {"cancelled", 60, 60, -1, localNames(u"The tasks done before Sun, 04.Mar.2001 are removed."_s), allDays},
    };
    ASSERT_TRUE(action(Id::RemoveFromLog)->isEnabled());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same four rows, since the one before may have removed some.
        file.exec(u"DELETE FROM tLogTache"_s);
        for (const QString &day : allDays.split(u','))
            file.exec(u"INSERT INTO tLogTache (Numero, Tache, Description, Projet, Importance, Qui, Quand, Status, "
                      "UpProjet) VALUES (9, 'Done on %1', '', 1, 2, 1, '%1', 2, 0)"_s.arg(day));
        // The dialog takes its first value from this option, so it has to be set before the
        // command runs.
        appState().options.autoDeleteDays = c.optionDays;
        ASSERT_TRUE(frame.listPane()->ShowMode(ListModeId::Log, 0));
        ASSERT_EQ(shownRows(), 4);
        bool timerWorkInDialog = true;

        triggerWithDialog(Id::RemoveFromLog, [&](CPurgeLogDialog &dialog) {
            timerWorkInDialog = appState().timerWork;
            auto *days = dialog.findChild<QSpinBox *>(u"daysSpin"_s);
            ASSERT_NE(days, nullptr);
            EXPECT_EQ(days->value(), c.shownDays);
            // A cancelled case still checks the text, here for the number of days the dialog
            // opened with.
            if (c.chosenDays < 0) {
                EXPECT_EQ(dialog.findChild<QLabel *>(u"cutOffText"_s)->text(), c.cutOffText);
                QTest::mouseClick(dialog.findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
                return;
            }
            // The typed number replaces the one shown; the text is then checked before the button
            // is pressed, so it has to follow the typing.
            days->selectAll();
            QTest::keyClicks(days, QString::number(c.chosenDays));
            EXPECT_EQ(dialog.findChild<QLabel *>(u"cutOffText"_s)->text(), c.cutOffText);
            QTest::mouseClick(dialog.findChild<QPushButton *>(u"removeButton"_s), Qt::LeftButton);
        });

        EXPECT_FALSE(timerWorkInDialog);
        EXPECT_TRUE(appState().timerWork);
        // Dates are stored as year, month and day, so sorting them as text is sorting by time. A
        // cancelled dialog leaves all four.
        EXPECT_EQ(logDays(), c.kept);
        // The log shown follows at once.
        EXPECT_EQ(shownRows(), c.kept.isEmpty() ? 0 : int(c.kept.count(u',')) + 1);
        // Leaving the log lets the next case enter it anew, after its own rows have been written.
        ASSERT_TRUE(frame.listPane()->ShowMode(ListModeId::Todo, 0));
    }
}

TEST_F(LogCommandsTest, DescriptionCannotBeTypedIntoWhileTheLogIsShown)
{
    CTextEditView *pane = frame.descriptionPane();
    const struct {
        ListModeId mode;
        QString after;
    } cases[] = {
        {ListModeId::Log, u"Kept"_s},
        {ListModeId::Todo, u"Kept typed"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.mode));
        ASSERT_TRUE(frame.listPane()->ShowMode(c.mode, 0));
        // Task 1 is an item of the todo list; the log has none of that ID.
        pane->client().Notify(u"1"_s);
        // Setting the text from code works in a read-only pane too, so both cases start from the
        // same word.
        pane->setPlainText(u"Kept"_s);
        // Typed keys go in at the cursor, so it is moved behind "Kept" to get "Kept typed".
        pane->moveCursor(QTextCursor::End);
        QTest::keyClicks(pane, u" typed"_s);
        EXPECT_EQ(pane->toPlainText(), c.after);
        EXPECT_EQ(pane->isReadOnly(), c.mode == ListModeId::Log);
    }
}

} // namespace
