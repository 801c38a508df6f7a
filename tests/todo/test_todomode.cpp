// The todo list in the list pane on real data files: sort orders, how rows
// are drawn, checking tasks, Todo++, Todo all and find, creating and
// editing tasks through the task dialog, removing marked tasks and the user
// filter.
#include "appstate/cappstate.h"
#include "filelock.h"
#include "lists/crowstylelistctrl.h"
#include "qstringprinter.h"
#include "statementlog.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"
#include "store/clistrow.h"
#include "store/ctaskrow.h"
#include "todo/ctaskdialog.h"
#include "todo/ctodomode.h"
#include "todofixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStatusTipEvent>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

/// Keeps the texts of the status tips that reach a widget.
class StatusTipCatcher : public QObject
{
public:
    // Holds a reference to the caller's list, so the list has to outlive the catcher; the removal
    // test declares tips first for this reason.
    explicit StatusTipCatcher(QStringList &tips)
        : m_tips(tips)
    {
    }
    // Returning false lets the event go on to the widget, so catching the tips does not change how
    // the pane handles them. The cast is valid because Qt sends events of type StatusTip as
    // QStatusTipEvent.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StatusTip)
            m_tips.append(static_cast<QStatusTipEvent *>(event)->tip());
        return false;
    }

private:
    QStringList &m_tips;
};

// Drives the pane with real mouse and key events and checks both sides: what the list shows,
// through list() and the fixture's column(), and what the file holds, through status() and
// number(). Tests add their tasks before showAll(), which reads them.
class TodoModeTest : public TodoFixture
{
protected:
    // Garden lies under Home while Work is a top project of its own. The numbering, removal and
    // project path tests depend on this shape. No task is added here.
    void SetUp() override
    {
        TodoFixture::SetUp();
        you = addUser(u"New user"_s, u"You"_s);
        home = addProject(u"Home"_s);
        garden = addProject(u"Garden"_s, home);
        work = addProject(u"Work"_s);
    }

    CRowStyleListCtrl &list() const { return *pane.listControl(); }
    // visualRect gives viewport coordinates, which is why the click helpers send their events to
    // the viewport and not to the list itself.
    QPoint cellCentre(int row, int column) const
    {
        return list().visualRect(list().model()->index(row, column)).center();
    }
    void clickCell(int row, int column) const
    {
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, cellCentre(row, column));
    }
    void doubleClickCell(int row, int column) const
    {
        QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, cellCentre(row, column));
    }
    // Aims 5 pixels above the lower edge of the viewport. This meets empty space only while the
    // rows do not fill the list, so tests using it must keep their lists short.
    void doubleClickBelowTheRows() const
    {
        QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, QPoint(100, list().viewport()->height() - 5));
    }
    // Reads the file and not the row object, so a click that changed only the display would be
    // noticed.
    int status(int task) { return file.intValue(u"SELECT Status FROM tTache WHERE ID = %1"_s.arg(task)); }
    // The text has to name one task, since it is the sole key of the lookup. quote makes it usable
    // as an SQL value even if it contains an apostrophe.
    QString number(const QString &text)
    {
        return file.value(u"SELECT Numero FROM tTache WHERE Tache = %1"_s.arg(CGenDatabase::quote(text)));
    }
    /// Shows the pane and the todo list with every task (Todo all).
    void showAll()
    {
        pane.show();
        // The click helpers take positions from the laid-out list, so the window must be on screen
        // before a test asks for a cell's centre.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        showTodo();
        ASSERT_TRUE(todo().TodoAll());
    }

    int you = 0;
    int home = 0;
    int garden = 0;
    int work = 0;
};

// Three groups keep their order whatever the direction: open tasks with a due date, open ones
// without, then done ones. The second click on the due date column turns Late, Today, Soon into
// Soon, Today, Late, while Urgent undated, Undated and Done dated stay where they are.
TEST_F(TodoModeTest, DueDateOrderListsOpenDatedTasksFirst)
{
    // With this option on, a reload leaves done tasks out; 0 keeps Done dated in the list so that
    // its place can be checked.
    appState().options.status = 0;
    addTask({.text = u"Undated"_s, .project = home});
    addTask({.text = u"Soon"_s, .project = work, .quand = u"2001-03-07"_s});
    addTask({.text = u"Done dated"_s, .project = home, .status = 2, .quand = u"2001-03-02"_s});
    addTask({.text = u"Late"_s, .project = garden, .quand = u"2001-03-01"_s});
    addTask({.text = u"Today"_s, .project = home, .priority = 3, .quand = u"2001-03-05"_s});
    addTask({.text = u"Urgent undated"_s, .project = work, .priority = 1});
    // A due date without a value is no due date.
    file.exec(u"UPDATE tTache SET Quand = NULL WHERE Tache = 'Undated'"_s);
    showAll();

    const struct {
        int column;
        QStringList order;
    } clicks[] = {
        {CTodoMode::DueDateColumn,
         {u"Late"_s, u"Today"_s, u"Soon"_s, u"Urgent undated"_s, u"Undated"_s, u"Done dated"_s}},
        {CTodoMode::DueDateColumn,
         {u"Soon"_s, u"Today"_s, u"Late"_s, u"Urgent undated"_s, u"Undated"_s, u"Done dated"_s}},
        // The first column: dated open tasks by priority, then due date.
        {CTodoMode::CheckedColumn,
         {u"Late"_s, u"Soon"_s, u"Today"_s, u"Urgent undated"_s, u"Undated"_s, u"Done dated"_s}},
        // Not split: by task text alone.
        {CTodoMode::TaskColumn, {u"Done dated"_s, u"Late"_s, u"Soon"_s, u"Today"_s, u"Undated"_s, u"Urgent undated"_s}},
    };
    for (const auto &click : clicks) {
        SCOPED_TRACE(click.column);
        // The clicks build on each other: the second one on the same column reverses the order the
        // first one set. Under the first column Late and Soon (priority 2) come before Today
        // (priority 3), although Today is due before Soon.
        list().headerClicked(click.column);
        EXPECT_EQ(column(CTodoMode::TaskColumn), click.order);
    }
}

// The day texts count from 2001-03-05: a task due on 2001-03-01 reads "ov. 4 days", one due on
// 2001-03-07 "2 days". In the expected styles the first number is the weight, the second equals
// the task's priority in these rows, and the last value is the strike-out for done or marked
// tasks.
TEST_F(TodoModeTest, RowsShowDueTextsWeightColourAndStrikeOut)
{
    appState().options.status = 0;
    addTask({.text = u"Overdue"_s, .project = home, .priority = 1, .quand = u"2001-03-01"_s});
    addTask({.text = u"Due today"_s, .project = home, .quand = u"2001-03-05"_s});
    addTask({.text = u"Tomorrow"_s, .project = home, .priority = 3, .quand = u"2001-03-06"_s});
    addTask({.text = u"In two days"_s, .project = home, .quand = u"2001-03-07"_s});
    addTask({.text = u"Done late"_s, .project = home, .status = 2, .quand = u"2001-03-01"_s});
    addTask({.text = u"Marked"_s, .project = home, .status = 3});
    // Not a complete date, so no day count can be made from it: the row is expected with an empty
    // due text and normal weight.
    addTask({.text = u"Short date"_s, .project = home, .quand = u"2001-3"_s});
    // Sets just the link in the task. That is enough for the row to show alarm image 9 where the
    // others show 10.
    file.exec(u"UPDATE tTache SET Alarme = 4 WHERE Tache = 'Tomorrow'"_s);
    showAll();
    // Sorting by task text puts the rows in the alphabetical order of the table below, which is
    // compared by row number.
    list().headerClicked(CTodoMode::TaskColumn);

    const struct {
        QString text;
        QString due;
        int statusImage;
        int alarmImage;
        RowStyle style;
    } rows[] = {
        {u"Done late"_s, u"ov. 4 days"_s, 6, 10, {400, 2, 0, true}},
        {u"Due today"_s, u"today"_s, 5, 10, {700, 2, 0, false}},
        {u"In two days"_s, u"2 days"_s, 5, 10, {400, 2, 0, false}},
        {u"Marked"_s, QString(), 7, 10, {400, 2, 0, true}},
        {u"Overdue"_s, u"ov. 4 days"_s, 5, 10, {700, 1, 0, false}},
        {u"Short date"_s, QString(), 5, 10, {400, 2, 0, false}},
        {u"Tomorrow"_s, u"1 day"_s, 5, 9, {400, 3, 0, false}},
    };
    // Has to be an ASSERT: the loop runs up to the list's row count and would read past the end of
    // rows if the list were longer.
    ASSERT_EQ(list().rowCount(), int(std::size(rows)));
    for (int row = 0; row < list().rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list().cellText(row, CTodoMode::TaskColumn), rows[row].text);
        EXPECT_EQ(list().cellText(row, CTodoMode::DueDateColumn), rows[row].due);
        EXPECT_EQ(list().cellText(row, CTodoMode::WhoColumn), u"You"_s);
        EXPECT_EQ(list().cellText(row, CTodoMode::ProjectColumn), u"Home"_s);
        EXPECT_EQ(list().cellImage(row, CTodoMode::CheckedColumn), rows[row].statusImage);
        EXPECT_EQ(list().cellImage(row, CTodoMode::AlarmColumn), rows[row].alarmImage);
        EXPECT_EQ(list().rowStyle(row), rows[row].style);
    }

    // Without day counts the dates show as they are stored.
    appState().options.nbDays = 0;
    // The option is read when the list is filled, so a forced refresh is needed before the cells
    // are looked at. The row is then searched again by its text.
    todo().Refresh(true);
    EXPECT_EQ(list().cellText(rowOf(u"Overdue"_s), CTodoMode::DueDateColumn), u"2001-03-01"_s);
    EXPECT_EQ(list().headerText(CTodoMode::DueDateColumn), u"Due Date"_s);
}

// The box goes from open (1) to done (2), to marked for removal (3) and back to open. A marked
// task is not counted at all: of two tasks, one done gives 2 / 1 (50%), and marking that one gives
// 1 / 0 (0%).
TEST_F(TodoModeTest, ThreeClicksReturnATaskToOpen)
{
    const int task = addTask({.text = u"Tick me"_s, .project = home});
    addTask({.text = u"Other"_s, .project = home});
    showAll();
    // The row number is found once and used for all the clicks, which works because ticking
    // neither sorts nor reloads the list.
    const int row = rowOf(u"Tick me"_s);
    ASSERT_GE(row, 0);

    const struct {
        int status;
        QString count;
    } steps[] = {
        {2, u"Task(s): 2 / Done: 1  (50%)"_s},
        {3, u"Task(s): 1 / Done: 0  (0%)"_s},
        {1, u"Task(s): 2 / Done: 0  (0%)"_s},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.status);
        clickCell(row, CTodoMode::CheckedColumn);
        EXPECT_EQ(status(task), step.status);
        EXPECT_EQ(list().cellImage(row, CTodoMode::CheckedColumn), CTodoMode::statusImage(step.status));
        EXPECT_EQ(countText(), step.count);
        // The ticked task stays in the list until the next reload.
        EXPECT_EQ(list().rowCount(), 2);
    }
    // A click on another column changes nothing.
    clickCell(row, CTodoMode::TaskColumn);
    EXPECT_EQ(status(task), 1);

    // With "Status" on, the next reload drops the done task.
    clickCell(row, CTodoMode::CheckedColumn);
    // Moves the program's clock on instead of waiting, so that the timed refresh, Refresh(false),
    // is due.
    CClock::advance(6);
    todo().Refresh(false);
    EXPECT_EQ(column(CTodoMode::TaskColumn), QStringList{u"Other"_s});
}

// Counts the statements sent through the program's own connection to show what a refresh costs:
// nothing while the file is unchanged, the counts alone after a tick, and both list and counts
// once another connection has written.
TEST_F(TodoModeTest, TimedRefreshReadsTheListOnceAndTheCountsOncePerWrite)
{
    addTask({.text = u"Tick me"_s, .project = home});
    addTask({.text = u"Other"_s, .project = home});
    addTask({.text = u"Third"_s, .project = garden, .status = 2});
    showAll();
    // Created after showAll(), so the statements of the first load are not in the log.
    StatementLog log(file.db);
    // Gives the number of whole-list reads and of count reads since the last call, as take()
    // empties the log. A list read is known by a piece of its join; one restricted by tTache.[ID]
    // IN ( is left out. If the wording of that join changes, this filter has to follow, or the
    // expected zeros would hold without proving anything.
    const auto reads = [&log] {
        const QStringList run = log.take();
        // The whole list's reads, not those of the written tasks alone.
        int listReads = 0;
        for (const QString &sql : run.filter(u"tCollaborateur.[ID]) ON tTache.[Projet]"_s))
            listReads += sql.contains(u"tTache.[ID] IN ("_s) ? 0 : 1;
        return std::pair{listReads, int(run.filter(u"count(CASE"_s).size())};
    };

    // The header's counts are read again only after a write.
    pane.UpdateHeader(todo().kind(), todo().filter());
    // Nothing was written since the list was loaded, so the header has to use the counts it
    // already has.
    EXPECT_EQ(reads(), std::pair(0, 0));
    clickCell(rowOf(u"Tick me"_s), CTodoMode::CheckedColumn);
    EXPECT_EQ(reads(), std::pair(0, 1)) << "the tick wrote the file";
    // Two of three tasks are done, 66.67 percent, and the header cuts this to 66. Third is counted
    // although the status option keeps it out of the list.
    EXPECT_EQ(countText(), u"Task(s): 3 / Done: 2  (66%)"_s);

    // With "Status" on the ticked task leaves the list: it is taken out
    // without reading the list again, and the counts are those of the tick.
    CClock::advance(6);
    todo().Refresh(false);
    EXPECT_EQ(reads(), std::pair(0, 0));
    EXPECT_EQ(column(CTodoMode::TaskColumn), QStringList{u"Other"_s});
    EXPECT_EQ(list().cellImage(0, CTodoMode::CheckedColumn), CTodoMode::statusImage(1));

    // Another program's write is seen by both.
    CDbError otherError;
    // A connection of its own stands for the other program. Its statements do not reach the log,
    // which listens to file.db, so the numbers below are those of the refresh alone.
    CGenDatabase other(&otherError);
    ASSERT_EQ(other.OpenDatabase(file.path()), 1);
    ASSERT_EQ(other.Execute(u"UPDATE tTache SET Status = 1 WHERE Tache = 'Third'"_s), 1);
    CClock::advance(6);
    todo().Refresh(false);
    // Third is open again and has to enter the list, so the whole list is read. That takes two
    // statements with the join, and one more reads the counts: Tick me is now the one done task of
    // three, 33%.
    EXPECT_EQ(reads(), std::pair(2, 1));
    EXPECT_EQ(column(CTodoMode::TaskColumn), (QStringList{u"Other"_s, u"Third"_s}));
    EXPECT_EQ(countText(), u"Task(s): 3 / Done: 1  (33%)"_s);
    CClock::advance(6);
    todo().Refresh(false);
    EXPECT_EQ(reads(), std::pair(0, 0)) << "nothing changed since";
}

// A refresh may read just the written tasks if they stay in place or leave the list. A task that
// moves or is new, a renamed project and an emptied tTacheChange need a whole read. The cases run
// in order on the same data, so each expected list starts from the one before: Garden stays Yard,
// and Third stays second until it is done.
TEST_F(TodoModeTest, TimedRefreshReadsOnlyTheTasksWrittenSinceWhileTheyKeepTheirPlace)
{
    addTask({.text = u"First"_s, .project = home, .priority = 1});
    addTask({.text = u"Second"_s, .project = home});
    addTask({.text = u"Third"_s, .project = garden});
    showAll();
    CDbError otherError;
    CGenDatabase other(&otherError);
    ASSERT_EQ(other.OpenDatabase(file.path()), 1);
    StatementLog log(file.db);

    const struct {
        const char *what;
        const char16_t *write;
        // Compared as yes or no, not as a number of statements, so a whole read may take more than
        // one.
        bool wholeList;
        QStringList tasks;
        QStringList projects;
    } cases[] = {
        {"a task renamed in its place",
         u"UPDATE tTache SET Tache = 'Second, renamed' WHERE Tache = 'Second'",
         false,
         {u"First"_s, u"Second, renamed"_s, u"Third"_s},
         {u"Home"_s, u"Home"_s, u"Garden"_s}},
        {"no task written",
         u"INSERT INTO tEvent (Event, Quand) VALUES ('Dentist', '2001-03-06')",
         false,
         {u"First"_s, u"Second, renamed"_s, u"Third"_s},
         {u"Home"_s, u"Home"_s, u"Garden"_s}},
        {"a task that moves",
         u"UPDATE tTache SET Importance = 1 WHERE Tache = 'Third'",
         true,
         {u"First"_s, u"Third"_s, u"Second, renamed"_s},
         {u"Home"_s, u"Garden"_s, u"Home"_s}},
        {"a project renamed",
         u"UPDATE tProjet SET Nom = 'Yard' WHERE Nom = 'Garden'",
         true,
         {u"First"_s, u"Third"_s, u"Second, renamed"_s},
         {u"Home"_s, u"Yard"_s, u"Home"_s}},
        {"a new task",
         u"INSERT INTO tTache (Tache, Projet, UpProjet, Importance, Qui, Status) "
         "SELECT 'Fourth', Projet, UpProjet, 3, Qui, 1 FROM tTache WHERE Tache = 'First'",
         true,
         {u"First"_s, u"Third"_s, u"Second, renamed"_s, u"Fourth"_s},
         {u"Home"_s, u"Yard"_s, u"Home"_s, u"Home"_s}},
        {"the journal's entries were removed",
         u"DELETE FROM tTacheChange",
         true,
         {u"First"_s, u"Third"_s, u"Second, renamed"_s, u"Fourth"_s},
         {u"Home"_s, u"Yard"_s, u"Home"_s, u"Home"_s}},
        {"a task renamed after that",
         u"UPDATE tTache SET Tache = 'Fourth, renamed' WHERE Tache = 'Fourth'",
         false,
         {u"First"_s, u"Third"_s, u"Second, renamed"_s, u"Fourth, renamed"_s},
         {u"Home"_s, u"Yard"_s, u"Home"_s, u"Home"_s}},
        {"a task done elsewhere leaves the list",
         u"UPDATE tTache SET Status = 2 WHERE Tache = 'Third'",
         false,
         {u"First"_s, u"Second, renamed"_s, u"Fourth, renamed"_s},
         {u"Home"_s, u"Home"_s, u"Home"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(other.Execute(QString::fromUtf16(c.write)), 1);
        CClock::advance(6);
        // Empties the log, so that what is taken after the refresh comes from the refresh alone.
        log.take();
        todo().Refresh(false);
        // Counts as in the test above: statements with the list's join, less those limited to
        // certain task IDs. Reads of single written tasks therefore do not make this number rise.
        int wholeReads = 0;
        for (const QString &sql : log.take().filter(u"tCollaborateur.[ID]) ON tTache.[Projet]"_s))
            wholeReads += sql.contains(u"tTache.[ID] IN ("_s) ? 0 : 1;
        EXPECT_EQ(wholeReads > 0, c.wholeList);
        EXPECT_EQ(column(CTodoMode::TaskColumn), c.tasks);
        EXPECT_EQ(column(CTodoMode::ProjectColumn), c.projects);
        // The row objects and the rows of the control have to stay in step also when a row is
        // taken out without a reload.
        EXPECT_EQ(int(todo().rows().size()), list().rowCount());
        // Each row object knows its own position. When Third leaves from position 1 in the last
        // case, Second, renamed must go from 2 to 1 and Fourth, renamed from 3 to 2, or they would
        // point at the wrong rows.
        for (std::size_t i = 0; i < todo().rows().size(); ++i)
            EXPECT_EQ(todo().rows()[i]->index(), int(i)) << "the rows below a removed one moved up";
    }
    // Three tasks from the start and the inserted Fourth make 4; Third is the done one, 25%.
    EXPECT_EQ(countText(), u"Task(s): 4 / Done: 1  (25%)"_s);
}

// A failed write must leave no trace in memory: neither the new text nor the next status may stay
// in the row object, or a later click or dialog would start from values the file does not have.
TEST_F(TodoModeTest, ChangesThatCannotBeStoredLeaveTheRowAsStored)
{
    const int task = addTask({.text = u"Tick me"_s, .project = home});
    addTask({.text = u"Other"_s, .project = home});
    showAll();
    const int row = rowOf(u"Tick me"_s);
    ASSERT_GE(row, 0);
    const QString count = countText();

    // Another program holds the file while the task's dialog is open and
    // while the box is clicked: neither write reaches it. Each gives up
    // sooner than the 5 s a user's write waits.
    file.db.setBusyTimeout(200);
    FileLock lock;
    EXPECT_TRUE(withTaskDialog([&] { doubleClickCell(row, CTodoMode::TaskColumn); },
                               [&](CTaskDialog &dialog) {
                                   dialog.findChild<QLineEdit *>(u"taskText"_s)->setText(u"Renamed"_s);
                                   // Locked from inside the callback, after the dialog has opened:
                                   // the dialog can still read the task, and it is the write of OK
                                   // that meets the lock.
                                   EXPECT_TRUE(lock.lock(file.path()));
                                   return true;
                               }));
    EXPECT_EQ(list().cellText(row, CTodoMode::TaskColumn), u"Tick me"_s);
    // The lock is still held here, so this tick fails as well, and the box and the counts must
    // stay as they were.
    clickCell(row, CTodoMode::CheckedColumn);
    EXPECT_EQ(list().cellImage(row, CTodoMode::CheckedColumn), CTodoMode::statusImage(1));
    EXPECT_EQ(countText(), count);
    lock.release();

    // The next click does what the first one should have done: done, not
    // marked for removal.
    clickCell(row, CTodoMode::CheckedColumn);
    // Had the row gone to 2 in memory during the failed click, this click would have stored 3.
    EXPECT_EQ(status(task), 2);
    EXPECT_EQ(list().cellImage(row, CTodoMode::CheckedColumn), CTodoMode::statusImage(2));
    EXPECT_EQ(file.value(u"SELECT Tache FROM tTache WHERE ID = %1"_s.arg(task)), u"Tick me"_s);
    QString shownInDialog;
    // Opens the dialog again to see that the refused text was not kept for the next edit;
    // returning false closes it with Cancel.
    EXPECT_TRUE(withTaskDialog([&] { doubleClickCell(row, CTodoMode::TaskColumn); },
                               [&](CTaskDialog &dialog) {
                                   shownInDialog = dialog.findChild<QLineEdit *>(u"taskText"_s)->text();
                                   return false;
                               }));
    EXPECT_EQ(shownInDialog, u"Tick me"_s);
}

TEST_F(TodoModeTest, FirstShownWithTodoPlusPlusThenWithTheLastFilter)
{
    addTask({.text = u"Important"_s, .project = work, .priority = 1});
    addTask({.text = u"Overdue"_s, .project = garden, .quand = u"2001-03-04"_s});
    addTask({.text = u"Due today"_s, .project = home, .priority = 3, .quand = u"2001-03-05"_s});
    addTask({.text = u"Later"_s, .project = home, .quand = u"2001-03-06"_s});
    addTask({.text = u"Undated"_s, .project = home});
    addTask({.text = u"Important but done"_s, .project = home, .status = 2, .priority = 1});
    appState().options.status = 0;
    showTodo();

    QStringList shown = column(CTodoMode::TaskColumn);
    // Sorted because this test is about which tasks are shown, not about their order.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{u"Due today"_s, u"Important"_s, u"Overdue"_s}));
    EXPECT_EQ(projectLine(), u"All"_s);
    EXPECT_EQ(countText(), u"Task(s): 3 / Done: 0  (0%)"_s);

    ASSERT_TRUE(tree.SelectProject(garden));
    EXPECT_EQ(column(CTodoMode::TaskColumn), QStringList{u"Overdue"_s});
    EXPECT_EQ(projectLine(), u"Home\\Garden"_s);
    ASSERT_TRUE(todo().Activate());
    EXPECT_EQ(column(CTodoMode::TaskColumn), QStringList{u"Overdue"_s});

    // Todo++ again, from the list pane: the tree is rebuilt, nothing is selected.
    list().headerClicked(CTodoMode::TaskColumn);
    ASSERT_TRUE(pane.TodoPlusPlus());
    EXPECT_EQ(column(CTodoMode::TaskColumn).size(), 3);
    EXPECT_EQ(todo().sortColumn(), 0);
    EXPECT_EQ(appState().currentProject, 0);
}

TEST_F(TodoModeTest, TodoAllAndFindCoverEveryProject)
{
    addTask({.text = u"Paint the fence"_s, .project = garden});
    addTask({.text = u"Call Ann"_s, .project = work, .description = u"About the FENCE offer"_s});
    addTask({.text = u"Tidy up"_s, .project = home});
    showTodo();
    ASSERT_TRUE(tree.SelectProject(work));

    ASSERT_TRUE(pane.TodoAll());
    EXPECT_EQ(list().rowCount(), 3);
    EXPECT_EQ(projectLine(), u"All"_s);

    // Capitals do not matter and descriptions are searched too: Fence finds Paint the fence by its
    // text and Call Ann by "About the FENCE offer".
    ASSERT_TRUE(pane.FindInTodo(u"Fence"_s));
    QStringList found = column(CTodoMode::TaskColumn);
    found.sort();
    EXPECT_EQ(found, (QStringList{u"Call Ann"_s, u"Paint the fence"_s}));
    EXPECT_EQ(appState().currentProject, 0);
}

// Finding rebuilds the tree, and the focus then returns to it. If gaining the focus selected an
// item, the list would switch to that project and the found tasks would be lost.
TEST_F(TodoModeTest, FindStartedFromTheTreeShowsTheTasksFound)
{
    addTask({.text = u"Paint the fence"_s, .project = garden});
    addTask({.text = u"Call Ann"_s, .project = work, .description = u"About the FENCE offer"_s});
    addTask({.text = u"Tidy up"_s, .project = home});
    pane.show();
    tree.show();
    showTodo();
    ASSERT_TRUE(tree.SelectProject(work));
    tree.setFocus();

    ASSERT_TRUE(pane.FindInTodo(u"Fence"_s));
    // The focus comes back to the rebuilt tree, as when the Find dialog closes.
    QFocusEvent focusBack(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&tree, &focusBack);
    // Lets queued work run that the focus change may have started, before the list is checked.
    QCoreApplication::processEvents();

    QStringList found = column(CTodoMode::TaskColumn);
    found.sort();
    EXPECT_EQ(found, (QStringList{u"Call Ann"_s, u"Paint the fence"_s}));
    EXPECT_EQ(appState().currentProject, 0);
    EXPECT_TRUE(tree.selectedItems().isEmpty());
    EXPECT_EQ(projectLine(), u"Found: 2"_s);
}

// The project line and the empty text follow the kind of view, while the counts stay at 2 / 1
// through finds, a refresh and a user filter. The order of the cases matters: the refresh has to
// find the search for roof still active.
TEST_F(TodoModeTest, HeaderAndAnEmptyListSayWhatTheListShows)
{
    addTask({.text = u"Paint the fence"_s, .project = garden});
    addTask({.text = u"Tidy up"_s, .project = home, .status = 2});
    // This user has no tasks, so filtering by the ID empties the list in the last case.
    const int other = addUser(u"Other user"_s, u"Ot"_s);
    pane.show();
    showTodo();
    ASSERT_TRUE(pane.TodoAll());
    const QString allCounted = u"Task(s): 2 / Done: 1  (50%)"_s;
    EXPECT_EQ(countText(), allCounted);
    // The empty text is set along with the view, even while rows are shown, so it can be checked
    // here with a task in the list.
    EXPECT_EQ(list().emptyText(), u"No task"_s);

    const struct {
        const char *name;
        std::function<bool()> show;
        int rows;
        QString line;
        QString empty; // the centred text of an empty list
    } cases[] = {
        {"find", [&] { return pane.FindInTodo(u"fence"_s); }, 1, u"Found: 1"_s, u"No task found"_s},
        {"find without a match", [&] { return pane.FindInTodo(u"roof"_s); }, 0, u"Found: 0"_s, u"No task found"_s},
        {"a refresh keeps the find", [&] { return todo().Refresh(true); }, 0, u"Found: 0"_s, u"No task found"_s},
        {"user filter hiding every task",
         [&] {
             appState().userFilter = other;
             return pane.TodoAll();
         },
         0, u"All"_s, u"No task"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.show());
        EXPECT_EQ(list().rowCount(), c.rows);
        EXPECT_EQ(projectLine(), c.line);
        EXPECT_EQ(list().emptyText(), c.empty);
        // The counts stay those of the projects shown.
        EXPECT_EQ(countText(), allCounted);
    }
}

// Numbers are counted per top project, shared by its subprojects. Seeds in Garden gets 1, Train in
// Tickets 2 and Roof in Home itself 3, since all three lie under Home; Report in Work begins again
// at 1.
TEST_F(TodoModeTest, NewTasksNeedAProjectAndAreNumberedPerTopProject)
{
    showAll();
    // Right after Todo all the tree has nothing selected: no dialog opens.
    EXPECT_FALSE(withTaskDialog([&] { doubleClickBelowTheRows(); }, [](CTaskDialog &) { return true; }));
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 0);

    const int tickets = addProject(u"Tickets"_s, home);
    // Tickets was added straight to the file, so the tree has to be loaded again before it can be
    // selected.
    ASSERT_TRUE(tree.LoadWithFilter(QString()));
    const struct {
        int project;
        QString text;
        QString number;
    } created[] = {
        {garden, u"Seeds"_s, u"1"_s},
        {tickets, u"Train"_s, u"2"_s},
        {work, u"Report"_s, u"1"_s},
        {home, u"Roof"_s, u"3"_s},
    };
    for (const auto &c : created) {
        SCOPED_TRACE(c.text.toStdString());
        // The selected project is the one the new task goes to, so the selection has to come
        // before the double click.
        ASSERT_TRUE(tree.SelectProject(c.project));
        EXPECT_TRUE(withTaskDialog([&] { doubleClickBelowTheRows(); },
                                   [&](CTaskDialog &dialog) {
                                       dialog.findChild<QLineEdit *>(u"taskText"_s)->setText(c.text);
                                       return true;
                                   }));
        EXPECT_EQ(number(c.text), c.number);
        EXPECT_GE(rowOf(c.text), 0);
    }
    // MaxTaches of the top project holds the last number given, here that of Roof.
    EXPECT_EQ(file.intValue(u"SELECT MaxTaches FROM tProjet WHERE ID = %1"_s.arg(home)), 3);

    // Cancel stores nothing.
    EXPECT_TRUE(withTaskDialog([&] { tree.NewTask(); },
                               [](CTaskDialog &dialog) {
                                   dialog.findChild<QLineEdit *>(u"taskText"_s)->setText(u"Cancelled"_s);
                                   // Presses Cancel. withTaskDialog still gives true, because its
                                   // result tells whether a dialog opened and not how it was
                                   // closed.
                                   return false;
                               }));
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 4);
    EXPECT_FALSE(todo().isEditing());
}

// A task keeps its number as long as its top project stays the same. From Home to Garden it
// remains 5; from there to Work it takes the next number of Work, 8 + 1 = 9.
TEST_F(TodoModeTest, EditedTasksAreSavedAndRenumberedUnderAnotherTopProject)
{
    const int task = addTask({.text = u"Move me"_s, .project = home});
    // The starting numbers are written directly and before showAll(), so the list reads the task
    // with its number 5.
    file.exec(u"UPDATE tTache SET Numero = '5' WHERE ID = %1"_s.arg(task));
    file.exec(u"UPDATE tProjet SET MaxTaches = 5 WHERE ID = %1"_s.arg(home));
    file.exec(u"UPDATE tProjet SET MaxTaches = 8 WHERE ID = %1"_s.arg(work));
    showAll();

    const struct {
        int project;
        QString text;
        QString number;
        QString projectShown;
    } edits[] = {
        {garden, u"Moved within"_s, u"5"_s, u"Garden"_s},
        {work, u"Moved across"_s, u"9"_s, u"Work"_s},
    };
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.text.toStdString());
        // The list holds one task, so this is row 0.
        const int row = list().rowCount() - 1;
        EXPECT_TRUE(withTaskDialog([&] { doubleClickCell(row, CTodoMode::TaskColumn); },
                                   [&](CTaskDialog &dialog) {
                                       // This is the dialog's own project tree, found by name, not
                                       // the tree next to the list.
                                       dialog.findChild<CProjectTree *>(u"projectTree"_s)->SelectProject(edit.project);
                                       dialog.findChild<QLineEdit *>(u"taskText"_s)->setText(edit.text);
                                       return true;
                                   }));
        EXPECT_EQ(file.value(u"SELECT Tache FROM tTache WHERE ID = %1"_s.arg(task)), edit.text);
        EXPECT_EQ(number(edit.text), edit.number);
        // Saving may place the task in another row, so it is searched by its new text, and the
        // selection has to have followed it.
        const int shown = rowOf(edit.text);
        ASSERT_GE(shown, 0);
        EXPECT_EQ(list().cellText(shown, CTodoMode::ProjectColumn), edit.projectShown);
        EXPECT_EQ(list().cellText(shown, CTodoMode::NumberColumn), edit.number);
        EXPECT_EQ(list().selectedRow(), shown);
    }
    // Giving out number 9 must also raise the counter, or the next task in Work would get 9 again.
    EXPECT_EQ(file.intValue(u"SELECT MaxTaches FROM tProjet WHERE ID = %1"_s.arg(work)), 9);

    // Cancel leaves the task as it is.
    EXPECT_TRUE(withTaskDialog([&] { doubleClickCell(0, CTodoMode::TaskColumn); },
                               [](CTaskDialog &dialog) {
                                   dialog.findChild<QLineEdit *>(u"taskText"_s)->setText(u"Not kept"_s);
                                   return false;
                               }));
    EXPECT_EQ(file.value(u"SELECT Tache FROM tTache WHERE ID = %1"_s.arg(task)), u"Moved across"_s);
    EXPECT_EQ(rowOf(u"Not kept"_s), -1);
}

// Removal covers the marked tasks of the selected project and those below it. With Home selected,
// Marked here in Garden is included and Marked elsewhere in Work is not.
TEST_F(TodoModeTest, RemovesTheMarkedTasksOfTheViewAfterAsking)
{
    const QString question = u"The tasks in the list are going to be deleted. Do you want to continue?"_s;
    appState().options.status = 0;
    addTask({.text = u"Open"_s, .project = home});
    addTask({.text = u"Done"_s, .project = home, .status = 2});
    showTodo();
    ASSERT_TRUE(tree.SelectProject(home));

    // None marked: nothing is asked, the list comes back, and the status bar
    // (the first time also a message) says how a task is marked.
    const QString hint = u"Mark the task for removal first: click its box until it shows the red cross"_s;
    QStringList tips;
    StatusTipCatcher catcher(tips);
    pane.installEventFilter(&catcher);
    // Runs twice because the message box appears the first time only, while the status tip comes
    // both times: two tips but one message are expected.
    for (int time = 0; time < 2; ++time) {
        tree.RemoveMarkedTasks();
        EXPECT_TRUE(prompt.questions.isEmpty());
        EXPECT_EQ(list().rowCount(), 2);
    }
    // Taken off before the real removals, so that their status tips do not get into the list
    // compared next.
    pane.removeEventFilter(&catcher);
    EXPECT_EQ(tips, QStringList({hint, hint}));
    EXPECT_EQ(prompt.messages, QStringList{hint + u'.'});

    addTask({.text = u"Marked here"_s, .project = garden, .status = 3});
    addTask({.text = u"Marked elsewhere"_s, .project = work, .status = 3});
    const struct {
        bool answer;
        QStringList left;
    } answers[] = {
        {false, {u"Done"_s, u"Marked elsewhere"_s, u"Marked here"_s, u"Open"_s}},
        {true, {u"Done"_s, u"Marked elsewhere"_s, u"Open"_s}},
    };
    // The refusal comes first, as it must leave all four tasks for the second round to work on.
    for (const auto &a : answers) {
        SCOPED_TRACE(a.answer);
        prompt.answers = {a.answer};
        prompt.questions.clear();
        tree.RemoveMarkedTasks();
        EXPECT_EQ(prompt.questions, QStringList{question});
        QStringList left;
        std::unique_ptr<CGenRecordSet> rs;
        // Read in alphabetical order, so that the names can be compared with the table as they
        // are.
        ASSERT_TRUE(file.db.OpenRecordset(rs, u"SELECT Tache FROM tTache ORDER BY Tache"_s));
        while (file.db.Next(rs.get()))
            left.append(rs->GetField(0));
        EXPECT_EQ(left, a.left);
        // After a No as after a Yes, no extra condition may remain, or the lists shown later would
        // still be narrowed by it.
        EXPECT_EQ(todo().extraCondition(), QString());
        // The project's normal view returns.
        EXPECT_EQ(rowOf(u"Open"_s) >= 0, true);
    }
}

// The apostrophe in O'Brien would end an SQL text early if it were put into a statement unquoted.
// The name passes through the user filter, the list and the saving of a new task.
TEST_F(TodoModeTest, NicknameWithAQuoteFiltersTheList)
{
    const int obrien = addUser(u"Pat O'Brien"_s, u"O'Brien"_s);
    addTask({.text = u"Pat's task"_s, .project = home, .user = obrien});
    addTask({.text = u"Your task"_s, .project = home});
    showAll();
    pane.FillUserCombo();

    auto *combo = pane.findChild<QComboBox *>(u"userFilter"_s);
    ASSERT_NE(combo, nullptr);
    // Makes sure that one step down from the first entry reaches O'Brien.
    ASSERT_EQ(combo->itemText(1), u"O'Brien"_s);
    combo->setFocus();
    // A key press makes the combo box emit activated as a user's choice does, which a call of
    // setCurrentIndex would not.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(appState().userFilter, obrien);
    EXPECT_EQ(column(CTodoMode::TaskColumn), QStringList{u"Pat's task"_s});
    EXPECT_EQ(list().cellText(0, CTodoMode::WhoColumn), u"O'Brien"_s);
    // The counts of the header are not filtered by user.
    EXPECT_EQ(countText(), u"Task(s): 2 / Done: 0  (0%)"_s);

    // A task of that user is saved with the nickname looked up as a value.
    ASSERT_TRUE(tree.SelectProject(home));
    EXPECT_TRUE(withTaskDialog([&] { tree.NewTask(); },
                               [](CTaskDialog &dialog) {
                                   dialog.findChild<QLineEdit *>(u"taskText"_s)->setText(u"Another of Pat's"_s);
                                   auto *users = dialog.findChild<QComboBox *>(u"userCombo"_s);
                                   users->setCurrentIndex(users->findText(u"O'Brien"_s));
                                   return true;
                               }));
    // The doubled apostrophe stands for a single one inside an SQL text.
    EXPECT_EQ(file.intValue(u"SELECT Qui FROM tTache WHERE Tache = 'Another of Pat''s'"_s), obrien);
    // The user filter is still on: both of O'Brien's tasks are listed and Your task stays hidden.
    EXPECT_EQ(list().rowCount(), 2);
}

} // namespace

// Equal constData() pointers prove that two QStrings share one buffer. Comparing the texts would
// not show this, since separate copies are equal as well.
TEST_F(TodoModeTest, RowsKeepNoDescriptionAndShareTheTextsTheyRepeat)
{
    addTask({.text = u"First"_s, .project = home, .description = u"About the first"_s});
    addTask({.text = u"Second"_s, .project = home, .quand = u"2001-03-01"_s, .description = u"About the second"_s});
    addTask({.text = u"Third"_s, .project = home, .quand = u"2001-03-01"_s});
    showAll();
    ASSERT_EQ(todo().rows().size(), 3u);

    // The return type is written out because a plain lambda would return a copy of the row. The
    // references stay usable as long as the list is not reloaded.
    const auto task = [this](int row) -> const CTaskRow & {
        return static_cast<const CTaskRow &>(*todo().rows()[std::size_t(row)]);
    };
    const CTaskRow &first = task(rowOf(u"First"_s));
    const CTaskRow &second = task(rowOf(u"Second"_s));
    const CTaskRow &third = task(rowOf(u"Third"_s));
    // The description is read when it is shown, not with the list.
    EXPECT_TRUE(second.description.isEmpty());
    // The row object has an empty description, so the text has to come from the file by way of the
    // row that was hit.
    EXPECT_EQ(todo().DescriptionText(ListHit{rowOf(u"Second"_s), 0, -1}), u"About the second"_s);
    // One user, one project and one day count: one copy each.
    EXPECT_EQ(first.nickname.constData(), second.nickname.constData());
    EXPECT_EQ(first.projectName.constData(), third.projectName.constData());
    // Second and Third are both due on 2001-03-01 and so have the same day text; First has no due
    // date and is left out of this comparison.
    EXPECT_EQ(second.dueDateText.constData(), third.dueDateText.constData());
    EXPECT_EQ(list().cellText(rowOf(u"Third"_s), CTodoMode::DueDateColumn), second.dueDateText);
}
