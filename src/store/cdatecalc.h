#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

/// Date functions for the values of the data file.
class CDateCalc
{
public:
    virtual ~CDateCalc() = default;

    /// Reads the date and time texts the data file holds: DD?MM?YY,
    /// DD?MM?YYYY, YYYY?MM?DD, each optionally followed by " hh:mm:ss", where
    /// ? is ".", "/" or "-". Two-digit years below 70 are 20YY. Returns 1 and
    /// sets result in local time, or 0 when the text has none of these forms.
    int ParseDateText(const QString &text, QDateTime &result) const;

    /// a - b in whole calendar days; times of day are ignored.
    int DaysBetween(const QDate &a, const QDate &b) const;
    int DaysBetween(const QDateTime &a, const QDateTime &b) const;

    /// The date n calendar days after date (n may be negative), at 00:00:00.
    QDateTime AddDays(const QDateTime &date, int n) const;
    QDate AddDays(const QDate &date, int n) const;

    int DaysInMonth(int year, int month) const;

    /// The day of a text that starts "yyyy-mm-dd", as the data file writes
    /// dates, read at those positions; invalid when the text is shorter than
    /// 8 characters or holds no valid day.
    static QDate dayOfText(const QString &text);
    /// day as the data file writes it, "yyyy-MM-dd"; empty for an invalid day.
    static QString dayText(const QDate &day);
    /// 00:00 of day in local time. The days of a long list's rows are few:
    /// their moments are kept, as each conversion of a local time asks the
    /// C library, which reads the time zone.
    static QDateTime localMidnight(const QDate &day);
};
