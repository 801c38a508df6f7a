// The list-mode framework on a real data file: loading, the notification
// chain, find text, the timed refresh, the saved column layout, and the list
// control's row styles and mouse notifications.
#include "lists/crowstylelistctrl.h"
#include "core/cclock.h"
#include "core/csettings.h"
#include "testdatafile.h"
#include "testlistmode.h"

#include <QFont>
#include <QHeaderView>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The moment the fake clock shows when a list test begins. At 10:00, the short advances of a few
// seconds stay within the same day.
const QDateTime start(QDate(2026, 12, 18), QTime(10, 0));

// Removes the whole LIST group, so that an order or width saved by one test cannot shape the
// columns of the next, and a check that a key is absent means something.
void clearLayouts()
{
    QSettings(CSettings::organisation(), CSettings::application()).remove(u"LIST"_s);
}

// Joins one task list mode to a real data file, a list control and a recording client. Members are
// destroyed in reverse order, so the mode goes before the list, host, client and file it was
// given, and the second connection goes before the error object it points to. Keep that order when
// adding members.
class ListModeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is set before any load, because the mode takes its load time from it.
        CClock::setNow(start);
        clearLayouts();
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Ann Smith', 'AS')"_s);
        file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'House', 0, 0)"_s);
        // Tasks 1 to 3 get status 1 and task 4 gets status 2, so a filter on status 1 gives three
        // rows and one on status 2 gives a single row.
        for (int i = 1; i <= 4; ++i)
            addTask(i, u"Task %1"_s.arg(i), i == 4 ? 2 : 1);
        // The list has to be connected before SetUpColumns, which returns false for a mode that
        // has none.
        mode.setDatabase(&file.db);
        mode.setListControl(&list);
        mode.setHost(&host);
        description.setDatabase(&file.db);
        mode.setNextClient(&description);
        ASSERT_TRUE(mode.SetUpColumns());
    }
    // The empty time replaces the one set by the test, so the fixed moment does not stay behind
    // for tests that follow.
    void TearDown() override { CClock::setNow(QDateTime()); }

    // Writes through the test's own connection unless db names another one. The refresh tests pass
    // the second connection to act as a different program. A failed insert ends this helper but
    // not its caller.
    void addTask(int id, const QString &text, int status, CGenDatabase *db = nullptr)
    {
        const QString sql = u"INSERT INTO tTache (ID, Tache, Description, Projet, Qui, Status, UpProjet, Alarme) "
                            "VALUES (%1, %2, 'about it', 1, 1, %3, 1, 0)"_s.arg(id)
                                .arg(CGenDatabase::quote(text))
                                .arg(status);
        ASSERT_EQ((db ? db : &file.db)->Execute(sql), 1);
    }

    /// Adds open tasks up to ID last and shows them all in a list of a few rows' height.
    void showTasksUpTo(int last)
    {
        // SetUp has already added IDs 1 to 4. IDs run without gaps from 1, so the task with ID n
        // is shown in row n - 1.
        for (int i = 5; i <= last; ++i)
            addTask(i, u"Task %1"_s.arg(i), 1);
        list.resize(400, 200);
        list.show();
        ASSERT_TRUE(mode.LoadWithFilter(QString()));
    }

    /// A second connection to the data file, as the alarm program has.
    CGenDatabase &otherProgram()
    {
        // Opened on first use and then kept for the rest of the test. EXPECT is used because
        // ASSERT cannot return from a function that gives back a value.
        if (!other.IsOpen()) {
            EXPECT_EQ(other.OpenDatabase(file.path()), 1);
        }
        return other;
    }

    // Collects the task column from top to bottom. Reading a cell draws a row not yet drawn, so
    // calling this adds to the mode's redrawn list.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (int row = 0; row < list.rowCount(); ++row)
            texts.append(list.cellText(row, 1));
        return texts;
    }

    TestDataFile file;
    CDbError otherError;
    CGenDatabase other{&otherError};
    CRowStyleListCtrl list;
    CountingHost host{&list};
    RecordingClient description;
    TestTaskMode mode;
};

TEST_F(ListModeTest, ReloadDrawsOneRowPerResultRowAndEmptiesTheDescription)
{
    ASSERT_TRUE(mode.LoadWithFilter(QString()));

    EXPECT_EQ(shownTexts(), (QStringList{u"Task 1"_s, u"Task 2"_s, u"Task 3"_s, u"Task 4"_s}));
    ASSERT_EQ(mode.rows().size(), 4u);
    EXPECT_EQ(mode.rowCount(), 4);
    // The index held by a row object has to match its place in the vector and in the list, since
    // tests and refreshes go from one to the other by number.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mode.rows()[std::size_t(i)]->index(), i);
    // Task 4, in row 3, is the one with status 2. It is drawn struck through and with image 6,
    // while row 0 is not struck.
    EXPECT_FALSE(list.rowStyle(0).strike);
    EXPECT_TRUE(list.rowStyle(3).strike);
    EXPECT_EQ(list.cellImage(3, 0), 6);
    // The load sends the next client "0", an ID no task here has, so that it shows no description
    // until a row is chosen.
    EXPECT_EQ(description.loads, QStringList{u"0"_s});
}

TEST_F(ListModeTest, ReloadThatCannotReadLeavesTheListEmpty)
{
    ASSERT_TRUE(mode.LoadWithFilter(QString()));
    // The unknown column makes the query fail after four rows were shown. The old rows must go
    // too, or the list would show rows that do not belong to its filter.
    EXPECT_FALSE(mode.LoadWithFilter(u"no_such_column = 1"_s));
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(mode.rows().empty());
    EXPECT_EQ(mode.rowCount(), 0);
    EXPECT_EQ(description.loads, QStringList{u"0"_s}); // only the successful load told it
}

TEST_F(ListModeTest, NotifyPlacesTheArgumentIntoTheQueryFormat)
{
    // The argument takes the place of %s, so "2" gives the filter tTache.Status = 2, which task 4
    // alone meets.
    mode.setQueryFormat(u"tTache.Status = %s"_s);
    ASSERT_TRUE(mode.Notify(u"2"_s));
    EXPECT_EQ(mode.filter(), u"tTache.Status = 2"_s);
    EXPECT_EQ(shownTexts(), QStringList{u"Task 4"_s});

    // This mode shares the list but has no database. Notify must give up before it fills anything,
    // so the one row left by the other mode stays.
    TestTaskMode unconnected;
    unconnected.setListControl(&list);
    EXPECT_FALSE(unconnected.Notify(u"1"_s));
    EXPECT_EQ(unconnected.fills, 0);
    EXPECT_EQ(list.rowCount(), 1);
}

TEST_F(ListModeTest, FindTextIsLowerCaseAndLastsUntilTheNextLoad)
{
    // One match is in the description and in capitals, the other in the task text, so both columns
    // have to be searched without regard to case.
    file.exec(u"UPDATE tTache SET Description = 'Call the PLUMBER' WHERE ID = 2"_s);
    file.exec(u"UPDATE tTache SET Tache = 'Plumbing parts' WHERE ID = 3"_s);
    ASSERT_TRUE(mode.LoadWithFilter(u"tTache.ID = 1"_s));

    // The filter on ID 1 would exclude both matches. Search drops it, which is why tasks 2 and 3
    // appear.
    ASSERT_TRUE(mode.Search(u"PlUmB"_s));
    EXPECT_EQ(mode.findText(), u"plumb"_s);
    EXPECT_EQ(mode.filter(), QString());
    EXPECT_EQ(shownTexts(), (QStringList{u"Task 2"_s, u"Plumbing parts"_s}));

    // A forced refresh repeats the current search, whereas LoadWithFilter below starts a new one
    // and forgets the find text.
    ASSERT_TRUE(mode.Refresh(true));
    EXPECT_EQ(shownTexts(), (QStringList{u"Task 2"_s, u"Plumbing parts"_s}));

    ASSERT_TRUE(mode.LoadWithFilter(QString()));
    EXPECT_EQ(mode.findText(), QString());
    EXPECT_EQ(list.rowCount(), 4);

    mode.Search(u"nothing like it"_s);
    EXPECT_EQ(list.rowCount(), 0);
    // If Reset kept this condition, three rows would come back; if it kept the find text, none
    // would. Four rows show that both were dropped.
    mode.setExtraCondition(u"tTache.Status = 1"_s);
    ASSERT_TRUE(mode.Reset());
    EXPECT_EQ(mode.findText(), QString());
    EXPECT_EQ(mode.extraCondition(), QString());
    EXPECT_EQ(list.rowCount(), 4);
}

TEST_F(ListModeTest, RowAtGivesTheRowObjectOfAListRow)
{
    ASSERT_TRUE(mode.LoadWithFilter(QString()));
    // With four rows, 3 is the last valid row, 4 is one past the end and -1 is a hit outside the
    // rows. The id 0 stands for a null row object.
    const struct {
        int row;
        int id;
    } cases[] = {{0, 1}, {3, 4}, {4, 0}, {-1, 0}};
    for (const auto &c : cases) {
        const auto *row = static_cast<const TestTaskRow *>(mode.RowAt(ListHit{c.row, 0, -1}));
        EXPECT_EQ(row ? row->id : 0, c.id) << "row " << c.row;
    }
}

TEST_F(ListModeTest, TimedRefreshRedrawsOnlyChangedRowsKeepingSelectionAndScrollPosition)
{
    showTasksUpTo(200);
    list.selectRow(150);
    // Row 150 is brought into view, so the scroll bar leaves zero and a list that jumped back to
    // the top would be noticed.
    list.scrollTo(list.model()->index(150, 0));
    const int scrolled = list.verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    // The spy starts after selectRow, so it counts just the selections a refresh might cause.
    QSignalSpy selections(&list, &CRowStyleListCtrl::rowSelected);
    // Rows are drawn as they are first read: every one is read here, so that
    // from here on only the refresh's redraws count.
    for (int row = 0; row < list.rowCount(); ++row)
        list.cellText(row, 0);
    mode.redrawn.clear();

    // IDs 3 and 151 are rows 2 and 150. The second is also the selected row, so the selection has
    // to survive a redraw of its own row.
    EXPECT_TRUE(otherProgram().Execute(u"UPDATE tTache SET Tache = 'Renamed', Status = 2 WHERE ID IN (3, 151)"_s));
    CClock::advance(5);
    ASSERT_TRUE(mode.Refresh(false));

    // The other 198 rows were read again too but had not changed, so they are not drawn again.
    EXPECT_EQ(mode.redrawn, (QList<int>{2, 150}));
    EXPECT_EQ(list.cellText(2, 1), u"Renamed"_s);
    EXPECT_TRUE(list.rowStyle(150).strike);
    EXPECT_EQ(static_cast<const TestTaskRow &>(*mode.rows()[150]).text, u"Renamed"_s);
    EXPECT_EQ(list.selectedRow(), 150);
    EXPECT_EQ(list.verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(selections.count(), 0);
    EXPECT_EQ(mode.rowCount(), 200);
    EXPECT_EQ(description.loads, QStringList{u"0"_s}); // no reload happened
}

TEST_F(ListModeTest, RowsAreDrawnOnlyOnceReadAndThenFromTheirLatestObject)
{
    showTasksUpTo(300);
    // The window must be on screen and its events handled before the checks, since painting is
    // what reads the visible rows and so draws them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QCoreApplication::processEvents();
    EXPECT_EQ(list.rowCount(), 300);
    EXPECT_TRUE(list.isRowDrawn(0));
    EXPECT_FALSE(list.isRowDrawn(299));
    // The rows drawn are about the rows on screen, not the whole list.
    EXPECT_LT(mode.redrawn.size(), 60);

    // A refresh changes the row objects of undrawn rows without drawing them;
    // the rows show the change once read.
    mode.redrawn.clear();
    EXPECT_TRUE(otherProgram().Execute(u"UPDATE tTache SET Tache = 'Renamed', Status = 2 WHERE ID IN (1, 290)"_s));
    CClock::advance(5);
    ASSERT_TRUE(mode.Refresh(false));
    // ID 1 is row 0, already drawn, so it is redrawn at once. ID 290 is row 289, still undrawn:
    // its row object changes now, and its cells are written when the next lines read them.
    EXPECT_EQ(mode.redrawn, QList<int>{0});
    EXPECT_FALSE(list.isRowDrawn(289));
    EXPECT_EQ(list.cellText(289, 1), u"Renamed"_s);
    EXPECT_TRUE(list.rowStyle(289).strike);
    EXPECT_EQ(list.cellText(288, 1), u"Task 289"_s);
    EXPECT_EQ(list.cellText(0, 1), u"Renamed"_s);

    // Scrolled to the end, the last rows are drawn.
    list.scrollToBottom();
    // repaint paints immediately, without waiting for the event loop, so the last row is drawn by
    // the time it is checked.
    list.repaint();
    EXPECT_TRUE(list.isRowDrawn(299));
}

TEST_F(ListModeTest, TimedRefreshReloadsWhenTheNumberOfRowsChangedAndDropsTheFindText)
{
    ASSERT_TRUE(mode.Search(u"task"_s));
    // The count goes from four rows to five. Rows can then no longer be compared one to one by
    // position, so the refresh loads the list anew instead of redrawing rows.
    addTask(5, u"Task 5"_s, 1, &otherProgram());
    CClock::advance(5);

    ASSERT_TRUE(mode.Refresh(false));
    EXPECT_EQ(mode.findText(), QString());
    EXPECT_EQ(list.rowCount(), 5);
    EXPECT_EQ(mode.rows().size(), 5u);
    // The list is not shown and no cell has been read, so the new rows are still undrawn. The two
    // description loads are the search and this reload.
    EXPECT_TRUE(mode.redrawn.isEmpty());
    EXPECT_EQ(description.loads.size(), 2);
}

TEST_F(ListModeTest, TimedRefreshReadsAtMostEveryFiveSecondsAndOnlyAfterAChange)
{
    ASSERT_TRUE(mode.LoadWithFilter(QString()));
    const int afterLoad = mode.fills;
    // Advances the clock, refreshes once and returns how many times the rows were read. Refresh
    // must return true even when it finds nothing to read.
    const auto readsAfter = [&](int seconds) {
        CClock::advance(seconds);
        const int before = mode.fills;
        EXPECT_TRUE(mode.Refresh(false));
        return mode.fills - before;
    };

    // Counted in seconds from the load, the refreshes fall at 5, 9, 10, 15 and 20. The one at 5
    // reads nothing but still starts a new wait, so 9 is too early. The one at 9 does not restart
    // it, so 10 is late enough.
    EXPECT_EQ(readsAfter(5), 0) << "nothing changed";
    EXPECT_TRUE(otherProgram().Execute(u"UPDATE tTache SET Tache = 'Other' WHERE ID = 1"_s));
    EXPECT_EQ(readsAfter(4), 0) << "within five seconds of the last read";
    EXPECT_EQ(readsAfter(1), 1) << "another program wrote the file";
    EXPECT_EQ(readsAfter(5), 0);
    file.exec(u"UPDATE tTache SET Tache = 'Ours' WHERE ID = 1"_s);
    EXPECT_EQ(readsAfter(5), 1) << "our own connection wrote the file";
    // Nothing was written since the last read, but the date is now a day later, and that alone
    // calls for a new read.
    EXPECT_EQ(readsAfter(24 * 3600), 1) << "a new day";
    EXPECT_EQ(readsAfter(5), 0);
    // Setting the same database again counts as opening a file, so the next timed refresh reads
    // although the data is unchanged.
    mode.setDatabase(&file.db);
    EXPECT_EQ(readsAfter(5), 1) << "a data file was opened";
    // The four reads are the other program's write, our own write, the new day and the database
    // set again.
    EXPECT_EQ(mode.fills - afterLoad, 4);
    EXPECT_EQ(list.cellText(0, 1), u"Ours"_s);
}

TEST_F(ListModeTest, TimedRefreshGoesOnAfterTheClockIsPutBack)
{
    ASSERT_TRUE(mode.LoadWithFilter(QString()));
    // The clock is put back an hour (a correction, a trip west), then five seconds pass.
    CClock::setNow(start.addSecs(-3600));
    // The list was loaded at 10:00 and the clock now shows 09:00. Taken simply as now minus last
    // load, the time passed at 09:00:05 would be minus 3595 seconds, and refreshes would stop for
    // an hour.
    EXPECT_TRUE(otherProgram().Execute(u"UPDATE tTache SET Tache = 'Other' WHERE ID = 1"_s));
    CClock::setNow(start.addSecs(-3600 + 4));
    ASSERT_TRUE(mode.Refresh(false));
    EXPECT_EQ(list.cellText(0, 1), u"Task 1"_s) << "within five seconds of the last read";
    CClock::setNow(start.addSecs(-3600 + 5));
    ASSERT_TRUE(mode.Refresh(false));
    EXPECT_EQ(list.cellText(0, 1), u"Other"_s);
    // The load time follows the clock as put back, so it may be earlier than that of the load
    // before it.
    EXPECT_EQ(mode.lastLoadTime(), start.addSecs(-3600 + 5));
}

TEST_F(ListModeTest, RefreshWaitsWhileADialogOfTheListIsOpen)
{
    ASSERT_TRUE(mode.LoadWithFilter(QString()));
    // The write and the five seconds make a refresh due, so that the open dialog is the one thing
    // that can hold it back.
    file.exec(u"UPDATE tTache SET Tache = 'Edited' WHERE ID = 1"_s);
    CClock::advance(5);
    {
        // Editing lasts as long as this object lives. Even a forced refresh is refused meanwhile,
        // since it would replace the row objects a dialog may be working on.
        const CEditingScope editing(mode);
        EXPECT_FALSE(mode.Refresh(false));
        EXPECT_FALSE(mode.Refresh(true));
        EXPECT_EQ(list.cellText(0, 1), u"Task 1"_s);
    }
    EXPECT_FALSE(mode.isEditing());
    // The refused refreshes did not use up the change: the first one after editing still finds it,
    // without further time passing.
    ASSERT_TRUE(mode.Refresh(false));
    EXPECT_EQ(list.cellText(0, 1), u"Edited"_s);
}

TEST_F(ListModeTest, ForcedRefreshReloadsAtOnce)
{
    // Three tasks have status 1 at first. Task 4 joins them below, so the forced refresh has to
    // show four rows under the same filter.
    ASSERT_TRUE(mode.LoadWithFilter(u"tTache.Status = 1"_s));
    file.exec(u"UPDATE tTache SET Status = 1 WHERE ID = 4"_s);
    ASSERT_TRUE(mode.Refresh(true));
    EXPECT_EQ(list.rowCount(), 4);
    EXPECT_EQ(mode.filter(), u"tTache.Status = 1"_s);
    // The clock has not moved since SetUp: a forced refresh does not wait for the five seconds.
    EXPECT_EQ(mode.lastLoadTime(), start);

    TestTaskMode withoutList;
    withoutList.setDatabase(&file.db);
    EXPECT_FALSE(withoutList.Refresh(true));
    EXPECT_FALSE(withoutList.Refresh(false));
}

class ColumnLayoutTest : public ListModeTest
{
protected:
    void SetUp() override
    {
        ListModeTest::SetUp();
        todo.setListControl(&list);
        todo.setHost(&host);
    }

    TestTaskMode todo{u"TODO"_s};
};

TEST_F(ColumnLayoutTest, SavedOrderOfTheRightLengthIsApplied)
{
    // A saved order lists the columns from left to right. It has to name each of the seven once:
    // three numbers are too few, a final semicolon adds an empty eighth piece, and repeated zeros
    // leave columns out. Those, and an empty text, give the inserted order.
    const struct {
        QString saved;
        QList<int> order;
    } cases[] = {
        {u"6;5;4;3;2;1;0"_s, {6, 5, 4, 3, 2, 1, 0}}, {u"1;0;2;3;4;6;5"_s, {1, 0, 2, 3, 4, 6, 5}},
        {u"6;5;4"_s, {0, 1, 2, 3, 4, 5, 6}},         {u"6;5;4;3;2;1;0;"_s, {0, 1, 2, 3, 4, 5, 6}},
        {u"0;0;0;0;0;0;0"_s, {0, 1, 2, 3, 4, 5, 6}}, {QString(), {0, 1, 2, 3, 4, 5, 6}},
    };
    // The rejected orders come after two accepted ones, so they also show that SetUpColumns starts
    // from the inserted order and not from the one on screen.
    for (const auto &c : cases) {
        CSettings::writeString(u"LIST"_s, u"POSITION_TODO"_s, c.saved);
        ASSERT_TRUE(todo.SetUpColumns());
        EXPECT_EQ(list.columnOrder(), c.order) << c.saved.toStdString();
    }
}

TEST_F(ColumnLayoutTest, SavedWidthsAreAppliedAndDefaultToTheInsertedOnes)
{
    CSettings::writeInt(u"LIST"_s, u"SIZE_TODO_COL2"_s, 123);
    // Just the low 16 bits of a saved width count: 0x10000 + 77 is 65613 and is applied as 77.
    CSettings::writeInt(u"LIST"_s, u"SIZE_TODO_COL5"_s, 0x10000 + 77);
    ASSERT_TRUE(todo.SetUpColumns());
    EXPECT_EQ(list.columnWidth(0), 50);
    EXPECT_EQ(list.columnWidth(2), 123);
    EXPECT_EQ(list.columnWidth(5), 77);
}

TEST_F(ColumnLayoutTest, LayoutIsSavedUnderTheModeNameAndComesBack)
{
    ASSERT_TRUE(todo.SetUpColumns());
    // moveSection takes positions on screen: the last column goes to the front and the others move
    // one place right, which gives 6;0;1;2;3;4;5.
    list.header()->moveSection(6, 0);
    list.setColumnWidth(3, 222);
    todo.saveColumnLayout();
    EXPECT_EQ(CSettings::readString(u"LIST"_s, u"POSITION_TODO"_s), u"6;0;1;2;3;4;5"_s);
    EXPECT_EQ(CSettings::readInt(u"LIST"_s, u"SIZE_TODO_COL3"_s, 0), 222);
    // Widths are saved by column number, not by position, so column 6 keeps its key and its 110
    // although it is now shown first.
    EXPECT_EQ(CSettings::readInt(u"LIST"_s, u"SIZE_TODO_COL6"_s, 0), 110);

    // Laying out the other mode rearranges the shared list, so what returns afterwards comes from
    // the settings and not from what was left on screen.
    mode.SetUpColumns();
    EXPECT_EQ(list.columnOrder(), (QList<int>{0, 1, 2, 3, 4, 5, 6})) << "another mode has its own layout";
    ASSERT_TRUE(todo.SetUpColumns());
    EXPECT_EQ(list.columnOrder(), (QList<int>{6, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(list.columnWidth(3), 222);
}

TEST_F(ColumnLayoutTest, NothingIsSavedWithoutColumns)
{
    // Saving now would write an empty order over a good one, so the key must not be written at
    // all.
    list.deleteAllColumns();
    todo.saveColumnLayout();
    EXPECT_FALSE(CSettings::contains(u"LIST"_s, u"POSITION_TODO"_s));
    TestTaskMode noList{u"TODO"_s};
    noList.saveColumnLayout();
    EXPECT_FALSE(CSettings::contains(u"LIST"_s, u"POSITION_TODO"_s));
    EXPECT_FALSE(noList.SetUpColumns());
}

TEST(RowStyleTable, ColoursOfTheIndexes)
{
    // Indexes without a colour, such as text 5 or background 7, and negative ones give an invalid
    // QColor, which stands for no colour of the row's own.
    const struct {
        int index;
        QColor text;
        QColor background;
    } cases[] = {
        {0, QColor(0, 0, 128), QColor(255, 255, 255)},
        {1, QColor(255, 0, 0), QColor(192, 192, 192)},
        {2, QColor(0, 0, 128), QColor(255, 255, 128)},
        {3, QColor(128, 128, 128), QColor(236, 236, 0)},
        {4, QColor(0, 0, 0), QColor(255, 255, 192)},
        {5, QColor(), QColor(255, 255, 192)},
        {6, QColor(), QColor(236, 236, 0)},
        {7, QColor(), QColor()},
        {-1, QColor(), QColor()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RowStyle::textColourOf(c.index), c.text) << c.index;
        EXPECT_EQ(RowStyle::backgroundOf(c.index), c.background) << c.index;
    }
}

// Gives each test five rows in three columns: column 0 has text and image 5, column 1 is empty and
// column 2 has text without an image.
class RowStyleListCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int column = 0; column < 3; ++column)
            list.insertColumn(column, u"C%1"_s.arg(column), 80);
        for (int row = 0; row < 5; ++row) {
            list.insertRow(row, u"row %1"_s.arg(row), 5);
            list.setCellText(row, 2, u"third %1"_s.arg(row));
        }
    }

    // Asks the model as the view does when it paints, so the tests check what a cell would really
    // look like.
    QVariant data(int row, int column, int role) const
    {
        return list.model()->data(list.model()->index(row, column), role);
    }

    CRowStyleListCtrl list;
};

TEST_F(RowStyleListCtrlTest, StylingARowBeyondTheArrayGivesTheRowsBetweenTheDefaultStyle)
{
    // The fields are weight, text colour index, background index and strike.
    const RowStyle styled{700, 1, 2, false};
    for (int row = 0; row < 10; ++row)
        list.setRowStyle(row, styled);
    const RowStyle last{400, 3, 1, true};
    list.setRowStyle(100, last);

    // Styling row 100 makes the array 101 long, although the list has five rows: styles are kept
    // apart from the rows. Rows 10 to 99 and rows past the end give the default style.
    EXPECT_EQ(list.rowStyleCount(), 101);
    EXPECT_EQ(list.rowStyle(9), styled);
    for (int row = 10; row < 100; ++row)
        EXPECT_EQ(list.rowStyle(row), RowStyle()) << row;
    EXPECT_EQ(list.rowStyle(100), last);
    EXPECT_EQ(list.rowStyle(5000), RowStyle());

    list.clearRowStyles();
    EXPECT_EQ(list.rowStyleCount(), 0);
    EXPECT_EQ(list.rowStyle(0), RowStyle());
}

TEST_F(RowStyleListCtrlTest, EachRowIsDrawnInTheFontAndColoursOfItsStyle)
{
    // Weight 400 without strike leaves the list's font alone; bold or strike gives the row a font
    // of its own. A struck row is smaller and takes black text here whatever its colour index, as
    // with index 1, otherwise red.
    const struct {
        RowStyle style;
        bool ownFont;
        int weight;
        int points;
        bool strike;
        QColor text;
        QColor background;
    } cases[] = {
        // points: 0 the list's own size, -1 smaller than it.
        {{400, 0, 0, false}, true, 0, 0, false, QColor(0, 0, 128), QColor(255, 255, 255)},
        {{700, 1, 2, false}, false, 700, 0, false, QColor(255, 0, 0), QColor(255, 255, 128)},
        {{400, 3, 1, true}, false, 400, -1, true, QColor(0, 0, 0), QColor(192, 192, 192)},
        {{700, 1, 7, true}, false, 700, -1, true, QColor(0, 0, 0), QColor()},
        {{400, 5, 9, false}, true, 0, 0, false, QColor(), QColor()},
    };
    // The light palette of these tests: white base, black text.
    QPalette light = list.palette();
    // Row colours are adapted to the palette, so the exact values in the table hold for a palette
    // fixed here and not for the desktop's.
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    list.setPalette(light);
    const double ownPoints = list.font().pointSizeF();
    for (const auto &c : cases) {
        list.setRowStyle(1, c.style);
        // Columns 0 and 2 are both checked because a style belongs to the whole row.
        for (int column : {0, 2}) {
            const QVariant font = data(1, column, Qt::FontRole);
            EXPECT_EQ(!font.isValid(), c.ownFont) << c.style.weight << c.style.strike;
            if (font.isValid()) {
                const QFont f = font.value<QFont>();
                EXPECT_EQ(f.weight(), c.weight);
                if (c.points == 0) {
                    EXPECT_EQ(f.pointSizeF(), ownPoints) << "bold is the size of the others";
                } else {
                    EXPECT_LT(f.pointSizeF(), ownPoints);
                }
                EXPECT_EQ(f.strikeOut(), c.strike);
            }
            EXPECT_EQ(data(1, column, Qt::ForegroundRole).value<QColor>(), c.text);
            EXPECT_EQ(data(1, column, Qt::BackgroundRole).value<QColor>(), c.background);
        }
    }
    EXPECT_EQ(data(0, 0, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 128)) << "a row without style";
}

TEST_F(RowStyleListCtrlTest, RowsReadOnALightAndADarkPaletteAtAnyFontSize)
{
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    for (const auto &[name, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
        SCOPED_TRACE(name);
        list.setPalette(palette);
        QFont font = list.font();
        font.setPointSize(14);
        list.setFont(font);
        const QColor base = palette.color(QPalette::Base);
        for (int colour = 0; colour < 5; ++colour) {
            for (const bool strike : {false, true}) {
                // The trace number joins both loop values: 31 is colour 3 struck through.
                SCOPED_TRACE(colour * 10 + int(strike));
                list.setRowStyle(1, {700, colour, 0, strike});
                const QColor text = data(1, 0, Qt::ForegroundRole).value<QColor>();
                EXPECT_GE(RowStyle::contrast(text, base), 3.5) << text.name().toStdString();
                // A colour of its own keeps its hue: red stays red, blue blue.
                const QColor meant = RowStyle::textColourOf(colour);
                // Black and grey have no saturation and so no hue to compare. For the others,
                // lightness may change to reach the contrast, but the hue may move by at most 10
                // degrees.
                if (!strike && meant.hslSaturation() > 0) {
                    EXPECT_LE(std::abs(text.hslHue() - meant.hslHue()), 10) << text.name().toStdString();
                }
                const QFont shown = data(1, 0, Qt::FontRole).value<QFont>();
                if (strike) {
                    EXPECT_LT(shown.pointSizeF(), 14.0);
                } else {
                    EXPECT_EQ(shown.pointSizeF(), 14.0) << "bold is as large as normal";
                }
            }
        }
        for (int background = 0; background < 7; ++background) {
            SCOPED_TRACE(background);
            list.setRowStyle(1, {400, 4, background, false});
            const QColor behind = data(1, 0, Qt::BackgroundRole).value<QColor>();
            // Contrast is measured against the row's own background, not the palette's base: a
            // text light enough for a dark base could be unreadable on a yellow row.
            EXPECT_GE(RowStyle::contrast(data(1, 0, Qt::ForegroundRole).value<QColor>(), behind), 4.5)
                << behind.name().toStdString();
        }
    }
}

TEST_F(RowStyleListCtrlTest, CellsAndHeadersShowTheirImages)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // The first five icons are empty, so an icon that is not null proves that index 5 was the one
    // looked up.
    list.setImages({QIcon(), QIcon(), QIcon(), QIcon(), QIcon(), QIcon(red)});
    list.setHeaderImage(1, 5);

    EXPECT_FALSE(data(0, 0, Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(data(0, 2, Qt::DecorationRole).isValid());
    list.setCellImage(0, 2, 5);
    EXPECT_EQ(list.cellImage(0, 2), 5);
    EXPECT_FALSE(data(0, 2, Qt::DecorationRole).value<QIcon>().isNull());
    const QAbstractItemModel *model = list.model();
    EXPECT_FALSE(model->headerData(1, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());
    // A header with an image shows no text; its title moves to the tool tip, so the column can
    // still be identified.
    EXPECT_FALSE(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), u"C1"_s);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u"C0"_s);
}

TEST_F(RowStyleListCtrlTest, RowsAreInsertedAndUpdatedInPlace)
{
    EXPECT_EQ(list.insertRow(2, u"between"_s), 2);
    // A position past the end appends: the list has six rows by then, so the new one becomes row
    // 6. The row inserted at 2 has moved the old row 2 to 3.
    EXPECT_EQ(list.insertRow(99, u"last"_s), 6);
    EXPECT_EQ(list.rowCount(), 7);
    EXPECT_EQ(list.cellText(2, 0), u"between"_s);
    EXPECT_EQ(list.cellText(3, 2), u"third 2"_s);

    list.selectRow(4);
    // Writing a cell must not rebuild the row, or the selection would be lost.
    list.setCellText(4, 1, u"changed"_s);
    EXPECT_EQ(list.cellText(4, 1), u"changed"_s);
    EXPECT_EQ(list.selectedRow(), 4);
    EXPECT_EQ(list.cellText(40, 1), QString());

    EXPECT_TRUE(list.deleteAllRows());
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.selectedRow(), -1);
}

TEST_F(RowStyleListCtrlTest, UndrawnRowsAreWrittenByTheirDrawerWhenFirstRead)
{
    QList<int> drawn;
    QSignalSpy changes(list.model(), &QAbstractItemModel::dataChanged);
    // Adds rows 5 to 7 without content. The drawer is kept and called with a row number when that
    // row is first read, so what it captures must live as long as the rows.
    list.appendUndrawnRows(3, [&](int row) {
        drawn.append(row);
        list.setCellText(row, 0, u"lazy %1"_s.arg(row));
        list.setCellText(row, 2, u"late %1"_s.arg(row));
        list.setRowStyle(row, RowStyle{700, 1, 0, false});
    });
    EXPECT_EQ(list.rowCount(), 8);
    EXPECT_TRUE(drawn.isEmpty());
    EXPECT_TRUE(list.isRowDrawn(4));
    EXPECT_FALSE(list.isRowDrawn(5));

    // Each way of reading a row draws it, once, without announcing a change.
    EXPECT_EQ(data(6, 2, Qt::DisplayRole).toString(), u"late 6"_s);
    EXPECT_EQ(list.rowStyle(5).weight, 700);
    EXPECT_EQ(list.cellText(6, 0), u"lazy 6"_s);
    // Row 6 was read twice but drawn once, and the order is that of reading.
    EXPECT_EQ(drawn, (QList<int>{6, 5}));
    EXPECT_EQ(changes.count(), 0);

    // A cell written into an undrawn row comes on top of the drawn row.
    list.setCellText(7, 1, u"written"_s);
    EXPECT_EQ(list.cellText(7, 0), u"lazy 7"_s);
    EXPECT_EQ(list.cellText(7, 1), u"written"_s);
    // The drawer runs before the cell is written, or it could overwrite the new text. The one
    // signal is for the written cell; the drawer's own writes are not announced.
    EXPECT_EQ(changes.count(), 1);

    // Rows keep their drawer when rows above them go; clearing drops it.
    list.appendUndrawnRows(2, [&](int row) { drawn.append(row); });
    list.removeRow(0);
    EXPECT_EQ(list.cellText(3, 2), u"third 4"_s);
    ASSERT_TRUE(list.deleteAllRows());
    list.insertRow(0, u"eager"_s);
    EXPECT_EQ(list.cellText(0, 0), u"eager"_s);
    // The second drawer's rows were cleared unread, so it never ran, and the new row 0 does not
    // inherit a drawer. Row 7 is here from the cell written into it.
    EXPECT_EQ(drawn, (QList<int>{6, 5, 7}));
}

TEST_F(RowStyleListCtrlTest, ColumnOrderAcceptsOnlyAnArrangementOfEveryColumn)
{
    list.setColumnOrder({2, 0, 1});
    EXPECT_EQ(list.columnOrder(), (QList<int>{2, 0, 1}));
    // The three wrong orders are too short, repeat a column, or name column 3 where 2 is the last.
    // Each leaves the order already set, not the inserted one.
    for (const QList<int> &wrong : {QList<int>{0, 1}, QList<int>{0, 0, 1}, QList<int>{0, 1, 3}}) {
        list.setColumnOrder(wrong);
        EXPECT_EQ(list.columnOrder(), (QList<int>{2, 0, 1}));
    }
}

TEST_F(RowStyleListCtrlTest, ListStylesSwitchGridLinesAndMovableColumns)
{
    CountingHost host(&list);
    host.addListStyles(CRowStyleListCtrl::GridLines);
    // Styles add up: the grid lines set by the line before stay on.
    host.addListStyles(CRowStyleListCtrl::HeaderDragDrop);
    EXPECT_TRUE(list.gridLines());
    EXPECT_TRUE(list.header()->sectionsMovable());
    host.clearListStyles();
    EXPECT_FALSE(list.gridLines());
    EXPECT_FALSE(list.header()->sectionsMovable());
}

TEST_F(RowStyleListCtrlTest, MouseReportsCellsClickedAndDoubleClicked)
{
    list.resize(300, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy clicks(&list, &CRowStyleListCtrl::cellClicked);
    QSignalSpy doubles(&list, &CRowStyleListCtrl::cellDoubleClicked);
    QSignalSpy selections(&list, &CRowStyleListCtrl::rowSelected);
    QSignalSpy headers(&list, &CRowStyleListCtrl::headerClicked);
    const QPoint cell = list.visualRect(list.model()->index(3, 1)).center();

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0), (QList<QVariant>{3, 1}));
    ASSERT_EQ(selections.count(), 1);
    EXPECT_EQ(selections.at(0).at(0).toInt(), 3);

    // The window's events, as a real double click gives them: press, release,
    // press with the double click, release.
    const auto doubleClick = [&](const QPoint &at) {
        // Sent to the window and not the viewport, so that Qt itself makes the double click from
        // the presses. The point must therefore be mapped to the list's coordinates.
        QTest::mouseDClick(list.windowHandle(), Qt::LeftButton, {}, list.viewport()->mapTo(&list, at));
    };
    clicks.clear();
    doubleClick(list.visualRect(list.model()->index(1, 2)).center());
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0), (QList<QVariant>{1, 2}));
    EXPECT_EQ(clicks.count(), 1) << "the double click is not a second click";

    // Five rows do not fill the height, so this point is below the last one. The row is reported
    // as -1, but the column is still found from the x position.
    doubleClick(QPoint(cell.x(), list.viewport()->height() - 5));
    ASSERT_EQ(doubles.count(), 2);
    EXPECT_EQ(doubles.at(1), (QList<QVariant>{-1, 1}));

    list.setHeaderClickable(true);
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {},
                      QPoint(list.header()->sectionViewportPosition(2) + 10, list.header()->height() / 2));
    ASSERT_EQ(headers.count(), 1);
    EXPECT_EQ(headers.at(0).at(0).toInt(), 2);
}

TEST_F(RowStyleListCtrlTest, EnterOnTheCurrentCellIsADoubleClick)
{
    list.resize(300, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy doubles(&list, &CRowStyleListCtrl::cellDoubleClicked);

    // The click makes row 1, column 2 the current cell, from which the keys below start.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(1, 2)).center());
    // The cases run in order and depend on each other: Down moves the current cell to row 2, so
    // the keypad's Enter reports {2, 2}. Return with Alt is left for other uses.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QList<QVariant> cell; // empty: no double click
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, {1, 2}},
        {Qt::Key_Down, Qt::NoModifier, {}},
        {Qt::Key_Enter, Qt::KeypadModifier, {2, 2}},
        {Qt::Key_Return, Qt::AltModifier, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        doubles.clear();
        QTest::keyClick(&list, c.key, c.modifiers);
        if (c.cell.isEmpty()) {
            EXPECT_EQ(doubles.count(), 0);
        } else {
            ASSERT_EQ(doubles.count(), 1);
            EXPECT_EQ(doubles.at(0), c.cell);
        }
    }
}

} // namespace
