// Import and export of whole iCalendar files: calendars of the kinds other
// programs write, the faults of bad files, cancelling, and the export
// checked by libical.
#include "icaltestsupport.h"

#include "ical/cicalexport.h"
#include "ical/cicalimport.h"
#include "ical/cicalparsedcalendar.h"
#include "qstringprinter.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"
#include "store/chousekeeping.h"
#include "store/ctransaction.h"
#include "testdatafile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A fixed clock keeps the expected rows stable: the dates stored with the imported rules and the
// occurrences taken over from a series are compared with literal days around 18 December 2026.
class IcalFileTest : public ::testing::Test
{
protected:
    void SetUp() override { CClock::setNow(QDateTime(QDate(2026, 12, 18), QTime(10, 0))); }
    void TearDown() override { CClock::setNow(QDateTime()); }
};

// PLENVO_ICAL_FIXTURES must be defined by the build as a string literal, since QStringLiteral
// accepts nothing else.
QString fixture(const char *name)
{
    return QStringLiteral(PLENVO_ICAL_FIXTURES) + u'/' + QLatin1StringView(name);
}

/// A moment given in UTC, as the data file holds it in local time.
QString local(const char *utc, const char *format = "yyyy-MM-dd HH:mm")
{
    // Lets the expected rows be written in UTC and still hold in whatever zone the test runs.
    // Where local time is two hours ahead on that day, 1996-09-18T14:30:00Z becomes "1996-09-18
    // 16:30".
    return QDateTime::fromString(QLatin1StringView(utc), Qt::ISODate).toLocalTime().toString(QLatin1StringView(format));
}

QStringList column(TestDataFile &file, const QString &sql)
{
    std::unique_ptr<CGenRecordSet> rs;
    EXPECT_EQ(file.db.OpenRecordset(rs, sql), 1) << file.error.message().toStdString();
    QStringList values;
    // The first column of each row. The query is checked with EXPECT, so the function goes on
    // after a failure, and testing rs here then gives an empty list instead of a null dereference.
    while (rs && file.db.Next(rs.get()))
        values.append(rs->GetField(0));
    return values;
}

/// The tasks, events and rules of file, a line each, sorted.
QStringList items(TestDataFile &file)
{
    QStringList all;
    // The alarm is joined with LEFT JOIN so that a task without one keeps its line, ending in an
    // empty field. The project is joined strictly: a task whose project does not exist would be
    // missing from the list.
    all += column(file,
                  u"SELECT 'task|' || t.Tache || '|' || t.Quand || '|' || t.Status || '|' || t.Importance || '|' "
                  "|| p.Nom || '|' || ifnull(a.DateAlarme, '') FROM tTache t JOIN tProjet p ON p.ID = t.Projet "
                  "LEFT JOIN tAlarme a ON a.ID = t.Alarme AND t.Alarme <> 0"_s);
    // Without an alarm the three joined columns are NULL, which makes their concatenation NULL,
    // and the one ifnull around it turns that into an empty field.
    all += column(file,
                  u"SELECT 'event|' || e.Event || '|' || e.Quand || ' ' || e.Temps || '|' || e.Importance || '|' "
                  "|| ifnull(a.DateAlarme || ' ' || a.Periode || ' ' || a.Parametre, '') FROM tEvent e "
                  "LEFT JOIN tAlarme a ON a.ID = e.Alarme AND e.Alarme <> 0"_s);
    all += column(file,
                  u"SELECT 'rule|' || Type || '|' || Tache || '|' || Periodicite || ' ' || Param1 || ' ' || Param2 "
                  "|| '|' || Heure || '|' || Alarme || '|' || DateDerniereCopie FROM tPeriodique"_s);
    all.sort();
    return all;
}

// items() returns its lines sorted, so the expected rows go through the same sort and the case
// tables can list them in a readable order. The list is taken by value because the cases are
// const.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

/// Everything an import may write, to see that a refused one wrote nothing.
QString everything(TestDataFile &file)
{
    // Row counts joined into one text, so that a before and after comparison is a single string.
    // It tells of rows added or removed in the tables an import touches, the generated UIDs and
    // the log included.
    return file.value(u"SELECT (SELECT COUNT(*) FROM tTache) || ',' || (SELECT COUNT(*) FROM tEvent) || ',' || "
                      "(SELECT COUNT(*) FROM tPeriodique) || ',' || (SELECT COUNT(*) FROM tAlarme) || ',' || "
                      "(SELECT COUNT(*) FROM tProjet) || ',' || (SELECT COUNT(*) FROM tCollaborateur) || ',' || "
                      "(SELECT COUNT(*) FROM tIcalUid) || ',' || (SELECT COUNT(*) FROM tLogTache)"_s);
}

/// "UID SUMMARY STATUS" of every VTODO and VEVENT of an exported text, sorted.
QStringList uidsOf(const QByteArray &text)
{
    CIcalComponentPtr calendar(icalparser_parse_string(text.constData()));
    QStringList lines;
    for (const icalcomponent_kind kind : {ICAL_VTODO_COMPONENT, ICAL_VEVENT_COMPONENT}) {
        // libical keeps the position of this walk inside the calendar itself, so the body must not
        // start another walk over the same calendar.
        for (icalcomponent *c = icalcomponent_get_first_component(calendar.get(), kind); c;
             c = icalcomponent_get_next_component(calendar.get(), kind)) {
            const icalproperty_status status = icalcomponent_get_status(c);
            // The summary is cut after decoding, so the cut at 20 counts characters of the QString
            // and does not split a UTF-8 sequence. A component without a status gives an empty
            // field at the end, so the line then ends in a space.
            lines.append(QString::fromUtf8(icalcomponent_get_uid(c)) + u' '
                         + QString::fromUtf8(icalcomponent_get_summary(c)).left(20) + u' '
                         + QString::fromUtf8(status == ICAL_STATUS_NONE ? "" : icalproperty_status_to_string(status)));
        }
    }
    lines.sort();
    return lines;
}

// A file that cannot be opened reads as empty, which the comparisons with an earlier export then
// report as a difference.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(IcalFileTest, CalendarsOfOtherProgramsImport)
{
    // For each file: the summary shown before anything is written, the rows found afterwards as
    // items() prints them, and the number of properties reported as skipped.
    const struct {
        const char *file;
        const char *summary;
        QStringList rows;
        int skippedProperties;
    } cases[] = {
        {"rfc5545.ics",
         "2 events, 2 tasks, 1 periodic event, 1 recurring item to import as occurrences; 1 component skipped",
         QStringList{
             u"event|Festival International de Jazz de Montreal|2007-06-28 |2|"_s,
             u"event|Networld+Interop Conference|%1|2|"_s.arg(local("1996-09-18T14:30:00Z")),
             u"rule|1|Our Blissful Anniversary|3 2 10||0|2026-12-17"_s,
             u"task|Submit Quebec Income Tax Return for 2006|2027-05-01|1|2|FAMILY|"_s,
             u"task|Submit Revised Internal Budget|%1|2|1|Imported|"_s.arg(local("2007-07-09T13:00:00Z", "yyyy-MM-dd")),
         } +
             [] {
                 QStringList calls;
                 // Each occurrence is expected as an event of its own, at 14:00 UTC on Mondays.
                 // The list jumps from 21 December to 11 January: 28 December and 4 January have
                 // no event.
                 for (const char *day : {"2026-12-21", "2027-01-11", "2027-01-18", "2027-01-25", "2027-02-01",
                                         "2027-02-08", "2027-02-15", "2027-02-22", "2027-03-01"})
                     calls.append(u"event|Weekly call|%1|2|"_s.arg(
                         local(QByteArray(QByteArray(day) + "T14:00:00Z").constData())));
                 return calls;
             }(),
         // ORGANIZER, STATUS of an event, TRANSP x2, CLASS x2; on a task
         // CLASS and STATUS are read
         5},
        {"thunderbird.ics",
         "1 event, 1 task",
         {u"event|Zahnarzt mit einem sehr langen Titel, der \u00fcber die Zeilengrenze von f\u00fcnfundsiebzig "
          "Oktetten hinaus gefaltet wird|%1|2|%2 0 30"_s.arg(local("2027-01-14T07:30:00Z"),
                                                             local("2027-01-14T07:00:00Z", "yyyy-MM-dd HH:mm:ss")),
          u"task|Steuererkl\u00e4rung|%1|1|3|Imported|%2"_s.arg(local("2027-01-31T22:59:00Z", "yyyy-MM-dd"),
                                                                local("2027-01-30T22:59:00Z", "yyyy-MM-dd HH:mm:ss"))},
         2},
        {"google.ics", "1 event, 1 periodic event, 1 recurring item to import as occurrences",
         QStringList{u"event|Orphan changed occurrence|%1|2|"_s.arg(local("2027-03-01T08:30:00Z")),
                     u"rule|1|Valentine|3 14 1||0|2027-02-13"_s}
             +
             [] {
                 QStringList standUps;
                 // Five occurrences, one every second day from 5 to 13 January, again as separate
                 // events.
                 for (const char *day : {"2027-01-05", "2027-01-07", "2027-01-09", "2027-01-11", "2027-01-13"})
                     standUps.append(
                         u"event|Stand-up|%1|2|"_s.arg(local(QByteArray(QByteArray(day) + "T09:00:00Z").constData())));
                 return standUps;
             }(),
         3},
        {"outlook.ics",
         "1 event",
         {u"event|Review|%1|2|%2 0 15"_s.arg(local("2027-07-05T09:00:00Z"),
                                             local("2027-07-05T08:45:00Z", "yyyy-MM-dd HH:mm:ss"))},
         4},
        {"apple.ics",
         "1 task, 1 periodic todo",
         {u"rule|0|Water plants|1 0 0||1|2026-12-20"_s, u"task|Buy milk||2|2|Imported|"_s},
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TestDataFile file;
        CIcalImport importer(file.db);
        ASSERT_TRUE(importer.load(fixture(c.file))) << importer.errorText().toStdString();
        // Taken between load and run: the summary has to be right while the data file is still
        // untouched.
        EXPECT_EQ(importer.summary().text(), QString::fromUtf8(c.summary));
        CIcalApplyReport report;
        ASSERT_EQ(importer.run(report), CIcalImport::Result::Imported) << importer.errorText().toStdString();
        // Joined into one text, so that a failure prints the two lists whole instead of two
        // containers.
        EXPECT_EQ(items(file).join(u'\n'), sorted(c.rows).join(u'\n'));
        EXPECT_EQ(report.skippedProperties, c.skippedProperties) << report.notes.join(u'\n').toStdString();
    }
}

TEST_F(IcalFileTest, SummarySaysWhatTheFileHoldsAndWhatIsPresent)
{
    TestDataFile file;
    CIcalImport importer(file.db);
    ASSERT_TRUE(importer.load(fixture("rfc5545.ics")));
    EXPECT_EQ(importer.summary().text(),
              u"2 events, 2 tasks, 1 periodic event, 1 recurring item to import as occurrences; 1 component skipped"_s);
    CIcalApplyReport report;
    ASSERT_EQ(importer.run(report), CIcalImport::Result::Imported);
    // Taken after the first import, since the second one is measured against it.
    const QString before = everything(file);

    CIcalImport again(file.db);
    ASSERT_TRUE(again.load(fixture("rfc5545.ics")));
    // The six present are the 2 events, 2 tasks, 1 periodic event and 1 recurring item of the
    // file; the skipped component is not among them. The other counts still say what the file
    // holds, not what is new.
    EXPECT_EQ(again.summary().text(),
              u"2 events, 2 tasks, 1 periodic event, 1 recurring item to import as "
              "occurrences; 6 already present; 1 component skipped"_s);
    ASSERT_EQ(again.run(report), CIcalImport::Result::Imported);
    // The report object is the one already filled by the first import, so a zero shows that the
    // count belongs to this run alone.
    EXPECT_EQ(report.added, 0);
    EXPECT_EQ(everything(file), before);
}

TEST_F(IcalFileTest, BadFilesNameTheLineAndWriteNothing)
{
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
    const QByteArray good = "BEGIN:VEVENT\r\nUID:a\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20270101T100000\r\n"
                            "SUMMARY:fine\r\nEND:VEVENT\r\n";
    QByteArray nested = head;
    for (int i = 0; i < 20; ++i)
        nested += "BEGIN:X-DEEP\r\n";
    const struct {
        const char *name;
        // Texts with NUL bytes give their length or are put together from pieces, since a plain
        // literal would end at the first NUL. The huge line holds 17 << 20 characters, that is 17
        // MB, just above the limit its message names.
        QByteArray text;
        // Compared in full, wording included. For a file cut short it names two lines: where the
        // text ends and where the component left open began.
        const char *message;
    } cases[] = {
        {"plain text", "Dear all,\nthe meeting is on Monday.\n",
         "line 1: this is not an iCalendar file: it does not begin with BEGIN:VCALENDAR"},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "line 1: this is not an iCalendar file: it does not begin with BEGIN:VCALENDAR"},
        {"a vCard", "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n",
         "line 1: this is not an iCalendar file: it does not begin with BEGIN:VCALENDAR"},
        {"empty", "\r\n\r\n", "the file is empty"},
        {"truncated", head + good + "BEGIN:VTODO\r\nUID:b\r\nSUMMARY:cut he",
         "line 12: the file ends inside BEGIN:VTODO of line 10: is it cut short?"},
        {"truncated calendar", head + good, "line 9: the file ends inside BEGIN:VCALENDAR of line 1: is it cut short?"},
        {"bad date",
         head + good + "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20261345T250000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "line 12: DTSTART holds \"20261345T250000\", which is not a date or time"},
        {"dashed date", head + "BEGIN:VTODO\r\nUID:c\r\nDUE;VALUE=DATE:2026-12-01\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
         "line 6: DUE holds \"2026-12-01\", which is not a date or time"},
        {"30 February",
         head + "BEGIN:VEVENT\r\nUID:c\r\nDTSTART;VALUE=DATE:20270230\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "line 6: DTSTART holds \"20270230\", which is not a date or time"},
        {"bad trigger",
         head
             + "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20270201T100000\r\nBEGIN:VALARM\r\nTRIGGER:soon\r\n"
               "END:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "line 8: TRIGGER holds \"soon\", which is neither a time nor a duration"},
        {"bad rule",
         head
             + "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20270201T100000\r\nRRULE:FREQ=SOMETIMES\r\n"
               "END:VEVENT\r\nEND:VCALENDAR\r\n",
         "line 7: Can't parse as RECUR value in RRULE property. Removing entire property: FREQ=SOMETIMES"},
        {"unbalanced END", head + "BEGIN:VEVENT\r\nUID:c\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
         "line 6: END:VTODO where BEGIN:VEVENT of line 4 is still open"},
        {"END without BEGIN", head + good + "END:VCALENDAR\r\nEND:VEVENT\r\n", "line 11: END:VEVENT without its BEGIN"},
        {"text after the calendar", head + good + "END:VCALENDAR\r\nSUMMARY:stray\r\n",
         "line 11: SUMMARY outside of a VCALENDAR"},
        {"a NUL byte",
         head + "BEGIN:VTODO\r\nSUMMARY:one" + QByteArray(1, '\0') + "two\r\nEND:VTODO\r\n" + good
             + "END:VCALENDAR\r\n",
         "line 5: the line holds a NUL byte, which iCalendar text cannot hold"},
        {"a line that is no property", head + good + "just some words\r\nEND:VCALENDAR\r\n",
         "line 10: not an iCalendar line: \"just some words\""},
        {"deeply nested", nested, "line 11: components are nested more than 8 deep"},
        {"huge line",
         head + "BEGIN:VTODO\r\nSUMMARY:" + QByteArray(17 << 20, 'x') + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
         "line 5: the line is longer than 16 MB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDataFile file;
        file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Me', 'me')"_s);
        const QString before = everything(file);
        const QString path = file.dir() + u"/bad.ics"_s;
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.text);
        // Closed before the import opens the file by its path, so that buffered bytes have reached
        // the disk.
        out.close();
        CIcalImport importer(file.db);
        EXPECT_FALSE(importer.load(path));
        EXPECT_EQ(importer.errorText(), QString::fromUtf8(c.message));
        CIcalApplyReport report;
        // A run after a failed load has nothing to work on: it must say so and leave the tables as
        // they were, not import the part that was read before the fault.
        EXPECT_EQ(importer.run(report), CIcalImport::Result::NothingToImport);
        EXPECT_EQ(everything(file), before);
    }
}

TEST_F(IcalFileTest, AFileLargerThanTheLimitIsNotRead)
{
    TestDataFile file;
    const QString path = file.dir() + u"/huge.ics"_s;
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(out.resize(CIcalImport::largestFile + 1)); // sparse: no disk space used
    out.close();
    CIcalImport importer(file.db);
    EXPECT_FALSE(importer.load(path));
    // The file is one byte over the limit. That byte is lost when sizes are given in whole
    // megabytes, so both figures read 2047.
    EXPECT_EQ(importer.errorText(), u"%1 is too large to import (2047 MB; at most 2047 MB)"_s.arg(path));
}

TEST_F(IcalFileTest, AFailureHalfwayOrACancelWritesNothing)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
    // Numbered from 0 to 999, so 700 tasks stand before "task 700" in the text. That leaves plenty
    // to undo when the trigger below refuses it.
    for (int i = 0; i < 1000; ++i)
        text += "BEGIN:VTODO\r\nUID:t" + QByteArray::number(i) + "\r\nDTSTAMP:20261218T100000Z\r\nSUMMARY:task "
            + QByteArray::number(i) + "\r\nEND:VTODO\r\n";
    text += "END:VCALENDAR\r\n";

    TestDataFile file;
    const QString before = everything(file);
    {
        // The data file refuses the 700th task.
        file.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON tTache WHEN NEW.Tache = 'task 700' "
                  "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"_s);
        CIcalImport importer(file.db);
        ASSERT_TRUE(importer.loadText(text));
        CIcalApplyReport report;
        EXPECT_EQ(importer.run(report), CIcalImport::Result::Failed);
        // The reason given by the database has to reach the user, not just the fact that the
        // import failed.
        EXPECT_TRUE(importer.errorText().contains(u"refused by the test"_s)) << importer.errorText().toStdString();
        EXPECT_EQ(everything(file), before);
        // Removed so that the second import is stopped by the cancel and not by the same refusal.
        file.exec(u"DROP TRIGGER refuse"_s);
    }
    {
        CIcalImport importer(file.db);
        ASSERT_TRUE(importer.loadText(text));
        int calls = 0;
        // Set after loadText, so the calls counted are those of the run. Two calls return true and
        // the third false; the count of exactly 3 checked below shows that the importer does not
        // ask again once it was told to stop.
        importer.setProgress([&](int done, int total) {
            EXPECT_EQ(total, 1000);
            EXPECT_LE(done, total);
            return ++calls < 3;
        });
        CIcalApplyReport report;
        EXPECT_EQ(importer.run(report), CIcalImport::Result::Cancelled);
        EXPECT_EQ(calls, 3);
        EXPECT_EQ(everything(file), before);
    }
}

/// A VTIMEZONE of New York, five hours behind UTC in winter; rule is the
/// RRULE of its standard time.
QByteArray newYork(const QByteArray &rule = "FREQ=YEARLY;BYMONTH=11;BYDAY=1SU")
{
    // The rule goes into the STANDARD part, so a broken one puts a fault inside the time zone
    // rather than in an item. With the default, 09:00 on 15 January falls under the offset -0500
    // and is 14:00 UTC.
    return "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:STANDARD\r\nDTSTART:19701101T020000\r\nRRULE:" + rule
        + "\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\n"
          "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\n"
          "END:VTIMEZONE\r\n";
}

TEST_F(IcalFileTest, ALargeCalendarIsReadInPartsAsAWhole)
{
    // Enough components for several parts, read side by side; the time
    // zone comes after the event that uses it, as some programs write it.
    constexpr int count = 3500;
    // The return type is spelt out so that the sum becomes a QByteArray here, even where Qt is set
    // up to join strings lazily and the result would refer to temporaries.
    const auto task = [](int i, const QByteArray &extra) -> QByteArray {
        return "BEGIN:VTODO\r\nUID:t" + QByteArray::number(i) + "\r\nSUMMARY:task " + QByteArray::number(i) + "\r\n"
            + extra + "END:VTODO\r\n";
    };
    const auto calendar = [&](const QHash<int, QByteArray> &extras, const QByteArray &zoneFirst,
                              const QByteArray &zoneLast) -> QByteArray {
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + zoneFirst;
        for (int i = 0; i < count; ++i) {
            // A task number without an entry in extras gives an empty array, so the task stays
            // plain.
            text += task(i, extras.value(i));
            // The event stands near the start of the text. With the zone in zoneLast, some 3,500
            // components lie between the two, so the part holding the event does not hold its
            // zone.
            if (i == 10)
                text += "BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:call\r\nDTSTART;TZID=America/New_York:20270115T090000\r\n"
                        "END:VEVENT\r\n";
        }
        return text + zoneLast + "END:VCALENDAR\r\n";
    };
    /// "line N: " of the line of text that holds what.
    const auto lineOf = [](const QByteArray &text, const QByteArray &what) -> QString {
        return u"line %1: "_s.arg(text.left(text.indexOf(what)).count('\n') + 1);
    };

    {
        TestDataFile file;
        file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Me', 'me')"_s);
        CIcalImport importer(file.db);
        ASSERT_TRUE(importer.loadText(calendar({}, {}, newYork()))) << importer.errorText().toStdString();
        CIcalApplyReport report;
        ASSERT_EQ(importer.run(report), CIcalImport::Result::Imported) << importer.errorText().toStdString();
        QStringList expected;
        for (int i = 0; i < count; ++i)
            expected.append(u"task %1"_s.arg(i));
        // Sorted by ID, which is the order of insertion: reading the parts side by side must not
        // change the order the file gives.
        EXPECT_EQ(column(file, u"SELECT Tache FROM tTache ORDER BY ID"_s), expected);
        // 09:00 in New York in January is 14:00 UTC. Had the zone at the end been missed, the
        // event would land at another hour wherever local time is not New York's.
        EXPECT_EQ(column(file, u"SELECT Quand || ' ' || Temps FROM tEvent"_s),
                  QStringList{local("2027-01-15T14:00:00Z", "yyyy-MM-dd HH:mm")});
    }

    const QByteArray never = "RRULE:FREQ=NEVER\r\n";
    const QByteArray sometimes = "RRULE:FREQ=SOMETIMES\r\n";
    const QByteArray badZone = newYork("FREQ=RARELY");
    const QByteArray message = "Can't parse as RECUR value in RRULE property. Removing entire property: ";
    // With several faults the message must name the one that stands first in the text, whichever
    // part finds its own first. Tasks 1700 and 3400 lie far apart, and the broken zone is tried
    // before and after the faulty task.
    const struct {
        const char *name;
        QByteArray text;
        QByteArray firstFault; // the text of the line named
        QByteArray value;      // and its RRULE
    } cases[] = {
        {"faults in two parts", calendar({{1700, never}, {3400, sometimes}}, {}, newYork()), never, "FREQ=NEVER"},
        {"a fault in the last part only", calendar({{3400, sometimes}}, newYork(), {}), sometimes, "FREQ=SOMETIMES"},
        {"a time zone before a faulty task", calendar({{3400, sometimes}}, badZone, {}), "RRULE:FREQ=RARELY",
         "FREQ=RARELY"},
        {"a time zone after a faulty task", calendar({{3400, sometimes}}, {}, badZone), sometimes, "FREQ=SOMETIMES"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDataFile file;
        CIcalImport importer(file.db);
        EXPECT_FALSE(importer.loadText(c.text));
        // The line number counts from the start of the whole text, not from that of the part in
        // which the fault was found.
        EXPECT_EQ(importer.errorText(), lineOf(c.text, c.firstFault) + QString::fromUtf8(message + c.value));
    }
}

TEST_F(IcalFileTest, WhatLiesInSeveralBatchesIsImportedInTheOrderItNeeds)
{
    // More text than a batch of components holds, several times over: a
    // changed occurrence comes first and its series last, a task first and
    // the todo it names as its project last.
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
                      "BEGIN:VEVENT\r\nUID:series\r\nRECURRENCE-ID:20270105T090000Z\r\nSUMMARY:moved\r\n"
                      "DTSTART:20270105T150000Z\r\nEND:VEVENT\r\n"
                      "BEGIN:VTODO\r\nUID:child\r\nSUMMARY:in the garden\r\nRELATED-TO:garden\r\nEND:VTODO\r\n";
    const QByteArray filler(200, 'x');
    // Starts at 1 for "in the garden", which is already in the text.
    int tasks = 1;
    // Four times the size of a batch puts the items at the start and those in the tail into
    // different batches, whatever the limit is set to.
    while (text.size() < 4 * CIcalParsedBatch::largestBatch) {
        text += "BEGIN:VTODO\r\nUID:t" + QByteArray::number(tasks) + "\r\nSUMMARY:task\r\nDESCRIPTION:" + filler
            + "\r\nEND:VTODO\r\n";
        ++tasks;
    }
    const QByteArray tail = "BEGIN:VEVENT\r\nUID:series\r\nSUMMARY:standup\r\nDTSTART:20270104T090000Z\r\n"
                            "RRULE:FREQ=DAILY;COUNT=3\r\nEND:VEVENT\r\n"
                            "BEGIN:VTODO\r\nUID:garden\r\nSUMMARY:Garden\r\nEND:VTODO\r\n";
    text += tail + "END:VCALENDAR\r\n";

    TestDataFile file;
    file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Me', 'me')"_s);
    CIcalImport importer(file.db);
    ASSERT_TRUE(importer.loadText(text)) << importer.errorText().toStdString();
    const CIcalImport::Summary summary = importer.summary();
    EXPECT_EQ(summary.projects, 1);
    // Garden is counted as a project here and not as a task, which is why the table holds one row
    // more than this after the run.
    EXPECT_EQ(summary.tasks, tasks);
    EXPECT_EQ(summary.recurring, 1);
    CIcalApplyReport report;
    ASSERT_EQ(importer.run(report), CIcalImport::Result::Imported) << importer.errorText().toStdString();
    EXPECT_EQ(column(file,
                     u"SELECT p.Nom FROM tTache t JOIN tProjet p ON p.ID = t.Projet WHERE t.Tache = "
                     "'in the garden'"_s),
              QStringList{u"Garden"_s});
    // The project, a todo still to do with a child, is also a task in it.
    EXPECT_EQ(column(file, u"SELECT COUNT(*) FROM tTache"_s), QStringList{QString::number(tasks + 1)});
    // COUNT=3 from 4 January gives the 4th, 5th and 6th at 09:00 UTC. The occurrence of the 5th
    // was replaced by "moved" at 15:00, so it must not appear a second time as "standup".
    EXPECT_EQ(column(file, u"SELECT Event || ' ' || Quand || ' ' || Temps FROM tEvent ORDER BY Quand"_s),
              (QStringList{u"standup "_s + local("2027-01-04T09:00:00Z"), u"moved "_s + local("2027-01-05T15:00:00Z"),
                           u"standup "_s + local("2027-01-06T09:00:00Z")}));

    // A fault in the last batch is found before anything is written.
    QByteArray faulty = text;
    faulty.insert(faulty.indexOf("UID:garden"), "RRULE:FREQ=SELDOM\r\n");
    TestDataFile other;
    CIcalImport refused(other.db);
    EXPECT_FALSE(refused.loadText(faulty));
    EXPECT_EQ(refused.errorText(),
              u"line %1: Can't parse as RECUR value in RRULE property. Removing entire property: FREQ=SELDOM"_s.arg(
                  faulty.left(faulty.indexOf("RRULE:FREQ=SELDOM")).count('\n') + 1));
}

TEST_F(IcalFileTest, TheCheckLeavesTheTransactionsOfTheFileAsItFoundThem)
{
    // More components than the check reads in one read transaction.
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
    for (int i = 0; i < 1200; ++i)
        text += "BEGIN:VTODO\r\nUID:t" + QByteArray::number(i) + "\r\nSUMMARY:task\r\nEND:VTODO\r\n";
    text += "END:VCALENDAR\r\n";
    const struct {
        const char *name;
        bool enclosing;
    } cases[] = {{"on its own", false}, {"inside a transaction of the caller", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDataFile file;
        // Holds a transaction in the second case and nothing in the first. Declared after file, so
        // it ends before the data file it belongs to is destroyed.
        std::optional<CTransaction> caller;
        if (c.enclosing)
            caller.emplace(file.db);
        CIcalImport importer(file.db);
        ASSERT_TRUE(importer.loadText(text)) << importer.errorText().toStdString();
        EXPECT_EQ(importer.summary().tasks, 1200);
        // SQLite reports autocommit as 0 while a transaction is open. On its own, the check must
        // have closed what it opened; inside the caller's transaction, it must not have ended that
        // one.
        EXPECT_EQ(sqlite3_get_autocommit(file.db.handle()) == 0, c.enclosing);
    }
}

TEST(IcalBatches, ComponentsAreCutIntoBatchesOfBoundedText)
{
    constexpr qsizetype most = CIcalParsedBatch::largestBatch;
    const struct {
        const char *name;
        std::vector<qsizetype> sizes;
        // Pairs of first index and the index after the last, so {0, 2} holds components 0 and 1.
        // The limit itself still fits: two halves fill a batch and the next component opens
        // another. A component larger than the limit is not cut but gets a batch to itself.
        std::vector<std::pair<size_t, size_t>> batches;
    } cases[] = {
        {"none", {}, {}},
        {"one small", {10}, {{0, 1}}},
        {"exactly full", {most / 2, most / 2, 1}, {{0, 2}, {2, 3}}},
        {"a large one alone", {1, most * 2, 1}, {{0, 1}, {1, 2}, {2, 3}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<size_t, size_t>> made;
        EXPECT_TRUE(forEachBatch(
            c.sizes.size(), [&](size_t i) { return c.sizes[i]; },
            [&](size_t from, size_t until) {
                made.emplace_back(from, until);
                return true;
            }));
        EXPECT_EQ(made, c.batches);
    }
    // Stopped by take, it says so and takes no more.
    int taken = 0;
    // Three components of full size would make three batches; the false from the first call has to
    // end the walk there.
    EXPECT_FALSE(forEachBatch(
        3, [](size_t) { return most; },
        [&](size_t, size_t) {
            ++taken;
            return false;
        }));
    EXPECT_EQ(taken, 1);
}

TEST_F(IcalFileTest, ALargeImportKeepsTheIndexesDoneOrCancelled)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
    // Exactly the number from which an import counts as large, so the path that sets the indexes
    // aside is taken; the event below adds one more item.
    for (int i = 0; i < CIcalImport::largeImport; ++i)
        text += "BEGIN:VTODO\r\nUID:t" + QByteArray::number(i) + "\r\nDTSTAMP:20261218T100000Z\r\nSUMMARY:task "
            + QByteArray::number(i) + "\r\nDUE;VALUE=DATE:20270105\r\nEND:VTODO\r\n";
    text += "BEGIN:VEVENT\r\nUID:e1\r\nDTSTAMP:20261218T100000Z\r\nSUMMARY:event\r\n"
            "DTSTART;VALUE=DATE:20270106\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have no SQL text and are left
    // out. Comparing name and SQL also shows an index that came back with another definition.
    const QString indexes = u"SELECT name || ' ' || sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                            "ORDER BY name"_s;

    TestDataFile file;
    const QStringList before = column(file, indexes);
    // Without an index on tTache at the start, the comparisons below would hold even if the import
    // lost them.
    ASSERT_FALSE(before.filter(u"tTache"_s).isEmpty());
    {
        CIcalImport importer(file.db);
        ASSERT_TRUE(importer.loadText(text));
        CIcalApplyReport report;
        ASSERT_EQ(importer.run(report), CIcalImport::Result::Imported) << importer.errorText().toStdString();
        EXPECT_EQ(report.tasks, CIcalImport::largeImport);
        EXPECT_EQ(report.events, 1);
        EXPECT_EQ(report.added, CIcalImport::largeImport + 1);
    }
    EXPECT_EQ(column(file, indexes), before);
    EXPECT_EQ(column(file, u"SELECT COUNT(*) FROM tTache WHERE Quand = '2027-01-05'"_s),
              QStringList{QString::number(CIcalImport::largeImport)});
    const QString imported = everything(file);
    {
        // The tables now hold as many rows as the file: the next import
        // of it sets the indexes aside again, and its cancel puts them back.
        CIcalImport importer(file.db);
        ASSERT_TRUE(importer.loadText(text));
        // Stops once half of the items are done, so the cancel falls in the middle of the writing
        // and not before it.
        importer.setProgress([](int done, int) { return done < CIcalImport::largeImport / 2; });
        CIcalApplyReport report;
        EXPECT_EQ(importer.run(report), CIcalImport::Result::Cancelled);
    }
    EXPECT_EQ(column(file, indexes), before);
    // Measured against the state after the first import: the cancel must undo its own changes
    // without touching what was imported earlier.
    EXPECT_EQ(everything(file), imported);
}

TEST_F(IcalFileTest, ExportWritesAFileLibicalAcceptsAndACancelWritesNothing)
{
    TestDataFile source;
    fillEveryKind(source);
    const QString path = source.dir() + u"/out.ics"_s;
    {
        CIcalExport exporter(source.db);
        // The log is left out unless asked for; withLog brings its tasks into the file, so the
        // later comparison of source and target covers them too.
        CIcalExport::Selection everythingAndLog;
        everythingAndLog.withLog = true;
        ASSERT_EQ(exporter.write(path, everythingAndLog), CIcalExport::Result::Written)
            << exporter.errorText().toStdString();
        EXPECT_EQ(exporter.written(), 12);
    }
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_TRUE(text.endsWith("END:VCALENDAR\r\n"));
    const QStringList errors = libicalErrors(text);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Splitting at the line feed leaves the carriage return on each piece, so 75 octets of text
    // count as 76.
    for (const QByteArray &line : text.split('\n'))
        EXPECT_LE(line.size(), 76) << "lines are folded at 75 octets";

    TestDataFile target(u"target.plv"_s);
    CIcalImport importer(target.db);
    ASSERT_TRUE(importer.load(path)) << importer.errorText().toStdString();
    CIcalApplyReport report;
    ASSERT_EQ(importer.run(report), CIcalImport::Result::Imported);
    // The rows are compared with links turned into names, since the two data files number their
    // rows independently.
    EXPECT_EQ(mappedRows(target).join(u'\n'), mappedRows(source).join(u'\n'));

    // A cancelled export leaves the earlier file and gives out no UID.
    TestDataFile fresh(u"fresh.plv"_s);
    fillEveryKind(fresh);
    // Adds 2000 events in one statement, so that the export is long enough to report progress; a
    // callback that is not called could not cancel it.
    fresh.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               "INSERT INTO tEvent (Event, Importance, Qui, Quand, Alarme, Temps) "
               "SELECT 'e', 2, 1, '2027-01-01', 0, '' FROM n"_s);
    CIcalExport cancelled(fresh.db);
    cancelled.setProgress([](int, int) { return false; });
    EXPECT_EQ(cancelled.write(path, CIcalExport::Selection()), CIcalExport::Result::Cancelled);
    // The path is that of the export made above. Its content must be the old text to the byte,
    // neither emptied nor half replaced.
    EXPECT_EQ(readAll(path), text);
    EXPECT_EQ(fresh.intValue(u"SELECT COUNT(*) FROM tIcalUid"_s), 0);
    // Looks for a partly written file left beside the target. QDir::Hidden is needed because names
    // that begin with a dot are hidden on Unix.
    EXPECT_EQ(QDir(source.dir()).entryList(QDir::Hidden | QDir::Files).filter(u".out.ics"_s), QStringList());
}

TEST_F(IcalFileTest, ExportOfTheListShownHoldsOnlyItsItems)
{
    TestDataFile source;
    fillEveryKind(source);
    CIcalExport exporter(source.db);
    CIcalExport::Selection shown;
    // Switches from the whole data file to the IDs listed; whatever is not listed, rules and log
    // included, has to stay out.
    shown.everything = false;
    shown.tasks = {source.intValue(u"SELECT ID FROM tTache WHERE Tache = 'Marked'"_s)};
    shown.events = {source.intValue(u"SELECT ID FROM tEvent WHERE Event = 'All day'"_s)};
    QByteArray text;
    ASSERT_EQ(exporter.text(shown, &text), CIcalExport::Result::Written);
    EXPECT_EQ(exporter.written(), 2);
    EXPECT_EQ(text.count("BEGIN:VTODO"), 1);
    EXPECT_EQ(text.count("BEGIN:VEVENT"), 1);
    EXPECT_TRUE(text.contains("SUMMARY:Marked"));
    EXPECT_TRUE(text.contains("SUMMARY:All day"));

    TestDataFile empty(u"empty.plv"_s);
    CIcalExport nothing(empty.db);
    EXPECT_EQ(nothing.text(CIcalExport::Selection(), &text), CIcalExport::Result::NothingToExport);
    // An export that finds nothing to write must not leave UIDs behind either.
    EXPECT_EQ(empty.intValue(u"SELECT COUNT(*) FROM tIcalUid"_s), 0);
}

TEST_F(IcalFileTest, ATaskCopiedToTheLogKeepsItsUidAndIsExportedCompleted)
{
    TestDataFile source;
    fillEveryKind(source);
    // Set back to open first, so that the earlier export shows the task as NEEDS-ACTION and the
    // change to COMPLETED can be seen.
    source.exec(u"UPDATE tTache SET Status = 1 WHERE Tache = 'Done one'"_s);
    CIcalExport::Selection everythingAndLog;
    everythingAndLog.withLog = true;
    QByteArray before;
    ASSERT_EQ(CIcalExport(source.db).text(everythingAndLog, &before), CIcalExport::Result::Written);

    source.exec(u"UPDATE tTache SET Status = 2 WHERE Tache = 'Done one'"_s);
    ASSERT_TRUE(CHousekeeping(source.db).CopyToLog()) << source.error.message().toStdString();
    // Both tasks have left the task table, so whatever the second export says of them comes from
    // the log.
    EXPECT_EQ(source.intValue(u"SELECT COUNT(*) FROM tTache WHERE Tache IN ('Done one', 'Marked')"_s), 0);
    QByteArray after;
    ASSERT_EQ(CIcalExport(source.db).text(everythingAndLog, &after), CIcalExport::Result::Written);

    // Every item has the UID it had; the task now in the log is completed.
    QStringList expected = uidsOf(before);
    // Kind 3 links a UID to a row of the log. The join checks at the same time that the UID
    // followed the task there, as the row has a new table and may have a new ID.
    const QString doneUid = source.value(u"SELECT u.UID FROM tIcalUid u JOIN tLogTache l ON l.ID = u.ItemID "
                                         "WHERE u.Kind = 3 AND l.Tache = 'Done one'"_s);
    ASSERT_FALSE(doneUid.isEmpty());
    const qsizetype open = expected.indexOf(doneUid + u" Done one NEEDS-ACTION"_s);
    ASSERT_GE(open, 0) << before.toStdString();
    // One line of the earlier list is changed and the rest is kept, so the final comparison also
    // shows that no other item lost its UID, summary or status. Sorting again restores the order
    // uidsOf gives.
    expected[open] = doneUid + u" Done one COMPLETED"_s;
    expected.sort();
    EXPECT_EQ(uidsOf(after), expected);
}

TEST_F(IcalFileTest, ValidFilesImportAsTheyMeanAndSayWhatTheySkip)
{
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
    const struct {
        const char *name;
        QByteArray components;
        QStringList rows; // as items() gives them
        int added;
        // Fragments looked for in the joined notes, not whole notes. An empty list checks nothing
        // about them.
        QStringList notes; // each in some note of the report
    } cases[] = {
        {"properties that do not map are skipped and named",
         "BEGIN:VTODO\r\nUID:t\r\nSUMMARY:Linked\r\nRELATED-TO;VALUE=UID:parent\r\nCLASS;VALUE=UID:x\r\n"
         "LOCATION:Hall\r\nLOCATION:Annex\r\nX-FOO:\r\nEND:VTODO\r\n"
         "BEGIN:VJOURNAL\r\nUID:j\r\nSUMMARY:diary\r\nEND:VJOURNAL\r\n"
         "BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:Conference\r\nDTSTART;VALUE=DATE:20270201\r\n"
         "DTEND;VALUE=DATE:20270206\r\nEND:VEVENT\r\n",
         {u"event|Conference|2027-02-01 |2|"_s, u"task|Linked||1|2|Imported|"_s},
         2,
         {u"CLASS, LOCATION (2), VJOURNAL, X-"_s}},
        {"an event without a start says so",
         "BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:Somewhen\r\nEND:VEVENT\r\n",
         {},
         0,
         {u"\"Somewhen\": an event without a start was skipped"_s}},
        {"COMPLETED beside NEEDS-ACTION is not done",
         "BEGIN:VTODO\r\nUID:a\r\nSUMMARY:Again\r\nSTATUS:NEEDS-ACTION\r\nCOMPLETED:20261201T100000Z\r\nEND:VTODO\r\n"
         "BEGIN:VTODO\r\nUID:b\r\nSUMMARY:Done\r\nCOMPLETED:20261201T100000Z\r\nEND:VTODO\r\n"
         "BEGIN:VTODO\r\nUID:c\r\nSUMMARY:All of it\r\nPERCENT-COMPLETE:100\r\nEND:VTODO\r\n",
         {u"task|Again||1|2|Imported|"_s, u"task|All of it||2|2|Imported|"_s, u"task|Done||2|2|Imported|"_s},
         3,
         {}},
        {"spaces around a summary and a UID are kept",
         "BEGIN:VTODO\r\nUID: spaced \r\nSUMMARY:  indented, and after  \r\nEND:VTODO\r\n",
         {u"task|  indented, and after  ||1|2|Imported|"_s},
         1,
         {}},
        {"one UID twice is reported",
         "BEGIN:VTODO\r\nUID:twice\r\nSUMMARY:First\r\nEND:VTODO\r\n"
         "BEGIN:VTODO\r\nUID:twice\r\nSUMMARY:Second\r\nEND:VTODO\r\n",
         {u"task|Second||1|2|Imported|"_s},
         1,
         {u"\"Second\": the UID twice names an item before it in the file, which this one replaced"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDataFile file;
        file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Me', 'me')"_s);
        CIcalImport importer(file.db);
        ASSERT_TRUE(importer.loadText(head + c.components + "END:VCALENDAR\r\n")) << importer.errorText().toStdString();
        CIcalApplyReport report;
        // The result is not compared: one case has nothing it can import, and the rows, the count
        // and the notes say what is expected there.
        importer.run(report);
        EXPECT_EQ(items(file).join(u'\n'), sorted(c.rows).join(u'\n'));
        EXPECT_EQ(report.added, c.added);
        const QString notes = report.notes.join(u'\n');
        for (const QString &note : c.notes)
            EXPECT_TRUE(notes.contains(note)) << notes.toStdString();
    }
    // The UID kept with its spaces names the item in the next import.
    TestDataFile file;
    file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Me', 'me')"_s);
    // The first round adds the item; the second must find it by " spaced " and add nothing. If the
    // spaces were dropped on one side alone, the UIDs would differ and the task would be there
    // twice.
    for (int round = 0; round < 2; ++round) {
        CIcalImport importer(file.db);
        ASSERT_TRUE(
            importer.loadText(head + "BEGIN:VTODO\r\nUID: spaced \r\nSUMMARY:x\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"));
        CIcalApplyReport report;
        importer.run(report);
        EXPECT_EQ(report.added, round == 0 ? 1 : 0);
    }
    EXPECT_EQ(file.value(u"SELECT UID FROM tIcalUid"_s), u" spaced "_s);
}

TEST_F(IcalFileTest, TheFirstExportGivesEachItemItsUidOnceAndLaterOnesKeepIt)
{
    TestDataFile file;
    fillEveryKind(file);
    // One task has its UID before the first export, as after an import from elsewhere. The export
    // has to use it and give new ones to the other items.
    file.exec(u"INSERT INTO tIcalUid (Kind, ItemID, UID, Recurrence) "
              "SELECT 0, MIN(ID), 'given-before@other', '' FROM tTache"_s);
    // The inner query fixes the order, so that the text after the second export can be compared
    // directly with that after the first.
    const QString rows = u"SELECT group_concat(Kind || ':' || ItemID || '=' || UID, ',') FROM "
                         "(SELECT * FROM tIcalUid ORDER BY Kind, ItemID)"_s;
    const QByteArray first = exportIcalText(file);
    const QString given = file.value(rows);
    for (const auto &[table, kind] : {std::pair{u"tTache"_s, 0}, std::pair{u"tEvent"_s, 1}}) {
        SCOPED_TRACE(table.toStdString());
        // No item is without a UID, and the next check, on equal counts, shows that none has two
        // and that no entry is left without an item.
        EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM %1 WHERE ID NOT IN "
                                "(SELECT ItemID FROM tIcalUid WHERE Kind = %2)"_s.arg(table)
                                    .arg(kind)),
                  0);
        EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tIcalUid WHERE Kind = %1"_s.arg(kind)),
                  file.intValue(u"SELECT COUNT(*) FROM %1"_s.arg(table)));
    }
    // Taken over the whole table, so a UID shared between a task and an event would be found as
    // well.
    EXPECT_EQ(file.intValue(u"SELECT COUNT(DISTINCT UID) FROM tIcalUid"_s),
              file.intValue(u"SELECT COUNT(*) FROM tIcalUid"_s));
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tIcalUid WHERE UID = 'given-before@other'"_s), 1);
    // Split at the space, which works because the UIDs in this file hold none.
    const QStringList uids =
        file.value(u"SELECT group_concat(UID, ' ') FROM tIcalUid WHERE Kind IN (0, 1)"_s).split(u' ');
    for (const QString &uid : uids)
        EXPECT_TRUE(first.contains(QByteArray("UID:" + uid.toUtf8()))) << uid.toStdString();

    exportIcalText(file);
    // The same text of kinds, IDs and UIDs as before: the second export neither replaced a UID nor
    // added one.
    EXPECT_EQ(file.value(rows), given);
}
