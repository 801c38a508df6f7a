/*
 * Translates English day and month abbreviations by asking strftime for each name in the current
 * locale and replacing whole words in the text.
 */
#include "localnames.h"

#include <QHash>
#include <QRegularExpression>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

QString cLibraryText(const char *format, const std::tm &parts)
{
    // strftime returns 0 when the result does not fit, which gives an empty text.
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &parts);
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}

QHash<QString, QString> localAbbreviations()
{
    const QStringList days = {u"Sun"_s, u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s};
    const QStringList months = {u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s, u"May"_s, u"Jun"_s,
                                u"Jul"_s, u"Aug"_s, u"Sep"_s, u"Oct"_s, u"Nov"_s, u"Dec"_s};
    QHash<QString, QString> names;
    // The list position is the C library's own number: tm_wday 0 is Sunday, and below tm_mon 0 is
    // January.
    for (int day = 0; day < int(days.size()); ++day) {
        std::tm parts{};
        parts.tm_wday = day;
        names.insert(days.at(day), cLibraryText("%a", parts));
    }
    for (int month = 0; month < int(months.size()); ++month) {
        std::tm parts{};
        parts.tm_mon = month;
        names.insert(months.at(month), cLibraryText("%b", parts));
    }
    return names;
}

} // namespace

QString localNames(const QString &text)
{
    static const QRegularExpression abbreviation(
        u"\\b(Sun|Mon|Tue|Wed|Thu|Fri|Sat|Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\b"_s);
    // Built anew on each call, so a locale changed between calls takes effect.
    const QHash<QString, QString> names = localAbbreviations();
    QString local;
    qsizetype done = 0;
    // Goes once through the original text, so an inserted name is never translated again. In
    // German "Mon 24 Dec" becomes "Mo 24 Dez"; "Monday" stays whole.
    for (const QRegularExpressionMatch &match : abbreviation.globalMatch(text)) {
        local += QStringView(text).mid(done, match.capturedStart() - done);
        local += names.value(match.captured());
        done = match.capturedEnd();
    }
    return local + QStringView(text).mid(done);
}
