/*
 * Checks the date calculations, the strftime formatting and the program's clock, mostly through
 * tables of inputs with their expected results. The cases sit where calendars go wrong: leap
 * years, century years, changes of summer time, two-digit years and malformed texts. The moments
 * are built in local time by one helper. The clock is state shared by the whole program, so its
 * test sets it, moves it on and releases it again.
 */
#include "localnames.h"
#include "storetesthelpers.h"
#include "core/cclock.h"
#include "store/cdatecalc.h"
#include "core/strftime.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Without a time the moment is midnight, and without a given zone QDateTime takes local time.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

} // namespace

TEST(DateCalc, ParseDateTextReadsEveryFormTheFileHolds)
{
    struct Case {
        QString text;
        QDateTime moment; // invalid: the text is refused
    };
    // Numbers need their full width, and a time needs its seconds. With the year last, the day
    // comes before the month: 05.03.01 is 5 March. Two-digit years change century between 69 and
    // 70, so 69 reads as 2069 and 70 as 1970.
    const std::vector<Case> cases = {
        {u"2001-05-03"_s, at(2001, 5, 3)},
        {u"03.05.2001"_s, at(2001, 5, 3)},
        {u"03/05/01"_s, at(2001, 5, 3)},
        {u"03-05-2001"_s, at(2001, 5, 3)},
        {u"03.05.69"_s, at(2069, 5, 3)},
        {u"03.05.70"_s, at(1970, 5, 3)},
        {u"31.12.99"_s, at(1999, 12, 31)},
        {u"01.01.00"_s, at(2000, 1, 1)},
        {u"2001.05.03"_s, at(2001, 5, 3)},
        {u"2001/05/03"_s, at(2001, 5, 3)},
        {u"03.05/2001"_s, at(2001, 5, 3)},
        {u"  2001-05-03 "_s, at(2001, 5, 3)},
        {u"03.05.2001 14:30:00"_s, at(2001, 5, 3, 14, 30)},
        {u"03.05.01 14:30:00"_s, at(2001, 5, 3, 14, 30)},
        {u"05.03.01 14:30:00"_s, at(2001, 3, 5, 14, 30)},
        {u"2001-05-03 14:30:59"_s, at(2001, 5, 3, 14, 30, 59)},
        {u"2001-05-03 00:00:00"_s, at(2001, 5, 3)},
        // refused
        {u"2001/05/03 14:30"_s, {}},
        {u"20010503"_s, {}},
        {u"2001-5-3"_s, {}},
        {u"1.5.2001"_s, {}},
        {u"123.5.2001"_s, {}},
        {u"3.05.20011"_s, {}},
        {u"ab.cd.efgh"_s, {}},
        {u"31.02.2001"_s, {}},
        {u"03.05.2001 25:00:00"_s, {}},
        {QString(), {}},
        {u"        "_s, {}},
    };
    const CDateCalc dates;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // This start value equals none of the expected moments, so a success that did not write
        // the result shows up, as does a refusal that did.
        QDateTime moment = at(1999, 9, 9, 9, 9, 9);
        const int result = dates.ParseDateText(c.text, moment);
        EXPECT_EQ(result, c.moment.isValid() ? 1 : 0);
        if (c.moment.isValid()) {
            EXPECT_EQ(moment, c.moment) << moment.toString(Qt::ISODate).toStdString();
            // Comparing two QDateTime values compares instants, so a result in UTC could pass the
            // line above; the zone is checked on its own.
            EXPECT_EQ(moment.timeSpec(), Qt::LocalTime);
        } else {
            EXPECT_EQ(moment, at(1999, 9, 9, 9, 9, 9)) << "a refused text leaves the date alone";
        }
    }
}

TEST(DateCalc, DaysBetweenCountsCalendarDays)
{
    struct Case {
        QDateTime a, b;
        int days;
    };
    // The time of day plays no part: two minutes across midnight count 1, and 23 hours 59 minutes
    // within a day count 0. From 1901 to 2001 there are 100 * 365 + 25 leap days = 36525. Two days
    // across the start of summer time last 47 hours, which whole blocks of 24 hours would count as
    // 1.
    const std::vector<Case> cases = {
        {at(2001, 5, 3), at(2001, 5, 1), 2},
        {at(2001, 5, 1), at(2001, 5, 3), -2},
        {at(2001, 5, 3), at(2001, 5, 3), 0},
        {at(2001, 5, 3, 0, 1), at(2001, 5, 2, 23, 59), 1},
        {at(2001, 5, 3, 23, 59), at(2001, 5, 3, 0, 0), 0},
        {at(2001, 3, 1), at(2001, 2, 28), 1},
        {at(2004, 3, 1), at(2004, 2, 28), 2},
        {at(2000, 3, 1), at(2000, 2, 28), 2},
        {at(1900, 3, 1), at(1900, 2, 28), 1},
        {at(2100, 3, 1), at(2100, 2, 28), 1},
        {at(2002, 1, 1), at(2001, 1, 1), 365},
        {at(2001, 1, 1), at(1901, 1, 1), 36525},
        {at(2001, 10, 29), at(2001, 10, 27), 2}, // across the end of summer time
        {at(2001, 3, 26), at(2001, 3, 24), 2},   // across its start
    };
    const CDateCalc dates;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.a.toString(Qt::ISODate) + u" - "_s + c.b.toString(Qt::ISODate)).toStdString());
        EXPECT_EQ(dates.DaysBetween(c.a, c.b), c.days);
        EXPECT_EQ(dates.DaysBetween(c.a.date(), c.b.date()), c.days);
    }
}

TEST(DateCalc, AddDaysWalksTheGregorianCalendar)
{
    struct Case {
        QDate from;
        int n;
        QDate to;
    };
    // From 31 January, 32 days use up February first: 28 days in 2001 leave 4, giving 4 March, and
    // 29 days in 2004 leave 3, giving 3 March. The 36524 days are 100 * 365 plus the 24 leap days
    // from 2004 to 2096.
    const std::vector<Case> cases = {
        {QDate(2001, 1, 31), 32, QDate(2001, 3, 4)},     {QDate(2001, 3, 10), -40, QDate(2001, 1, 29)},
        {QDate(2004, 3, 10), -40, QDate(2004, 1, 30)},   {QDate(2004, 1, 31), 32, QDate(2004, 3, 3)},
        {QDate(2001, 5, 3), 0, QDate(2001, 5, 3)},       {QDate(2001, 12, 31), 1, QDate(2002, 1, 1)},
        {QDate(2002, 1, 1), -1, QDate(2001, 12, 31)},    {QDate(2000, 2, 28), 1, QDate(2000, 2, 29)},
        {QDate(1900, 2, 28), 1, QDate(1900, 3, 1)},      {QDate(2100, 2, 28), 1, QDate(2100, 3, 1)},
        {QDate(2001, 1, 1), 36524, QDate(2101, 1, 1)}, // 2100 has no 29 February
        {QDate(2001, 5, 3), -36500, QDate(1901, 5, 28)},
    };
    const CDateCalc dates;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.from.toString(Qt::ISODate) + u" + "_s + QString::number(c.n)).toStdString());
        EXPECT_EQ(dates.AddDays(c.from, c.n), c.to);
        // The form for moments drops the time of day, so 14:30:15 must not survive into the
        // result.
        EXPECT_EQ(dates.AddDays(QDateTime(c.from, QTime(14, 30, 15)), c.n), QDateTime(c.to, QTime(0, 0)))
            << "the result is at midnight";
    }
}

TEST(DateCalc, DaysInMonthFollowsTheGregorianLeapYears)
{
    struct Case {
        int year, month, days;
    };
    // 1900 and 2100 divide by 100 but not by 400, so their February has 28 days; 2000 divides by
    // 400 and has 29.
    const std::vector<Case> cases = {
        {2001, 1, 31},  {2001, 2, 28}, {2001, 3, 31}, {2001, 4, 30}, {2001, 6, 30}, {2001, 9, 30}, {2001, 11, 30},
        {2001, 12, 31}, {2004, 2, 29}, {2000, 2, 29}, {1900, 2, 28}, {2100, 2, 28}, {1996, 2, 29},
    };
    const CDateCalc dates;
    for (const Case &c : cases)
        EXPECT_EQ(dates.DaysInMonth(c.year, c.month), c.days) << c.year << '-' << c.month;
}

TEST(DateCalc, DayOfTextReadsTheStoredDayAtItsPlaces)
{
    const struct {
        // A time after the tenth character is ignored, but the ten places of the day must all be
        // there: "2001-3-5" is refused because its month and day are too short.
        QString text;
        QDate day; // invalid: no day
    } cases[] = {
        {u"2001-03-05"_s, QDate(2001, 3, 5)},
        {u"2001-03-05 14:30"_s, QDate(2001, 3, 5)},
        {u"2024-02-29"_s, QDate(2024, 2, 29)},
        {u"2023-02-29"_s, QDate()},
        {u"2001-13-01"_s, QDate()},
        {u"2001-03-"_s, QDate()},
        {u"2001-3-5"_s, QDate()},
        {QString(), QDate()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CDateCalc::dayOfText(c.text), c.day) << c.text.toStdString();
}

TEST(DateCalc, DayTextWritesTheDayAsTheFileStoresIt)
{
    // The year is padded to four digits, so 999 becomes "0999" and the texts sort like the days.
    // An invalid day gives an empty text.
    const struct {
        QDate day;
        QString text;
    } cases[] = {
        {QDate(2001, 3, 5), u"2001-03-05"_s},   {QDate(2024, 12, 31), u"2024-12-31"_s},
        {QDate(999, 10, 1), u"0999-10-01"_s},   {QDate(1, 1, 1), u"0001-01-01"_s},
        {QDate(9999, 12, 31), u"9999-12-31"_s}, {QDate(), QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CDateCalc::dayText(c.day), c.text) << c.text.toStdString();
        // Reading the text back must give the same day, and the empty text an invalid one.
        EXPECT_EQ(CDateCalc::dayOfText(c.text), c.day) << "read back: " << c.text.toStdString();
    }
    // Outside the years of four digits it writes what Qt writes.
    EXPECT_EQ(CDateCalc::dayText(QDate(12345, 6, 7)), QDate(12345, 6, 7).toString(u"yyyy-MM-dd"_s));
}

TEST(DateCalc, LocalMidnightIsTheStartOfTheDayInLocalTime)
{
    // The two days of 2024 are those on which European clocks change. The last day comes twice in
    // a row, so a repeated call must answer the same.
    for (const QDate &day : {QDate(2024, 3, 31), QDate(2024, 10, 27), QDate(2001, 5, 3), QDate(2001, 5, 3)}) {
        const QDateTime midnight = CDateCalc::localMidnight(day);
        EXPECT_EQ(midnight, QDateTime(day, QTime(0, 0))) << day.toString().toStdString();
        EXPECT_EQ(midnight.timeSpec(), Qt::LocalTime);
    }
}

TEST(Strftime, FormatsAsTheCLibraryDoes)
{
    struct Case {
        QString format;
        QDateTime moment;
        QString text;
    };
    // Day and month names depend on the locale, so those expected texts go through localNames().
    // %W counts weeks from the year's first Monday: 2001 begins on one, and 31 December, 364 days
    // or 52 weeks later, falls in week 53.
    const std::vector<Case> cases = {
        {u"%Y-%m-%d"_s, at(2001, 5, 3), u"2001-05-03"_s},
        {u"%H:%M"_s, at(2001, 5, 3, 9, 5), u"09:05"_s},
        {u"%a, %d.%b.%Y"_s, at(2001, 5, 3), localNames(u"Thu, 03.May.2001"_s)},
        {u"%a, %d.%b.%Y  %H:%M (W%W)"_s, at(2001, 5, 3, 14, 30), localNames(u"Thu, 03.May.2001  14:30 (W18)"_s)},
        {u"%W"_s, at(2001, 1, 1), u"01"_s}, // a Monday
        {u"%W"_s, at(2006, 1, 1), u"00"_s}, // a Sunday before the first Monday
        {u"%W"_s, at(2006, 1, 2), u"01"_s},
        {u"%W"_s, at(2001, 12, 31), u"53"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(strftimeText(c.format, c.moment), c.text) << c.format.toStdString();
}

TEST(Clock, TestsFixTheClockAndMoveItOn)
{
    // Starting 30 seconds before midnight, a step of 45 seconds ends at 00:00:15 the next day, so
    // today() has to follow now().
    const QDateTime fixed = at(2001, 5, 3, 23, 59, 30);
    CClock::setNow(fixed);
    EXPECT_EQ(CClock::now(), fixed);
    EXPECT_EQ(CClock::today(), QDate(2001, 5, 3));
    CClock::advance(45);
    EXPECT_EQ(CClock::now(), at(2001, 5, 4, 0, 0, 15));
    EXPECT_EQ(CClock::today(), QDate(2001, 5, 4));
    // An invalid moment releases the clock. Without this, later tests in the same program would
    // still run in 2001.
    CClock::setNow(QDateTime());
    // The two clocks are read one after the other, hence the tolerance of a few seconds.
    EXPECT_LE(qAbs(CClock::now().secsTo(QDateTime::currentDateTime())), 5) << "back to the system clock";
}
