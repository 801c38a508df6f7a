// The window side of the main frame: error report, timers, clock, sizes,
// placement and the commands' enabling.
#include "framefixture.h"

#include "agenda/cdownlistview.h"
#include "appstate/cappstate.h"
#include "appstate/commandids.h"
#include "appstateguard.h"
#include "lists/cmaintreeview.h"
#include "lists/cprojecttree.h"
#include "lists/crowstylelistctrl.h"
#include "shell/cframecommands.h"
#include "shell/cmainlistview.h"
#include "shell/cshortcutbar.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"
#include "core/csettings.h"
#include "tools/ctexteditview.h"
#include "localnames.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

namespace Id = CommandId;

/// Notes, with every message, which of the window's timers ran meanwhile.
class TimerWatchingPrompt : public ScriptedPrompt
{
public:
    // Records the message first and then appends three states, in the order start-up, alarm and
    // error timer. One message therefore makes a list of three entries.
    void showMessage(const QString &text) override
    {
        ScriptedPrompt::showMessage(text);
        for (auto id : {CMainFrame::StartupTimer, CMainFrame::AlarmTimer, CMainFrame::ErrorTimer})
            runningDuringMessage.append(frame->timer(id).isActive());
    }

    // Not owned, and it has to be set before the first message arrives, because showMessage uses
    // it without a check.
    CMainFrame *frame = nullptr;
    QList<bool> runningDuringMessage;
};

// Reads the key names directly instead of asking for known ones, so an empty list proves that
// nothing at all was written to the group.
QStringList placementKeys()
{
    QSettings settings(CSettings::organisation(), CSettings::application());
    settings.beginGroup(QStringLiteral("WNDPLACE"));
    return settings.childKeys();
}

} // namespace

TEST_F(MainFrameTest, DatabaseErrorIsShownOnceWithTheAlarmCheckHeldOff)
{
    rememberFile(newDataFile(QStringLiteral("work.plv")));
    startFrame();
    TimerWatchingPrompt watcher;
    watcher.frame = frame.get();
    // Puts the fixture's prompt back before the watcher goes.
    const CAppStateGuard restore;
    appState().prompt = &watcher;

    std::unique_ptr<CGenRecordSet> rs;
    const QString statement = QStringLiteral("SELECT Nothing FROM tNoSuchTable");
    // The failing statement leaves its error in the frame's dbError and shows nothing yet. The
    // report comes later, from the error timer.
    ASSERT_FALSE(frame->database().OpenRecordset(rs, statement));
    ASSERT_EQ(frame->dbError().code(), 8);

    // The error timer ticks every 1000 ms, so 2500 ms leave room for two ticks.
    ASSERT_TRUE(waitFor([&] { return !watcher.messages.isEmpty(); }, 2500));
    ASSERT_EQ(watcher.messages.size(), 1);
    EXPECT_TRUE(watcher.messages.at(0).startsWith(QStringLiteral("Error 8: "))) << watcher.messages.at(0).toStdString();
    EXPECT_TRUE(watcher.messages.at(0).contains(QStringLiteral("tNoSuchTable")));
    // One message and three stopped timers: while the box is open, neither a second report nor an
    // alarm check can start underneath it.
    EXPECT_EQ(watcher.runningDuringMessage, (QList<bool>{false, false, false}));
    // Clearing the code is what keeps the following ticks from reporting the same error again.
    EXPECT_EQ(frame->dbError().code(), 0);
    EXPECT_TRUE(frame->timer(CMainFrame::AlarmTimer).isActive());
    // The alarm check comes back with a pause of 5000 ms instead of the 1000 ms it has after a
    // start. The error timer keeps its 1000 ms.
    EXPECT_EQ(frame->timer(CMainFrame::AlarmTimer).interval(), 5000);
    EXPECT_TRUE(frame->timer(CMainFrame::ErrorTimer).isActive());
    EXPECT_EQ(frame->timer(CMainFrame::ErrorTimer).interval(), 1000);

    // The next tick finds nothing to report.
    QSignalSpy errorTicks(&frame->timer(CMainFrame::ErrorTimer), &QTimer::timeout);
    ASSERT_TRUE(errorTicks.wait(5000));
    EXPECT_EQ(watcher.messages.size(), 1);
}

TEST_F(MainFrameTest, LongErrorMessageIsCut)
{
    rememberFile(newDataFile(QStringLiteral("work.plv")));
    startFrame();
    // Set directly, without a failing statement, so that the exact length of the text is known.
    frame->dbError().set(8, QString(5000, u'm'));
    ASSERT_TRUE(waitFor([&] { return !prompt.messages.isEmpty(); }, 2500));
    // The limit applies to the error text and not to the whole message: 1999 of the 5000
    // characters remain, and the prefix of 9 makes 2008 in total.
    EXPECT_EQ(prompt.messages.at(0), QStringLiteral("Error 8: ") + QString(1999, u'm'));
}

TEST_F(MainFrameTest, ClockInTheStatusBar)
{
    CClock::setNow(QDateTime(QDate(2026, 12, 17), QTime(16, 3)));
    rememberFile(QStringLiteral("%%nofile"));
    startFrame();
    // Weeks run from Monday, and the days before the year's first Monday count as week 0. In 2026
    // that Monday is 5 January, so week 50 begins on 14 December and holds the 17th. ISO 8601
    // would call it week 51.
    EXPECT_EQ(frame->clockLabel()->text(), localNames(QStringLiteral("Thu, 17.Dec.2026  16:03 (W50)")));
    EXPECT_TRUE(frame->statusBar()->isAncestorOf(frame->clockLabel()));

    // Every tick writes it again.
    rememberFile(newDataFile(QStringLiteral("work.plv")));
    // This start has a file, because the alarm and error timers stand still while none is open.
    startFrame();
    // The time moves while the window is already running, so only a tick can bring the new day
    // into the label.
    CClock::setNow(QDateTime(QDate(2027, 1, 3), QTime(9, 41)));
    ASSERT_TRUE(
        waitFor([&] { return frame->clockLabel()->text().startsWith(localNames(QStringLiteral("Sun"))); }, 2500));
    // 3 January 2027 is the Sunday before the year's first Monday and so still belongs to week 0.
    // Weeks counted from Sunday would give 1 here.
    EXPECT_EQ(frame->clockLabel()->text(), localNames(QStringLiteral("Sun, 03.Jan.2027  09:41 (W00)")));
}

TEST_F(MainFrameTest, ResizingWritesThePlacementOnlyWhileAFileIsOpen)
{
    rememberFile(QStringLiteral("%%nofile"));
    startFrame();
    // Two different sizes ensure that at least one of them is a real change, whatever size the
    // window started with.
    frame->resize(700, 500);
    frame->resize(900, 650);
    QCoreApplication::processEvents();
    EXPECT_TRUE(placementKeys().isEmpty()) << placementKeys().join(u',').toStdString();

    dialogs.answers = {newDataFile(QStringLiteral("work.plv"))};
    frame->commands().action(Id::FileOpen)->trigger();
    ASSERT_TRUE(appState().fileOpen);
    frame->resize(880, 610);
    QCoreApplication::processEvents();
    EXPECT_EQ(CSettings::readInt(QStringLiteral("WNDPLACE"), QStringLiteral("MIN-MAXIMIZED"), -1), 0);
    EXPECT_EQ(CSettings::readInt(QStringLiteral("WNDPLACE"), QStringLiteral("LENGTH"), -1), 44);
    const int left = CSettings::readInt(QStringLiteral("WNDPLACE"), QStringLiteral("POINT_LEFT"), -1);
    const int right = CSettings::readInt(QStringLiteral("WNDPLACE"), QStringLiteral("POINT_RIGHT"), -1);
    // The stored right edge lies just past the window: a left edge of 30 goes with 910 for a width
    // of 880. QRect::right() would be one less.
    EXPECT_EQ(right - left, 880);
}

TEST_F(MainFrameTest, SavedPlacementIsAppliedAtStart)
{
    const QString section = QStringLiteral("WNDPLACE");
    CSettings::writeInt(section, QStringLiteral("LENGTH"), 44);
    CSettings::writeInt(section, QStringLiteral("POINT_LEFT"), 30);
    CSettings::writeInt(section, QStringLiteral("POINT_TOP"), 20);
    // The right and bottom edges are exclusive here too: 790 and 560 give back a width of 760 and
    // a height of 540.
    CSettings::writeInt(section, QStringLiteral("POINT_RIGHT"), 30 + 760);
    CSettings::writeInt(section, QStringLiteral("POINT_BOTTOM"), 20 + 540);
    rememberFile(QStringLiteral("%%nofile"));
    startFrame();
    EXPECT_EQ(frame->geometry(), QRect(30, 20, 760, 540));
}

TEST_F(MainFrameTest, PaneSizesAreSavedOnCloseAndRestored)
{
    rememberFile(newDataFile(QStringLiteral("work.plv")));
    startFrame();
    const int width = frame->mainSplitter()->width();
    const int handle = frame->mainSplitter()->handleWidth();
    // The three sizes and the two handles have to add up to the width, or QSplitter would spread
    // the difference over the columns and 90 and 170 would not hold. With a width of 900 and
    // handles of 5, the last column gets 900 - 260 - 10 = 630.
    frame->mainSplitter()->setSizes({90, 170, width - 260 - 2 * handle});
    const int height = frame->treeSplitter()->height();
    frame->treeSplitter()->setSizes({150, height - 150 - handle});
    frame->listSplitter()->setSizes({300, height - 300 - handle});
    // The sizes are written on closing, so the settings can be read only after this.
    frame->close();

    const std::pair<const char *, int> saved[] = {{"SELECT_SPLITTER/COL", 90},
                                                  {"MAIN_SPLITTER/COL", 170},
                                                  {"TREE_SPLITTER/ROW", 150},
                                                  {"LIST_SPLITTER/ROW", 300}};
    for (const auto &[key, value] : saved) {
        const QString name = QString::fromLatin1(key);
        // The part before the slash is the section and the rest is the key: "TREE_SPLITTER/ROW" is
        // read as key ROW in section TREE_SPLITTER.
        EXPECT_EQ(CSettings::readInt(name.section(u'/', 0, 0), name.section(u'/', 1), -1), value) << key;
    }

    startFrame();
    // The third column is left out, since it takes whatever width remains and is not stored.
    EXPECT_EQ(frame->mainSplitter()->sizes().mid(0, 2), (QList<int>{90, 170}));
    EXPECT_EQ(frame->treeSplitter()->sizes().at(0), 150);
    EXPECT_EQ(frame->listSplitter()->sizes().at(0), 300);
}

TEST_F(MainFrameTest, PanesKeepTheirMinimumSizes)
{
    // A stored size of 3 lies below every pane's minimum. The start must raise it to 50 for both
    // columns, 60 for the tree and 120 for the list instead of applying it.
    for (const auto &[section, key] : {std::pair{"SELECT_SPLITTER", "COL"}, std::pair{"MAIN_SPLITTER", "COL"},
                                       std::pair{"TREE_SPLITTER", "ROW"}, std::pair{"LIST_SPLITTER", "ROW"}})
        CSettings::writeInt(QString::fromLatin1(section), QString::fromLatin1(key), 3);
    rememberFile(QStringLiteral("%%nofile"));
    startFrame();
    EXPECT_EQ(frame->mainSplitter()->sizes().at(0), 50);
    EXPECT_EQ(frame->mainSplitter()->sizes().at(1), 50);
    EXPECT_EQ(frame->treeSplitter()->sizes().at(0), 60);
    EXPECT_EQ(frame->listSplitter()->sizes().at(0), 120);
}

TEST_F(MainFrameTest, CommandsFollowTheShownList)
{
    rememberFile(newDataFile(QStringLiteral("work.plv")));
    startFrame();
    CFrameCommands &commands = frame->commands();
    ASSERT_EQ(frame->listPane()->currentModeId(), ListModeId::Todo);
    // The command of the list being shown is disabled, while those of the other lists can be
    // chosen.
    EXPECT_FALSE(commands.action(Id::ViewTodo)->isEnabled());
    EXPECT_TRUE(commands.action(Id::ViewLog)->isEnabled());
    EXPECT_TRUE(commands.action(Id::RemoveFromLog)->isEnabled());
    EXPECT_FALSE(commands.action(Id::WindowSplit)->isEnabled());

    // The shortcut bar's "log" item shows the log.
    frame->shortcutBar()->itemButton(1, 1)->click();
    EXPECT_EQ(frame->listPane()->currentModeId(), ListModeId::Log);
    EXPECT_FALSE(commands.action(Id::ViewLog)->isEnabled());
    EXPECT_TRUE(commands.action(Id::ViewTodo)->isEnabled());

    using enum ListModeId;
    // Each entry gives the folder, the item, the expected list and the expected index within that
    // list. Entries with the same list, such as the three agenda ones, differ in the index alone,
    // which is why both values are checked.
    const std::tuple<int, int, ListModeId, int> items[] = {{0, 0, Agenda, 0},    {0, 1, Agenda, 1}, {0, 2, Agenda, 2},
                                                           {0, 3, AllEvents, 0}, {1, 0, Todo, 0},   {2, 0, Periodic, 0},
                                                           {2, 1, Periodic, 1}};
    for (const auto &[folder, item, mode, index] : items) {
        frame->shortcutBar()->itemButton(folder, item)->click();
        EXPECT_EQ(frame->listPane()->currentModeId(), mode) << folder << item;
        EXPECT_EQ(frame->listPane()->modeIndex(), index) << folder << item;
    }

    // The menu command must reach the same state as the bar's item {0, 2}: the agenda with index
    // 2.
    commands.action(Id::ViewAgendaWeek7)->trigger();
    EXPECT_EQ(frame->listPane()->currentModeId(), ListModeId::Agenda);
    EXPECT_EQ(frame->listPane()->modeIndex(), 2);
    EXPECT_FALSE(commands.action(Id::ViewAgendaWeek7)->isEnabled());
    EXPECT_TRUE(commands.action(Id::ViewAgendaWeek5)->isEnabled());
}

TEST_F(MainFrameTest, LaterCommandWiredByOneHandlerFollowsItsRuleAndItsKey)
{
    rememberFile(newDataFile(QStringLiteral("work.plv")));
    startFrame();
    frame->activateWindow();
    // Qt delivers shortcuts to the active window only, so without this wait the key presses below
    // could go unnoticed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    CFrameCommands &commands = frame->commands();
    EXPECT_FALSE(commands.action(Id::NewTask)->isEnabled()) << "no handler yet";

    int newTasks = 0;
    // Starts as true, so a handler that never ran cannot pass for one that ran with the refresh
    // held off.
    bool timerWorkDuring = true;
    commands.setHandler(Id::NewTask, [&] {
        ++newTasks;
        timerWorkDuring = appState().timerWork;
    });
    appState().currentProject = 7;
    // Changing the state directly does not touch the actions, so their rules have to be evaluated
    // again by hand.
    frame->updateCommands();
    EXPECT_TRUE(commands.action(Id::NewTask)->isEnabled());

    // The handler and the project stay in place. What changes is the list shown, so a key without
    // effect is due to the command's rule.
    commands.action(Id::ViewAgendaDay)->trigger();
    QTest::keyClick(frame->listPane()->listControl(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(newTasks, 0) << "Ctrl+T does nothing while the agenda is shown";

    commands.action(Id::ViewTodo)->trigger();
    QTest::keyClick(frame->listPane()->listControl(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(newTasks, 1);
    EXPECT_FALSE(timerWorkDuring) << "the task dialog runs with the timed refresh held off";
    // The refresh is held off for the duration of the handler only and must be back once it
    // returns.
    EXPECT_TRUE(appState().timerWork);
}

TEST_F(MainFrameTest, BarsToggleAndExitCloses)
{
    rememberFile(QStringLiteral("%%nofile"));
    startFrame();
    QAction *toolBar = frame->commands().action(Id::ViewToolbar);
    QAction *statusBar = frame->commands().action(Id::ViewStatusBar);
    // Both bars are visible at first, so the first trigger hides them and the second shows them
    // again. The check mark has to follow.
    toolBar->trigger();
    statusBar->trigger();
    EXPECT_FALSE(frame->toolBar()->isVisible());
    EXPECT_FALSE(frame->statusBar()->isVisible());
    EXPECT_FALSE(toolBar->isChecked());
    toolBar->trigger();
    statusBar->trigger();
    EXPECT_TRUE(frame->toolBar()->isVisible());
    EXPECT_TRUE(frame->statusBar()->isVisible());

    frame->commands().action(Id::AppExit)->trigger();
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(MainFrameTest, NextPaneCyclesThroughThePanes)
{
    rememberFile(newDataFile(QStringLiteral("work.plv")));
    startFrame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->shortcutBar()->setFocus();
    const QWidget *order[] = {frame->treePane()->tree(), frame->lowerPane()->listControl(),
                              frame->listPane()->listControl(), frame->descriptionPane(),
                              frame->shortcutBar()->itemButton(1, 0)};
    for (const QWidget *expected : order) {
        frame->commands().action(Id::NextPane)->trigger();
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
    // From the bar's item, one step back leads to the description, the stop before it in the
    // cycle.
    frame->commands().action(Id::PreviousPane)->trigger();
    EXPECT_EQ(QApplication::focusWidget(), frame->descriptionPane());
}

namespace {

TEST_F(MainFrameTest, TheTodayPaneLetsGoOfTheFileShownSoFarAtOnce)
{
    // Makes a data file with one user, one project and one task due today, and returns its path.
    // EXPECT is used because ASSERT can return only from a function without a result. The database
    // is closed when the lambda ends.
    const auto withTaskDueToday = [this](const QString &name, const QString &task) {
        const QString path = newDataFile(name);
        CDbError error;
        CGenDatabase db(&error);
        EXPECT_EQ(db.OpenDatabase(path), 1);
        // The task text goes through quote, which adds the quotes and handles the apostrophe in
        // "First file's task"; hence %1 stands bare while '%2' has its own quotes. The date comes
        // from CClock, the clock the program itself goes by.
        EXPECT_EQ(db.Execute(
                      QStringLiteral("INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'U', 'U'); "
                                     "INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'P', 1, 0); "
                                     "INSERT INTO tTache (ID, Numero, Tache, Projet, Importance, Qui, Quand, "
                                     "Status, UpProjet, Alarme) VALUES (1, 1, %1, 1, 2, 1, '%2', 1, 1, 0)")
                          .arg(CGenDatabase::quote(task), CClock::today().toString(QStringLiteral("yyyy-MM-dd")))),
                  1);
        return path;
    };
    const QString first = withTaskDueToday(QStringLiteral("first.plv"), QStringLiteral("First file's task"));
    const QString second = withTaskDueToday(QStringLiteral("second.plv"), QStringLiteral("Second file's task"));
    rememberFile(first);
    startFrame();
    CRowStyleListCtrl *today = frame->lowerPane()->listControl();
    // Looks for the text as a part of any cell. An empty list gives false, which lets waitFor poll
    // until the rows have arrived.
    const auto shows = [today](const QString &text) {
        for (int row = 0; row < today->rowCount(); ++row) {
            for (int column = 0; column < today->columnCount(); ++column) {
                if (today->cellText(row, column).contains(text))
                    return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return shows(QStringLiteral("First file's task")); }));

    // Nothing here runs the event loop between this call and the row count, so the count shows
    // what OpenDataFile did itself, before any later refresh.
    ASSERT_TRUE(frame->OpenDataFile(second));
    EXPECT_EQ(today->rowCount(), 0) << "cleared before the new file's rows are read";
    EXPECT_TRUE(waitFor([&] { return shows(QStringLiteral("Second file's task")); }));
    EXPECT_FALSE(shows(QStringLiteral("First file's task")));
}

} // namespace
