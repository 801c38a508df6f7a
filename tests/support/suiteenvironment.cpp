/*
 * Puts the process into one time zone and one locale through environment variables, and registers
 * a test that checks that both took effect. The setter and the test read the same two helpers, so
 * an override from outside changes the setting and the expectation together.
 */
#include "suiteenvironment.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <string>

using namespace Qt::StringLiterals;

namespace {

QByteArray suiteZone()
{
    const QByteArray zone = qgetenv("PLENVO_TEST_TZ");
    return zone.isEmpty() ? "Europe/Paris"_ba : zone;
}

QByteArray suiteLocale()
{
    const QByteArray locale = qgetenv("PLENVO_TEST_LOCALE");
    return locale.isEmpty() ? "C.UTF-8"_ba : locale;
}

class ZoneAndLocaleTest : public ::testing::Test
{
public:
    void TestBody() override
    {
        const QByteArray zoneId = suiteZone();
        const QTimeZone zone(zoneId);
        // An assertion, not an expectation: without a valid zone the offsets compared below would
        // mean nothing.
        ASSERT_TRUE(zone.isValid()) << "the time zone " << zoneId.constData() << " is not installed";
        EXPECT_EQ(QTimeZone::systemTimeZoneId().toStdString(), zoneId.toStdString());
        // Both halves of the year, for the zones with a summer time.
        for (const int month : {1, 7}) {
            // Noon UTC on 15 January and 15 July: for Europe/Paris the offsets are 3600 and 7200
            // seconds.
            const QDateTime instant(QDate(2027, month, 15), QTime(12, 0), Qt::UTC);
            SCOPED_TRACE(instant.toString(Qt::ISODate).toStdString());
            const std::time_t seconds = instant.toSecsSinceEpoch();
            std::tm local{};
            localtime_r(&seconds, &local);
            EXPECT_EQ(local.tm_gmtoff, zone.offsetFromUtc(instant));
            EXPECT_EQ(instant.toLocalTime().offsetFromUtc(), zone.offsetFromUtc(instant));
        }

        const QByteArray localeName = suiteLocale();
        // A null locale only queries the current one and changes nothing.
        const char *cLocale = std::setlocale(LC_ALL, nullptr);
        EXPECT_STREQ(cLocale, localeName.constData()) << "is the locale " << localeName.constData() << " generated?";
        const QString language = QString::fromLatin1(localeName.left(localeName.indexOf('.')));
        EXPECT_EQ(QLocale::system().name().toStdString(), QLocale(language).name().toStdString());
        EXPECT_EQ(QLocale().name().toStdString(), QLocale::system().name().toStdString());
    }
};

} // namespace

void useSuiteZoneAndLocale()
{
    qputenv("TZ", suiteZone());
    // Makes the C library read the new TZ value.
    tzset();
    const QByteArray locale = suiteLocale();
    qputenv("LC_ALL", locale);
    qputenv("LANG", locale);
    // An inherited LANGUAGE could still choose another language for messages than LC_ALL does.
    qunsetenv("LANGUAGE");
}

void registerSuiteEnvironmentTest(const char *programPath)
{
    // The file name becomes the test's name, which keeps the results of several programs apart.
    const std::string program = QFileInfo(QString::fromLocal8Bit(programPath)).fileName().toStdString();
    ::testing::RegisterTest("ZoneAndLocale", program.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test * { return new ZoneAndLocaleTest; });
}
