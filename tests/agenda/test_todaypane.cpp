// The today pane: its own one-day agenda, the clock line, the timed refresh,
// double clicks with the companion pane's refresh, and its layout.
#include "agendafixture.h"

#include "agenda/cdownlistview.h"
#include "appstate/cappstate.h"
#include "localnames.h"
#include "qstringprinter.h"
#include "core/cclock.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimeEdit>

using namespace Qt::StringLiterals;

namespace {

// Fixture with a pane on the test's data file and a counting companion. Tests add tasks and events
// through the base fixture, then read the pane's cells or click into them.
class TodayPaneTest : public AgendaTest
{
protected:
    // The base fixture goes first, since the pane is then given its database. Timed refreshes are
    // switched on here; one test switches them off for a while.
    void SetUp() override
    {
        AgendaTest::SetUp();
        appState().timerWork = true;
        pane.resize(300, 500);
        pane.setCompanion(&companion);
        pane.setDatabase(&file.db);
    }

    // Returns one column from top to bottom, so that a position in the result is also a row number
    // of the list.
    QStringList paneColumn(int column) const
    {
        QStringList texts;
        for (int row = 0; row < pane.listControl()->rowCount(); ++row)
            texts.append(pane.listControl()->cellText(row, column));
        return texts;
    }

    /// Double-clicks the pane's list at cell (row, column), or below the rows
    /// when row is -1, and returns what the dialog opened by it showed, after
    /// cancelling it.
    struct Shown {
        int dialogs = 0;
        QDate date;
        bool allDay = false;
        QString time;
    };
    // With row -1 the list must have at least one row, because the click point is taken from the
    // last one: 10 pixels under its bottom edge, at the centre of the given column.
    Shown doubleClick(int row, int column)
    {
        CRowStyleListCtrl *rows = pane.listControl();
        QPoint at;
        if (row >= 0) {
            at = rows->visualRect(rows->model()->index(row, column)).center();
        } else {
            const QRect last = rows->visualRect(rows->model()->index(rows->rowCount() - 1, column));
            at = QPoint(last.center().x(), last.bottom() + 10);
        }
        Shown shown;
        shown.dialogs = withDialogs([&] { QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, at); },
                                    [&](QDialog &dialog) {
                                        // The fields are read before the click on cancel, which
                                        // ends the dialog.
                                        shown.date = control<QDateEdit>(dialog, u"date"_s)->date();
                                        shown.allDay = control<QCheckBox>(dialog, u"allDay"_s)->isChecked();
                                        shown.time = control<QTimeEdit>(dialog, u"time"_s)->time().toString(u"HH:mm"_s);
                                        control<QPushButton>(dialog, u"cancel"_s)->click();
                                    });
        return shown;
    }

    // Declared before the pane, which is given its address, so that it is destroyed after the
    // pane.
    CountingHost companion;
    CDownListView pane;
};

TEST_F(TodayPaneTest, ShowsTheDayAsTheOneDayAgendaDoes)
{
    // Of the three tasks, the one due today and the overdue one are expected, but not tomorrow's;
    // the event of the next day stays out as well.
    addTask(1, u"2026-12-16"_s, u"Due today"_s);
    addTask(2, u"2026-10-01"_s, u"Long overdue"_s);
    addTask(3, u"2026-12-17"_s, u"Tomorrow"_s);
    addEvent(1, wednesday, QString(), u"Birthday"_s);
    addEvent(2, wednesday, u"07:30"_s, u"Early train"_s);
    addEvent(3, wednesday.addDays(1), u"09:00"_s, u"Not today"_s);

    // A mode the pane does not take is refused and leaves the list empty.
    EXPECT_FALSE(pane.ShowMode(ListModeId::Todo, 0));
    EXPECT_EQ(pane.listControl()->rowCount(), 0);
    ASSERT_TRUE(pane.ShowMode(ListModeId::Agenda, 0));

    CRowStyleListCtrl *rows = pane.listControl();
    EXPECT_EQ(rows->columnCount(), 3);
    EXPECT_EQ(rows->headerText(1), u"Time"_s);
    EXPECT_EQ(rows->headerText(2), u"Today"_s);
    // Sorted before comparing, so the test does not depend on the order of the two tasks among
    // themselves.
    QStringList tasks = paneColumn(2).mid(0, 2);
    tasks.sort();
    EXPECT_EQ(tasks, (QStringList{u"Due today (AS - House)"_s, u"Long overdue (AS - House)"_s}));
    EXPECT_EQ(paneColumn(2).mid(2, 2), (QStringList{u"Birthday"_s, u"Early train (AS - 07:30)"_s}));
    // The hours are read from row 3 on, after two tasks and the all-day event. The 07:30 event is
    // itself in row 3 and stands in the 07:00 line, so it adds no row of its own beside that hour.
    const QStringList hours = {u"07:00"_s, u"08:00"_s, u"09:00"_s, u"10:00"_s, u"11:00"_s, u"12:00"_s,
                               u"13:00"_s, u"14:00"_s, u"15:00"_s, u"16:00"_s, u"17:00"_s, u"18:00"_s};
    EXPECT_EQ(paneColumn(1).mid(3), hours);
    // Row 0 is a task and row 2 the all-day event; the two kinds have different backgrounds.
    EXPECT_EQ(rows->rowStyle(0).background, 1);
    EXPECT_EQ(rows->rowStyle(2).background, 4);

    // The same index again does not rebuild the agenda.
    const CListRow *first = pane.agenda().rows().front().get();
    ASSERT_TRUE(pane.ShowMode(ListModeId::Agenda, 0));
    EXPECT_EQ(pane.agenda().rows().front().get(), first);
    EXPECT_EQ(pane.agenda().owner(), nullptr);
    EXPECT_EQ(pane.agenda().nextClient(), nullptr);
}

TEST_F(TodayPaneTest, ClockLineAndTimedRefresh)
{
    // The clock line is filled by the timer even before any list was shown.
    pane.OnTimer();
    EXPECT_EQ(pane.clockLine()->text(), localNames(u"Week 50: Wed, 16.Dec, 10:00"_s));
    EXPECT_TRUE(pane.clockLine()->isReadOnly());
    EXPECT_TRUE(pane.clockLine()->font().bold());
    ASSERT_TRUE(pane.ShowMode(ListModeId::Agenda, 0));
    // A day without entries of its own has 11 rows here, the base for the row counts that follow.
    ASSERT_EQ(pane.listControl()->rowCount(), 11);

    // Another program adds an event: it shows at the first timed refresh 5
    // seconds after the last read, and not while the lists may not refresh.
    CDbError otherError;
    // A second connection to the same file, so the pane is not told of the insert and can only
    // find it by reading again.
    CGenDatabase other(&otherError);
    ASSERT_EQ(other.OpenDatabase(file.path()), 1);
    ASSERT_EQ(other.Execute(u"INSERT INTO tEvent (Event, Importance, Qui, Quand, Alarme, Temps) "
                            "VALUES ('Call', 2, 1, '2026-12-16', 0, '')"_s),
              1);
    // 3 seconds are under the limit of 5. The next 3 make 6, which would be enough, but timerWork
    // is off by then and the count stays at 11.
    CClock::advance(3);
    pane.OnTimer();
    EXPECT_EQ(pane.listControl()->rowCount(), 11);
    appState().timerWork = false;
    CClock::advance(3);
    pane.OnTimer();
    EXPECT_EQ(pane.listControl()->rowCount(), 11);
    EXPECT_EQ(pane.clockLine()->text(), localNames(u"Week 50: Wed, 16.Dec, 10:00"_s));
    appState().timerWork = true;
    // The steps add up to 3 + 3 + 60 = 66 seconds, so the clock line moves on by one minute and
    // the refresh is due.
    CClock::advance(60);
    pane.OnTimer();
    EXPECT_EQ(pane.clockLine()->text(), localNames(u"Week 50: Wed, 16.Dec, 10:01"_s));
    EXPECT_EQ(paneColumn(2).value(0), u"Call"_s);

    // After midnight the pane stays on its day; the clock moves on.
    CClock::setNow(QDateTime(wednesday.addDays(5), QTime(0, 5)));
    pane.RefreshCurrent();
    pane.OnTimer();
    EXPECT_EQ(pane.agenda().shownDay(0), wednesday);
    EXPECT_EQ(paneColumn(2).value(0), u"Call"_s);
    EXPECT_EQ(pane.clockLine()->text(), localNames(u"Week 51: Mon, 21.Dec, 00:05"_s));
}

TEST_F(TodayPaneTest, RefreshCurrentWaitsUntilThePaneWasShown)
{
    addEvent(1, wednesday, QString(), u"Birthday"_s);
    // The event is already in the file, yet nothing is listed, because no mode was chosen before
    // this call.
    pane.RefreshCurrent();
    EXPECT_EQ(pane.listControl()->rowCount(), 0);
    ASSERT_TRUE(pane.ShowMode(ListModeId::Agenda, 0));
    addEvent(2, wednesday, QString(), u"Fair"_s);
    pane.RefreshCurrent();
    // 11 rows of the empty day plus the two all-day events.
    EXPECT_EQ(pane.listControl()->rowCount(), 13);
}

TEST_F(TodayPaneTest, DoubleClicksCreateEventsForTodayAndRefreshTheCompanion)
{
    // The window must be exposed first, as the clicks are aimed at the rows' places on the screen.
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ASSERT_TRUE(pane.ShowMode(ListModeId::Agenda, 0));
    // The row is looked up by its time, so the test does not rely on how many rows stand above it.
    const int tenOClock = int(paneColumn(1).indexOf(u"10:00"_s));

    const Shown atTen = doubleClick(tenOClock, 2);
    EXPECT_EQ(atTen.dialogs, 1);
    EXPECT_EQ(atTen.date, wednesday);
    EXPECT_FALSE(atTen.allDay);
    EXPECT_EQ(atTen.time, u"10:00"_s);
    // The companion is refreshed although the dialog was cancelled; the second double click brings
    // the count to 2.
    EXPECT_EQ(companion.refreshes, 1);

    const Shown below = doubleClick(-1, 2);
    EXPECT_EQ(below.dialogs, 1);
    EXPECT_EQ(below.date, wednesday);
    // A click under the rows hits no hour, so the dialog proposes an all-day event on the pane's
    // day.
    EXPECT_TRUE(below.allDay);
    EXPECT_EQ(companion.refreshes, 2);
    EXPECT_FALSE(pane.agenda().isEditing());
}

TEST_F(TodayPaneTest, ControlsKeepTheirPlaceInASmallPane)
{
    struct Case {
        QSize size;
        QRect clock;
        QRect list;
    };
    // In the first case the margins are 10: the width is 300 - 20 = 280 and the list's height 400
    // - 45 - 10 = 345. In the second the same sums would give 60 and 5, but the controls stop at
    // 80 wide and 45 high and reach past the pane's edge.
    const QList<Case> cases = {
        {{300, 400}, {10, 10, 280, 20}, {10, 45, 280, 345}},
        {{80, 60}, {10, 10, 80, 20}, {10, 45, 80, 45}},
    };
    for (const Case &c : cases) {
        pane.resize(c.size);
        pane.show();
        QApplication::processEvents();
        EXPECT_EQ(pane.clockLine()->geometry(), c.clock);
        EXPECT_EQ(pane.listControl()->geometry(), c.list);
    }
}

TEST_F(TodayPaneTest, ClockLineShowsWholeInTheTreeColumn)
{
    // The tree column is 200 pixels wide by default, the pane's clock line
    // 20 less; a narrower pane keeps a readable font and shows the beginning.
    const QDateTime wednesdayNight(QDate(2026, 12, 30), QTime(23, 58));
    pane.show();
    // These panes give clock lines of 380, 180 and 160 pixels. The time is set back in each round,
    // so at each width the text changes once more from 23:58 to 23:59.
    for (int paneWidth : {400, 200, 180}) {
        SCOPED_TRACE(paneWidth);
        pane.resize(paneWidth, 300);
        QApplication::processEvents();
        CClock::setNow(wednesdayNight);
        pane.OnTimer();
        CClock::advance(60);
        pane.OnTimer();
        const QLineEdit *clock = pane.clockLine();
        ASSERT_EQ(clock->text(), localNames(u"Week 52: Wed, 30.Dec, 23:59"_s));
        EXPECT_TRUE(clock->font().bold());
        // A line edit shows its text inside the style's frame and 2 pixels
        // more on each side.
        const int frame = clock->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, clock);
        // With a frame of 2 pixels, for example, 2 * (2 + 2) = 8 are taken off, which leaves 172
        // of 180 for the text.
        EXPECT_LE(QFontMetrics(clock->font()).horizontalAdvance(clock->text()), clock->width() - 2 * (frame + 2));
        EXPECT_GE(clock->font().pointSizeF(), 6.0);
    }
    pane.resize(80, 300);
    QApplication::processEvents();
    // At this width the font has reached its lower limit of 6 points. The cursor at 0 keeps the
    // beginning of the text in view.
    EXPECT_EQ(pane.clockLine()->font().pointSizeF(), 6.0);
    EXPECT_EQ(pane.clockLine()->cursorPosition(), 0);
    pane.resize(400, 300);
    QApplication::processEvents();
    EXPECT_GT(pane.clockLine()->font().pointSizeF(), 6.0) << "a wider pane gets the larger font back";
}

} // namespace
