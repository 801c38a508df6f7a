// The grid of the day and week agenda on a real data file: columns, hour
// rows and their shades, tasks, all-day and timed events, the user filter,
// images, and what a fill reads.
#include "agendafixture.h"

#include "appstate/cappstate.h"
#include "localnames.h"
#include "qstringprinter.h"
#include "store/cagendarow.h"
#include "core/cclock.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTest>
#include <QRegularExpression>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// The tests put events and tasks into the data file, fill the list for 1, 5 or 7 days and compare
// its cells with literal expectations. Column 1 holds the hours and the days start at column 2, so
// in a week filled for Wednesday 16 December, Monday is column 2 and today is column 4. Row kinds
// tell the bands apart from top to bottom: 1 for tasks, 4 for all-day events, then 3 and 2 for the
// hours. An entry must be in the file before the fill that should show it.
const QStringList workingHours = {u"08:00"_s, u"09:00"_s, u"10:00"_s, u"11:00"_s, u"12:00"_s, u"13:00"_s,
                                  u"14:00"_s, u"15:00"_s, u"16:00"_s, u"17:00"_s, u"18:00"_s};

/// Counts the statements run on a connection while it lives.
class StatementCounter
{
public:
    // SQLite keeps one trace callback for a connection, so a second counter on the same database
    // would replace this one. The address of the object goes along as context, so the counter has
    // to stay where it was built.
    explicit StatementCounter(CGenDatabase &db)
        : m_db(db.handle())
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementCounter::count, this);
    }
    // An empty mask and a null callback end the tracing. Without this, SQLite would go on calling
    // count with the address of a destroyed object, so the connection also has to outlive the
    // counter.
    ~StatementCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }

    QStringList statements;

private:
    // SQLite takes a plain function pointer, hence a static method that gets its object back
    // through the context argument. For a statement event the last argument is the SQL text, which
    // is copied into a QString because SQLite owns the buffer.
    static int count(unsigned, void *self, void *, void *sql)
    {
        static_cast<StatementCounter *>(self)->statements.append(QString::fromUtf8(static_cast<const char *>(sql)));
        return 0;
    }
    sqlite3 *m_db;
};

class AgendaGridTest : public AgendaTest
{
};

// With no entries the grid is the same for each number of days: eleven hour rows from 08:00 to
// 18:00, which begin and end with shade 3.
TEST_F(AgendaGridTest, EmptyAgendaShowsTheWorkingHoursInAlternatingShades)
{
    struct Case {
        int days;
        QStringList headers;
    };
    const QList<Case> cases = {
        {1, {QString(), u"Time"_s, u"Today"_s}},
        {5,
         {QString(), u"Time"_s, localNames(u"Mon, 14.Dec.2026"_s), localNames(u"Tue, 15.Dec.2026"_s), u"Today"_s,
          localNames(u"Thu, 17.Dec.2026"_s), localNames(u"Fri, 18.Dec.2026"_s)}},
        {7,
         {QString(), u"Time"_s, localNames(u"Mon, 14.Dec.2026"_s), localNames(u"Tue, 15.Dec.2026"_s), u"Today"_s,
          localNames(u"Thu, 17.Dec.2026"_s), localNames(u"Fri, 18.Dec.2026"_s), localNames(u"Sat, 19.Dec.2026"_s),
          localNames(u"Sun, 20.Dec.2026"_s)}},
    };
    list.show();
    // The widths checked below come from a real layout, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days);
        show(c.days);
        // Each day's full title; the header shows as much of it as fits.
        QStringList titles;
        for (int column = 0; column < list.columnCount(); ++column)
            titles.append(list.model()->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString());
        EXPECT_EQ(titles, c.headers);
        // The first column takes no width, yet each of its rows carries image 2, as checked
        // further down.
        EXPECT_EQ(list.columnWidth(0), 0);
        // The hours fit in the list's font; 50 at least.
        const int time = list.columnWidth(1);
        EXPECT_GE(time, 50);
        EXPECT_GT(time, list.fontMetrics().horizontalAdvance(u"00:00"_s));
        // The days share the rest of the width, also after a resize.
        for (const int width : {850, 610}) {
            list.resize(width, 500);
            // The resize has to be handled before the columns are measured, or the widths of the
            // previous size would be read.
            QApplication::processEvents();
            // The division rounds down and the remainder goes out one pixel at a time. With 500
            // pixels left for 7 days the share is 71, and three columns get 72 to make up the
            // remaining 3.
            const int share = (list.viewport()->width() - time) / c.days;
            int total = time;
            for (int column = 2; column < list.columnCount(); ++column) {
                EXPECT_GE(list.columnWidth(column), share);
                EXPECT_LE(list.columnWidth(column), share + 1);
                total += list.columnWidth(column);
            }
            // The hour column and the days fill the viewport exactly, with neither a gap nor a
            // horizontal overflow.
            EXPECT_EQ(total, list.viewport()->width());
        }
        EXPECT_FALSE(list.header()->sectionsClickable());
        EXPECT_TRUE(list.gridLines());

        EXPECT_EQ(timeTexts(), workingHours);
        EXPECT_EQ(rowKinds(), (QList<int>{3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3}));
        for (int row = 0; row < list.rowCount(); ++row) {
            EXPECT_EQ(list.cellImage(row, 0), 2);
            for (int column = 2; column < list.columnCount(); ++column) {
                EXPECT_EQ(list.cellText(row, column), QString());
                EXPECT_EQ(list.cellImage(row, column), -1);
            }
        }
    }
}

// Checks both ways of coping with little width: the header changes to a shorter form, and a long
// entry wraps and makes its row higher.
TEST_F(AgendaGridTest, NarrowDaysKeepTheirHeadersAndEntriesReadable)
{
    addEvent(1, wednesday.addDays(-1), u"14:00"_s, u"Team meeting about the budget for next year"_s);
    addEvent(2, wednesday.addDays(1), u"09:00"_s, u"Tea"_s);
    addTask(3, u"2026-12-17"_s, u"Paint the kitchen walls in the new colour"_s);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    show(7);
    // The style puts the header margin on both sides of the text, so it counts twice when a title
    // is compared with its column.
    const int margin = 2 * list.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list.header());
    const int lineHeight = list.fontMetrics().lineSpacing();
    const struct {
        int width;
        // Empty where the exact form is not checked; the title must still fit its column then.
        QString monday; // the header of Monday 14 December
        bool wrapped;   // a long entry takes two lines
    } cases[] = {{3000, localNames(u"Mon, 14.Dec.2026"_s), false},
                 {720, QString(), true},
                 {420, localNames(u"Mon 14"_s), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        list.resize(c.width, 600);
        QApplication::processEvents();
        for (int column = 2; column < list.columnCount(); ++column) {
            // This is the text as drawn, which may be shorter than the full title that the tooltip
            // role keeps at any of these widths.
            const QString shown = list.headerText(column);
            EXPECT_LE(list.header()->fontMetrics().horizontalAdvance(shown) + margin, list.columnWidth(column))
                << shown.toStdString();
        }
        if (!c.monday.isEmpty()) {
            EXPECT_EQ(list.headerText(2), c.monday);
        }
        EXPECT_EQ(list.model()->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(),
                  localNames(u"Mon, 14.Dec.2026"_s));
        EXPECT_EQ(list.headerText(4), u"Today"_s);

        // The entry's text comes first; a long one wraps and keeps its whole
        // text in the tooltip.
        const int meeting = int(columnTexts(3).indexOf(u"Team meeting about the budget for next year (AS - 14:00)"_s));
        // Stops here when the entry is not found, since the index of -1 would give an invalid cell
        // and a meaningless height below.
        ASSERT_GE(meeting, 0) << columnTexts(3).join(u" | "_s).toStdString();
        const QModelIndex cell = list.model()->index(meeting, 3);
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), u"Team meeting about the budget for next year (AS - 14:00)"_s);
        const int height = list.visualRect(cell).height();
        if (c.wrapped)
            EXPECT_GE(height, 2 * lineHeight);
        else
            EXPECT_LT(height, 2 * lineHeight);
        // An hour without a long entry keeps one line.
        const int empty = int(timeTexts().indexOf(u"16:00"_s));
        ASSERT_GE(empty, 0);
        EXPECT_LT(list.visualRect(list.model()->index(empty, 5)).height(), 2 * lineHeight);
        EXPECT_TRUE(columnTexts(5).contains(u"Paint the kitchen walls in the new colour (AS - House)"_s));
    }
}

// An early event adds only its own hour, so 06:15 puts 06:00 straight above 08:00 with no 07:00
// between. A late one also fills the gap, so 20:00 adds 19:00 and 20:00.
TEST_F(AgendaGridTest, EarlyAndLateEventsAddTheHoursTheyNeed)
{
    struct Case {
        const char *name;
        QStringList times; // the events' times, on today
        QStringList rows;
        QList<int> kinds;
    };
    // The shade of an hour is not fixed: 08:00 has shade 2 after an early event alone, but 3 when
    // there is a late event as well, where 06:00 and 08:00 share a shade.
    const QList<Case> cases = {
        {"early", {u"06:15"_s}, QStringList{u"06:00"_s} + workingHours, {3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2}},
        {"late",
         {u"20:00"_s},
         workingHours + QStringList{u"19:00"_s, u"20:00"_s},
         {3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3}},
        {"both",
         {u"06:15"_s, u"20:00"_s},
         QStringList{u"06:00"_s} + workingHours + QStringList{u"19:00"_s, u"20:00"_s},
         {3, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3}},
        {"midnight", {u"00:05"_s}, QStringList{u"00:00"_s} + workingHours, {3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one data file, so the events of the case before would add their hours to
        // this one.
        file.exec(u"DELETE FROM tEvent"_s);
        for (int i = 0; i < c.times.size(); ++i)
            addEvent(i + 1, wednesday, c.times[i], u"Event %1"_s.arg(i + 1));
        show(1);
        EXPECT_EQ(timeTexts(), c.rows);
        EXPECT_EQ(rowKinds(), c.kinds);
        for (int i = 0; i < c.times.size(); ++i) {
            // An event stands in the row of its full hour: 06:15 is cut to 06 and looked up as
            // 06:00, which is row 0.
            const int row = int(c.rows.indexOf(c.times[i].left(2) + u":00"_s));
            // QString::arg fills the lowest marker first, so the time goes to %1 and the number to
            // %2, although %2 comes first in the text.
            EXPECT_EQ(list.cellText(row, 2), u"Event %2 (AS - %1)"_s.arg(c.times[i]).arg(i + 1));
        }
    }
}

// An hour gets as many rows as its fullest day needs. Three events at 10:00 on Wednesday make two
// extra rows with an empty time text, and Thursday, with one event in that hour, leaves them
// blank.
TEST_F(AgendaGridTest, EventsOfOneHourShareItsRowAndContinuationRows)
{
    const QDate thursday = wednesday.addDays(1);
    addEvent(1, wednesday, u"10:00"_s, u"First"_s);
    addEvent(2, wednesday, u"10:00"_s, u"Second"_s);
    addEvent(3, wednesday, u"10:00"_s, u"Third"_s);
    addEvent(4, thursday, u"10:30"_s, u"Half past"_s);
    // The last argument is what changes the image: this event gets 9, while those with the default
    // get 12.
    addEvent(5, thursday, u"11:45"_s, u"Later"_s, 1, 7);
    show(5);

    const QStringList times = {u"08:00"_s, u"09:00"_s, u"10:00"_s, QString(),  QString(),  u"11:00"_s, u"12:00"_s,
                               u"13:00"_s, u"14:00"_s, u"15:00"_s, u"16:00"_s, u"17:00"_s, u"18:00"_s};
    EXPECT_EQ(timeTexts(), times);
    // Continuation rows take the shade of their hour row.
    EXPECT_EQ(rowKinds(), (QList<int>{3, 2, 3, 3, 3, 2, 3, 2, 3, 2, 3, 2, 3}));
    const QStringList wednesdayColumn = columnTexts(4);
    EXPECT_EQ(wednesdayColumn.mid(2, 3),
              (QStringList{u"First (AS - 10:00)"_s, u"Second (AS - 10:00)"_s, u"Third (AS - 10:00)"_s}));
    const QStringList thursdayColumn = columnTexts(5);
    // Four rows from 10:00 on: the event at 10:30, the two rows Wednesday needed, then 11:45 in
    // the 11:00 row, which has moved from row 3 to row 5.
    EXPECT_EQ(thursdayColumn.mid(2, 4),
              (QStringList{u"Half past (AS - 10:30)"_s, QString(), QString(), u"Later (AS - 11:45)"_s}));
    EXPECT_EQ(list.cellImage(2, 4), 12);
    EXPECT_EQ(list.cellImage(5, 5), 9);
    EXPECT_EQ(list.cellImage(3, 5), -1);
    EXPECT_EQ(list.cellImage(3, 2), -1);
}

// The day with the most entries sets the height of each band. Monday's two tasks make two task
// rows and its holiday one all-day row, so 08:00 is row 3, and Tuesday's single task leaves a
// blank cell below it.
TEST_F(AgendaGridTest, TasksFillTheTopRowsDayByDay)
{
    const QDate nextMonday = wednesday.addDays(5);
    addTask(1, u"2026-12-21"_s, u"Paint"_s);
    addTask(2, u"2026-12-21"_s, u"Sand"_s, 1, 1, 4);
    addTask(3, u"2026-12-22"_s, u"Clean"_s);
    addEvent(1, nextMonday, QString(), u"Holiday"_s);
    show(5);
    ASSERT_TRUE(mode.NextPeriod());

    EXPECT_EQ(rowKinds().mid(0, 4), (QList<int>{1, 1, 4, 3}));
    EXPECT_EQ(timeTexts().mid(0, 4), (QStringList{QString(), QString(), QString(), u"08:00"_s}));
    QStringList monday = columnTexts(2).mid(0, 3);
    // The order of two tasks of one day is left open, so the row is looked up. As there are just
    // two task rows, the other task is in row 1 - sand.
    const int sand = int(monday.indexOf(u"Sand (AS - House)"_s));
    ASSERT_GE(sand, 0);
    EXPECT_EQ(list.cellImage(sand, 2), 11);
    EXPECT_EQ(list.cellImage(1 - sand, 2), 5);
    // Takes the all-day event off the list, so that only the two tasks are sorted and compared.
    EXPECT_EQ(monday.takeLast(), u"Holiday"_s);
    monday.sort();
    EXPECT_EQ(monday, (QStringList{u"Paint (AS - House)"_s, u"Sand (AS - House)"_s}));
    EXPECT_EQ(columnTexts(3).mid(0, 3), (QStringList{u"Clean (AS - House)"_s, QString(), QString()}));
    EXPECT_EQ(list.cellImage(1, 3), -1);
    EXPECT_EQ(list.cellImage(2, 2), 12);
    for (int row = 0; row < list.rowCount(); ++row)
        EXPECT_EQ(list.rowStyle(row), (RowStyle{400, 0, rowKinds()[row], false}));
}

// A task due before today is listed on its own day and again under today, so the one due on the
// 15th shows in columns 3 and 4. Those with state 2 or 3, and those whose date is not plain
// yyyy-MM-dd, appear in no column.
TEST_F(AgendaGridTest, OnlyTheReferenceDayListsOverdueTasks)
{
    addTask(1, u"2026-11-20"_s, u"Weeks overdue"_s);
    addTask(2, u"2026-12-15"_s, u"Due yesterday"_s);
    addTask(3, u"2026-12-16"_s, u"Due today"_s);
    addTask(4, u"2026-12-17"_s, u"Due tomorrow"_s);
    addTask(5, u"2026-12-16"_s, u"Done today"_s, 2);
    addTask(6, u"2026-12-10"_s, u"Marked"_s, 3);
    addTask(7, u"2026-12-1"_s, u"Short date"_s);
    addTask(8, u"2026-12-16 00:00"_s, u"Date and time"_s);
    show(5);

    auto tasksOf = [this](int column) {
        QStringList texts;
        // The task rows are at the top with background 1, so the first row of another kind ends
        // the search and no event can get into the result.
        for (int row = 0; row < list.rowCount() && list.rowStyle(row).background == 1; ++row) {
            if (!list.cellText(row, column).isEmpty())
                texts.append(list.cellText(row, column).section(u" ("_s, 0, 0));
        }
        texts.sort();
        return texts;
    };
    EXPECT_EQ(tasksOf(2), QStringList{});
    EXPECT_EQ(tasksOf(3), QStringList{u"Due yesterday"_s});
    EXPECT_EQ(tasksOf(4), (QStringList{u"Due today"_s, u"Due yesterday"_s, u"Weeks overdue"_s}));
    EXPECT_EQ(tasksOf(5), QStringList{u"Due tomorrow"_s});

    // Moved a week on, no column is the reference day's: nothing overdue is listed.
    ASSERT_TRUE(mode.NextPeriod());
    for (int column = 2; column < 7; ++column)
        EXPECT_EQ(tasksOf(column), QStringList{});
}

// Thursday's two all-day events make two such rows below the single task row, so 08:00 is row 3
// and the 09:00 meeting is in row 4.
TEST_F(AgendaGridTest, AllDayEventsComeAfterTheTasksAndTimedOnesAreNotAmongThem)
{
    addTask(1, u"2026-12-16"_s, u"Task"_s);
    addEvent(1, wednesday, QString(), u"Birthday"_s);
    addEvent(2, wednesday, u"09:00"_s, u"Meeting"_s);
    addEvent(3, wednesday.addDays(1), QString(), u"Fair"_s, 1, 3);
    addEvent(4, wednesday.addDays(1), QString(), u"Market"_s);
    // The time lacks its leading zero, so the event counts neither as timed nor as all-day and is
    // missing from the whole column.
    addEvent(5, wednesday, u"8:30"_s, u"Not a time of day"_s);
    show(5);

    EXPECT_EQ(rowKinds().mid(0, 4), (QList<int>{1, 4, 4, 3}));
    EXPECT_EQ(columnTexts(4).mid(0, 3), (QStringList{u"Task (AS - House)"_s, u"Birthday"_s, QString()}));
    QStringList thursday = columnTexts(5).mid(0, 3);
    const int fair = int(thursday.indexOf(u"Fair"_s));
    ASSERT_GE(fair, 0);
    EXPECT_EQ(list.cellImage(fair, 5), 9);
    thursday.sort();
    EXPECT_EQ(thursday, (QStringList{QString(), u"Fair"_s, u"Market"_s}));
    EXPECT_EQ(list.cellText(4, 4), u"Meeting (AS - 09:00)"_s);
    const QStringList everything = columnTexts(4);
    EXPECT_FALSE(std::any_of(everything.begin(), everything.end(),
                             [](const QString &text) { return text.contains(u"Not a time of day"_s); }));
}

// Filter 0 lets the entries of both users through, and a user's number keeps only that user's.
// Each kind of entry exists once per user, so a query that ignored the filter would show up as one
// text too many.
TEST_F(AgendaGridTest, UserFilterAppliesToTasksAndBothEventPasses)
{
    addTask(1, u"2026-12-16"_s, u"Ann's task"_s, 1, 1);
    addTask(2, u"2026-12-16"_s, u"Pat's task"_s, 1, 2);
    addEvent(1, wednesday, QString(), u"Ann's day"_s, 1);
    addEvent(2, wednesday, QString(), u"Pat's day"_s, 2);
    addEvent(3, wednesday, u"11:00"_s, u"Ann's meeting"_s, 1);
    addEvent(4, wednesday, u"11:00"_s, u"Pat's meeting"_s, 2);

    struct Case {
        int user;
        QStringList shown;
    };
    const QList<Case> cases = {
        {0,
         {u"Ann's task (AS - House)"_s, u"Pat's task (O'Brien - House)"_s, u"Ann's day"_s, u"Pat's day"_s,
          u"Ann's meeting (AS - 11:00)"_s, u"Pat's meeting (O'Brien - 11:00)"_s}},
        {2, {u"Pat's task (O'Brien - House)"_s, u"Pat's day"_s, u"Pat's meeting (O'Brien - 11:00)"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        appState().userFilter = c.user;
        show(1);
        QStringList shown = columnTexts(2);
        shown.removeAll(QString());
        shown.sort();
        QStringList expected = c.shown;
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
}

// The number of queries depends on the days and not on the entries: 3 for one day, 11 for five and
// 15 for seven.
TEST_F(AgendaGridTest, AFillRunsTwoQueriesPerDayAndOneMore)
{
    addTask(1, u"2026-12-16"_s, u"Task"_s);
    addEvent(1, wednesday, u"10:00"_s, u"Meeting"_s);
    for (int days : {1, 5, 7}) {
        SCOPED_TRACE(days);
        show(days);
        // Made after show, so that only the statements of the load below are counted.
        const StatementCounter counter(file.db);
        ASSERT_TRUE(mode.LoadWithFilter(QString()));
        // Besides the fill, the mark of the task journal is read.
        const QStringList queries = counter.statements.filter(QRegularExpression(u"^SELECT(?!.*tTacheChange)"_s));
        EXPECT_EQ(queries.size(), 2 * days + 1) << counter.statements.join(u'\n').toStdString();
    }
}

// A failed load must not leave the old rows standing: both the list and the rows of the mode are
// emptied, and the error can be read from the database's error object.
TEST_F(AgendaGridTest, AQueryThatCannotBeReadLeavesTheGridEmpty)
{
    addEvent(1, wednesday, u"10:00"_s, u"Meeting"_s);
    show(5);
    // Makes sure there were rows before, as an empty grid after the failure would otherwise prove
    // nothing.
    ASSERT_GT(list.rowCount(), 0);
    file.exec(u"ALTER TABLE tEvent RENAME COLUMN Temps TO TempsGone"_s);
    EXPECT_FALSE(mode.LoadWithFilter(QString()));
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(mode.rows().empty());
    EXPECT_EQ(file.error.code(), 8);
}

// Two changes take different paths. A new text fits the existing rows, so the row count and the
// selection stay; a move to 19:00 needs an hour that is not there, so the rows are built anew.
TEST_F(AgendaGridTest, TimedRefreshRedrawsChangedCellsInPlaceAndReloadsForNewRows)
{
    addEvent(1, wednesday, u"10:00"_s, u"Meeting"_s);
    show(1);
    const int rows = list.rowCount();
    list.selectRow(3);

    CDbError otherError;
    // The change comes through a second connection, as if another program had written to the same
    // file.
    CGenDatabase other(&otherError);
    ASSERT_EQ(other.OpenDatabase(file.path()), 1);
    ASSERT_EQ(other.Execute(u"UPDATE tEvent SET Event = 'Moved meeting', Alarme = 5 WHERE ID = 1"_s), 1);
    // Moves the program's clock on by six seconds instead of waiting, so that the timed refresh is
    // due.
    CClock::advance(6);
    ASSERT_TRUE(mode.Refresh(false));
    EXPECT_EQ(list.rowCount(), rows);
    EXPECT_EQ(list.cellText(2, 2), u"Moved meeting (AS - 10:00)"_s);
    EXPECT_EQ(list.cellImage(2, 2), 9);
    EXPECT_EQ(list.selectedRow(), 3);

    ASSERT_EQ(other.Execute(u"UPDATE tEvent SET Temps = '19:00' WHERE ID = 1"_s), 1);
    CClock::advance(6);
    ASSERT_TRUE(mode.Refresh(false));
    EXPECT_EQ(timeTexts(), workingHours + QStringList{u"19:00"_s});
    // The eleven working hours take rows 0 to 10, so the added 19:00 is row 11.
    EXPECT_EQ(list.cellText(11, 2), u"Moved meeting (AS - 19:00)"_s);
}

// There is no name until a mode is chosen, and an index out of range is refused without changing
// the current one.
TEST_F(AgendaGridTest, NamesFollowTheNumberOfShownDays)
{
    EXPECT_EQ(mode.Name(), QString());
    const QList<std::pair<int, QString>> cases = {{0, u"AGENDA_1"_s}, {1, u"AGENDA_5"_s}, {2, u"AGENDA_7"_s}};
    for (const auto &[index, name] : cases) {
        ASSERT_TRUE(mode.setModeIndex(index));
        EXPECT_EQ(mode.Name(), name);
    }
    EXPECT_FALSE(mode.setModeIndex(3));
    EXPECT_EQ(mode.Name(), u"AGENDA_7"_s);
}

} // namespace

namespace {

// The agenda sets up the header of a list it shares with other modes. The next mode must find no
// section hidden and each one resizable by the user again.
TEST_F(AgendaGridTest, TheNextListOnTheControlHasColumnsOfItsOwn)
{
    show(7);
    TestTaskMode other;
    other.setListControl(&list);
    other.setHost(&host);
    other.setDatabase(&file.db);
    ASSERT_TRUE(other.SetUpColumns());
    for (int column = 0; column < list.columnCount(); ++column) {
        EXPECT_FALSE(list.header()->isSectionHidden(column)) << column;
        EXPECT_EQ(list.header()->sectionResizeMode(column), QHeaderView::Interactive) << column;
    }
}

} // namespace

namespace {

TEST_F(AgendaTest, TheHoursFitTheirColumnInALargeFont)
{
    QFont large = list.font();
    // The font has to be set before the fill, because the hour column takes its width from the
    // list's font.
    large.setPointSize(18);
    list.setFont(large);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    show(1);
    EXPECT_GE(list.columnWidth(1), list.fontMetrics().horizontalAdvance(u"00:00"_s) + 12) << "not cut to 08...";
}

} // namespace
