/*
 * Checks the command table of the main window without the window itself: when a command can run,
 * what its action carries, and how menus and tool bar are laid out. A plain widget stands in for
 * the window, and a callback hands CFrameCommands the state that its rules are judged by. A
 * command needs both a handler and a rule that holds. Tests change the state and then call
 * update(), which refreshes the actions, or run(), which checks the state again by itself.
 */
#include "shell/cframecommands.h"
#include "appstate/commandids.h"
#include "appstate/cappstate.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

namespace Id = CommandId;

// The order of the members matters: commands receives a pointer to window and a callback that
// reads state, so both are declared before it.
class FrameCommandsTest : public ::testing::Test
{
protected:
    QWidget window;
    CommandState state{true, ListModeId::Todo, 0, false};
    CFrameCommands commands{&window, [this] { return state; }};
};

// Writes a separator as "-", so that one list comparison covers the entries, their order and their
// grouping.
QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// Setting or removing a handler changes the action at once, without a call of update().
TEST_F(FrameCommandsTest, CommandWithoutHandlerStaysDisabled)
{
    EXPECT_FALSE(commands.action(Id::NewProject)->isEnabled());
    int runs = 0;
    commands.setHandler(Id::NewProject, [&] { ++runs; });
    EXPECT_TRUE(commands.action(Id::NewProject)->isEnabled());
    commands.action(Id::NewProject)->trigger();
    EXPECT_EQ(runs, 1);
    // An empty function takes the handler away again.
    commands.setHandler(Id::NewProject, {});
    EXPECT_FALSE(commands.action(Id::NewProject)->isEnabled());
}

TEST_F(FrameCommandsTest, HandlerRunsOnlyWhileItsRuleHolds)
{
    int runs = 0;
    commands.setHandler(Id::NewTask, [&] { ++runs; });
    EXPECT_FALSE(commands.action(Id::NewTask)->isEnabled()) << "no project selected";

    state.projectSelected = true;
    // The action does not follow the state by itself; update() asks the callback again.
    commands.update();
    EXPECT_TRUE(commands.action(Id::NewTask)->isEnabled());

    // The window switched to the agenda since the last update: the key must not run it.
    state.mode = ListModeId::Agenda;
    // No update() came before this, so the action still looks enabled. run() has to read the state
    // itself, skip the handler and correct the action.
    commands.run(Id::NewTask);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(commands.action(Id::NewTask)->isEnabled());

    state.mode = ListModeId::Todo;
    commands.run(Id::NewTask);
    EXPECT_EQ(runs, 1);
}

TEST_F(FrameCommandsTest, ModalCommandRunsWithTimedRefreshHeldOff)
{
    CAppState &app = appState();
    app.fileOpen = true;
    app.timerWork = true;
    // Both flags start with the opposite of the expected value, so a handler that never ran fails
    // the test too.
    bool modalSawTimerWork = true;
    bool plainSawTimerWork = false;
    commands.setHandler(Id::Options, [&] { modalSawTimerWork = app.timerWork; });
    commands.setHandler(Id::ViewLog, [&] { plainSawTimerWork = app.timerWork; });
    commands.run(Id::Options);
    commands.run(Id::ViewLog);
    EXPECT_FALSE(modalSawTimerWork);
    EXPECT_TRUE(plainSawTimerWork);
    // The flag is held off only while the modal handler runs and has its former value afterwards.
    EXPECT_TRUE(app.timerWork);
}

TEST_F(FrameCommandsTest, ActionsCarryPromptToolTipAndKey)
{
    const QAction *task = commands.action(Id::NewTask);
    // The part after the tab is the key as the menu shows it; the shortcut that really reacts is
    // checked separately below.
    EXPECT_EQ(task->text(), QStringLiteral("&Task...\tCtrl+T"));
    EXPECT_EQ(task->statusTip(), QStringLiteral("Add a new task to the todo list"));
    EXPECT_EQ(task->toolTip(), QStringLiteral("New task"));
    EXPECT_EQ(task->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    EXPECT_EQ(commands.action(Id::RemoveProject)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    EXPECT_EQ(commands.action(Id::NextPeriod)->shortcut(), QKeySequence(Qt::Key_PageDown));
    EXPECT_TRUE(commands.action(Id::UserList)->shortcut().isEmpty());
    // The actions belong to the window itself, so their shortcuts react even though no menu has
    // been filled.
    EXPECT_TRUE(window.actions().contains(commands.action(Id::NextPane))) << "keys work without a menu";
}

TEST_F(FrameCommandsTest, MenusAndToolBarInOrder)
{
    QMenuBar bar;
    commands.fillMenuBar(&bar);
    QStringList titles;
    for (const QAction *menu : bar.actions())
        titles.append(menu->text());
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Tools"),
                           QStringLiteral("&View"), QStringLiteral("&Help")}));

    // Menus are picked by position, in the order just checked: 0 is File and 3 is View.
    const QMenu *file = bar.actions().at(0)->menu();
    EXPECT_EQ(entryTexts(file),
              (QStringList{QStringLiteral("&New"), QStringLiteral("&Open...\tCtrl+O"),
                           QStringLiteral("&Restore from backup..."), QStringLiteral("-"),
                           QStringLiteral("&Print...\tCtrl+P"), QStringLiteral("Print Pre&view..."),
                           QStringLiteral("Export to P&DF..."), QStringLiteral("-"),
                           QStringLiteral("&Import iCalendar..."), QStringLiteral("Export i&Calendar..."),
                           QStringLiteral("-"), QStringLiteral("E&xit")}));
    // The first entry of the File menu, New, opens a submenu of its own.
    EXPECT_EQ(entryTexts(file->actions().at(0)->menu()),
              (QStringList{QStringLiteral("&File...\tCtrl+N"), QStringLiteral("-"),
                           QStringLiteral("&Project...\tCtrl+R"), QStringLiteral("&Sub-project...\tCtrl+S"),
                           QStringLiteral("-"), QStringLiteral("&Task...\tCtrl+T"), QStringLiteral("-"),
                           QStringLiteral("&Event\tCtrl+E"), QStringLiteral("-"),
                           QStringLiteral("Pe&riodic event...\tCtrl+Q"), QStringLiteral("-"),
                           QStringLiteral("&Quick entry\tCtrl+Shift+N")}));
    EXPECT_EQ(entryTexts(bar.actions().at(3)->menu()),
              (QStringList{QStringLiteral("T&odo"), QStringLiteral("-"), QStringLiteral("&Log (todo)"),
                           QStringLiteral("-"), QStringLiteral("&Agenda today"), QStringLiteral("A&genda week (5)"),
                           QStringLiteral("Ag&enda week (7)"), QStringLiteral("Age&nda all"), QStringLiteral("-"),
                           QStringLiteral("Periodic to&do"), QStringLiteral("Periodic e&vent"), QStringLiteral("-"),
                           QStringLiteral("&Toolbar"), QStringLiteral("&Status Bar"), QStringLiteral("S&plit")}));

    QToolBar toolBar;
    commands.fillToolBar(&toolBar);
    QList<int> ids;
    // Each tool bar action carries its command number as data. A separator is written as 0, so the
    // groups are compared too.
    for (const QAction *action : toolBar.actions())
        ids.append(action->isSeparator() ? 0 : action->data().toInt());
    EXPECT_EQ(ids,
              (QList<int>{Id::FileOpen, Id::FilePrint, 0, Id::QuickEntry, 0, Id::Undo, Id::Redo, 0, Id::About,
                          Id::ContextHelp}));
}
