/*
 * Formats a Qt date and time with the C library's strftime, by way of a std::tm filled field by
 * field.
 */
#include "strftime.h"

#include <ctime>

QString strftimeText(const QString &format, const QDateTime &moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    std::tm parts{};
    // std::tm counts years from 1900, and months and days of the year from 0.
    parts.tm_year = date.year() - 1900;
    parts.tm_mon = date.month() - 1;
    parts.tm_mday = date.day();
    parts.tm_hour = time.hour();
    parts.tm_min = time.minute();
    parts.tm_sec = time.second();
    // Qt numbers Monday 1 to Sunday 7, std::tm Sunday 0 to Saturday 6: 7 % 7 is 0.
    parts.tm_wday = date.dayOfWeek() % 7;
    parts.tm_yday = date.dayOfYear() - 1;
    parts.tm_isdst = -1;

    const QByteArray pattern = format.toLocal8Bit();
    char buffer[512];
    // The length is 0 when the text does not fit the buffer, which gives an empty string.
    const std::size_t length = std::strftime(buffer, sizeof buffer, pattern.constData(), &parts);
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}
