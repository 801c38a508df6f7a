// Which days the agenda shows: the week aligned to Monday, the position kept
// between the day and week views, next, before and today, and a new
// calendar day.
#include "agendafixture.h"

#include "localnames.h"
#include "qstringprinter.h"
#include "core/cclock.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// A table of cases drives a new agenda through a series of steps and compares the days it shows.
// Each step stands for one user command, except NextCalendarDay, which only moves the clock.
// Within one agenda the position carries over from step to step, so the order of the steps is part
// of the case. A second test checks that the entries follow the days, also when the move comes
// through RunCommand.
enum class Step { Days1, Days5, Days7, Next, Before, Today, NextCalendarDay };

class AgendaNavigationTest : public AgendaTest
{
protected:
    // The ASSERT macros return from the function they stand in, so it has to be void, and a failed
    // step ends this call but not the loop over the steps.
    void run(CAgendaMode &agenda, Step step)
    {
        switch (step) {
        case Step::Days1:
        case Step::Days5:
        case Step::Days7:
            // SetDays only chooses the view; Activate then fills the list for it.
            agenda.SetDays(step == Step::Days1 ? 1 : step == Step::Days5 ? 5 : 7);
            ASSERT_TRUE(agenda.Activate());
            break;
        case Step::Next:
            ASSERT_TRUE(agenda.NextPeriod());
            break;
        case Step::Before:
            ASSERT_TRUE(agenda.PreviousPeriod());
            break;
        case Step::Today:
            ASSERT_TRUE(agenda.Today());
            break;
        case Step::NextCalendarDay:
            // A full day in seconds. Nothing is reloaded here, so the agenda learns of the new
            // date at the next step.
            CClock::advance(24 * 3600);
            break;
        }
    }

    /// The dates of the day columns, "Today" left as it is.
    QStringList dayHeaders() const { return headerTexts().mid(2); }
};

// Builds a day's title in the C locale, whose names are fixed English ones, and passes it through
// localNames like the literal titles in the grid tests.
QString heading(const QDate &day)
{
    return localNames(QLocale::c().toString(day, u"ddd, dd.MMM.yyyy"_s));
}

TEST_F(AgendaNavigationTest, ShownDaysFollowTheViewsAndCommands)
{
    const QDate sunday(2026, 12, 20);
    const QDate saturday(2026, 12, 19);
    const QDate monday(2026, 12, 14);
    struct Case {
        const char *name;
        QDate today;
        QList<Step> steps;
        QDate first; // the first shown day
        int days;
        int todayColumn; // the day column headed "Today", -1 for none
    };
    // Weeks start at the Monday on or before the current position: four days on from Wednesday the
    // 16th is Sunday the 20th, and the week view goes back to the 14th. A day view opened from a
    // week shows that week's Monday and not today. The position lasts only for the calendar day:
    // after two days forward the agenda is at the 18th, but once the clock reaches the 17th,
    // activating it shows the 17th.
    const QList<Case> cases = {
        {"7 days on a Sunday", sunday, {Step::Days7}, monday, 7, 6},
        {"5 days on a Sunday", sunday, {Step::Days5}, monday, 5, -1},
        {"5 days on a Saturday", saturday, {Step::Days5}, monday, 5, -1},
        {"7 days on a Monday", monday, {Step::Days7}, monday, 7, 0},
        {"day view", wednesday, {Step::Days1}, wednesday, 1, 0},
        {"week from a day view", wednesday, {Step::Days1, Step::Days5}, monday, 5, 2},
        {"day view from a week view", wednesday, {Step::Days7, Step::Days1}, monday, 1, -1},
        {"week from a day view on a Sunday",
         wednesday,
         {Step::Days1, Step::Next, Step::Next, Step::Next, Step::Next, Step::Days5},
         monday,
         5,
         2},
        {"next day", wednesday, {Step::Days1, Step::Next}, wednesday.addDays(1), 1, -1},
        {"day before", wednesday, {Step::Days1, Step::Before, Step::Before}, monday, 1, -1},
        {"next week of 5", wednesday, {Step::Days5, Step::Next}, monday.addDays(7), 5, -1},
        {"week before of 7", wednesday, {Step::Days7, Step::Before}, monday.addDays(-7), 7, -1},
        {"next and back", wednesday, {Step::Days7, Step::Next, Step::Before}, monday, 7, 2},
        {"today after weeks away", wednesday, {Step::Days5, Step::Next, Step::Next, Step::Today}, monday, 5, 2},
        {"today in the day view", wednesday, {Step::Days1, Step::Next, Step::Today}, wednesday, 1, 0},
        {"same day keeps the position",
         wednesday,
         {Step::Days1, Step::Next, Step::Next, Step::Days1},
         wednesday.addDays(2),
         1,
         -1},
        {"a new day starts at today",
         wednesday,
         {Step::Days1, Step::Next, Step::Next, Step::NextCalendarDay, Step::Days1},
         wednesday.addDays(1),
         1,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The date has to be set before the agenda is made and activated, as its first position
        // comes from it.
        setToday(c.today);
        // A new agenda for each case, so that no position is left over from the case before.
        CAgendaMode agenda;
        agenda.setListControl(&list);
        agenda.setHost(&host);
        agenda.setDatabase(&file.db);
        for (Step step : c.steps)
            run(agenda, step);

        EXPECT_EQ(agenda.shownDay(0), c.first);
        EXPECT_EQ(agenda.shownDays(), c.days);
        EXPECT_EQ(agenda.referenceDay(), CClock::today());
        QStringList expected;
        // The column headed Today counts from the first day and not from the first list column, so
        // 2 means Wednesday in a week that starts on Monday.
        for (int d = 0; d < c.days; ++d)
            expected.append(d == c.todayColumn ? u"Today"_s : heading(c.first.addDays(d)));
        EXPECT_EQ(dayHeaders(), expected);
        EXPECT_EQ(list.rowCount(), 11);
    }
}

// The all-day event puts a row above the hours in the first week only. In the next week 08:00 is
// row 0 again, so the 10:00 event is in row 2 and the list is back to 11 rows.
TEST_F(AgendaNavigationTest, NavigationShowsTheEventsOfTheNewDays)
{
    addEvent(1, wednesday.addDays(7), u"10:00"_s, u"Next week"_s);
    addEvent(2, wednesday.addDays(1), QString(), u"Tomorrow"_s);
    show(5);
    EXPECT_EQ(list.cellText(0, 5), u"Tomorrow"_s);
    ASSERT_TRUE(mode.NextPeriod());
    EXPECT_EQ(list.cellText(2, 4), u"Next week (AS - 10:00)"_s);
    EXPECT_EQ(list.rowCount(), 11);
    ASSERT_TRUE(mode.RunCommand(ListCommand::Today));
    EXPECT_EQ(list.cellText(0, 5), u"Tomorrow"_s);
    ASSERT_TRUE(mode.RunCommand(ListCommand::NextPeriod));
    ASSERT_TRUE(mode.RunCommand(ListCommand::PreviousPeriod));
    EXPECT_EQ(mode.shownDay(0), wednesday.addDays(-2));
    // A command that is not one of the agenda's is reported as not handled.
    EXPECT_FALSE(mode.RunCommand(ListCommand::TodoAll));
}

} // namespace
