/*
 * Converts between the date texts of the data file and Qt's date types, and counts in calendar
 * days. ParseDateText() accepts several layouts and tells them apart by length and separator,
 * while dayOfText() and dayText() handle the single year-first layout by fixed positions. The only
 * state is the table of local midnights that localMidnight() keeps between calls.
 */
#include "cdatecalc.h"

#include "store/cgenrecordset.h"

#include <iterator>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

int yearOfTwoDigits(int yy)
{
    return yy < 70 ? 2000 + yy : 1900 + yy;
}

bool readNumber(const QString &text, qsizetype from, qsizetype length, int *value)
{
    bool ok = false;
    *value = QStringView(text).mid(from, length).toInt(&ok);
    return ok;
}

} // namespace

int CDateCalc::ParseDateText(const QString &text, QDateTime &result) const
{
    const QString trimmed = text.trimmed();
    // The position of the first separator found later decides whether a text of four-digit year
    // starts with the day or the year.
    qsizetype separator = trimmed.indexOf(u'.');
    if (separator < 0)
        separator = trimmed.indexOf(u'/');
    if (separator < 0)
        separator = trimmed.indexOf(u'-');
    if (separator < 0)
        return 0;

    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool ok = true;
    // The two-digit fields start three characters apart, so from + 3 and from + 6 skip one
    // separator each. An earlier failure is kept in ok and nothing more is read.
    auto readTime = [&](qsizetype from) {
        ok = ok && readNumber(trimmed, from, 2, &hour) && readNumber(trimmed, from + 3, 2, &minute)
            && readNumber(trimmed, from + 6, 2, &second);
    };
    auto readDayFirst = [&](int yearLength) {
        ok = readNumber(trimmed, 0, 2, &day) && readNumber(trimmed, 3, 2, &month)
            && readNumber(trimmed, 6, yearLength, &year);
        if (yearLength == 2)
            year = yearOfTwoDigits(year);
    };
    auto readYearFirst = [&]() {
        ok = readNumber(trimmed, 0, 4, &year) && readNumber(trimmed, 5, 2, &month) && readNumber(trimmed, 8, 2, &day);
    };

    // The length fixes the layout: 8 and 10 are a date with a two- or four-digit year, 17 and 19
    // the same with nine more characters for a blank and the time. In "2024-03-05" the separator
    // is at 4, in "05.03.2024" at 2.
    switch (trimmed.size()) {
    case 8:
        readDayFirst(2);
        break;
    case 17:
        readDayFirst(2);
        readTime(9);
        break;
    case 10:
    case 19:
        if (separator == 2)
            readDayFirst(4);
        else if (separator == 4)
            readYearFirst();
        else
            return 0;
        if (trimmed.size() == 19)
            readTime(11);
        break;
    default:
        return 0;
    }

    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Digits alone are not enough: 31.02.2024 reads well but is no date. result is left untouched
    // in that case.
    if (!ok || !date.isValid() || !time.isValid())
        return 0;
    result = QDateTime(date, time);
    return 1;
}

int CDateCalc::DaysBetween(const QDate &a, const QDate &b) const
{
    // daysTo() counts from its object to its argument, hence the swapped order: 5 March and 1
    // March give 4.
    return int(b.daysTo(a));
}

int CDateCalc::DaysBetween(const QDateTime &a, const QDateTime &b) const
{
    return DaysBetween(a.date(), b.date());
}

QDate CDateCalc::AddDays(const QDate &date, int n) const
{
    return date.addDays(n);
}

QDateTime CDateCalc::AddDays(const QDateTime &date, int n) const
{
    return QDateTime(AddDays(date.date(), n), QTime(0, 0));
}

int CDateCalc::DaysInMonth(int year, int month) const
{
    // A month outside 1 to 12 makes an invalid date, for which Qt returns 0.
    return QDate(year, month, 1).daysInMonth();
}

QDate CDateCalc::dayOfText(const QString &text)
{
    if (text.size() < 8)
        return QDate();
    return QDate(CGenRecordSet::toInt(text.mid(0, 4)), CGenRecordSet::toInt(text.mid(5, 2)),
                 CGenRecordSet::toInt(text.mid(8, 2)));
}

QString CDateCalc::dayText(const QDate &day)
{
    const int year = day.year();
    // The digits below have room for years 1 to 9999 only; other days take Qt's slower way, which
    // gives an empty text for an invalid one.
    if (!day.isValid() || year < 1 || year > 9999)
        return day.toString(u"yyyy-MM-dd"_s);
    // Written digit by digit: QDate::toString reads its format every time.
    const int digits[] =
        {year / 1000, year / 100 % 10, year / 10 % 10, year % 10, -1, day.month() / 10, day.month() % 10,
         -1,          day.day() / 10,  day.day() % 10};
    QString text(int(std::size(digits)), Qt::Uninitialized);
    QChar *out = text.data();
    // -1 stands for a hyphen: 2024-03-05 is held as 2, 0, 2, 4, -1, 0, 3, -1, 0, 5.
    for (int digit : digits)
        *out++ = digit < 0 ? u'-' : QChar(char16_t(u'0' + digit));
    return text;
}

QDateTime CDateCalc::localMidnight(const QDate &day)
{
    static std::unordered_map<qint64, QDateTime> known;
    constexpr std::size_t mostKnown = 20000;
    const auto found = known.find(day.toJulianDay());
    if (found != known.end())
        return found->second;
    // Emptying the whole table bounds its memory. Callers hold copies, so nothing they have is
    // lost.
    if (known.size() >= mostKnown)
        known.clear();
    return known.emplace(day.toJulianDay(), QDateTime(day, QTime(0, 0))).first->second;
}
