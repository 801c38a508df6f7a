// Items of other programs written back: the text each came with is kept,
// and an export changes only what this program owns and the user changed;
// the zones such texts name.
#include "icaltestsupport.h"

#include "ical/cicalexport.h"
#include "ical/cicalimport.h"
#include "qstringprinter.h"
#include "store/cclock.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class IcalKeptTextTest : public ::testing::Test
{
protected:
    void SetUp() override { CClock::setNow(QDateTime(QDate(2026, 12, 18), QTime(10, 0))); }
    void TearDown() override { CClock::setNow(QDateTime()); }
};

QByteArray wrap(const QByteArray &components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Other//EN\r\n" + components + "END:VCALENDAR\r\n";
}

CIcalApplyReport importText(TestDataFile &file, const QByteArray &text)
{
    CIcalImport importer(file.db);
    CIcalApplyReport report;
    EXPECT_TRUE(importer.loadText(text)) << importer.errorText().toStdString();
    EXPECT_EQ(importer.run(report), CIcalImport::Result::Imported) << importer.errorText().toStdString();
    return report;
}

QByteArray exportText(TestDataFile &file)
{
    CIcalExport exporter(file.db);
    QByteArray text;
    EXPECT_EQ(exporter.text(CIcalExport::Selection(), &text), CIcalExport::Result::Written)
        << exporter.errorText().toStdString();
    return text;
}

/// The moment of a UTC time in local time, as the data file holds it.
QString local(const char *utc)
{
    return QDateTime::fromString(QLatin1StringView(utc), Qt::ISODate).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

const QByteArray otherTodo =
    "BEGIN:VTODO\r\n"
    "UID:todo-of-another-program\r\n"
    "DTSTAMP:20261201T080000Z\r\n"
    "CREATED:20261201T080000Z\r\n"
    "SUMMARY;LANGUAGE=en:Renew the passport\r\n"
    "DTSTART;TZID=Europe/Berlin:20270110T090000\r\n"
    "DUE;TZID=Europe/Berlin:20270115T170000\r\n"
    "LOCATION:Town hall\\, room 2\r\n"
    "URL:https://example.org/passport\r\n"
    "PERCENT-COMPLETE:40\r\n"
    "CATEGORIES:Errands,Papers\r\n"
    "X-OTHER-FLAG;X-WHY=because:yes\r\n"
    "STATUS:NEEDS-ACTION\r\n"
    "BEGIN:VALARM\r\n"
    "ACTION:DISPLAY\r\n"
    "DESCRIPTION:Soon\r\n"
    "TRIGGER;RELATED=END:-PT1H\r\n"
    "END:VALARM\r\n"
    "BEGIN:VALARM\r\n"
    "ACTION:AUDIO\r\n"
    "TRIGGER;RELATED=END:-P1D\r\n"
    "X-OTHER-SOUND:bell\r\n"
    "END:VALARM\r\n"
    "END:VTODO\r\n";

} // namespace

TEST_F(IcalKeptTextTest, ATaskOfAnotherProgramMarkedDoneKeepsEverythingElse)
{
    TestDataFile file;
    importText(file, wrap(otherTodo));
    ASSERT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 1);

    // Unchanged, the export writes the text as it came but for the stamp.
    const QList<QByteArray> original = componentLines(asLibicalWrites(wrap(otherTodo)), "VTODO");
    const QByteArray unchanged = exportText(file);
    EXPECT_TRUE(keepsLines(original, componentLines(unchanged, "VTODO"), {"DTSTAMP"}));
    EXPECT_FALSE(unchanged.contains("PRIORITY")) << "a priority it never had";
    EXPECT_TRUE(unchanged.contains("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n")) << unchanged.constData();

    // Done: the status with the moment and the percentage; the rest stays,
    // the relative alarm and the second one included.
    file.exec(u"UPDATE tTache SET Status = 2, DateCreate = '2027-01-12 14:35:00'"_s);
    const QByteArray done = exportText(file);
    const QList<QByteArray> written = componentLines(done, "VTODO");
    EXPECT_TRUE(keepsLines(original, written, {"DTSTAMP", "STATUS", "PERCENT-COMPLETE"}));
    EXPECT_TRUE(written.contains("STATUS:COMPLETED"));
    EXPECT_TRUE(written.contains("PERCENT-COMPLETE:100"));
    const QDateTime completed = QDateTime(QDate(2027, 1, 12), QTime(14, 35)).toUTC();
    EXPECT_TRUE(written.contains("COMPLETED:" + completed.toString(u"yyyyMMdd'T'HHmmss'Z'"_s).toLatin1()))
        << done.constData();
    EXPECT_EQ(written.count("BEGIN:VALARM"), 2);
}

TEST_F(IcalKeptTextTest, AnEventWhoseDescriptionChangesKeepsItsEndPlaceAndAttendees)
{
    const QByteArray event =
        "BEGIN:VEVENT\r\n"
        "UID:meeting@other\r\n"
        "DTSTAMP:20261201T080000Z\r\n"
        "SEQUENCE:3\r\n"
        "DTSTART:20270114T090000Z\r\n"
        "DTEND:20270114T103000Z\r\n"
        "SUMMARY:Planning\r\n"
        "DESCRIPTION:First draft\r\n"
        "LOCATION:Room 4\r\n"
        "ATTENDEE;CN=Bo Berg;PARTSTAT=ACCEPTED:mailto:bo@example.org\r\n"
        "ORGANIZER;CN=Al:mailto:al@example.org\r\n"
        "END:VEVENT\r\n";
    TestDataFile file;
    importText(file, wrap(event));
    file.exec(u"UPDATE tEvent SET Description = 'Second draft'"_s);
    const QList<QByteArray> written = componentLines(exportText(file), "VEVENT");
    EXPECT_TRUE(keepsLines(componentLines(asLibicalWrites(wrap(event)), "VEVENT"), written, {"DTSTAMP", "DESCRIPTION", "SEQUENCE"}));
    EXPECT_TRUE(written.contains("DESCRIPTION:Second draft"));
    EXPECT_TRUE(written.contains("SEQUENCE:4")) << "a change counts up the sequence";

    // Moved by an hour, the end moves with it.
    file.exec(u"UPDATE tEvent SET Temps = '%1'"_s.arg(local("2027-01-14T10:00:00Z").mid(11)));
    const QList<QByteArray> moved = componentLines(exportText(file), "VEVENT");
    EXPECT_TRUE(keepsLines(componentLines(asLibicalWrites(wrap(event)), "VEVENT"), moved,
                           {"DTSTAMP", "DESCRIPTION", "SEQUENCE", "DTSTART", "DTEND"}));
    EXPECT_TRUE(moved.contains("DTEND:20270114T113000Z")) << moved.join('\n').constData();
}

TEST_F(IcalKeptTextTest, ATimeZoneRewrittenWithoutItsMinutesDoesNotMoveTheTime)
{
    // Some servers write the VTIMEZONE of a zone of the zone database anew,
    // and lose the minutes of its offset: the zone's own rules hold.
    const QByteArray text = wrap(
        "BEGIN:VTIMEZONE\r\nTZID:Asia/Kolkata\r\nBEGIN:STANDARD\r\nDTSTART:20000101T000000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=1\r\nTZNAME:IST\r\nTZOFFSETFROM:+0500\r\nTZOFFSETTO:+0500\r\nEND:STANDARD\r\n"
        "END:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nUID:kolkata\r\nDTSTAMP:20261218T100000Z\r\nDTSTART;TZID=Asia/Kolkata:20270120T091500\r\n"
        "SUMMARY:Standup\r\nEND:VEVENT\r\n"
        "BEGIN:VTIMEZONE\r\nTZID:Newfoundland\r\nBEGIN:STANDARD\r\nDTSTART:20000101T000000\r\n"
        "TZOFFSETFROM:-0330\r\nTZOFFSETTO:-0330\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nUID:own-zone\r\nDTSTAMP:20261218T100000Z\r\nDTSTART;TZID=Newfoundland:20270120T091500\r\n"
        "SUMMARY:Call\r\nEND:VEVENT\r\n");
    TestDataFile file;
    applyText(file, text);
    EXPECT_EQ(file.value(u"SELECT Quand || ' ' || Temps FROM tEvent WHERE Event = 'Standup'"_s),
              local("2027-01-20T03:45:00Z"));
    // A zone of a name of its own is read by the file's rules.
    EXPECT_EQ(file.value(u"SELECT Quand || ' ' || Temps FROM tEvent WHERE Event = 'Call'"_s),
              local("2027-01-20T12:45:00Z"));
}
