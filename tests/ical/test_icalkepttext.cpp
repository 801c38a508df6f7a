// Items of other programs written back: the text each came with is kept,
// and an export changes only what this program owns and the user changed;
// the zones such texts name.
#include "icaltestsupport.h"

#include "ical/cicalexport.h"
#include "ical/cicalimport.h"
#include "qstringprinter.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The clock stands at 18 December 2026, 10:00 during each test, so the items dated January 2027
// lie ahead while a series begun on 1 December 2026 already has occurrences behind it.
class IcalKeptTextTest : public ::testing::Test
{
protected:
    void SetUp() override { CClock::setNow(QDateTime(QDate(2026, 12, 18), QTime(10, 0))); }
    // An invalid moment replaces the fixed one, so the date set above does not outlast the test.
    void TearDown() override { CClock::setNow(QDateTime()); }
};

// The closing line is appended directly, so components has to end with its own CRLF; otherwise
// END:VCALENDAR would be glued to the last property.
QByteArray wrap(const QByteArray &components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Other//EN\r\n" + components + "END:VCALENDAR\r\n";
}

/// The export of everything but the VTODOs of the projects the items lie in.
QByteArray exportText(TestDataFile &file)
{
    // The lookahead keeps a match within one VTODO: without it, a match could begin at a plain
    // task, run past its END:VTODO to the marker of a later project and remove both. The lazy tail
    // stops at the first END:VTODO after the marker. Components span several lines, so the dot has
    // to match line breaks too.
    static const QRegularExpression
        project(u"BEGIN:VTODO\r\n(?:(?!END:VTODO).)*X-PLENVO-KIND:PROJECT\r\n.*?END:VTODO\r\n"_s,
                QRegularExpression::DotMatchesEverythingOption);
    // The pattern works on a QString, hence the way from UTF-8 and back; the callers compare
    // bytes.
    return QString::fromUtf8(exportIcalText(file)).remove(project).toUtf8();
}

// Takes its list by value, so the expected rows of a const test case can be sorted without
// touching the case. rowsOf sorts in the same way, which makes the two lists comparable whatever
// order they were written in.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

/// The moment of a UTC time in local time, as the data file holds it.
QString local(const char *utc)
{
    // The trailing Z makes Qt read the text as UTC, and the conversion lets the tests hold in
    // whatever time zone they run. The result has a fixed width, on which callers rely: left(10)
    // is the date and mid(11) the time. At one hour ahead of UTC, 2027-01-14T10:00:00Z becomes
    // "2027-01-14 11:00", and mid(11) gives "11:00".
    return QDateTime::fromString(QLatin1StringView(utc), Qt::ISODate).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

// Mixes properties that the row takes over with ones that can survive only in the kept text, such
// as the LANGUAGE parameter, the URL and the X- lines. It has no PRIORITY and no VTIMEZONE, and
// the test below relies on both gaps. Its alarms count from the end, 15 January at 17:00: one
// falls at 16:00 that day, the other a day earlier at 17:00.
const QByteArray otherTodo = "BEGIN:VTODO\r\n"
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
    importIcalText(file, wrap(otherTodo));
    // Has to stop the test on failure: the UPDATE further down has no WHERE clause and counts on
    // this being the only task.
    ASSERT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 1);

    // Unchanged, the export writes the text as it came but for the stamp.
    const QList<QByteArray> original = componentLines(asLibicalWrites(wrap(otherTodo)), "VTODO");
    const QByteArray unchanged = exportText(file);
    // The last argument names the properties that may differ. The original went through
    // asLibicalWrites first, so that differences of mere notation do not count as changes.
    EXPECT_TRUE(keepsLines(original, componentLines(unchanged, "VTODO"), {"DTSTAMP"}));
    EXPECT_FALSE(unchanged.contains("PRIORITY")) << "a priority it never had";
    // The imported text names Europe/Berlin without bringing its VTIMEZONE, so the export has to
    // supply the definition itself.
    EXPECT_TRUE(unchanged.contains("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n")) << unchanged.constData();

    // Done: the status with the moment and the percentage; the rest stays,
    // the relative alarm and the second one included.
    file.exec(u"UPDATE tTache SET Status = 2, DateCreate = '2027-01-12 14:35:00'"_s);
    const QByteArray done = exportText(file);
    const QList<QByteArray> written = componentLines(done, "VTODO");
    EXPECT_TRUE(keepsLines(original, written, {"DTSTAMP", "STATUS", "PERCENT-COMPLETE"}));
    EXPECT_TRUE(written.contains("STATUS:COMPLETED"));
    EXPECT_TRUE(written.contains("PERCENT-COMPLETE:100"));
    // The row holds local time, whereas COMPLETED is written in UTC, so the expected moment is
    // converted as well. At one hour ahead of UTC, 14:35 becomes COMPLETED:20270112T133500Z.
    const QDateTime completed = QDateTime(QDate(2027, 1, 12), QTime(14, 35)).toUTC();
    EXPECT_TRUE(written.contains("COMPLETED:" + completed.toString(u"yyyyMMdd'T'HHmmss'Z'"_s).toLatin1()))
        << done.constData();
    EXPECT_EQ(written.count("BEGIN:VALARM"), 2);
}

// Makes two changes one after the other on the same row, first the description and then the time,
// and after each compares the export with the text as first imported. What the first change
// altered therefore stays altered in the second comparison.
TEST_F(IcalKeptTextTest, AnEventWhoseDescriptionChangesKeepsItsEndPlaceAndAttendees)
{
    const QByteArray event = "BEGIN:VEVENT\r\n"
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
    importIcalText(file, wrap(event));
    file.exec(u"UPDATE tEvent SET Description = 'Second draft'"_s);
    const QList<QByteArray> written = componentLines(exportText(file), "VEVENT");
    EXPECT_TRUE(keepsLines(componentLines(asLibicalWrites(wrap(event)), "VEVENT"), written,
                           {"DTSTAMP", "DESCRIPTION", "SEQUENCE"}));
    EXPECT_TRUE(written.contains("DESCRIPTION:Second draft"));
    // The text came with SEQUENCE:3, so one export after a change has to say 4.
    EXPECT_TRUE(written.contains("SEQUENCE:4")) << "a change counts up the sequence";

    // Moved by an hour with its end, as the event dialog moves it: the
    // text's end moves with its start.
    file.exec(u"UPDATE tEvent SET Temps = '%1'"_s.arg(local("2027-01-14T10:00:00Z").mid(11)));
    // The end is a row in a table of its own, so moving the event takes two updates. Start and end
    // both go one hour on, from 09:00 to 10:00 and from 10:30 to 11:30 UTC, which keeps the length
    // at an hour and a half.
    file.exec(u"UPDATE tEventEnd SET Temps = '%1'"_s.arg(local("2027-01-14T11:30:00Z").mid(11)));
    const QList<QByteArray> moved = componentLines(exportText(file), "VEVENT");
    // DESCRIPTION and SEQUENCE are still excepted because the row keeps its second draft; DTSTART
    // and DTEND join them for the move.
    EXPECT_TRUE(keepsLines(componentLines(asLibicalWrites(wrap(event)), "VEVENT"), moved,
                           {"DTSTAMP", "DESCRIPTION", "SEQUENCE", "DTSTART", "DTEND"}));
    EXPECT_TRUE(moved.contains("DTEND:20270114T113000Z")) << moved.join('\n').constData();
}

// Sets two zones side by side. Asia/Kolkata is in the zone database, at +05:30, while the text
// claims +05:00; Newfoundland, spelled like this, has nothing but the rules in the text, at
// -03:30.
TEST_F(IcalKeptTextTest, ATimeZoneRewrittenWithoutItsMinutesDoesNotMoveTheTime)
{
    // Some servers write the VTIMEZONE of a zone of the zone database anew,
    // and lose the minutes of its offset: the zone's own rules hold.
    const QByteArray text =
        wrap("BEGIN:VTIMEZONE\r\nTZID:Asia/Kolkata\r\nBEGIN:STANDARD\r\nDTSTART:20000101T000000\r\n"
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
    // 09:15 at +05:30 is 03:45 UTC. Had the text's +05:00 been believed, the result would be 04:15
    // UTC, half an hour late. For the call below, 09:15 at -03:30 gives 12:45 UTC.
    EXPECT_EQ(file.value(u"SELECT Quand || ' ' || Temps FROM tEvent WHERE Event = 'Standup'"_s),
              local("2027-01-20T03:45:00Z"));
    // A zone of a name of its own is read by the file's rules.
    EXPECT_EQ(file.value(u"SELECT Quand || ' ' || Temps FROM tEvent WHERE Event = 'Call'"_s),
              local("2027-01-20T12:45:00Z"));
}

namespace {

/// The tasks, events and rules of file, a line each, sorted.
QStringList rowsOf(TestDataFile &file)
{
    // Each row becomes one line that starts with its kind, so three tables fit in one comparable
    // list. The ifnull calls matter because in SQL joining NULL to a text gives NULL, which would
    // lose the whole line over one missing name or description.
    QStringList all;
    for (const QString &sql :
         {u"SELECT 'task|' || ifnull(Tache, '') || '|' || Quand || '|' || Status FROM tTache"_s,
          u"SELECT 'event|' || Event || '|' || Quand || ' ' || Temps || '|' || ifnull(Description, '') FROM tEvent"_s,
          u"SELECT 'rule|' || Type || '|' || Tache || '|' || Periodicite || ' ' || Param1 || '|' || Heure "
          "FROM tPeriodique"_s}) {
        std::unique_ptr<CGenRecordSet> rs;
        // ASSERT macros work only in functions that return void, so a failed query is reported
        // here and the function goes on; the test of rs in the loop keeps it from reading a
        // recordset that was never opened.
        EXPECT_EQ(file.db.OpenRecordset(rs, sql), 1) << file.error.message().toStdString();
        while (rs && file.db.Next(rs.get()))
            all.append(rs->GetField(0));
    }
    // Sorting after all three queries makes the list independent of the order in which the
    // database returns rows, so two files filled in different orders compare equal.
    all.sort();
    return all;
}

} // namespace

// Sends each shape through the whole round: import, export, import into a second file, and import
// of the first text again into the same file. The rows have to be the same at each stop, and the
// export has to hold the lines that came in.
TEST_F(IcalKeptTextTest, ShapesOfOtherProgramsImportExportAndImportAgainUnchanged)
{
    // 09:00 in Berlin in January is 08:00 UTC, one hour behind.
    const QString berlin = local("2027-01-15T08:00:00Z");
    // The expected rows of the series follow from their rules. COUNT=4 from 4 January gives the
    // 4th, 11th, 18th and 25th; the EXDATE takes out the 11th and the override moves the 18th from
    // 17:00 to 18:00 UTC, which leaves three rows. UNTIL=20270119 from 5 January gives the 5th,
    // 12th and 19th, each due one day after its start, hence the 6th, 13th and 20th.
    const struct {
        const char *name;
        QByteArray components;
        // Lines in the form rowsOf builds, in whatever order, since they are sorted before
        // comparing. An event without a time leaves a space before the bar, as in "2027-02-01 |".
        QStringList rows;
    } cases[] = {
        {"empty values",
         "BEGIN:VTODO\r\nUID:empty@x\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:\r\nDESCRIPTION:\r\nCATEGORIES:\r\n"
         "X-FOO:\r\nX-BAR;X-P=1:\r\nDUE;VALUE=DATE:20270120\r\nEND:VTODO\r\n",
         {u"task||2027-01-20|1"_s}},
        {"properties of RFC 9253",
         "BEGIN:VTODO\r\nUID:linked@x\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Linked\r\n"
         "RELATED-TO;VALUE=UID:parent@x\r\nCLASS;VALUE=UID:class@x\r\n"
         "LINK;LINKREL=latest-version;VALUE=URI:https://example.org/v2\r\nCONCEPT:https://example.org/c\r\n"
         "END:VTODO\r\n",
         {u"task|Linked||1"_s}},
        {"a time zone after the event that names it",
         "BEGIN:VEVENT\r\nUID:later-zone@x\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Call\r\n"
         "DTSTART;TZID=Europe/Berlin:20270115T090000\r\nEND:VEVENT\r\n"
         "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
         "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
         "END:VTIMEZONE\r\n",
         {u"event|Call|%1|"_s.arg(berlin)}},
        {"a floating time",
         "BEGIN:VEVENT\r\nUID:floating@x\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Lunch\r\n"
         "DTSTART:20270115T123000\r\nEND:VEVENT\r\n",
         {u"event|Lunch|2027-01-15 12:30|"_s}},
        {"days of a conference",
         "BEGIN:VEVENT\r\nUID:conference@x\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Conference\r\n"
         "DTSTART;VALUE=DATE:20270201\r\nDTEND;VALUE=DATE:20270206\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\n",
         {u"event|Conference|2027-02-01 |"_s}},
        {"a series with COUNT, an EXDATE and a changed occurrence",
         "BEGIN:VEVENT\r\nUID:series@x\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Course\r\n"
         "DTSTART:20270104T170000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE:20270111T170000Z\r\n"
         "LOCATION:Hall\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:series@x\r\nDTSTAMP:20261201T080000Z\r\nRECURRENCE-ID:20270118T170000Z\r\n"
         "SUMMARY:Course (moved)\r\nDTSTART:20270118T180000Z\r\nLOCATION:Annex\r\nEND:VEVENT\r\n",
         {u"event|Course (moved)|%1|"_s.arg(local("2027-01-18T18:00:00Z")),
          u"event|Course|%1|"_s.arg(local("2027-01-04T17:00:00Z")),
          u"event|Course|%1|"_s.arg(local("2027-01-25T17:00:00Z"))}},
        {"a series with UNTIL",
         "BEGIN:VTODO\r\nUID:until@x\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Report\r\n"
         "DTSTART;VALUE=DATE:20270105\r\nDUE;VALUE=DATE:20270106\r\nRRULE:FREQ=WEEKLY;UNTIL=20270119\r\n"
         "END:VTODO\r\n",
         {u"task|Report|2027-01-06|1"_s, u"task|Report|2027-01-13|1"_s, u"task|Report|2027-01-20|1"_s}},
        {"several alarms and X- properties",
         "BEGIN:VEVENT\r\nUID:alarms@x\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Flight\r\n"
         "DTSTART:20270120T060000Z\r\nX-MOZ-GENERATION:4\r\nX-APPLE-TRAVEL-ADVISORY-BEHAVIOR:AUTOMATIC\r\n"
         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Pack\r\nTRIGGER:-P1D\r\nEND:VALARM\r\n"
         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Go\r\nTRIGGER:-PT2H\r\nX-WR-ALARMUID:a2\r\nEND:VALARM\r\n"
         "END:VEVENT\r\n",
         {u"event|Flight|%1|"_s.arg(local("2027-01-20T06:00:00Z"))}},
        {"no UID",
         "BEGIN:VTODO\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Without a UID\r\nDUE;VALUE=DATE:20270122\r\n"
         "END:VTODO\r\n"
         "BEGIN:VEVENT\r\nSUMMARY:Also without\r\nDTSTART;VALUE=DATE:20270123\r\nEND:VEVENT\r\n",
         {u"event|Also without|2027-01-23 |"_s, u"task|Without a UID|2027-01-22|1"_s}},
    };
    for (const auto &c : cases) {
        // Adds the name of the case to failure messages, which would otherwise point at the same
        // lines for all cases.
        SCOPED_TRACE(c.name);
        const QByteArray text = wrap(c.components);
        TestDataFile file;
        importIcalText(file, text);
        EXPECT_EQ(rowsOf(file), sorted(c.rows));
        const QByteArray exported = exportText(file);

        // What this program does not own is written as it came; the
        // occurrences of a series go out as the series.
        QList<QByteArray> uids;
        // Collects UIDs in order of appearance and without repeats, because a series and its
        // changed occurrence share one. mid(4) drops the "UID:" prefix.
        for (const QByteArray &line : componentLines(text, "VCALENDAR"))
            if (line.startsWith("UID:") && !uids.contains(line.mid(4)))
                uids.append(line.mid(4));
        for (const char *kind : {"VTODO", "VEVENT"}) {
            const QList<QByteArray> original = componentLines(text, kind);
            if (original.isEmpty())
                continue;
            // value() gives an empty UID in the case that has none, where at() must not be called
            // on an empty list.
            const QByteArray uid = uids.value(0);
            EXPECT_TRUE(keepsLines(original, componentLines(exported, kind, uid), {"DTSTAMP"})) << exported.constData();
        }
        // Guards the way series go out: the case with the EXDATE has three rows but two VEVENTs,
        // the master and its override, and must not leave as three separate events.
        EXPECT_EQ(exported.count("BEGIN:VEVENT") + exported.count("BEGIN:VTODO"),
                  text.count("BEGIN:VEVENT") + text.count("BEGIN:VTODO"))
            << exported.constData();

        // Read again, by another file and by the same one.
        TestDataFile other(u"other.plv"_s);
        importIcalText(other, exported);
        EXPECT_EQ(rowsOf(other), rowsOf(file));
        // Reading the first text a second time has to find the items already there, including
        // those that came without a UID, and so adds nothing.
        const CIcalApplyReport again = importIcalText(file, text);
        EXPECT_EQ(again.added, 0);
        EXPECT_EQ(rowsOf(file), sorted(c.rows));
    }
}

namespace {

// Another program's weekly event of four occurrences.
const QByteArray weeklySeries = "BEGIN:VEVENT\r\nUID:weekly@other\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Choir\r\n"
                                "DTSTART:20270105T180000Z\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nX-OTHER:kept\r\n"
                                "END:VEVENT\r\n";

} // namespace

TEST_F(IcalKeptTextTest, AnOccurrenceRemovedHereGoesOutAsAnExdateOfItsSeries)
{
    const QByteArray &series = weeklySeries;
    TestDataFile file;
    importIcalText(file, wrap(series));
    ASSERT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent"_s), 4);
    // Removes the third occurrence of 5, 12, 19 and 26 January. Quand holds the local date alone,
    // so the date part of the converted moment is what has to match.
    file.exec(u"DELETE FROM tEvent WHERE Quand = '%1'"_s.arg(local("2027-01-19T18:00:00Z").left(10)));
    const QByteArray exported = exportText(file);
    EXPECT_EQ(exported.count("BEGIN:VEVENT"), 1) << exported.constData();
    const QList<QByteArray> master = componentLines(exported, "VEVENT");
    EXPECT_TRUE(master.contains("EXDATE:20270119T180000Z")) << exported.constData();
    // The EXDATE is an extra line, which keepsLines lets pass; the RRULE has to stay as it came.
    // COUNT=4 less the one excluded date gives the three occurrences that the other file reads.
    EXPECT_TRUE(keepsLines(componentLines(wrap(series), "VEVENT"), master, {"DTSTAMP"}));

    // Read elsewhere, the series has three occurrences.
    TestDataFile other(u"other.plv"_s);
    importIcalText(other, exported);
    EXPECT_EQ(other.intValue(u"SELECT COUNT(*) FROM tEvent"_s), 3);
}

TEST_F(IcalKeptTextTest, AnOccurrenceChangedHereGoesOutAsAnOverrideOfItsSeries)
{
    const QByteArray &series = weeklySeries;
    TestDataFile file;
    importIcalText(file, wrap(series));
    ASSERT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent"_s), 4);
    const QString second = local("2027-01-12T18:00:00Z");
    // Changes the name and the time of the second occurrence alone, from 18:00 to 19:00 UTC. It is
    // picked by its local date, which the change leaves as it is.
    file.exec(u"UPDATE tEvent SET Event = 'Choir (church)', Temps = '%1' WHERE Quand = '%2'"_s
                  .arg(local("2027-01-12T19:00:00Z").mid(11), second.left(10)));
    const QByteArray exported = exportText(file);
    EXPECT_EQ(exported.count("BEGIN:VEVENT"), 2) << exported.constData();
    EXPECT_TRUE(keepsLines(componentLines(wrap(series), "VEVENT"), componentLines(exported, "VEVENT"), {"DTSTAMP"}));
    // Cuts the export so that componentLines meets the override first instead of the master. The
    // 200 bytes have to reach back over the override's own BEGIN:VEVENT but not as far as the
    // master's, so the distance depends on the length of the properties in weeklySeries.
    const QList<QByteArray> override = componentLines(exported.mid(exported.indexOf("RECURRENCE-ID") - 200), "VEVENT");
    // RECURRENCE-ID names the moment the series' rule gives, 18:00 UTC, and not the new time of
    // 19:00; by it a reader finds which occurrence is replaced.
    EXPECT_TRUE(override.contains("RECURRENCE-ID:20270112T180000Z")) << exported.constData();
    EXPECT_TRUE(override.contains("SUMMARY:Choir (church)"));

    // Another program (or file) reads the series with its changed occurrence.
    TestDataFile other(u"other.plv"_s);
    importIcalText(other, exported);
    EXPECT_EQ(rowsOf(other), rowsOf(file));
}

TEST_F(IcalKeptTextTest, APeriodicTodoIsDueAfterItsStart)
{
    TestDataFile file;
    fillEveryKind(file);
    const QByteArray text = exportText(file);
    int rules = 0;
    // Cutting the text at each BEGIN:VTODO lets componentLines read the component that starts
    // there; searching on from at + 1 moves past it to the next.
    for (qsizetype at = text.indexOf("BEGIN:VTODO"); at >= 0; at = text.indexOf("BEGIN:VTODO", at + 1)) {
        const QList<QByteArray> lines = componentLines(text.mid(at), "VTODO");
        QByteArray start, due;
        bool periodic = false;
        for (const QByteArray &line : lines) {
            // Taking what follows the first colon skips parameters such as VALUE=DATE, so dates
            // and date-times are read alike.
            if (line.startsWith("DTSTART"))
                start = line.mid(line.indexOf(':') + 1);
            else if (line.startsWith("DUE"))
                due = line.mid(line.indexOf(':') + 1);
            periodic = periodic || line.startsWith("RRULE:");
        }
        if (!periodic)
            continue;
        ++rules;
        // iCalendar writes year, month, day and time in that order and at fixed width, so
        // comparing the bytes compares the moments. A periodic VTODO without a DUE fails as well,
        // since an empty value is greater than nothing.
        EXPECT_GT(due, start) << lines.join('\n').constData();
    }
    // Without this count the test would pass if the export held no periodic VTODO at all.
    EXPECT_EQ(rules, 2);
}

TEST_F(IcalKeptTextTest, LongTextsTheRowHoldsAreKeptAsADigestAndWrittenAsTheyCame)
{
    const QByteArray event =
        "BEGIN:VEVENT\r\nUID:long@other\r\nDTSTAMP:20261201T080000Z\r\n"
        "SUMMARY;LANGUAGE=en:A summary long enough to be kept as a digest\\, with a comma\r\n"
        "DESCRIPTION;ALTREP=\"cid:part1\":A description that runs on over the seventy-five octets of one line "
        "and is folded\r\n"
        "DTSTART:20270114T090000Z\r\nLOCATION:Room 4\r\nEND:VEVENT\r\n";
    TestDataFile file;
    importIcalText(file, wrap(event));
    const QString kept = file.value(u"SELECT Source FROM tIcalSource"_s);
    // The summary's words must be gone from the stored text, since the row already holds them,
    // while a line such as LOCATION is stored word for word. The export below therefore has to
    // rebuild the long lines from the row.
    EXPECT_FALSE(kept.contains(u"long enough"_s)) << kept.toStdString();
    EXPECT_TRUE(kept.contains(u"LOCATION:Room 4"_s));

    const QList<QByteArray> original = componentLines(asLibicalWrites(wrap(event)), "VEVENT");
    EXPECT_TRUE(keepsLines(original, componentLines(exportText(file), "VEVENT"), {"DTSTAMP"}));

    file.exec(u"UPDATE tEvent SET Description = 'Short now'"_s);
    const QList<QByteArray> changed = componentLines(exportText(file), "VEVENT");
    EXPECT_TRUE(keepsLines(original, changed, {"DTSTAMP", "DESCRIPTION"}));
    // The value comes from the row and the ALTREP parameter from the kept text, so a changed
    // description does not lose the parameters it came with.
    EXPECT_TRUE(changed.contains("DESCRIPTION;ALTREP=\"cid:part1\":Short now")) << changed.join('\n').constData();
}

TEST_F(IcalKeptTextTest, OwnedLinesTheRowWritesAlikeAreKeptAsPlaceholdersAndComeBackInTheirPlace)
{
    // A project without a parent passes an empty string, not a null pointer, because the first
    // character of parent is read to decide whether the RELATED-TO line is written.
    const auto project = [](const char *uid, const char *name, const char *parent) -> QByteArray {
        QByteArray text = QByteArray("BEGIN:VTODO\r\nUID:") + uid + "\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:" + name
            + "\r\nX-PLENVO-KIND:PROJECT\r\n";
        if (*parent)
            text += QByteArray("RELATED-TO;RELTYPE=PARENT:") + parent + "\r\n";
        return text + "END:VTODO\r\n";
    };
    const QByteArray projects = project("garden@other", "Garden", "") + project("shed@other", "Shed", "")
        + project("tools@other", "Tools", "shed@other");
    // Lines the row can write are interleaved with foreign ones, so that a line put back in the
    // wrong place shows up in the index checks below.
    const QByteArray task = "BEGIN:VTODO\r\n"
                            "UID:hedge@other\r\n"
                            "DTSTAMP:20261201T080000Z\r\n"
                            "X-OTHER-FIRST:1\r\n"
                            "SUMMARY:Cut the hedge\r\n"
                            "LOCATION;LANGUAGE=de:Hinterhof\r\n"
                            "DESCRIPTION:Both sides\\, and the top\r\n"
                            "PRIORITY:5\r\n"
                            "DUE;VALUE=DATE:20270110\r\n"
                            "STATUS:NEEDS-ACTION\r\n"
                            "CATEGORIES:Garden\r\n"
                            "RELATED-TO;RELTYPE=PARENT:garden@other\r\n"
                            "X-OTHER-LAST;X-WHY=because:yes\r\n"
                            "END:VTODO\r\n";
    TestDataFile file;
    importIcalText(file, wrap(projects + task));
    // Four VTODOs were imported, but the three marked as projects must not become tasks; the later
    // statements on tTache count on a single row.
    ASSERT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 1);
    const QString kept = file.value(u"SELECT Source FROM tIcalSource WHERE UID = 'hedge@other'"_s);
    // None of these values may remain in the stored text, as the row or its project supplies them
    // again on export. Looking up the source by UID keeps the texts of the projects out of the
    // check.
    for (const QString &owned :
         {u"20261201T080000Z"_s, u"Cut the hedge"_s, u"Both sides"_s, u"20270110"_s, u"Garden"_s, u"garden@other"_s})
        EXPECT_FALSE(kept.contains(owned)) << owned.toStdString() << " in " << kept.toStdString();
    EXPECT_TRUE(kept.contains(u"LOCATION;LANGUAGE=de:Hinterhof"_s)) << kept.toStdString();

    const QList<QByteArray> original = componentLines(wrap(task), "VTODO", "hedge@other");
    // Goes to CIcalExport directly because exportText takes no selection, and picks the task by
    // its UID since the output may hold project VTODOs too. It reads the file as it stands at each
    // call, so it serves before and after the update.
    const auto written = [&](CIcalExport::Selection selection = CIcalExport::Selection()) {
        QByteArray out;
        EXPECT_EQ(CIcalExport(file.db).text(selection, &out), CIcalExport::Result::Written);
        return componentLines(out, "VTODO", "hedge@other");
    };
    // As it came, but for the stamp; a writing that links no projects (a
    // few items, as a server is sent them) keeps the link as well.
    CIcalExport::Selection oneTask;
    oneTask.everything = false;
    oneTask.tasks = {file.intValue(u"SELECT ID FROM tTache"_s)};
    for (const CIcalExport::Selection &selection : {CIcalExport::Selection(), oneTask}) {
        const QList<QByteArray> unchanged = written(selection);
        EXPECT_TRUE(keepsLines(original, unchanged, {"DTSTAMP"})) << unchanged.join('\n').constData();
        // keepsLines lets additional lines pass, so the equal size is what shows that nothing was
        // added.
        EXPECT_EQ(unchanged.size(), original.size()) << unchanged.join('\n').constData();
        // Index 2 is the stamp's old place, after BEGIN:VTODO and the UID; its value is new but
        // its position is not.
        EXPECT_TRUE(unchanged.at(2).startsWith("DTSTAMP:")) << unchanged.join('\n').constData();
    }

    // Changed here: the row's values stand where the old ones stood.
    file.exec(u"UPDATE tTache SET Tache = 'Trim the hedge', Importance = 1, Quand = '2027-01-20', "
              "Projet = (SELECT ID FROM tProjet WHERE Nom = 'Tools')"_s);
    const QList<QByteArray> changed = written();
    EXPECT_TRUE(keepsLines(original, changed, {"DTSTAMP", "SUMMARY", "PRIORITY", "DUE", "CATEGORIES", "RELATED-TO"}))
        << changed.join('\n').constData();
    // Pairs of the line as it came and the line expected in its place. The new project shows in
    // two of them: the category takes its name, Tools, and not that of its parent Shed, and the
    // link takes its UID.
    const QList<std::pair<QByteArray, QByteArray>> moved = {
        {"SUMMARY:Cut the hedge", "SUMMARY:Trim the hedge"},
        {"PRIORITY:5", "PRIORITY:1"},
        {"DUE;VALUE=DATE:20270110", "DUE;VALUE=DATE:20270120"},
        {"CATEGORIES:Garden", "CATEGORIES:Tools"},
        {"RELATED-TO;RELTYPE=PARENT:garden@other", "RELATED-TO;RELTYPE=PARENT:tools@other"},
    };
    // The old line is found in the original, so a new line that is missing gives -1 and fails just
    // as a misplaced one does. The summary, for example, has to stand at index 4 in both lists.
    for (const auto &[before, after] : moved)
        EXPECT_EQ(changed.indexOf(after), original.indexOf(before)) << after.constData() << "\n"
                                                                    << changed.join('\n').constData();
    EXPECT_TRUE(changed.contains("DESCRIPTION:Both sides\\, and the top"));
}

// The rule starts on Tuesday 1 December 2026, and the clock stands at the 18th, so the occurrences
// of the 1st, 8th and 15th have passed and the next is due on the 22nd.
TEST_F(IcalKeptTextTest, APeriodicItemKeepsItsOwnAlarmOnceItsFirstOccurrenceHasPassed)
{
    const QByteArray rule = "BEGIN:VTODO\r\n"
                            "UID:bins@other\r\n"
                            "DTSTAMP:20261201T080000Z\r\n"
                            "SUMMARY:Put the bins out\r\n"
                            "DTSTART;VALUE=DATE:20261201\r\n"
                            "RRULE:FREQ=WEEKLY;BYDAY=TU\r\n"
                            "BEGIN:VALARM\r\n"
                            "ACTION:DISPLAY\r\n"
                            "DESCRIPTION:Bins\r\n"
                            "TRIGGER:-PT1H\r\n"
                            "END:VALARM\r\n"
                            "END:VTODO\r\n";
    TestDataFile file;
    importIcalText(file, wrap(rule));
    // Makes sure the import put the alarm on the rule's row, since otherwise switching it off
    // below would prove nothing.
    ASSERT_EQ(file.intValue(u"SELECT COUNT(*) FROM tPeriodique WHERE Alarme <> 0"_s), 1);
    const QList<QByteArray> original = componentLines(wrap(rule), "VTODO");
    const QList<QByteArray> written = componentLines(exportText(file), "VTODO", "bins@other");
    EXPECT_EQ(written.count("BEGIN:VALARM"), 1) << written.join('\n').constData();
    EXPECT_TRUE(written.contains("TRIGGER:-PT1H")) << written.join('\n').constData();

    // With the alarm switched off in the row, the VALARM of the kept text must not come back: the
    // alarm is owned by the row, even though its wording came from elsewhere.
    file.exec(u"UPDATE tPeriodique SET Alarme = 0"_s);
    const QList<QByteArray> silent = componentLines(exportText(file), "VTODO", "bins@other");
    EXPECT_EQ(silent.count("BEGIN:VALARM"), 0) << silent.join('\n').constData();
}
