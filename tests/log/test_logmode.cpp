// The log list in the list pane on a real data file: its query, columns and
// header, how its rows are drawn, sorting by header clicks, rows of removed
// users and projects, the description of the selected row, and the
// housekeeping the pane runs when it is handed a newly opened file.
#include "../lists/testlistmode.h"
#include "appstate/cappstate.h"
#include "controls.h"
#include "lists/crowstylelistctrl.h"
#include "log/clogmode.h"
#include "qstringprinter.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "store/copeningwork.h"
#include "core/csettings.h"
#include "store/ctaskrow.h"
#include "testdatafile.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Day counts in the cases below are reckoned from this day: 2001-04-30 is three days ago and
// 2001-03-04 exactly 60, as 27 days of March, 30 of April and 3 of May add up to that.
const QDateTime now(QDate(2001, 5, 3), QTime(12, 0));

// Positions in the list from left to right, 0 to 6. The enum is unscoped, so its names convert to
// the int that cellText, sortColumn and ListHit work with.
enum Column { StatusColumn, AlarmColumn, WhoColumn, DoneDateColumn, NumberColumn, TaskColumn, ProjectColumn };

// Joins a data file, a client that records description queries and a list pane, with the clock
// held at noon. The usual course is to put rows into file, call showLog and read the list control
// back.
class LogListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Overdue texts, bold rows and purge limits depend on today, so the clock is pinned before
        // anything is shown.
        CClock::setNow(now);
        // Empties the stored settings of the application, so that nothing written by an earlier
        // test or run is read here.
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        addUsersAndProjects(file);
        auto todo = std::make_unique<TestTaskMode>(u"TODO"_s);
        pane.setMode(ListModeId::Todo, std::move(todo));
        // The pane passes its description queries to this client, where a test finds them in
        // queryFormat and loads.
        pane.Attach(nullptr, &description);
        // The seven columns take 30 + 30 + 50 + 80 + 60 + 200 + 100 = 550 pixels, so a width of
        // 800 leaves room for header clicks on the last one.
        pane.resize(800, 400);
    }
    // Replaces the pinned moment with a null time, so that it does not carry over into the tests
    // of other fixtures.
    void TearDown() override { CClock::setNow(QDateTime()); }

    // Takes the target as a parameter because the housekeeping test fills files of its own as
    // well. The ids matter: log rows refer to users and projects by these numbers, and Attic lies
    // under House.
    static void addUsersAndProjects(TestDataFile &to)
    {
        to.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Ann Smith', 'AS'), "
                "(2, 'Bob White', 'BW'), (3, 'Cy Zane', 'CZ')"_s);
        to.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'House', 0, 0), "
                "(2, 'Garden', 0, 0), (3, 'Attic', 0, 1)"_s);
    }
    static void addLogRow(TestDataFile &to, int id, int number, const QString &task, int user, int project,
                          const QString &doneDay, int status = 2, int priority = 2)
    {
        // The values follow the order of the columns, not of the parameters: project, priority and
        // then user. The two quoted texts go in with one call, but the calls after it still scan
        // the result, so a task text must not contain a marker such as %5.
        to.exec(
            u"INSERT INTO tLogTache (ID, Numero, Tache, Description, Projet, Importance, Qui, DateCreate, "
            "Quand, Status, UpProjet) VALUES (%1, %2, %3, %4, %5, %6, %7, '2001-01-01 00:00:00', %8, %9, 0)"_s.arg(id)
                .arg(number)
                .arg(CGenDatabase::quote(task), CGenDatabase::quote(u"About "_s + task))
                .arg(project)
                .arg(priority)
                .arg(user)
                .arg(CGenDatabase::quote(doneDay))
                .arg(status));
    }
    /// Four log rows that each column sorts differently.
    void addSortingRows()
    {
        // The rows tie on purpose: Clean and Air share user AS, Buy and Air share Garden, and the
        // statuses come in pairs. Such ties show whether the date, newest first, decides within a
        // group.
        addLogRow(file, 1, 3, u"Clean"_s, 1, 1, u"2001-04-30"_s, 2);
        addLogRow(file, 2, 1, u"Buy"_s, 2, 2, u"2001-05-02"_s, 3);
        addLogRow(file, 3, 2, u"Dig"_s, 3, 3, u"2001-04-10"_s, 2);
        addLogRow(file, 4, 4, u"Air"_s, 1, 2, u"2001-04-20"_s, 3);
    }
    // Hands over the database before showing the mode, since the query needs it. A failed ASSERT
    // here leaves only this helper; the calling test is marked as failed but runs on.
    void showLog()
    {
        pane.SetDatabase(&file.db);
        ASSERT_TRUE(pane.ShowMode(ListModeId::Log, 0)) << file.error.message().toStdString();
    }

    CRowStyleListCtrl *list() const { return pane.listControl(); }
    // Looked up anew on each call, because a test may replace the mode in the pane and an old
    // pointer would then dangle. The cast relies on the slot holding a CLogMode, which the first
    // test checks.
    CLogMode *log() const { return static_cast<CLogMode *>(pane.mode(ListModeId::Log)); }
    // Reads one column from top to bottom, so a single comparison covers both which rows are shown
    // and their order.
    QStringList column(int number) const
    {
        QStringList texts;
        for (int row = 0; row < list()->rowCount(); ++row)
            texts.append(list()->cellText(row, number));
        return texts;
    }
    // Clicks the middle of a header section, away from its edges, where a press would start a
    // resize. With the widths of the log the Task section begins at 250 and is 200 wide, so the
    // click lands at 350.
    void clickHeader(int column)
    {
        QHeaderView *header = list()->header();
        const QPoint inside(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        // The event goes to the viewport, as that is the widget which receives the mouse in a
        // scroll area and to which the section position refers.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, inside);
    }
    template<typename T>
    T *child(const QString &name) const
    {
        return control<T>(pane, name);
    }

    // Declared before the pane and therefore destroyed after it, so the database and the
    // description client outlive the pane that points to them.
    TestDataFile file;
    RecordingClient description;
    CMainListView pane;
};

TEST_F(LogListTest, PaneHasTheLogModeOfItsOwn)
{
    // A pane the fixture has not touched, which shows that the log mode is put in place by the
    // pane itself.
    CMainListView fresh;
    CListMode *mode = fresh.mode(ListModeId::Log);
    ASSERT_NE(dynamic_cast<CLogMode *>(mode), nullptr);
    EXPECT_EQ(mode->Name(), u"LOG"_s);
    EXPECT_EQ(mode->kind(), 2);
}

TEST_F(LogListTest, EmptyLogShowsTheSevenColumnsAndTheLogHeader)
{
    showLog();
    EXPECT_EQ(list()->rowCount(), 0);
    const struct {
        QString title;
        int width;
        Qt::Alignment alignment;
        // True for the two columns whose header is drawn as an image instead of text.
        bool image;
    } expected[] = {
        {u"Checked"_s, 30, Qt::AlignLeft, true},   {u"Alarm"_s, 30, Qt::AlignLeft, true},
        {u"Who?"_s, 50, Qt::AlignLeft, false},     {u"Done Date"_s, 80, Qt::AlignLeft, false},
        {u"Nr"_s, 60, Qt::AlignRight, false},      {u"Task"_s, 200, Qt::AlignLeft, false},
        {u"Project"_s, 100, Qt::AlignLeft, false},
    };
    // Must hold before the loop, which reads the header data of seven columns.
    ASSERT_EQ(list()->columnCount(), 7);
    QAbstractItemModel *model = list()->model();
    for (int c = 0; c < 7; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(list()->headerText(c), expected[c].title);
        EXPECT_EQ(list()->columnWidth(c), expected[c].width);
        const auto alignment = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        // The role may carry a vertical flag as well, so only the horizontal part is compared.
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, expected[c].alignment);
        // An image header shows the image alone, its title as the tooltip.
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DecorationRole).isValid(), expected[c].image);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty(), expected[c].image);
    }

    EXPECT_EQ(child<QLabel>(u"modeIcon"_s)->property("iconName").toString(), u"log"_s);
    // The pane is never shown in this test, so isVisible would be false for any child. isVisibleTo
    // tells whether the child would appear along with the pane, and so detects an explicit hide.
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(child<QToolButton>(u"modeButton%1"_s.arg(i))->isVisibleTo(&pane));
    EXPECT_FALSE(child<QComboBox>(u"userFilter"_s)->isEnabled());
    EXPECT_EQ(child<QLabel>(u"countText"_s)->text(), QString());
    EXPECT_EQ(child<QLabel>(u"projectCaption"_s)->text(), QString());
    EXPECT_EQ(child<QLineEdit>(u"projectLine"_s)->text(), QString());
    EXPECT_FALSE(child<QProgressBar>(u"doneProgress"_s)->isVisibleTo(&pane));
    EXPECT_FALSE(child<QLineEdit>(u"projectLine"_s)->isVisibleTo(&pane));

    // The header of any other list shows them again.
    ASSERT_TRUE(pane.UpdateHeader(1, QString()));
    // The widgets are shared between the lists, so what the log hides has to be brought back for a
    // list of another kind.
    EXPECT_TRUE(child<QProgressBar>(u"doneProgress"_s)->isVisibleTo(&pane));
    EXPECT_TRUE(child<QLineEdit>(u"projectLine"_s)->isVisibleTo(&pane));
}

TEST_F(LogListTest, ColumnsCanBeMovedAndGridLinesFollowTheLineOption)
{
    for (const int line : {0, 1}) {
        SCOPED_TRACE(line);
        // The options are global and SetUp leaves them as they are, so a test sets those it
        // depends on.
        appState().options.line = line;
        // Called directly, without a database or ShowMode: the styles follow from the option
        // alone. Running 0 before 1 shows that the grid flag follows the option when it changes.
        ASSERT_TRUE(log()->SetUpColumns());
        EXPECT_TRUE(list()->listStyles().testFlag(CRowStyleListCtrl::HeaderDragDrop));
        EXPECT_EQ(list()->listStyles().testFlag(CRowStyleListCtrl::GridLines), line == 1);
    }
}

TEST_F(LogListTest, QueryJoinsUserAndProjectAndIgnoresFilters)
{
    // The inner joins leave out a log row whose user or project no longer exists. The project name
    // is read, but neither the project id nor the description, which is why those stay unset in
    // the loaded rows.
    const QString expected =
        u"SELECT DISTINCT tLogTache.[ID], tLogTache.[Numero], tLogTache.[Status], tLogTache.[Importance], "
        "tCollaborateur.[Initiales], tLogTache.[Quand], tLogTache.[Tache], tProjet.[Nom] FROM tProjet INNER JOIN "
        "(tLogTache INNER JOIN tCollaborateur ON tLogTache.[Qui] = tCollaborateur.[ID]) "
        "ON tLogTache.[Projet] = tProjet.[ID] ORDER BY tLogTache.[Quand] DESC, tLogTache.[Status], "
        "tLogTache.[Numero]"_s;
    CLogMode mode;
    EXPECT_EQ(mode.BuildQuery(QString(), 0), expected);
    // Both ways of narrowing a list, the extra condition and the filter argument, have to leave
    // the query text unchanged.
    mode.setExtraCondition(u"tLogTache.[Status] = 3"_s);
    EXPECT_EQ(mode.BuildQuery(u"tLogTache.[Projet] = 1"_s, 1), expected);
    EXPECT_EQ(mode.sortColumn(), DoneDateColumn);
    // Ascending stands for the first direction of a column, not for ASC in the query: for the done
    // date it means Quand DESC, newest first.
    EXPECT_TRUE(mode.sortAscending());
}

TEST_F(LogListTest, RowsAreDrawnFromTheLogRow)
{
    const struct {
        const char *name;
        int status;
        int priority;
        QString doneDay;
        // With 1 the date is shown as a distance from today, such as "ov. 3 days" or "1 day"; with
        // 0 it is shown as stored.
        int nbDays;
        // The image is the status plus 4, so 0 gives 4 and 3 gives 7. A status out of range, here
        // 7, is drawn like status 1, with image 5.
        int image;
        // Bold (700) is for rows of status 1 whose date is today or earlier. With status 1 and
        // tomorrow's date the row stays at 400, as do the done and marked rows whatever their
        // date.
        int weight;
        // The colour equals the priority from 1 to 3; the 5 in the last case falls back to 1.
        int colour;
        // Empty for a missing date and also for one too short to be a full day, such as "2001".
        QString dateText;
    } cases[] = {
        {"done, high, three days ago", 2, 1, u"2001-04-30"_s, 1, 6, 400, 1, u"ov. 3 days"_s},
        {"marked, low, today", 3, 3, u"2001-05-03"_s, 1, 7, 400, 3, u"today"_s},
        {"done yesterday, as a date", 2, 2, u"2001-05-02"_s, 0, 6, 400, 2, u"2001-05-02"_s},
        {"open and past", 1, 2, u"2001-05-02"_s, 0, 5, 700, 2, u"2001-05-02"_s},
        {"open since this morning", 1, 3, u"2001-05-03"_s, 1, 5, 700, 3, u"today"_s},
        {"open and to come", 1, 2, u"2001-05-04"_s, 1, 5, 400, 2, u"1 day"_s},
        {"status 0 without a date", 0, 2, QString(), 1, 4, 400, 2, QString()},
        {"out of range, short date", 7, 5, u"2001"_s, 1, 5, 400, 1, QString()},
    };
    showLog();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The one row is replaced in each round, so id 5 can be used again.
        file.exec(u"DELETE FROM tLogTache"_s);
        addLogRow(file, 5, 12, u"Paint the door"_s, 2, 3, c.doneDay, c.status, c.priority);
        appState().options.nbDays = c.nbDays;
        // Runs the query again and redraws, so that both the new row and the changed nbDays option
        // take effect.
        ASSERT_TRUE(log()->Reset());
        ASSERT_EQ(list()->rowCount(), 1);
        EXPECT_EQ(list()->cellImage(0, StatusColumn), c.image);
        EXPECT_EQ(list()->cellImage(0, AlarmColumn), 10);
        EXPECT_EQ(list()->cellText(0, WhoColumn), u"BW"_s);
        EXPECT_EQ(list()->cellText(0, DoneDateColumn), c.dateText);
        EXPECT_EQ(list()->cellText(0, NumberColumn), u"12"_s);
        EXPECT_EQ(list()->cellText(0, TaskColumn), u"Paint the door"_s);
        EXPECT_EQ(list()->cellText(0, ProjectColumn), u"Attic"_s);
        EXPECT_EQ(list()->rowStyle(0), (RowStyle{c.weight, c.colour, 0, false}));

        // Fields which the log query does not select keep their defaults. The row was stored with
        // project 3 and a description, yet both are unset here; the description is fetched
        // separately when a row is selected.
        const auto *task = static_cast<const CTaskRow *>(log()->rows().at(0).get());
        EXPECT_EQ(task->id, 5);
        EXPECT_EQ(task->projectId, 0);
        EXPECT_EQ(task->topProjectId, 0);
        EXPECT_EQ(task->alarmId, 0);
        EXPECT_EQ(task->description, QString());
    }
}

TEST_F(LogListTest, HeaderClicksSortByColumnAndToggleTheDirection)
{
    addSortingRows();
    const struct {
        // Columns clicked one after the other, starting from a new mode sorted by done date.
        QList<int> clicks;
        int column;
        // What sortAscending must return. A click on the current column flips it and a click on
        // another column sets it back to true, so Task, Task, Who ends with true.
        bool first;
        // Only the clicked column changes direction; ties stay newest first. Status gives Clean,
        // Dig, Buy, Air, and its reverse Buy, Air, Clean, Dig: the groups change places, but their
        // inner order does not.
        QStringList tasks;
    } cases[] = {
        {{}, DoneDateColumn, true, {u"Buy"_s, u"Clean"_s, u"Air"_s, u"Dig"_s}},
        {{DoneDateColumn}, DoneDateColumn, false, {u"Dig"_s, u"Air"_s, u"Clean"_s, u"Buy"_s}},
        {{DoneDateColumn, DoneDateColumn}, DoneDateColumn, true, {u"Buy"_s, u"Clean"_s, u"Air"_s, u"Dig"_s}},
        {{StatusColumn}, StatusColumn, true, {u"Clean"_s, u"Dig"_s, u"Buy"_s, u"Air"_s}},
        {{StatusColumn, StatusColumn}, StatusColumn, false, {u"Buy"_s, u"Air"_s, u"Clean"_s, u"Dig"_s}},
        {{AlarmColumn}, AlarmColumn, true, {u"Buy"_s, u"Clean"_s, u"Air"_s, u"Dig"_s}},
        {{AlarmColumn, AlarmColumn}, AlarmColumn, false, {u"Dig"_s, u"Air"_s, u"Clean"_s, u"Buy"_s}},
        {{WhoColumn}, WhoColumn, true, {u"Clean"_s, u"Air"_s, u"Buy"_s, u"Dig"_s}},
        {{WhoColumn, WhoColumn}, WhoColumn, false, {u"Dig"_s, u"Buy"_s, u"Clean"_s, u"Air"_s}},
        {{NumberColumn}, NumberColumn, true, {u"Buy"_s, u"Dig"_s, u"Clean"_s, u"Air"_s}},
        {{NumberColumn, NumberColumn}, NumberColumn, false, {u"Air"_s, u"Clean"_s, u"Dig"_s, u"Buy"_s}},
        {{TaskColumn}, TaskColumn, true, {u"Air"_s, u"Buy"_s, u"Clean"_s, u"Dig"_s}},
        {{TaskColumn, TaskColumn}, TaskColumn, false, {u"Dig"_s, u"Clean"_s, u"Buy"_s, u"Air"_s}},
        {{TaskColumn, TaskColumn, WhoColumn}, WhoColumn, true, {u"Clean"_s, u"Air"_s, u"Buy"_s, u"Dig"_s}},
        {{ProjectColumn}, ProjectColumn, true, {u"Dig"_s, u"Buy"_s, u"Air"_s, u"Clean"_s}},
        {{ProjectColumn, ProjectColumn}, ProjectColumn, false, {u"Clean"_s, u"Buy"_s, u"Air"_s, u"Dig"_s}},
    };
    // Real mouse clicks need a header that is laid out and on screen, so the pane is shown and
    // waited for.
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    for (const auto &c : cases) {
        QStringList clicks;
        for (int clicked : c.clicks)
            clicks.append(QString::number(clicked));
        SCOPED_TRACE(u"clicks "_s.append(clicks.join(u' ')).toStdString());
        // A mode shown earlier may have left the headers unclickable.
        list()->setHeaderClickable(false);
        // A new mode for each case brings back the default sort, since the mode keeps its sort
        // state for as long as it lives.
        pane.setMode(ListModeId::Log, std::make_unique<CLogMode>());
        showLog();
        for (int clicked : c.clicks)
            clickHeader(clicked);
        EXPECT_EQ(log()->sortColumn(), c.column);
        EXPECT_EQ(log()->sortAscending(), c.first);
        // Ties three things together: the state of the mode, the text of orderByFor and the query
        // that is really run.
        EXPECT_TRUE(
            log()->BuildQuery(QString(), 0).endsWith(u" ORDER BY "_s + CLogMode::orderByFor(c.column, c.first)));
        EXPECT_EQ(column(TaskColumn), c.tasks);
    }
}

TEST_F(LogListTest, SortOrderTextsStartWithTheirColumn)
{
    const struct {
        // The given column leads and date, status and number follow to settle ties. The false
        // direction reverses only the leading key; Alarm has no key of its own and sorts by date.
        // Number appears twice in its own order, where the repeated key has no effect. Columns
        // outside 0 to 6 give an empty text.
        int column;
        QString first;
        QString second;
    } cases[] = {
        {StatusColumn, u"tLogTache.[Status], tLogTache.[Quand] DESC, tLogTache.[Numero]"_s,
         u"tLogTache.[Status] DESC, tLogTache.[Quand] DESC, tLogTache.[Numero]"_s},
        {AlarmColumn, u"tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"_s,
         u"tLogTache.[Quand], tLogTache.[Status], tLogTache.[Numero]"_s},
        {WhoColumn, u"tCollaborateur.[Initiales], tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"_s,
         u"tCollaborateur.[Initiales] DESC, tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"_s},
        {DoneDateColumn, u"tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"_s,
         u"tLogTache.[Quand], tLogTache.[Status], tLogTache.[Numero]"_s},
        {NumberColumn, u"tLogTache.[Numero], tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"_s,
         u"tLogTache.[Numero] DESC, tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"_s},
        {TaskColumn, u"tLogTache.[Tache], tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"_s,
         u"tLogTache.[Tache] DESC, tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"_s},
        {ProjectColumn, u"tProjet.[Nom], tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"_s,
         u"tProjet.[Nom] DESC, tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"_s},
        {7, QString(), QString()},
        {-1, QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(CLogMode::orderByFor(c.column, true), c.first);
        EXPECT_EQ(CLogMode::orderByFor(c.column, false), c.second);
    }
}

TEST_F(LogListTest, SortSurvivesSwitchingToAnotherListAndBack)
{
    addSortingRows();
    showLog();
    // Calls the handler directly, so the pane need not be on screen. The first call selects Task
    // and the second reverses it.
    log()->OnHeaderClick(TaskColumn);
    log()->OnHeaderClick(TaskColumn);
    log()->OnHeaderClick(99); // no such column: nothing changes
    ASSERT_TRUE(pane.ShowMode(ListModeId::Todo, 0));
    // The pane keeps the same mode object while another list is shown, and the sort state lives in
    // that object.
    ASSERT_TRUE(pane.ShowMode(ListModeId::Log, 0));
    EXPECT_EQ(log()->sortColumn(), TaskColumn);
    EXPECT_FALSE(log()->sortAscending());
    EXPECT_EQ(column(TaskColumn), (QStringList{u"Dig"_s, u"Clean"_s, u"Buy"_s, u"Air"_s}));
}

TEST_F(LogListTest, RowsOfRemovedUsersAndProjectsAreNotShown)
{
    const struct {
        const char *name;
        QString removal;
        // User AS owns Clean and Air, so without that user Buy and Dig remain. Garden holds Buy
        // and Air, so without it Clean and Dig remain.
        QStringList tasks;
    } cases[] = {
        {"nothing removed", QString(), {u"Buy"_s, u"Clean"_s, u"Air"_s, u"Dig"_s}},
        {"user AS removed", u"DELETE FROM tCollaborateur WHERE ID = 1"_s, {u"Buy"_s, u"Dig"_s}},
        {"project Garden removed", u"DELETE FROM tProjet WHERE ID = 2"_s, {u"Clean"_s, u"Dig"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The three tables are emptied together because the helpers insert the same fixed ids
        // again in each round.
        file.exec(u"DELETE FROM tLogTache; DELETE FROM tCollaborateur; DELETE FROM tProjet"_s);
        addUsersAndProjects(file);
        addSortingRows();
        if (!c.removal.isEmpty())
            file.exec(c.removal);
        showLog();
        EXPECT_EQ(column(TaskColumn), c.tasks);
        // The rows held by the mode and those of the control must match in number, as a row index
        // is used for both.
        EXPECT_EQ(log()->rows().size(), std::size_t(c.tasks.size()));
    }
}

TEST_F(LogListTest, SelectedRowShowsItsDescriptionReadOnly)
{
    addSortingRows();
    // Set up before showLog, or the signal sent while the log is shown would be missed.
    QSignalSpy editable(&pane, &CMainListView::descriptionEditable);
    showLog();
    ASSERT_EQ(editable.count(), 1);
    EXPECT_FALSE(editable.at(0).at(0).toBool());
    // The %s is the place for the id of the selected row, as the load below shows with 4.
    EXPECT_EQ(description.queryFormat(),
              u"SELECT tLogTache.[ID], tLogTache.[Description] FROM tLogTache WHERE tLogTache.[ID] = %s"_s);

    list()->selectRow(2); // Air, log row 4
    ASSERT_FALSE(description.loads.isEmpty());
    EXPECT_EQ(description.loads.last(),
              u"SELECT tLogTache.[ID], tLogTache.[Description] FROM tLogTache WHERE tLogTache.[ID] = 4"_s);
    EXPECT_EQ(log()->DescriptionText(ListHit{2, TaskColumn, -1}), u"About Air"_s);
    // Row 9 lies beyond the four rows; the answer is an empty text.
    EXPECT_EQ(log()->DescriptionText(ListHit{9, TaskColumn, -1}), QString());

    ASSERT_TRUE(pane.ShowMode(ListModeId::Todo, 0));
    // Leaving the log must make the description editable again, as the same field serves the other
    // lists.
    ASSERT_EQ(editable.count(), 2);
    EXPECT_TRUE(editable.at(1).at(0).toBool());
}

TEST_F(LogListTest, ClicksOnLogRowsChangeNothing)
{
    addSortingRows();
    showLog();
    // Id, status and text of the rows in one string, so that one comparison reveals a change to
    // any of them.
    const QString before = file.value(u"SELECT group_concat(ID || Status || Tache) FROM tLogTache"_s);
    // Row 1 is Clean with status 2, hence image 6. The hit is not const, so the test can also
    // check that the handlers leave its image alone.
    ListHit hit{1, StatusColumn, 6};
    log()->OnCellClick(hit);
    log()->OnRowDoubleClick(hit);
    log()->OnEmptyDoubleClick(nullptr);
    EXPECT_EQ(hit.image, 6);
    EXPECT_EQ(list()->cellImage(1, StatusColumn), 6);
    EXPECT_EQ(list()->rowCount(), 4);
    EXPECT_EQ(file.value(u"SELECT group_concat(ID || Status || Tache) FROM tLogTache"_s), before);
}

/// A file as it is opened: an open and a done task, two log rows either side
/// of the 60-day limit, events before and on today.
void addOpeningContent(TestDataFile &to)
{
    // Status 1 is open and status 2 done; only the second is due for copying into the log.
    to.exec(u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, Importance, Qui, Quand, Status, "
            "UpProjet, Alarme) VALUES (1, 1, 'Open', '', 1, 2, 1, '', 1, 1, 0), "
            "(2, 2, 'Done', '', 1, 2, 1, '', 2, 1, 0)"_s);
    // %1 appears twice in the statement and one arg call fills both, so an event carries its own
    // day in its name.
    for (const QString &day : {u"2001-03-03"_s, u"2001-03-04"_s, u"2001-05-02"_s, u"2001-05-03"_s})
        to.exec(u"INSERT INTO tEvent (Event, Qui, Quand, Alarme) VALUES ('On %1', 1, '%1', 0)"_s.arg(day));
}

TEST_F(LogListTest, OpeningWorkRunsTheHousekeepingTheOptionsSwitchOn)
{
    const QString allEvents = u"2001-03-03,2001-03-04,2001-05-02,2001-05-03"_s;
    const struct {
        const char *name;
        // autoPurge moves done tasks to the log, autoDelete removes old log rows, autoDeleteAgenda
        // old events. A limit of 60 removes 2001-03-03, 61 days back, and keeps 2001-03-04. A
        // limit of 0 differs: it empties the log, even of the task just copied, but keeps the
        // events of today.
        int autoPurge, autoDelete, autoDeleteDays, autoDeleteAgenda, autoDeleteAgendaDays;
        QString tasks, log, events;
    } cases[] = {
        {"defaults: old events only", 0, 0, 60, 1, 60, u"Open,Done"_s, u"Old,Kept"_s,
         u"2001-03-04,2001-05-02,2001-05-03"_s},
        {"nothing switched on", 0, 0, 60, 0, 60, u"Open,Done"_s, u"Old,Kept"_s, allEvents},
        {"copy to log", 1, 0, 60, 0, 60, u"Open"_s, u"Old,Kept,Done"_s, allEvents},
        {"purge the log after 60 days", 0, 1, 60, 0, 60, u"Open,Done"_s, u"Kept"_s, allEvents},
        {"copy first, then empty the log", 1, 1, 0, 0, 60, u"Open"_s, QString(), allEvents},
        {"copy, then purge what is older", 1, 1, 60, 0, 60, u"Open"_s, u"Kept,Done"_s, allEvents},
        {"events before today", 0, 0, 60, 1, 0, u"Open,Done"_s, u"Old,Kept"_s, u"2001-05-03"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own for each case, since the housekeeping changes what it finds.
        TestDataFile opened;
        addUsersAndProjects(opened);
        addOpeningContent(opened);
        addLogRow(opened, 10, 7, u"Old"_s, 1, 1, u"2001-03-03"_s);
        addLogRow(opened, 11, 8, u"Kept"_s, 1, 1, u"2001-03-04"_s);
        appState().options.autoPurge = c.autoPurge;
        appState().options.autoDelete = c.autoDelete;
        appState().options.autoDeleteDays = c.autoDeleteDays;
        appState().options.autoDeleteAgenda = c.autoDeleteAgenda;
        appState().options.autoDeleteAgendaDays = c.autoDeleteAgendaDays;

        // Runs before the pane receives the file, so a list never shows rows that are about to be
        // moved or removed.
        runOpeningWork(opened.db, appState().options.housekeeping());
        pane.SetDatabase(&opened.db);
        // Handing over a file shows no list by itself, also after a round that ended with the log
        // shown.
        EXPECT_EQ(pane.currentModeId(), ListModeId::None);
        // The inner select puts the rows in order first, because group_concat joins them as they
        // arrive.
        EXPECT_EQ(opened.value(u"SELECT group_concat(Tache, ',') FROM (SELECT Tache FROM tTache ORDER BY ID)"_s),
                  c.tasks);
        EXPECT_EQ(opened.value(u"SELECT group_concat(Tache, ',') FROM (SELECT Tache FROM tLogTache ORDER BY ID)"_s),
                  c.log);
        EXPECT_EQ(opened.value(u"SELECT group_concat(Quand, ',') FROM (SELECT Quand FROM tEvent ORDER BY Quand)"_s),
                  c.events);

        // The first list shown already has the housekeeping behind it.
        ASSERT_TRUE(pane.ShowMode(ListModeId::Log, 0));
        // Names are one more than commas, so "Old,Kept,Done" means 3 rows; the empty text needs
        // its own branch, or it would count as 1.
        EXPECT_EQ(list()->rowCount(), int(c.log.isEmpty() ? 0 : c.log.count(u',') + 1));
        // Detaches the pane before opened is destroyed at the end of the round, as the pane holds
        // a pointer to its database.
        pane.SetDatabase(nullptr);
    }
}

} // namespace
