// The main window with its project tree and todo list: started as a new
// user starts it, with no settings and no files (the example file with its
// user, project and tutorial tasks), started again on that file, a new file
// with or without the example, and the commands of the tree and the list.
#include "appstate/cappstate.h"
#include "appstate/commandids.h"
#include "lists/cmaintreeview.h"
#include "lists/cprojecttree.h"
#include "lists/crowstylelistctrl.h"
#include "qstringprinter.h"
#include "scriptedprompt.h"
#include "shell/cframecommands.h"
#include "shell/cmainframe.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"
#include "core/csettings.h"
#include "testdatafile.h"
#include "todo/ctodomode.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The trailing space is part of the text: the test of new files compares the whole list of
// questions for equality.
const QString exampleQuestion = u"Do you want Plenvo to create an example file? "_s;

// The order counts: the title at index n - 1 belongs to the task with Numero n, and the rows of
// the list are compared with this sequence from top to bottom.
const QStringList tutorialTitles = {
    u"Click on this task"_s, u"Check a task"_s,      u"Create a new user"_s, u"Add a new task"_s,
    u"Edit a task"_s,        u"Add a new project"_s, u"Add a sub-project"_s,
};

// SetUp clears the settings and removes the example file, but builds no window; a test calls
// start() for that. Calling start() twice within one test therefore gives a first start and then a
// start on what the first one left behind.
class TodoWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::setNow(QDateTime(QDate(2001, 3, 5), QTime(9, 0)));
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        QFile::remove(CAppState::exampleFilePath());
        // Set before a window exists, so that questions and messages of the startup itself land in
        // the script, where a test can check that there were none.
        appState().prompt = &prompt;
    }
    void TearDown() override
    {
        // The window goes first: whatever it still does with its settings or its data file while
        // closing is done before both are cleared for the next test.
        frame.reset();
        CClock::setNow(QDateTime());
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        QFile::remove(CAppState::exampleFilePath());
    }

    // Starts the program's window and waits up to 3000 ms until the startup timer has stopped and
    // the opening has settled. The result of the wait is dropped; the check for an open file
    // decides. A failed assertion returns from this function only, not from the calling test.
    void start()
    {
        // Assigning the new window directly would build it before the old one is destroyed, so two
        // windows would exist at once. Resetting first makes a second start follow a real end.
        frame.reset();
        frame = std::make_unique<CMainFrame>();
        frame->show();
        (void)QTest::qWaitFor(
            [&] { return !frame->timer(CMainFrame::StartupTimer).isActive() && frame->openingSettled(); }, 3000);
        ASSERT_TRUE(appState().fileOpen);
    }

    CProjectTree &tree() const { return *frame->treePane()->tree(); }
    CRowStyleListCtrl &list() const { return *frame->listPane()->listControl(); }
    QStringList shownTasks() const
    {
        QStringList texts;
        for (int row = 0; row < list().rowCount(); ++row)
            texts.append(list().cellText(row, CTodoMode::TaskColumn));
        return texts;
    }
    // Both header texts are found by object name, so projectLine and countText must stay the names
    // of those widgets in the list pane.
    QString projectLine() const { return frame->listPane()->findChild<QLineEdit *>(u"projectLine"_s)->text(); }
    QString countText() const { return frame->listPane()->findChild<QLabel *>(u"countText"_s)->text(); }
    // Gives one string per record, its fields joined with a bar, such as 1|Tutorial|0|7; an empty
    // last field leaves a bar at the end. A query that fails to open is reported as a failed
    // expectation, and without a record set the result is an empty list.
    QStringList rows(const QString &sql)
    {
        QStringList values;
        std::unique_ptr<CGenRecordSet> rs;
        EXPECT_TRUE(frame->database().OpenRecordset(rs, sql));
        while (rs && frame->database().Next(rs.get())) {
            QStringList row;
            for (int column = 0; column < rs->columnCount(); ++column)
                row.append(rs->GetField(column));
            values.append(row.join(u'|'));
        }
        return values;
    }

    ScriptedPrompt prompt;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(TodoWindowTest, CreatesTheExampleFileAndShowsItsTutorial)
{
    start();
    const QString example = CAppState::exampleFilePath();
    EXPECT_TRUE(QFile::exists(example));
    EXPECT_EQ(frame->windowTitle(), u"Plenvo - "_s + example);
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_TRUE(prompt.messages.isEmpty());

    EXPECT_EQ(rows(u"SELECT ID, Nom, Initiales FROM tCollaborateur"_s), QStringList{u"1|New user of Plenvo|You"_s});
    EXPECT_EQ(rows(u"SELECT ID, Nom, UpProjet, MaxTaches FROM tProjet"_s), QStringList{u"1|Tutorial|0|7"_s});
    QStringList tasks;
    // Task 1 is the only one with Importance 1, the others have 2. For n = 1 the row reads
    // "1|Click on this task|1|1|1|1|1|", where the closing bar stands before the empty Quand.
    for (int n = 1; n <= 7; ++n)
        tasks.append(u"%1|%2|1|1|%3|1|1|"_s.arg(n).arg(tutorialTitles[n - 1]).arg(n == 1 ? 1 : 2));
    EXPECT_EQ(rows(u"SELECT Numero, Tache, Projet, UpProjet, Importance, Qui, Status, Quand FROM tTache ORDER BY ID"_s),
              tasks);

    // "Tutorial" is selected and its tasks are shown.
    EXPECT_EQ(tree().currentProject(), 1);
    EXPECT_EQ(appState().currentProject, 1);
    // Tutorial has UpProjet 0 in its table, yet the current parent project is 1: a top project
    // counts as its own parent, just as the tasks above carry UpProjet 1.
    EXPECT_EQ(appState().currentParentProject, 1);
    ASSERT_EQ(tree().selectedItems().size(), 1);
    EXPECT_EQ(tree().selectedItems().at(0)->text(0), u"Tutorial"_s);
    EXPECT_EQ(frame->listPane()->currentModeId(), ListModeId::Todo);
    EXPECT_EQ(shownTasks(), tutorialTitles);
    EXPECT_EQ(projectLine(), u"Tutorial"_s);

    // The next start opens the same file and shows Todo++.
    start();
    EXPECT_EQ(frame->windowTitle(), u"Plenvo - "_s + example);
    // Of the seven tasks, just the one with Importance 1 appears, and no project is selected,
    // which the header shows as "All".
    EXPECT_EQ(shownTasks(), QStringList{u"Click on this task"_s});
    EXPECT_EQ(projectLine(), u"All"_s);
    EXPECT_EQ(appState().currentProject, 0);
    EXPECT_EQ(tree().topLevelItemCount(), 1);
    EXPECT_EQ(tree().topLevelItem(0)->text(0), u"Tutorial"_s);
    // Still seven tasks: the second start has opened the existing file and not added the example
    // content again.
    EXPECT_EQ(rows(u"SELECT COUNT(*) FROM tTache"_s), QStringList{u"7"_s});
}

TEST_F(TodoWindowTest, TheFirstListIsDrawnBeforeItsHeaderCounts)
{
    // This first start only creates the example file; the start under test is the second one,
    // which opens that file.
    start();
    // The steps of start() are repeated by hand because the signal has to be connected between
    // building the window and showing it.
    frame.reset();
    frame = std::make_unique<CMainFrame>();
    QStringList shownWhenDrawn;
    // Adds the shown task titles and then the count text at the moment of drawing. One title and
    // one count make two entries, so a second drawing during the opening would show up as extra
    // ones.
    QObject::connect(frame.get(), &CMainFrame::fileListDrawn, [&] { shownWhenDrawn << shownTasks() << countText(); });
    frame->show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !frame->timer(CMainFrame::StartupTimer).isActive() && frame->openingSettled(); },
                        3000));
    ASSERT_TRUE(appState().fileOpen);

    // Todo++ was drawn with its header's counts still to come; they follow.
    EXPECT_EQ(shownWhenDrawn, (QStringList{u"Click on this task"_s, QString()}));
    EXPECT_EQ(countText(), u"Task(s): 1 / Done: 0  (0%)"_s);
    // Later headers read their counts at once.
    ASSERT_TRUE(frame->database().Execute(u"UPDATE tTache SET Status = 2 WHERE Numero = 2"_s));
    // The file now holds seven tasks, one of them with Status 2. 1 of 7 is 14.28 percent, shown as
    // 14%, and the text is expected right after the call, without waiting.
    ASSERT_TRUE(frame->listPane()->TodoAll());
    EXPECT_EQ(countText(), u"Task(s): 7 / Done: 1  (14%)"_s);
}

TEST_F(TodoWindowTest, NewFileAsksForTheExampleContent)
{
    start();
    QTemporaryDir dir;
    // Refusing the example must leave a file without tasks, accepting it must give the same seven
    // tasks as a first start. Each case has its own path, so the second one does not meet the file
    // of the first.
    const struct {
        bool answer;
        QStringList tasks;
    } cases[] = {{false, {}}, {true, tutorialTitles}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        const QString path = dir.filePath(c.answer ? u"with.plv"_s : u"without.plv"_s);
        prompt.answers = {c.answer};
        // The prompt keeps the questions it was asked; without clearing, the second case would
        // find two of them.
        prompt.questions.clear();
        ASSERT_TRUE(frame->NewDataFile(path, false));
        EXPECT_EQ(prompt.questions, QStringList{exampleQuestion});
        EXPECT_EQ(frame->database().path(), path);
        EXPECT_EQ(rows(u"SELECT Tache FROM tTache ORDER BY Numero"_s), c.tasks);
        EXPECT_EQ(shownTasks(), c.tasks);
    }
}

TEST_F(TodoWindowTest, CommandsOfTheTreeAndTheList)
{
    namespace Id = CommandId;
    start();
    CFrameCommands &commands = frame->commands();
    // Expects the action to be enabled before running it, so each step below also checks that the
    // command was available in the state the previous step left.
    const auto run = [&](int id) {
        EXPECT_TRUE(commands.action(id)->isEnabled()) << id;
        commands.run(id);
    };

    run(Id::NewProject);
    // A new project becomes the current one, so its ID is read from the tree. The same holds for
    // the sub-project, which goes under the project selected at that time.
    const int project = tree().currentProject();
    EXPECT_NE(project, 1);
    EXPECT_EQ(tree().ProjectName(project), u"New project"_s);
    run(Id::NewSubProject);
    const int sub = tree().currentProject();
    // Both projects have the same name; only the path, with a backslash between the levels, shows
    // that one lies under the other.
    EXPECT_EQ(tree().PathText(sub), u"New project\\New project"_s);
    EXPECT_EQ(appState().currentParentProject, project);

    prompt.answers = {true};
    run(Id::RemoveProject);
    EXPECT_EQ(prompt.questions, QStringList{u"You are going to delete some project. Do you want to continue?"_s});
    // An empty name shows that the tree no longer knows the ID. The selection has moved up to the
    // parent project, which is still there.
    EXPECT_EQ(tree().ProjectName(sub), QString());
    EXPECT_EQ(appState().currentProject, project);

    // The marked tasks of the shown project go.
    ASSERT_TRUE(tree().SelectProject(1));
    // Status 3 is the mark that the remove command looks for. It is written straight into the
    // file, so the command has to find it there: 7 tasks less 1 leaves 6, in the table as well as
    // in the list.
    EXPECT_TRUE(frame->database().Execute(u"UPDATE tTache SET Status = 3 WHERE Numero = '2'"_s));
    prompt.answers = {true};
    run(Id::RemoveTask);
    EXPECT_EQ(rows(u"SELECT COUNT(*) FROM tTache"_s), QStringList{u"6"_s});
    EXPECT_EQ(shownTasks().size(), 6);

    // Todo++ leaves no project selected: no new task then.
    run(Id::TodoImportant);
    EXPECT_EQ(shownTasks(), QStringList{u"Click on this task"_s});
    EXPECT_EQ(appState().currentProject, 0);
    EXPECT_FALSE(commands.action(Id::NewTask)->isEnabled());
    EXPECT_FALSE(commands.action(Id::NewSubProject)->isEnabled());
    run(Id::TodoAll);
    // All six remaining tasks appear although no project is selected, where the important list
    // showed a single one.
    EXPECT_EQ(shownTasks().size(), 6);
    EXPECT_EQ(projectLine(), u"All"_s);
}

} // namespace
