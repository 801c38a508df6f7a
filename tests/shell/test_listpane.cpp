// The list pane over test modes on a real data file: header texts and
// counts, switching modes, routing of the list's notifications and of the
// mode buttons, the user filter, the refresh timer and the placement.
#include "../lists/testlistmode.h"
#include "appstate/cappstate.h"
#include "controls.h"
#include "lists/crowstylelistctrl.h"
#include "shell/cmainlistview.h"
#include "shell/cquickentryfield.h"
#include "core/cclock.h"
#include "core/csettings.h"
#include "localnames.h"
#include "testdatafile.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The fixed present of these tests, a Friday. Which event counts as the next one and the weekday
// names in the expected texts depend on it.
const QDateTime start(QDate(2026, 12, 18), QTime(10, 0));

// Sets up a pane with five recording modes on a new data file with two users and two projects,
// Garden lying under House. Clock, settings and application state are shared by the whole process,
// so SetUp brings them to known values before the pane is filled.
class ListPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::setNow(start);
        // Column widths and the chosen user are stored in the settings; values left by an earlier
        // test would change what the pane shows and what the tests read back.
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        appState().timerWork = true;
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Ann Smith', 'AS')"_s);
        // The doubled quotes are SQL's way of writing one, so the names stored are Bob O'Neil and
        // O'N. They make sure that a nickname with a quote works in the pane's queries.
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (2, 'Bob O''Neil', 'O''N')"_s);
        file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'House', 0, 0)"_s);
        file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (2, 'Garden', 0, 1)"_s);
        // The place of a name is the number of its ListModeId, so the order must follow the enum.
        // The names also turn up in the settings keys, as in SIZE_TODO_COL2.
        const std::array<QString, 5> names = {u"AGENDA_1"_s, u"TODO"_s, u"LOG"_s, u"AGENDA_ALL"_s, u"PERIODIC_TODO"_s};
        for (std::size_t number = 0; number < names.size(); ++number) {
            auto mode = std::make_unique<TestTaskMode>(names[number]);
            // The pointer has to be taken before the move in the next line, which leaves the
            // unique_ptr empty.
            modes[number] = mode.get();
            pane.setMode(ListModeId(number), std::move(mode));
        }
        pane.Attach(nullptr, &description);
        pane.setCompanion(&companion);
        pane.SetDatabase(&file.db);
    }
    // The clock belongs to the process, so the fixed time must not last into the tests that run
    // after this one.
    void TearDown() override { CClock::setNow(QDateTime()); }

    // In these tests status 1 is an open task, 2 a done one and 3 one marked for removal. The ID
    // is also part of the task's text, since both %1 places are filled by the first arg.
    void addTask(int id, int status, int project = 1)
    {
        file.exec(u"INSERT INTO tTache (ID, Tache, Description, Projet, Qui, Status, UpProjet, Alarme) "
                  "VALUES (%1, 'Task %1', '', %2, 1, %3, 1, 0)"_s.arg(id)
                      .arg(project)
                      .arg(status));
    }
    // Text, day and time go through quote, so an apostrophe as in "Bob's review" stays inside its
    // SQL string. The text is filled in first and must not itself contain a place marker such as
    // %2.
    void addEvent(const QString &day, const QString &time, int user, const QString &text)
    {
        file.exec(u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) "
                  "VALUES (%1, '', 2, %2, %3, 0, %4)"_s.arg(CGenDatabase::quote(text))
                      .arg(user)
                      .arg(CGenDatabase::quote(day), CGenDatabase::quote(time)));
    }

    template<typename T>
    T *child(const QString &name) const
    {
        return control<T>(pane, name);
    }
    QString text(const QString &name) const
    {
        // The name may belong to a label or to a line edit. The label is tried first, and whatever
        // is not a label must be a line edit.
        if (auto *label = pane.findChild<QLabel *>(name))
            return label->text();
        return child<QLineEdit>(name)->text();
    }
    // Gives the image number of each of the three mode buttons from left to right by name, with -1
    // for a button that is hidden.
    QList<int> buttonImages() const
    {
        QList<int> images;
        for (int i = 1; i <= 3; ++i) {
            auto *button = child<QToolButton>(u"modeButton%1"_s.arg(i));
            // isVisibleTo tells whether the button would be seen if the pane were shown, so this
            // also works in tests that never show the pane; isVisible would be false for all three
            // there.
            images.append(button->isVisibleTo(&pane) ? button->property("image").toInt() : -1);
        }
        return images;
    }
    // Reads the name kept as a property of the label, because the picture itself could not be
    // compared with a text.
    QString modeIcon() const { return child<QLabel>(u"modeIcon"_s)->property("iconName").toString(); }
    CListMode *current() const { return pane.currentMode(); }
    // The ID is used as an index without a check, so only the five modes of SetUp may be asked
    // for, not None.
    TestTaskMode &modeOf(ListModeId id) const { return *modes[std::size_t(id)]; }

    // The pane is declared after the file, the description client and the companion it is given,
    // so it is destroyed before them.
    TestDataFile file;
    RecordingClient description;
    CountingHost companion;
    CMainListView pane;
    // Plain pointers for looking into the modes. The pane owns the objects, which were moved into
    // it, so these are valid only as long as the pane keeps them.
    std::array<TestTaskMode *, 5> modes{};
};

TEST_F(ListPaneTest, TodoHeaderCountsOpenAndDoneTasksOfTheFilter)
{
    // The percentage is cut, not rounded: 2 done of 3 is 66.67 and shows as 66%. Without tasks the
    // bar runs from 0 to 1, because a QProgressBar from 0 to 0 would show a busy animation. In the
    // fourth case the filter drops the two open tasks of project 1 and counts only the three of
    // project 2.
    const struct {
        int open;
        int done;
        int otherProject;
        QString filter;
        QString count;
        int maximum;
        int value;
    } cases[] = {
        {3, 1, 0, QString(), u"Task(s): 4 / Done: 1  (25%)"_s, 4, 1},
        {0, 0, 0, QString(), u"No task"_s, 1, 0},
        {1, 2, 0, QString(), u"Task(s): 3 / Done: 2  (66%)"_s, 3, 2},
        {2, 0, 3, u"tTache.Projet = 2"_s, u"Task(s): 3 / Done: 0  (0%)"_s, 3, 0},
        {0, 0, 2, u"tTache.Projet = 1"_s, u"No task"_s, 1, 0},
    };
    for (const auto &c : cases) {
        // Every case starts from an empty table, which also lets the IDs begin at 1 again.
        file.exec(u"DELETE FROM tTache"_s);
        int id = 1;
        for (int i = 0; i < c.open; ++i)
            addTask(id++, 1);
        for (int i = 0; i < c.done; ++i)
            addTask(id++, 2);
        for (int i = 0; i < c.otherProject; ++i)
            addTask(id++, 1, 2);
        addTask(id++, 3); // marked for removal: counted neither open nor done

        // The first argument is the kind of header, 1 for tasks. It is given directly, so no mode
        // has to be shown first.
        ASSERT_TRUE(pane.UpdateHeader(1, c.filter));
        EXPECT_EQ(text(u"countText"_s), c.count) << c.filter.toStdString();
        auto *progress = child<QProgressBar>(u"doneProgress"_s);
        EXPECT_EQ(progress->minimum(), 0);
        EXPECT_EQ(progress->maximum(), c.maximum);
        EXPECT_EQ(progress->value(), c.value);
    }
    EXPECT_EQ(text(u"projectCaption"_s), u"Project"_s);
    EXPECT_EQ(modeIcon(), u"todo"_s);
    EXPECT_EQ(buttonImages(), (QList<int>{1, 2, 6}));
    EXPECT_TRUE(child<QComboBox>(u"userFilter"_s)->isEnabled());
}

TEST_F(ListPaneTest, TodoHeaderNamesTheProjectOfTheFilter)
{
    // Collects the project IDs the pane asks the tree for, so the test can also tell when it did
    // not ask.
    QList<long> asked;
    // A filter that names no project gives All, even when it has brackets and conditions on other
    // columns. A project without a tree to name it gives a dash. With two projects in the filter,
    // the first one is shown.
    const struct {
        QString filter;
        bool withTree;
        QString line;
    } cases[] = {
        {QString(), true, u"All"_s},
        {u"(tTache.Status = 1) AND (tTache.Importance = 1 OR tTache.Quand <= '2026-12-18')"_s, true, u"All"_s},
        {u"tTache.Projet = 2"_s, false, u"-"_s},
        {u"tTache.Projet = 2"_s, true, u"House\\Garden"_s},
        {u"tTache.Projet = 2 OR tTache.Projet = 1"_s, true, u"House\\Garden"_s},
    };
    for (const auto &c : cases) {
        // A new link for each case, so that the third one really has no pathText left from the
        // cases before.
        ProjectTreeLink link;
        if (c.withTree) {
            link.pathText = [&asked](long id) {
                asked.append(id);
                return id == 2 ? u"House\\Garden"_s : u"House"_s;
            };
        }
        pane.setProjectTreeLink(link);
        ASSERT_TRUE(pane.UpdateHeader(1, c.filter));
        EXPECT_EQ(text(u"projectLine"_s), c.line) << c.filter.toStdString();
    }
    // Only the last two cases have both a project and a tree, and both ask for project 2 alone.
    EXPECT_EQ(asked, (QList<long>{2, 2}));
}

TEST_F(ListPaneTest, AgendaHeaderShowsTheNextEvent)
{
    ASSERT_TRUE(pane.UpdateHeader(3, QString()));
    EXPECT_EQ(text(u"projectCaption"_s), u"Next event"_s);
    EXPECT_EQ(text(u"projectLine"_s), u"None"_s);

    // The clock stands at 10:00, so neither the event at 09:00 nor the one at 10:00 sharp is a
    // next event; it has to be later than now. Dentist is added last but comes before the review
    // by date, so the order of insertion cannot decide.
    addEvent(u"2026-12-18"_s, u"09:00"_s, 1, u"Already past"_s);
    addEvent(u"2026-12-18"_s, u"10:00"_s, 1, u"Right now"_s);
    addEvent(u"2026-12-21"_s, u"14:15"_s, 2, u"Bob's review"_s);
    addEvent(u"2026-12-19"_s, u"08:30"_s, 1, u"Dentist"_s);
    // With all users shown (0) the line starts with the nickname of the event's user. With one
    // user chosen that part falls away, and user 3, who has no events, gets None.
    const struct {
        int user;
        QString line;
    } cases[] = {
        {0, localNames(u"AS ( Sat, 19.Dec  08:30 ): Dentist"_s)},
        {2, localNames(u"( Mon, 21.Dec  14:15 ): Bob's review"_s)},
        {1, localNames(u"( Sat, 19.Dec  08:30 ): Dentist"_s)},
        {3, u"None"_s},
    };
    for (const auto &c : cases) {
        appState().userFilter = c.user;
        ASSERT_TRUE(pane.UpdateHeader(4, QString()));
        EXPECT_EQ(text(u"projectLine"_s), c.line) << c.user;
    }
    EXPECT_EQ(text(u"countText"_s), QString());
    EXPECT_EQ(modeIcon(), u"agenda"_s);

    // An event that ends shows its span.
    appState().userFilter = 0;
    // The end is a record of its own, tied to the event by its ID and with the same day. The
    // header then puts an en dash and the end time after the start.
    file.exec(u"INSERT INTO tEventEnd (Event, Jour, Temps) SELECT ID, Quand, '11:30' FROM tEvent "
              "WHERE Event = 'Dentist'"_s);
    ASSERT_TRUE(pane.UpdateHeader(4, QString()));
    EXPECT_EQ(text(u"projectLine"_s), localNames(u"AS ( Sat, 19.Dec  08:30\u201311:30 ): Dentist"_s));
}

TEST_F(ListPaneTest, HeaderButtonsAndFilterFollowTheKindOfList)
{
    // A button image of -1 means hidden. Both agenda kinds share an icon, but only the day and
    // week agenda has buttons, while the two periodic lists have one kind and differ in the icon
    // by their index. Only the log turns the user filter off.
    const struct {
        ListModeId mode;
        int index;
        int kind;
        QString icon;
        QList<int> buttons;
        bool userFilter;
    } cases[] = {
        {ListModeId::Todo, 0, 1, u"todo"_s, {1, 2, 6}, true},
        {ListModeId::Agenda, 1, 3, u"agenda"_s, {3, 4, 5}, true},
        {ListModeId::AllEvents, 0, 4, u"agenda"_s, {-1, -1, -1}, true},
        {ListModeId::Log, 0, 2, u"log"_s, {-1, -1, -1}, false},
        {ListModeId::Periodic, 0, 5, u"periodic-todo"_s, {-1, -1, -1}, true},
        {ListModeId::Periodic, 1, 5, u"periodic-event"_s, {-1, -1, -1}, true},
    };
    pane.resize(800, 600);
    pane.show();
    const QComboBox *userFilter = child<QComboBox>(u"userFilter"_s);
    // Empty until the first list has been measured.
    std::optional<int> userFilterTop;
    for (const auto &c : cases) {
        ASSERT_TRUE(pane.ShowMode(c.mode, c.index));
        ASSERT_TRUE(pane.UpdateHeader(c.kind, QString()));
        EXPECT_EQ(modeIcon(), c.icon) << int(c.mode) << "/" << c.index;
        EXPECT_EQ(buttonImages(), c.buttons) << int(c.mode);
        EXPECT_EQ(userFilter->isEnabled(), c.userFilter) << int(c.mode);
        // The filter keeps its line when the header of another list has
        // fewer parts.
        QApplication::processEvents();
        // The position is taken in the pane's coordinates, and only after the events were
        // processed: Qt lays out again through a posted event, so before that the old place would
        // be read.
        const int top = userFilter->mapTo(&pane, QPoint()).y();
        // The first list has nothing to be compared with and value_or makes it compare with
        // itself; each later one is held against the list before.
        EXPECT_EQ(top, userFilterTop.value_or(top)) << int(c.mode) << "/" << c.index;
        userFilterTop = top;
    }
    // The last list shown is a periodic one, whose header has neither a count nor a project line,
    // so no text of the earlier headers may remain.
    EXPECT_EQ(text(u"countText"_s), QString());
    EXPECT_EQ(text(u"projectLine"_s), QString());
}

TEST_F(ListPaneTest, HeaderWithoutDatabaseFails)
{
    // This pane never gets a database. The kinds 1 and 3 fail for that reason, and 9 is not a kind
    // that the tests know either.
    CMainListView unopened;
    EXPECT_FALSE(unopened.UpdateHeader(1, QString()));
    EXPECT_FALSE(unopened.UpdateHeader(3, QString()));
    EXPECT_FALSE(unopened.UpdateHeader(9, QString()));
    // Here there is a database, but the filter makes the query itself fail, and that must be
    // reported too. The count text must not turn into "No task", which would pass an error off as
    // an empty list.
    EXPECT_FALSE(pane.UpdateHeader(1, u"no_such_column = 1"_s));
    EXPECT_EQ(text(u"countText"_s), u"Done Task"_s);
}

TEST_F(ListPaneTest, ShowModeActivatesTheModeAndSetsUpTheOtherPanes)
{
    // The spies have to exist before the first ShowMode, since they record only what is emitted
    // after their creation.
    QSignalSpy editable(&pane, &CMainListView::descriptionEditable);
    QSignalSpy tree(&pane, &CMainListView::projectTreeEnabled);
    // The description query belongs to the mode and keeps its %s for the ID of the selected
    // record. Only the log's description cannot be edited, and only the task list turns the
    // project tree on.
    const struct {
        ListModeId mode;
        int index;
        QString description;
        bool editable;
        bool tree;
    } cases[] = {
        {ListModeId::Todo, 0, u"SELECT tTache.[ID], tTache.[Description] FROM tTache WHERE tTache.[ID] = %s"_s, true,
         true},
        {ListModeId::Agenda, 2, u"SELECT tEvent.[ID], tEvent.[Description] FROM tEvent WHERE tEvent.[ID] = %s"_s, true,
         false},
        {ListModeId::Log, 0,
         u"SELECT tLogTache.[ID], tLogTache.[Description] FROM tLogTache WHERE tLogTache.[ID] = %s"_s, false, false},
        {ListModeId::AllEvents, 0, u"SELECT tEvent.[ID], tEvent.[Description] FROM tEvent WHERE tEvent.[ID] = %s"_s,
         true, false},
        {ListModeId::Periodic, 1,
         u"SELECT tPeriodique.[ID], tPeriodique.[Description] FROM tPeriodique WHERE tPeriodique.[ID] = %s"_s, true,
         false},
    };
    for (const auto &c : cases) {
        TestTaskMode &mode = modeOf(c.mode);
        // Taken before the call, so the check below finds exactly one more column set-up.
        const int setUps = mode.columnSetUps;
        ASSERT_TRUE(pane.ShowMode(c.mode, c.index));
        EXPECT_EQ(pane.currentModeId(), c.mode);
        EXPECT_EQ(current(), &mode);
        EXPECT_EQ(mode.columnSetUps, setUps + 1);
        EXPECT_EQ(description.queryFormat(), c.description);
        EXPECT_EQ(editable.last().at(0).toBool(), c.editable);
        EXPECT_EQ(tree.last().at(0).toBool(), c.tree);
        // Only these two modes have several lists, so only they are told an index. It must be the
        // first call they get, before any that would fill the list. Each mode occurs once in the
        // cases, so the first call recorded stems from this ShowMode.
        if (c.mode == ListModeId::Agenda || c.mode == ListModeId::Periodic) {
            EXPECT_EQ(mode.calls.first(), u"index(%1)"_s.arg(c.index));
        }
    }
    // The periodic list is shown by now, but the mode left behind keeps its connections to the
    // list control, the pane and the description.
    EXPECT_EQ(modeOf(ListModeId::AllEvents).listControl(), pane.listControl());
    EXPECT_EQ(modeOf(ListModeId::AllEvents).host(), &pane);
    EXPECT_EQ(modeOf(ListModeId::AllEvents).kind(), 4);
    EXPECT_EQ(modeOf(ListModeId::AllEvents).nextClient(), &description);
}

TEST_F(ListPaneTest, SameListAgainIsNotReloadedButItsLayoutIsSaved)
{
    ASSERT_TRUE(pane.ShowMode(ListModeId::Todo, 0));
    const int fills = modeOf(ListModeId::Todo).fills;
    // Stands for the user dragging a column. The next ShowMode has to save the width although it
    // does not load the list again.
    pane.listControl()->setColumnWidth(2, 171);

    ASSERT_TRUE(pane.ShowMode(ListModeId::Todo, 0));
    EXPECT_EQ(modeOf(ListModeId::Todo).fills, fills);
    EXPECT_EQ(modeOf(ListModeId::Todo).columnSetUps, 1);
    // The default of 0 differs from the width set, so the check fails if nothing was stored.
    EXPECT_EQ(CSettings::readInt(u"LIST"_s, u"SIZE_TODO_COL2"_s, 0), 171);

    ASSERT_TRUE(pane.ShowMode(ListModeId::Agenda, 1));
    ASSERT_TRUE(pane.ShowMode(ListModeId::Agenda, 1));
    EXPECT_EQ(modeOf(ListModeId::Agenda).columnSetUps, 1);
    // Same mode but another index counts as another list, so the columns are set up a second time.
    ASSERT_TRUE(pane.ShowMode(ListModeId::Agenda, 2)) << "another day count";
    EXPECT_EQ(modeOf(ListModeId::Agenda).columnSetUps, 2);
    EXPECT_EQ(pane.modeIndex(), 2);

    // The mode is left for the log this time, and the width must be stored under the agenda's name
    // before the log sets up its own columns.
    pane.listControl()->setColumnWidth(1, 99);
    ASSERT_TRUE(pane.ShowMode(ListModeId::Log, 0));
    EXPECT_EQ(CSettings::readInt(u"LIST"_s, u"SIZE_AGENDA_1_COL1"_s, 0), 99) << "saved before leaving";
}

TEST_F(ListPaneTest, ShowModeThatCannotShowChangesNothing)
{
    // A list has to be on show first, so that the test can see it stay when the calls below are
    // refused.
    ASSERT_TRUE(pane.ShowMode(ListModeId::Log, 0));
    ProjectTreeLink failing;
    failing.ensureBuilt = [] { return false; };
    pane.setProjectTreeLink(failing);
    // None and -1 are no modes. The agenda has the indexes 0 to 2 and the periodic list 0 and 1,
    // so 3, -1 and 2 lie just outside. The last case is valid and fails only through the tree.
    const struct {
        ListModeId mode;
        int index;
    } cases[] = {{ListModeId::None, 0},    {ListModeId(-1), 0},       {ListModeId::Agenda, 3},
                 {ListModeId::Agenda, -1}, {ListModeId::Periodic, 2}, {ListModeId::Todo, 0}};
    for (const auto &c : cases) {
        EXPECT_FALSE(pane.ShowMode(c.mode, c.index)) << int(c.mode) << "/" << c.index;
        EXPECT_EQ(pane.currentModeId(), ListModeId::Log);
    }
    // The refusal has to come before any column is touched: a mode that had set up its columns
    // would have spoiled the list still on show.
    EXPECT_EQ(modeOf(ListModeId::Agenda).columnSetUps + modeOf(ListModeId::Todo).columnSetUps
                  + modeOf(ListModeId::Periodic).columnSetUps,
              0);

    CMainListView empty;
    // A place may be given a null mode; ShowMode then returns false and the pane stays without a
    // current mode.
    empty.setMode(ListModeId::AllEvents, nullptr);
    empty.SetDatabase(&file.db);
    EXPECT_FALSE(empty.ShowMode(ListModeId::AllEvents, 0)) << "no mode in that place yet";
    EXPECT_EQ(empty.currentModeId(), ListModeId::None);
    EXPECT_EQ(empty.currentMode(), nullptr);

    // Setting a database, even the same one, drops the list shown, so ShowMode must be called
    // again afterwards.
    pane.SetDatabase(&file.db);
    EXPECT_EQ(pane.currentModeId(), ListModeId::None);
    EXPECT_EQ(current(), nullptr);
}

TEST_F(ListPaneTest, NotificationsOfTheListGoToTheCurrentMode)
{
    addTask(1, 1);
    addTask(2, 1);
    addTask(3, 2);
    enum Event { Click, DoubleClick, Selected, Header };
    const struct {
        ListModeId mode;
        Event event;
        int row;
        int column;
        QStringList calls;
        int companionRefreshes;
    } cases[] = {
        // A click in the todo list that writes nothing leaves the companion
        // as it is (the frame's tests tick tasks that it shows).
        {ListModeId::Todo, Click, 1, 2, {u"click(1,2)"_s}, 0},
        {ListModeId::Log, Click, 1, 2, {u"click(1,2)"_s}, 0},
        {ListModeId::Agenda, Click, 0, 1, {u"click(0,1)"_s}, 0},
        {ListModeId::Todo, DoubleClick, 1, 0, {u"click(1,0)"_s}, 0},
        {ListModeId::Todo, DoubleClick, 1, 3, {u"double(1,3)"_s}, 1},
        {ListModeId::Todo, DoubleClick, -1, 2, {u"empty(2)"_s}, 1},
        {ListModeId::Log, DoubleClick, 1, 0, {u"double(1,0)"_s}, 0},
        {ListModeId::Agenda, DoubleClick, 1, 0, {u"double(1,0)"_s}, 1},
        {ListModeId::AllEvents, DoubleClick, -1, 0, {u"empty(0)"_s}, 1},
        {ListModeId::Periodic, DoubleClick, 2, 0, {u"double(2,0)"_s}, 0},
        {ListModeId::AllEvents, Selected, 2, 0, {u"selected(2)"_s}, 0},
        {ListModeId::Log, Header, -1, 3, {u"header(3)"_s}, 0},
    };
    CRowStyleListCtrl *list = pane.listControl();
    for (const auto &c : cases) {
        ASSERT_TRUE(pane.ShowMode(c.mode, 0));
        TestTaskMode &mode = modeOf(c.mode);
        // ShowMode makes calls of its own, so the record is emptied after it and before the
        // signal.
        mode.calls.clear();
        companion.refreshes = 0;
        switch (c.event) {
        case Click:
            // The signals are emitted by hand, which tests the pane's routing without depending on
            // mouse positions.
            emit list->cellClicked(c.row, c.column);
            break;
        case DoubleClick:
            emit list->cellDoubleClicked(c.row, c.column);
            break;
        case Selected:
            emit list->rowSelected(c.row);
            break;
        case Header:
            emit list->headerClicked(c.column);
            break;
        }
        EXPECT_EQ(mode.calls, c.calls) << "mode " << int(c.mode) << " event " << c.event;
        EXPECT_EQ(companion.refreshes, c.companionRefreshes) << "mode " << int(c.mode) << " event " << c.event;
    }
}

TEST_F(ListPaneTest, ClickOnARowOfTheShownListReachesTheMode)
{
    addTask(1, 1);
    addTask(2, 1);
    ASSERT_TRUE(pane.ShowMode(ListModeId::Todo, 0));
    pane.resize(800, 400);
    pane.show();
    // The window must be up before the place of a row is asked for below, as the view may not have
    // laid out its rows until then.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    CRowStyleListCtrl *list = pane.listControl();
    modeOf(ListModeId::Todo).calls.clear();

    // visualRect is in the coordinates of the viewport, so the click has to be sent there and not
    // to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 1)).center());
    // One click gives two calls, and the selection must come first, so the mode already knows the
    // row when it handles the click.
    EXPECT_EQ(modeOf(ListModeId::Todo).calls, (QStringList{u"selected(1)"_s, u"click(1,1)"_s}));
    EXPECT_EQ(companion.refreshes, 0);
}

TEST_F(ListPaneTest, ModeButtonsRunTheCommandsOfTheShownList)
{
    // Each reload of the tree notes whether the timer was allowed at that moment. The length of
    // the list gives the number of reloads, and its values show that the timer was held off.
    QList<bool> treeReloads;
    ProjectTreeLink link;
    link.reload = [&treeReloads] {
        treeReloads.append(appState().timerWork);
        return true;
    };
    pane.setProjectTreeLink(link);
    QSignalSpy finds(&pane, &CMainListView::findRequested);
    const auto press = [&](int button) { child<QToolButton>(u"modeButton%1"_s.arg(button))->click(); };

    ASSERT_TRUE(pane.ShowMode(ListModeId::Todo, 0));
    ASSERT_TRUE(pane.UpdateHeader(1, QString()));
    // Showing the list may already have reset the mode, so only the difference is checked.
    const int resets = modeOf(ListModeId::Todo).resets;
    press(1);
    EXPECT_EQ(modeOf(ListModeId::Todo).resets, resets + 1);
    EXPECT_EQ(treeReloads, QList<bool>{false});
    EXPECT_FALSE(modeOf(ListModeId::Todo).timerWorkSeen) << "Todo++ runs with the timer held off";
    modeOf(ListModeId::Todo).calls.clear();
    press(2);
    EXPECT_EQ(modeOf(ListModeId::Todo).calls, QStringList{u"command(3)"_s});
    EXPECT_FALSE(modeOf(ListModeId::Todo).timerWorkSeen);
    // The third button sends a signal to the outside and does not call the mode, since the text to
    // look for has to be asked for first.
    press(3);
    EXPECT_EQ(finds.count(), 1);
    // The timer must be allowed again once the commands are done, or the list would no longer
    // refresh by itself.
    EXPECT_TRUE(appState().timerWork);

    // The tasks found come from every project, whichever was shown before.
    ASSERT_TRUE(pane.UpdateHeader(1, u"tTache.Projet = 3"_s));
    // Makes sure that a project filter was really in effect, since otherwise the search below
    // could not show that it is lifted.
    ASSERT_NE(text(u"projectLine"_s), u"All"_s);
    ASSERT_TRUE(pane.FindInTodo(u"Gutter"_s));
    // The search text reaches the mode in lower case.
    EXPECT_EQ(modeOf(ListModeId::Todo).findText(), u"gutter"_s);
    EXPECT_EQ(treeReloads.size(), 2);
    // The project line says how many tasks were found.
    EXPECT_EQ(text(u"projectLine"_s), u"Found: %1"_s.arg(modeOf(ListModeId::Todo).rows().size()));

    ASSERT_TRUE(pane.ShowMode(ListModeId::Agenda, 0));
    ASSERT_TRUE(pane.UpdateHeader(3, QString()));
    modeOf(ListModeId::Agenda).calls.clear();
    // The same three buttons now run the agenda's commands 0, 1 and 2: what a button does depends
    // on the list shown, not on the button.
    for (int button : {1, 2, 3})
        press(button);
    EXPECT_EQ(modeOf(ListModeId::Agenda).calls, (QStringList{u"command(0)"_s, u"command(1)"_s, u"command(2)"_s}));

    ASSERT_TRUE(pane.ShowMode(ListModeId::AllEvents, 0));
    EXPECT_FALSE(pane.NextPeriod()) << "only while the day and week agenda is shown";
    EXPECT_FALSE(pane.FindInTodo(u"x"_s));
    EXPECT_TRUE(modeOf(ListModeId::AllEvents).calls.filter(u"command"_s).isEmpty());
}

TEST_F(ListPaneTest, TimerRefreshesTheShownListWhileTheApplicationAllowsIt)
{
    addTask(1, 1);
    ASSERT_TRUE(pane.ShowMode(ListModeId::Todo, 0));
    // Changed behind the pane's back, so the new text can only appear in the list if it is read
    // from the file again.
    file.exec(u"UPDATE tTache SET Tache = 'Renamed' WHERE ID = 1"_s);
    // Six seconds are just over the limit of five between two refreshes, so from here on only
    // timerWork decides.
    CClock::advance(6);
    const int fills = modeOf(ListModeId::Todo).fills;

    appState().timerWork = false;
    // A tick while the timer is held off must not count as a refresh either: the next one comes at
    // the same clock time and still has to fill the list.
    pane.OnTimer();
    EXPECT_EQ(modeOf(ListModeId::Todo).fills, fills);
    appState().timerWork = true;
    pane.OnTimer();
    EXPECT_EQ(modeOf(ListModeId::Todo).fills, fills + 1);
    EXPECT_EQ(pane.listControl()->cellText(0, 1), u"Renamed"_s);
    pane.OnTimer();
    EXPECT_EQ(modeOf(ListModeId::Todo).fills, fills + 1) << "within five seconds";

    // The clock has not moved since the last fill, so this shows that a forced refresh does not
    // wait for the five seconds.
    pane.RefreshCurrent();
    EXPECT_EQ(modeOf(ListModeId::Todo).fills, fills + 2) << "the companion forces a refresh";
}

TEST_F(ListPaneTest, UserFilterListsNicknamesAndSelectsTheApplicationsUser)
{
    auto *combo = child<QComboBox>(u"userFilter"_s);
    // User 99 is not in the file: the box then selects nothing and shows an empty text, rather
    // than falling back to All.
    const struct {
        int user;
        QString shown;
    } cases[] = {{0, u"All"_s}, {2, u"O'N"_s}, {1, u"AS"_s}, {99, QString()}};
    for (const auto &c : cases) {
        appState().userFilter = c.user;
        pane.FillUserCombo();
        // One entry for All and one for each of the two users. The count must stay 3 on every
        // pass, so filling replaces the entries and does not add to them.
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(0), u"All"_s);
        EXPECT_EQ(combo->itemText(1), u"AS"_s);
        EXPECT_EQ(combo->itemText(2), u"O'N"_s);
        EXPECT_EQ(combo->currentText(), c.shown) << c.user;
    }
    EXPECT_EQ(companion.refreshes, 0) << "filling is not choosing";
}

TEST_F(ListPaneTest, ChoosingAUserStoresItAndRefreshesBothPanes)
{
    ASSERT_TRUE(pane.ShowMode(ListModeId::Todo, 0));
    pane.FillUserCombo();
    auto *combo = child<QComboBox>(u"userFilter"_s);
    // The choices are made with keys, as QComboBox emits activated only for what the user does and
    // not for setCurrentIndex.
    const struct {
        Qt::Key key;
        QString shown;
        int user;
    } cases[] = {
        {Qt::Key_Down, u"AS"_s, 1},
        {Qt::Key_Down, u"O'N"_s, 2},
        {Qt::Key_Home, u"All"_s, 0},
        {Qt::Key_End, u"O'N"_s, 2},
    };
    for (const auto &c : cases) {
        const int fills = modeOf(ListModeId::Todo).fills;
        const int refreshes = companion.refreshes;
        QTest::keyClick(combo, c.key);
        ASSERT_EQ(combo->currentText(), c.shown);
        EXPECT_EQ(appState().userFilter, c.user) << c.shown.toStdString();
        // The default is -1, so the 0 stored for All can be told from a value that was never
        // written.
        EXPECT_EQ(CSettings::readInt(u"Options"_s, u"Qui"_s, -1), c.user);
        EXPECT_EQ(modeOf(ListModeId::Todo).fills, fills + 1) << "the shown list is refreshed at once";
        EXPECT_EQ(companion.refreshes, refreshes + 1);
    }

    // The user is gone from the file but still in the box. The last choice was this very entry, so
    // the Up key has to leave it before Down can choose it again. The nickname is then not found
    // and the filter goes back to 0, all users.
    file.exec(u"DELETE FROM tCollaborateur WHERE ID = 2"_s);
    QTest::keyClick(combo, Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(appState().userFilter, 0) << "a nickname no longer in the file";
}

TEST_F(ListPaneTest, AUserWhoseNicknameIsNotPlainTextCanBeChosen)
{
    // A NUL and bytes that are not UTF-8: the text shown is not the text stored.
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (3, 'Nul', 'Z' || char(0) || 'Z'), "
              "(4, 'Bytes', CAST(X'5AFF' AS TEXT))"_s);
    ASSERT_TRUE(pane.ShowMode(ListModeId::Todo, 0));
    pane.FillUserCombo();
    auto *combo = child<QComboBox>(u"userFilter"_s);
    // All, the two users of SetUp and the two added here.
    ASSERT_EQ(combo->count(), 5);
    for (const int user : {3, 4}) {
        SCOPED_TRACE(user);
        QTest::keyClick(combo, Qt::Key_Home);
        // Goes down one entry at a time until the application has the user wanted. The number of
        // entries limits the loop, so an entry that cannot be chosen ends in a failed check and
        // not in an endless loop.
        for (int i = 0; i < combo->count() && appState().userFilter != user; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(appState().userFilter, user);
        pane.FillUserCombo();
        // Of the five entries, user 3 stands at index 3 (5 - 2) and user 4 at index 4 (5 - 1). The
        // index is compared because the text shown is not the one stored.
        EXPECT_EQ(combo->currentIndex(), combo->count() - (user == 3 ? 2 : 1)) << "filled again, the user stays chosen";
    }
}

TEST_F(ListPaneTest, ListIsPlacedBelowTheHeaderWithMargins)
{
    pane.show();
    // The quick entry field stands above the header, 4 pixels apart.
    const QRect field = pane.quickEntry()->geometry();
    EXPECT_EQ(field.topLeft(), QPoint(10, 6));
    // QRect::bottom() is the last row inside the field, so 1 is added to get the first row below
    // it, and then the gap of 4.
    const int top = field.bottom() + 1 + 4;
    // The margins are 10 at the sides and the bottom, and the header takes 80: a pane of 800 by
    // 600 below the field leaves 800 - 20 = 780 and 600 - 80 - 10 = 510. The last pane would leave
    // a width of only 280, but the list stays 600 wide and runs past the edge, while its height
    // still follows the pane down to 40.
    const struct {
        QSize pane;
        QRect list;
    } cases[] = {
        {QSize(800, 600 + top), QRect(10, 80 + top, 780, 510)},
        {QSize(640, 180 + top), QRect(10, 80 + top, 620, 90)},
        {QSize(300, 130 + top), QRect(10, 80 + top, 600, 40)},
    };
    for (const auto &c : cases) {
        // Without this the pane's minimum size could hold the resize back, and the smallest case
        // would not be reached.
        pane.setMinimumSize(0, 0);
        pane.resize(c.pane);
        EXPECT_EQ(pane.listControl()->geometry(), c.list) << c.pane.width() << "x" << c.pane.height();
    }
}

} // namespace
