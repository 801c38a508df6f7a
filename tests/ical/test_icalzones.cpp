// plenvo --export-ics run as a process in zones of every kind: UTC, offsets
// that are not whole hours, daylight saving. The times written are in UTC
// or carry their zone, never floating, and read back as the same moments.
#include "../shell/plenvorun.h"
#include "icaltestsupport.h"
#include "qstringprinter.h"
#include "testdatafile.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(IcalZones, TimesAreNeverWrittenFloatingAndReadBackAsTheSameMoment)
{
    const struct {
        const char *zone;
        QByteArray start; // the DTSTART written for 09:15 on 2027-01-14 there
    } cases[] = {
        {"UTC", "DTSTART:20270114T091500Z"},
        {"Etc/UTC", "DTSTART:20270114T091500Z"},
        {"Asia/Kolkata", "DTSTART;TZID=Asia/Kolkata:20270114T091500"},
        {"America/St_Johns", "DTSTART;TZID=America/St_Johns:20270114T091500"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        TestDataFile data;
        data.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Me', 'me')"_s);
        data.exec(u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
                  "('Timed', '', 2, 1, '2027-01-14', 0, '09:15'), ('All day', '', 2, 1, '2027-01-15', 0, '')"_s);
        data.db.CloseDatabase();
        PlenvoRun plenvo;
        plenvo.environment.insert(u"TZ"_s, QString::fromLatin1(c.zone));
        const QString ics = data.dir() + u"/out.ics"_s;
        const PlenvoRun::Result exported = plenvo.run({u"--export-ics"_s, ics, data.path()});
        ASSERT_EQ(exported.exitCode, 0) << exported.errors.toStdString();
        QFile file(ics);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const QList<QByteArray> timed = componentLines(text, "VEVENT");
        EXPECT_TRUE(timed.contains(c.start)) << text.constData();
        EXPECT_TRUE(
            componentLines(text.mid(text.indexOf("END:VEVENT")), "VEVENT").contains("DTSTART;VALUE=DATE:20270115"))
            << text.constData();
        if (c.start.contains("TZID=")) {
            const QByteArray zone = "BEGIN:VTIMEZONE\r\nTZID:" + QByteArray(c.zone) + "\r\n";
            EXPECT_TRUE(text.contains(zone)) << text.constData();
        }

        // Read here, in the zone the tests run in, the moment is the same.
        TestDataFile here(u"here.plv"_s);
        applyText(here, text);
        const QDateTime written(QDate(2027, 1, 14), QTime(9, 15), QTimeZone(QByteArray(c.zone)));
        EXPECT_EQ(here.value(u"SELECT Quand || ' ' || Temps FROM tEvent WHERE Event = 'Timed'"_s),
                  written.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s));
    }
}
