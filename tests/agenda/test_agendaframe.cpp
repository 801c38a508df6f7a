// The agenda in the main window: the today pane after start-up, the
// navigation and new-event commands, and the two panes refreshing each other.
#include "agendafixture.h"

#include "agenda/cdownlistview.h"
#include "appstate/cappstate.h"
#include "appstate/commandids.h"
#include "localnames.h"
#include "qstringprinter.h"
#include "shell/cframecommands.h"
#include "shell/cmainframe.h"
#include "shell/cmainlistview.h"
#include "store/cdatafile.h"
#include "core/csettings.h"
#include "store/ctaskrow.h"
#include "todo/ctodomode.h"
#include "tools/ctexteditview.h"

#include <QAction>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <iterator>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Runs the real main window on the fixture's data file. The tests work with the frame's own panes
// and leave the fixture's list and mode aside; the fixture's file connection adds records and
// checks what the window stored.
class AgendaFrameTest : public AgendaTest
{
protected:
    void SetUp() override
    {
        AgendaTest::SetUp();
        // Settings outlive the process, so what an earlier run left behind must not shape the
        // window.
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        addTask(1, u"2026-12-16"_s, u"Due today"_s);
        addTask(2, u"2026-11-02"_s, u"Overdue"_s);
        addEvent(1, wednesday, QString(), u"Birthday"_s);
        // Lies before 08:00, where the hour rows otherwise begin, so the today pane needs an extra
        // 07:00 row.
        addEvent(2, wednesday, u"07:30"_s, u"Early train"_s);
        addEvent(3, wednesday.addDays(7), u"09:00"_s, u"Next week"_s);
        // The main window is given no path and opens the file remembered here, so this has to
        // happen before start().
        CDataFile::rememberFile(file.path());
    }
    void TearDown() override
    {
        // The window goes first: whatever it stores while closing is then cleared as well, and it
        // never runs on after the fixed clock is reset.
        frame.reset();
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        AgendaTest::TearDown();
    }

    /// Shows the main window and waits until its start-up work opened the file and settled.
    void start()
    {
        frame = std::make_unique<CMainFrame>();
        frame->resize(1200, 800);
        frame->show();
        // Opening the file happens in the event loop after the window is shown, so the test must
        // let that loop run, for at most 5 seconds, before it looks at a pane.
        ASSERT_TRUE(QTest::qWaitFor([this] { return appState().fileOpen && frame->openingSettled(); }, 5000));
    }

    QStringList columnOf(CRowStyleListCtrl *control, int column) const
    {
        QStringList texts;
        for (int row = 0; row < control->rowCount(); ++row)
            texts.append(control->cellText(row, column));
        return texts;
    }

    /// The objects of the today pane's rows: a pane read again holds new ones.
    std::vector<const CListRow *> todayRowObjects() const
    {
        // The pointers serve only to tell whether rows are still the same objects. They must not
        // be read through later, as the pane may have dropped those rows.
        std::vector<const CListRow *> objects;
        for (const auto &row : frame->lowerPane()->agenda().rows())
            objects.push_back(row.get());
        return objects;
    }

    /// Clicks the todo list's cell of task id in column, as the mouse does.
    void clickTask(int id, int column)
    {
        auto *todo = static_cast<CTodoMode *>(frame->listPane()->currentMode());
        int row = -1;
        for (const auto &shown : todo->rows()) {
            if (static_cast<const CTaskRow *>(shown.get())->id == id)
                row = shown->index();
        }
        ASSERT_GE(row, 0) << "task " << id << " is not listed";
        CRowStyleListCtrl *control = frame->listPane()->listControl();
        // The rectangle is in viewport coordinates, which is why the click goes to the viewport
        // and not to the control. The row has to be scrolled into view for the click to hit it.
        const QPoint at = control->visualRect(control->model()->index(row, column)).center();
        QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, at);
    }

    void run(int command) { frame->commands().run(command); }
    bool enabled(int command) { return frame->commands().action(command)->isEnabled(); }

    // Empty until start(), so that a test can add its own records before the window reads the
    // file.
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(AgendaFrameTest, PageKeysScrollTheDescriptionPaneWhileItHasTheFocus)
{
    start();
    frame->activateWindow();
    // A widget has the keyboard focus only in the active window, so the focus checks below would
    // fail without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    run(CommandId::ViewAgendaWeek5);
    auto *agenda = static_cast<CAgendaMode *>(frame->listPane()->currentMode());
    const QDate first = agenda->shownDay(0);

    CTextEditView *pane = frame->descriptionPane();
    QStringList lines;
    // Enough lines to overflow the pane; with a text that fits, Page Down would leave the scroll
    // bar at 0.
    for (int line = 1; line <= 200; ++line)
        lines.append(u"Line %1"_s.arg(line));
    pane->setPlainText(lines.join(u'\n'));
    pane->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->hasFocus(); }, 2000));
    QTest::keyClick(pane, Qt::Key_PageDown);
    EXPECT_GT(pane->verticalScrollBar()->value(), 0);
    // The agenda must not turn its week on the same key press that scrolls the text.
    EXPECT_EQ(agenda->shownDay(0), first);
    QTest::keyClick(pane, Qt::Key_PageUp);
    EXPECT_EQ(pane->verticalScrollBar()->value(), 0);
    EXPECT_EQ(agenda->shownDay(0), first);

    // In the agenda itself the keys turn the weeks.
    CRowStyleListCtrl *shown = frame->listPane()->listControl();
    shown->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->hasFocus(); }, 2000));
    QTest::keyClick(shown, Qt::Key_PageDown);
    // One page is a week even though five days are shown: from Monday the 14th to Monday the 21st.
    EXPECT_EQ(agenda->shownDay(0), first.addDays(7));
}

TEST_F(AgendaFrameTest, TodayPaneShowsTheDayAfterStartUp)
{
    start();
    CDownListView *pane = frame->lowerPane();
    CRowStyleListCtrl *shown = pane->listControl();
    EXPECT_EQ(shown->headerText(2), u"Today"_s);
    QStringList tasks = columnOf(shown, 2).mid(0, 2);
    // Sorted because the test does not fix the order of the two tasks. The overdue one shows
    // although its day is long past.
    tasks.sort();
    EXPECT_EQ(tasks, (QStringList{u"Due today (AS - House)"_s, u"Overdue (AS - House)"_s}));
    EXPECT_EQ(columnOf(shown, 2).mid(2, 2), (QStringList{u"Birthday"_s, u"Early train (AS - 07:30)"_s}));
    // Rows 0 and 1 are the tasks and row 2 the birthday, so the hours begin at row 3. The 07:30
    // event is listed under 07:00.
    EXPECT_EQ(columnOf(shown, 1).mid(3, 2), (QStringList{u"07:00"_s, u"08:00"_s}));
    EXPECT_EQ(columnOf(shown, 1).last(), u"18:00"_s);
    // The clock line may still be empty at this point, so the test waits for its text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pane->clockLine()->text().isEmpty(); }, 2000));
    EXPECT_EQ(pane->clockLine()->text(), localNames(u"Week 50: Wed, 16.Dec, 10:00"_s));
}

TEST_F(AgendaFrameTest, CommandsMoveTheAgendaAndANewEventShowsInBothPanes)
{
    start();
    CMainListView *listPane = frame->listPane();
    EXPECT_FALSE(enabled(CommandId::NextPeriod));
    run(CommandId::ViewAgendaWeek5);
    ASSERT_EQ(listPane->currentModeId(), ListModeId::Agenda);
    auto *agenda = static_cast<CAgendaMode *>(listPane->currentMode());
    for (int command : {CommandId::NextPeriod, CommandId::PreviousPeriod, CommandId::Today, CommandId::NewEvent})
        EXPECT_TRUE(enabled(command)) << command;

    run(CommandId::NextPeriod);
    // The first shown day goes from Monday the 14th to the 21st, five days after the Wednesday.
    // The event of the 23rd then stands in column 4.
    EXPECT_EQ(agenda->shownDay(0), wednesday.addDays(5));
    EXPECT_TRUE(columnOf(listPane->listControl(), 4).contains(u"Next week (AS - 09:00)"_s));
    run(CommandId::PreviousPeriod);
    run(CommandId::PreviousPeriod);
    // Two periods back from the 21st is the 7th, nine days before the Wednesday.
    EXPECT_EQ(agenda->shownDay(0), wednesday.addDays(-9));
    run(CommandId::Today);
    EXPECT_EQ(agenda->shownDay(0), wednesday.addDays(-2));
    EXPECT_EQ(listPane->listControl()->headerText(4), u"Today"_s);

    // The header's buttons: previous period, today, next period.
    const struct {
        const char *button;
        QDate first;
    } buttons[] = {{"modeButton3", wednesday.addDays(5)},
                   {"modeButton1", wednesday.addDays(-2)},
                   {"modeButton1", wednesday.addDays(-9)},
                   {"modeButton2", wednesday.addDays(-2)}};
    // Each step starts where the one before ended: the 21st, back to the 14th, back to the 7th,
    // then today's week from the 14th. The order of the entries therefore matters.
    for (const auto &b : buttons) {
        auto *button = listPane->findChild<QToolButton *>(QString::fromLatin1(b.button));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        button->click();
        EXPECT_EQ(agenda->shownDay(0), b.first) << b.button;
    }

    // "&Event" opens the dialog for the first shown day; the new all-day
    // event shows in the list pane and in the today pane at once.
    const int dialogs = withDialogs([&] { run(CommandId::NewEvent); },
                                    [&](QDialog &dialog) {
                                        // The flag is off while the dialog is open and must be on
                                        // again once it has closed.
                                        EXPECT_FALSE(appState().timerWork);
                                        control<QLineEdit>(dialog, u"eventText"_s)->setText(u"Market"_s);
                                        // The dialog starts with Monday, the first shown day.
                                        // Without the move to Wednesday the event would not belong
                                        // in the today pane.
                                        control<QDateEdit>(dialog, u"date"_s)->setDate(wednesday);
                                        control<QPushButton>(dialog, u"ok"_s)->click();
                                    });
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(appState().timerWork);
    EXPECT_TRUE(columnOf(listPane->listControl(), 4).contains(u"Market"_s));
    EXPECT_TRUE(columnOf(frame->lowerPane()->listControl(), 2).contains(u"Market"_s));
}

// Compares row objects as well as texts: equal texts alone could not tell a pane left alone from
// one read again with the same result. Task 3 is due in January and so never shows in the today
// pane, while task 2 is overdue and does.
TEST_F(AgendaFrameTest, ClicksInTheTodoListChangeTheTodayPaneOnlyWhereTheirTaskShows)
{
    addTask(3, u"2027-01-20"_s, u"Next month"_s);
    start();
    ASSERT_TRUE(frame->listPane()->TodoAll());
    CRowStyleListCtrl *today = frame->lowerPane()->listControl();
    const QStringList shownAtStart = columnOf(today, 2);
    ASSERT_TRUE(shownAtStart.contains(u"Overdue (AS - House)"_s));
    const std::vector<const CListRow *> atStart = todayRowObjects();

    // Selecting a task and ticking one that the pane does not show leave it as it is.
    clickTask(3, CTodoMode::TaskColumn);
    EXPECT_EQ(todayRowObjects(), atStart);
    clickTask(3, CTodoMode::CheckedColumn);
    EXPECT_EQ(file.intValue(u"SELECT Status FROM tTache WHERE ID = 3"_s), 2);
    EXPECT_EQ(todayRowObjects(), atStart);
    EXPECT_EQ(columnOf(today, 2), shownAtStart);

    // A task ticked done leaves the pane; the other rows stay as they were.
    clickTask(2, CTodoMode::CheckedColumn);
    QStringList withoutOverdue = shownAtStart;
    withoutOverdue.removeOne(u"Overdue (AS - House)"_s);
    EXPECT_EQ(columnOf(today, 2), withoutOverdue);
    const std::vector<const CListRow *> after = todayRowObjects();
    std::vector<const CListRow *> kept;
    // Keeps the old objects that are still there, in their old order. One fewer than before, and
    // equality with the new list, together prove that a single row left and that none was
    // replaced, added or moved.
    std::copy_if(atStart.cbegin(), atStart.cend(), std::back_inserter(kept),
                 [&](const CListRow *row) { return std::find(after.cbegin(), after.cend(), row) != after.cend(); });
    EXPECT_EQ(kept.size(), atStart.size() - 1);
    EXPECT_EQ(after, kept);
    // Reading the pane afresh must give the same texts as removing the single row did.
    frame->lowerPane()->RefreshCurrent();
    EXPECT_EQ(columnOf(today, 2), withoutOverdue);

    // Written by another program before the tick: read with it.
    addEvent(4, wednesday, QString(), u"Dentist"_s);
    clickTask(3, CTodoMode::CheckedColumn);
    EXPECT_TRUE(columnOf(today, 2).contains(u"Dentist"_s));

    // A task ticked open again enters the pane.
    clickTask(2, CTodoMode::CheckedColumn);
    EXPECT_FALSE(columnOf(today, 2).contains(u"Overdue (AS - House)"_s));
    clickTask(2, CTodoMode::CheckedColumn);
    EXPECT_EQ(file.intValue(u"SELECT Status FROM tTache WHERE ID = 2"_s), 1);
    EXPECT_TRUE(columnOf(today, 2).contains(u"Overdue (AS - House)"_s));
}

} // namespace
