/*
 * Checks the mapping between iCalendar text and the rows of a data file, in both directions. Most
 * tests fill a TestDataFile, or feed it a calendar written inline, run the text through exportAll
 * or applyText, and then compare the CIcalApplyReport counters and the stored rows with fixed
 * values. The link between the two sides is tIcalUid, which ties a UID to a kind and a row ID and
 * so decides whether an incoming component updates a row or adds one. One test drives CIcalMapping
 * directly, with transactions opened by the caller. The fixture pins the clock, because past
 * alarms and past occurrences are treated differently from coming ones.
 */
#include "icaltestsupport.h"

#include "ical/cicalmapping.h"
#include "periodicrules.h"
#include "qstringprinter.h"
#include "core/cclock.h"
#include "store/cperiodicrecord.h"
#include "store/ctransaction.h"
#include "testdatafile.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class IcalMappingTest : public ::testing::Test
{
protected:
    // The inline calendars are written around this moment, Friday 18 December 2026 at 10:00.
    // Moving it changes which occurrences and alarms count as past, and with them the expected
    // rows and counters.
    void SetUp() override { CClock::setNow(QDateTime(QDate(2026, 12, 18), QTime(10, 0))); }
    // A null QDateTime replaces the pinned moment, so it does not carry over into tests that run
    // later in the same process.
    void TearDown() override { CClock::setNow(QDateTime()); }
};

// Puts the given components inside one VCALENDAR with the VERSION and PRODID that the format
// requires. The components must be complete and end in CRLF, because END:VCALENDAR is appended
// directly after them.
QByteArray wrap(const QByteArray &components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + components + "END:VCALENDAR\r\n";
}

} // namespace

// The comparison runs at row level: whatever the exporter writes, the importer has to turn back
// into the same tasks, log rows, events and periodic rules. A new kind of row in fillEveryKind
// changes the counters here and the totals in the tests on UIDs and on importing again.
TEST_F(IcalMappingTest, RoundTripIntoANewFileGivesTheSameRows)
{
    TestDataFile source(u"source.plv"_s);
    fillEveryKind(source);
    const QByteArray text = exportAll(source);
    // Stops here on an empty export, since the comparisons further down would say nothing about
    // the mapping.
    ASSERT_FALSE(text.isEmpty());

    TestDataFile target(u"target.plv"_s);
    const CIcalApplyReport report = applyText(target, text);
    // The five counters add up to 4 + 1 + 3 + 2 + 2 = 12 items, the number the later tests rely
    // on.
    EXPECT_EQ(report.tasks, 4);
    EXPECT_EQ(report.logTasks, 1);
    EXPECT_EQ(report.events, 3);
    EXPECT_EQ(report.periodicTodos, 2);
    EXPECT_EQ(report.periodicEvents, 2);
    EXPECT_EQ(report.updated, 0);
    // Zero means that the periodic rules came back as rules, not as single occurrences. The zero
    // below it means that the importer understands each property the exporter writes, the X- ones
    // included.
    EXPECT_EQ(report.expandedComponents, 0);
    EXPECT_EQ(report.skippedProperties, 0);

    // Joining the rows into one string makes a failure print both lists in full instead of only
    // the first difference.
    EXPECT_EQ(mappedRows(target).join(u'\n'), mappedRows(source).join(u'\n'));

    // The UIDs came along: exporting the new file names the same items.
    EXPECT_EQ(target.value(u"SELECT group_concat(UID, ',') FROM (SELECT UID FROM tIcalUid ORDER BY UID)"_s),
              source.value(u"SELECT group_concat(UID, ',') FROM (SELECT UID FROM tIcalUid ORDER BY UID)"_s));
}

TEST_F(IcalMappingTest, ExportIsValidForLibical)
{
    TestDataFile source;
    fillEveryKind(source);
    const QStringList errors = libicalErrors(exportAll(source));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A UID that changed between exports would make another calendar program see the old item vanish
// and a new one appear, so the second export has to reuse what tIcalUid holds.
TEST_F(IcalMappingTest, UidsStayTheSameFromOneExportToTheNext)
{
    TestDataFile source;
    fillEveryKind(source);
    exportAll(source);
    // Kind, row ID and UID go into one string, so a UID that moved to another row is noticed as
    // well as one that was replaced.
    const QString first =
        source.value(u"SELECT group_concat(Kind || ':' || ItemID || '=' || UID, ',') FROM tIcalUid"_s);
    exportAll(source);
    EXPECT_EQ(source.value(u"SELECT group_concat(Kind || ':' || ItemID || '=' || UID, ',') FROM tIcalUid"_s), first);
    // The twelve items and the three projects they lie in.
    EXPECT_EQ(source.intValue(u"SELECT COUNT(*) FROM tIcalUid"_s), 15);
    // Kind 4 marks a project. Projects have UIDs of their own, which is why the table holds 12 + 3
    // = 15 rows.
    EXPECT_EQ(source.intValue(u"SELECT COUNT(*) FROM tIcalUid WHERE Kind = 4"_s), 3);
}

TEST_F(IcalMappingTest, ImportingAgainUpdatesInsteadOfAddingCopies)
{
    TestDataFile source(u"source.plv"_s);
    fillEveryKind(source);
    const QByteArray text = exportAll(source);
    TestDataFile target(u"target.plv"_s);
    applyText(target, text);
    // Makes the target differ from the text. Without this edit the row comparison at the end would
    // also pass if the second import found the UIDs but wrote nothing.
    target.exec(u"UPDATE tTache SET Tache = 'changed here' WHERE Tache = 'Marked'"_s);

    const CIcalApplyReport again = applyText(target, text);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.updated, 12 + 3); // the items and their projects
    EXPECT_EQ(mappedRows(target).join(u'\n'), mappedRows(source).join(u'\n'));
}

// Requires UUIDs of version 7, whose leading bits are a time in milliseconds. With 5000 made in a
// tight loop many are likely to fall in the same millisecond, so the order must also hold among
// UIDs whose time part is equal.
TEST_F(IcalMappingTest, NewUidsAreUuidsInTheOrderTheyWereMade)
{
    QStringList made;
    for (int i = 0; i < 5000; ++i)
        made.append(CIcalUids::newUid());
    for (const QString &uid : std::as_const(made)) {
        ASSERT_TRUE(uid.endsWith(u"@plenvo"_s)) << uid.toStdString();
        // Cuts off the seven characters of "@plenvo" to leave the bare UUID. If the suffix changes
        // length, this number has to change with it.
        const QUuid uuid = QUuid::fromString(QStringView(uid).chopped(7));
        ASSERT_FALSE(uuid.isNull()) << uid.toStdString();
        // The version is the top four bits of data3, so the shift by 12 leaves just that digit.
        EXPECT_EQ(uuid.data3 >> 12, 7) << uid.toStdString();
        EXPECT_EQ(uuid.variant(), QUuid::DCE) << uid.toStdString();
    }
    // Each sorts after the one made before it, so that storing them in turn
    // appends to the index on UID.
    for (qsizetype i = 1; i < made.size(); ++i)
        ASSERT_LT(made[i - 1], made[i]) << i;
}

// Follows a single event through toComponent, apply and removeByUid, the calls for exchanging one
// item at a time instead of a whole file.
TEST_F(IcalMappingTest, ComponentOfOneItemAndBackThroughTheApi)
{
    TestDataFile source;
    fillEveryKind(source);
    const int eventId = source.intValue(u"SELECT ID FROM tEvent WHERE Event = 'All day'"_s);
    CIcalMapping mapping(source.db);
    CIcalComponentPtr event = mapping.toComponent({CIcalKind::Event, eventId});
    ASSERT_TRUE(event);
    const QString uid = icalPropertyText(event.get(), ICAL_UID_PROPERTY);
    EXPECT_TRUE(uid.endsWith(u"@plenvo"_s));
    // Building the component also left its UID in the table, so the lookup leads back to the same
    // kind and row ID. That link is what lets the changed component find its row again below.
    const auto found = mapping.uids().find(uid);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (CIcalItem{CIcalKind::Event, eventId}));
    // No event has the row ID 999, and the answer to that is an empty pointer rather than a
    // component without content.
    EXPECT_FALSE(mapping.toComponent({CIcalKind::Event, 999}));

    // A change arriving from elsewhere, applied in the caller's transaction.
    icalcomponent_set_summary(event.get(), "Moved by the server");
    CIcalApplyReport report;
    {
        // The mapping leaves the transaction to its caller, so several calls can be committed or
        // dropped together. The block ends the transaction object before the rows are read back.
        CTransaction transaction(source.db);
        ASSERT_TRUE(mapping.apply(event.get(), nullptr, report));
        ASSERT_TRUE(transaction.commit());
    }
    EXPECT_EQ(report.updated, 1);
    EXPECT_EQ(source.value(u"SELECT Event FROM tEvent WHERE ID = %1"_s.arg(eventId)), u"Moved by the server"_s);

    int removed = 0;
    {
        CTransaction transaction(source.db);
        // Removal reaches further than the event row: the checks below also expect no alarm with
        // ID 3 and no entry left for the UID. The alarm ID depends on the rows fillEveryKind
        // inserts, so it must be kept in step with them.
        ASSERT_TRUE(mapping.removeByUid(uid, &removed));
        ASSERT_TRUE(transaction.commit());
    }
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(source.intValue(u"SELECT COUNT(*) FROM tEvent WHERE ID = %1"_s.arg(eventId)), 0);
    EXPECT_EQ(source.intValue(u"SELECT COUNT(*) FROM tAlarme WHERE ID = 3"_s), 0);
    EXPECT_FALSE(mapping.uids().find(uid).has_value());
}

// Compares two independent calculations of the same dates: NextOccurrence, which works on the
// stored rule, and libical, which works on the exported RRULE and DTSTART. If they drift apart,
// another calendar program shows the item on days when no copy is made here.
TEST_F(IcalMappingTest, RulesRecurOnTheDaysThePeriodicCopyMakes)
{
    TestDataFile source;
    fillEveryKind(source);
    // Day 29 is the awkward case, since it does not exist in each February. Both sides must treat
    // such years alike, whichever way that is.
    addRule(source,
            {.kind = 1,
             .project = 0,
             .text = u"Leap"_s,
             .description = QString(),
             .periodicity = 3,
             .param1 = 29,
             .param2 = 1,
             .last = QDate(2027, 3, 1)});
    // Weekdays count from Monday as 0, so 6 is Sunday. The last copy date, 20 December 2026, is
    // itself a Sunday, which tests that the next date is searched for after that day and not on
    // it.
    addRule(
        source,
        {.text = u"Sunday"_s, .description = QString(), .periodicity = 1, .param1 = 6, .last = QDate(2026, 12, 20)});
    CIcalMapping mapping(source.db);
    for (int kind : {0, 1}) {
        // The rule is taken by value because the loop below moves its last copy date forward; the
        // stored row stays as it was.
        for (CPeriodicRecord rule : loadRules(source, kind)) {
            SCOPED_TRACE(rule.text.left(20).toStdString());
            CIcalComponentPtr component = mapping.toComponent({CIcalKind::Periodic, rule.id});
            ASSERT_TRUE(component);
            icalproperty *rrule = icalcomponent_get_first_property(component.get(), ICAL_RRULE_PROPERTY);
            ASSERT_TRUE(rrule);
            // The iterator starts at the component's DTSTART, so the first comparison also checks
            // that DTSTART is the next date due and not the date of the last copy.
            icalrecur_iterator *it =
                icalrecur_iterator_new(icalproperty_get_rrule(rrule), icalcomponent_get_dtstart(component.get()));
            for (int n = 0; n < 30; ++n) {
                QDateTime due;
                rule.NextOccurrence(QDate(2100, 1, 1), due);
                const icaltimetype next = icalrecur_iterator_next(it);
                // Only the dates are compared, as ISO text so that a failure is readable. The
                // trace names the rule and the message the occurrence at which the two sides part.
                ASSERT_EQ(QDate(next.year, next.month, next.day).toString(Qt::ISODate),
                          due.date().toString(Qt::ISODate))
                    << "occurrence " << n;
                // NextOccurrence searches on from the last copy date. Without this step each pass
                // would return the same date while libical moves ahead.
                rule.lastCopyDate = due;
            }
            icalrecur_iterator_free(it);
        }
    }
}

// RRULE has no way to say that a task repeats from the day it was completed, so that mode travels
// in X-PLENVO-REPEAT next to an ordinary rule. A program that ignores the property still shows
// sensible dates.
TEST_F(IcalMappingTest, ATodoRepeatingFromCompletionSaysSoBesideItsRule)
{
    TestDataFile source(u"source.plv"_s);
    fillEveryKind(source);
    // Periodicity 2 with param1 3 means the third day of each month, hence BYMONTHDAY=3 in the
    // exported rule.
    const int rule = addRule(source, {.text = u"Descale the kettle"_s, .periodicity = 2, .param1 = 3});
    source.exec(u"INSERT INTO tPeriodiqueRepeat (Periodique, Mode) VALUES (%1, 1)"_s.arg(rule));
    const QByteArray text = exportAll(source);
    // The rule's own VTODO is picked out by its UID, which is read after the export, when the rule
    // is certain to have one. Kind 2 stands for periodic rules in tIcalUid.
    const QList<QByteArray> lines = componentLines(text, "VTODO",
                                                   source
                                                       .value(u"SELECT UID FROM tIcalUid WHERE "
                                                              "Kind = 2 AND ItemID = %1"_s.arg(rule))
                                                       .toUtf8());
    EXPECT_TRUE(lines.contains("RRULE:FREQ=MONTHLY;BYMONTHDAY=3")) << lines.join('\n').constData();
    EXPECT_TRUE(lines.contains("X-PLENVO-REPEAT:COMPLETION"));
    EXPECT_EQ(text.count("X-PLENVO-REPEAT"), 1) << "the other rules repeat from their due dates";

    TestDataFile target(u"target.plv"_s);
    applyText(target, text);
    EXPECT_EQ(target.value(u"SELECT group_concat(p.Tache, ',') FROM tPeriodiqueRepeat r JOIN tPeriodique p ON "
                           "p.ID = r.Periodique WHERE r.Mode = 1"_s),
              u"Descale the kettle"_s);

    // Repeating from the due dates again, the rule loses the mode there too.
    source.exec(u"DELETE FROM tPeriodiqueRepeat"_s);
    // The missing property has to be taken as a change: the import finds the rule by its UID and
    // deletes the mode row. If absence meant "leave as is", the target would keep repeating from
    // completion for good.
    applyText(target, exportAll(source));
    EXPECT_EQ(target.intValue(u"SELECT COUNT(*) FROM tPeriodiqueRepeat"_s), 0);
}

// iCalendar has ten priority values and the file three. The cases sit on the borders of the
// ranges: 1 to 4 become 1, 5 becomes 2, 6 to 9 become 3, and 0, which means no priority was given,
// becomes the middle value 2.
TEST_F(IcalMappingTest, PriorityMapsByRanges)
{
    const struct {
        int ical;
        int plenvo;
    } cases[] = {{0, 2}, {1, 1}, {4, 1}, {5, 2}, {6, 3}, {9, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ical);
        // A new file for each case keeps one row in tTache, which the query without a WHERE relies
        // on. In a shared file the same UID would turn the later cases into updates.
        TestDataFile file;
        applyText(file,
                  wrap("BEGIN:VTODO\r\nUID:p\r\nDTSTAMP:20261218T100000Z\r\nSUMMARY:x\r\nPRIORITY:"
                       + QByteArray::number(c.ical) + "\r\nEND:VTODO\r\n"));
        EXPECT_EQ(file.intValue(u"SELECT Importance FROM tTache"_s), c.plenvo);
    }
}

// The file stores local times without a zone, so each start is converted on import. The five
// events cover a zone defined in the text itself, UTC, no zone, a zone known only by its name, and
// a name that leads nowhere.
TEST_F(IcalMappingTest, TimesInOtherZonesUtcAndFloatingBecomeLocal)
{
    TestDataFile file;
    const CIcalApplyReport report = applyText(
        file,
        wrap("BEGIN:VTIMEZONE\r\nTZID:Eastern\r\nBEGIN:STANDARD\r\nDTSTART:19701101T020000\r\n"
             "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
             "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
             "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
             "BEGIN:VEVENT\r\nUID:ny\r\nDTSTAMP:20261218T100000Z\r\nDTSTART;TZID=Eastern:20270110T090000\r\n"
             "SUMMARY:New York\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:utc\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20270710T230000Z\r\n"
             "SUMMARY:UTC\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:float\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20270110T090000\r\n"
             "SUMMARY:Floating\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:lib\r\nDTSTAMP:20261218T100000Z\r\nDTSTART;TZID=Asia/Tokyo:20270110T090000\r\n"
             "SUMMARY:Tokyo\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:unknown\r\nDTSTAMP:20261218T100000Z\r\nDTSTART;TZID=Nowhere:20270110T090000\r\n"
             "SUMMARY:Unknown\r\nEND:VEVENT\r\n"));
    EXPECT_EQ(report.events, 5);
    const auto at = [&](const char *summary) {
        return file.value(
            u"SELECT Quand || ' ' || Temps FROM tEvent WHERE Event = '%1'"_s.arg(QLatin1StringView(summary)));
    };
    // The suite may run in any zone: the expected values are the UTC
    // moments in local time.
    const auto local = [](const char *utc) {
        // Does the conversion with Qt alone, apart from the mapping. The date can move too: 23:00
        // UTC on 10 July is 01:00 on 11 July in a zone two hours ahead.
        return QDateTime::fromString(QLatin1StringView(utc), Qt::ISODate).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
    };
    // In January the Eastern zone is five hours behind UTC, so 09:00 there is 14:00 UTC. Tokyo is
    // nine hours ahead, which makes its 09:00 midnight UTC.
    EXPECT_EQ(at("New York"), local("2027-01-10T14:00:00Z"));
    EXPECT_EQ(at("UTC"), local("2027-07-10T23:00:00Z"));
    EXPECT_EQ(at("Floating"), u"2027-01-10 09:00"_s);
    EXPECT_EQ(at("Tokyo"), local("2027-01-10T00:00:00Z"));
    // An unknown zone is treated like no zone: the clock time is kept as written, and a note in
    // the report tells the user about it.
    EXPECT_EQ(at("Unknown"), u"2027-01-10 09:00"_s);
    EXPECT_TRUE(report.notes.join(u'\n').contains(u"unknown time zone"_s)) << report.notes.join(u'\n').toStdString();
}

// A stored rule has no interval and no count, so "every two weeks" and "three times" are imported
// as single rows, while the plain weekly event stays one periodic rule. The counters tell the two
// ways apart.
TEST_F(IcalMappingTest, RulesWithoutAFormOfTheirOwnBecomeOccurrencesWithinTheWindow)
{
    TestDataFile file;
    const CIcalApplyReport report = applyText(
        file,
        wrap("BEGIN:VEVENT\r\nUID:every-2-weeks\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20261201T140000\r\n"
             "RRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=20270201T000000Z\r\nEXDATE:20261229T140000\r\n"
             "SUMMARY:Fortnightly\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\n"
             "END:VALARM\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:every-2-weeks\r\nRECURRENCE-ID:20270112T140000\r\nDTSTAMP:20261218T100000Z\r\n"
             "DTSTART:20270113T160000\r\nSUMMARY:Fortnightly, moved\r\nEND:VEVENT\r\n"
             "BEGIN:VTODO\r\nUID:three\r\nDTSTAMP:20261218T100000Z\r\nDTSTART;VALUE=DATE:20261220\r\n"
             "DUE;VALUE=DATE:20261221\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Three times\r\nEND:VTODO\r\n"
             "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20261221T090000\r\n"
             "RRULE:FREQ=WEEKLY\r\nSUMMARY:Plain weekly\r\nEND:VEVENT\r\n"));
    // 1 Dec (past), 15 Dec (past), 29 Dec (excluded), 12 Jan (moved), 26 Jan
    EXPECT_EQ(file.value(u"SELECT group_concat(Quand || ' ' || Temps || ' ' || Event, ',') FROM "
                         "(SELECT * FROM tEvent ORDER BY Quand)"_s),
              u"2027-01-13 16:00 Fortnightly, moved,2027-01-26 14:00 Fortnightly"_s);
    // Each occurrence gets an alarm computed from its own start: 14:00 on 26 January less 15
    // minutes is 13:45. Periode 0 with Parametre 15 records the lead as 15 minutes.
    EXPECT_EQ(file.value(u"SELECT a.DateAlarme || ' ' || a.Periode || ' ' || a.Parametre FROM tEvent e "
                         "JOIN tAlarme a ON a.ID = e.Alarme WHERE e.Quand = '2027-01-26'"_s),
              u"2027-01-26 13:45:00 0 15"_s);
    // A task is filed under its due date. The starts fall on 20, 21 and 22 December, and DUE lies
    // one day after DTSTART, so the rows hold 21, 22 and 23.
    EXPECT_EQ(file.value(u"SELECT group_concat(Quand, ',') FROM (SELECT Quand FROM tTache ORDER BY Quand)"_s),
              u"2026-12-21,2026-12-22,2026-12-23"_s);
    EXPECT_EQ(report.expandedComponents, 2);
    // Two rows from the fortnightly event, the moved one included, and three from the task.
    EXPECT_EQ(report.occurrences, 5);
    EXPECT_EQ(report.periodicEvents, 1);
    // Periodicite 1 with Param1 0 is weekly on Monday, the weekday of 21 December 2026. The last
    // copy date is set to the day before, so that the first occurrence is still to come and is not
    // skipped.
    EXPECT_EQ(file.value(u"SELECT Periodicite || ' ' || Param1 || ' ' || Heure || ' ' || DateDerniereCopie "
                         "FROM tPeriodique"_s),
              u"1 0 09:00 2026-12-20"_s);
}

TEST_F(IcalMappingTest, UnknownComponentsAndPropertiesAreSkippedAndCounted)
{
    TestDataFile file;
    const CIcalApplyReport report =
        applyText(file,
                  wrap("BEGIN:VJOURNAL\r\nUID:j\r\nDTSTAMP:20261218T100000Z\r\nSUMMARY:journal\r\nEND:VJOURNAL\r\n"
                       "BEGIN:VTODO\r\nUID:t\r\nDTSTAMP:20261218T100000Z\r\nSUMMARY:task\r\nLOCATION:desk\r\n"
                       "X-MOZ-GENERATION:3\r\nURL:http://example.org/\r\nEND:VTODO\r\n"));
    EXPECT_EQ(report.tasks, 1);
    EXPECT_EQ(report.skippedComponents, 1);
    // LOCATION, X-MOZ-GENERATION and URL have no place in a task row. The task is imported all the
    // same, and the count lets the user learn that something was left out.
    EXPECT_EQ(report.skippedProperties, 3);
}

// The alarm would have rung at 08:45 on 1 January 2026, long before the pinned clock. The event is
// kept with Alarme 0, meaning no alarm, and no row is left behind in tAlarme.
TEST_F(IcalMappingTest, AlarmsThatHavePassedAreNotSet)
{
    TestDataFile file;
    const CIcalApplyReport report = applyText(
        file,
        wrap("BEGIN:VEVENT\r\nUID:old\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20260101T090000\r\nSUMMARY:old\r\n"
             "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"));
    EXPECT_EQ(report.events, 1);
    EXPECT_EQ(report.alarmsInPast, 1);
    EXPECT_EQ(file.intValue(u"SELECT Alarme FROM tEvent"_s), 0);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tAlarme"_s), 0);
}

// A UID settles which row is meant only together with the sort of component that carries it. A
// VTODO may match a task or a log row, a VEVENT matches an event, and a match of the wrong sort
// leads to a new item.
TEST_F(IcalMappingTest, AnItemPresentByUidIsUpdatedInItsOwnTable)
{
    // The same row ID in every table, each with a UID of its own.
    const auto prepare = [](TestDataFile &file) {
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Pat', 'Pat')"_s);
        file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 1, 0)"_s);
        file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
                  "Status, UpProjet, Alarme) VALUES (1, 1, 'Task here', '', 1, 2, 1, '2026-12-01 00:00:00', "
                  "'2027-01-05', 1, 1, 0)"_s);
        file.exec(
            u"INSERT INTO tLogTache (ID, Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
            "Status, UpProjet) VALUES (1, 9, 'Log here', '', 1, 2, 1, '2026-09-01 00:00:00', '2026-09-15', 2, 1)"_s);
        file.exec(u"INSERT INTO tEvent (ID, Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
                  "(1, 'Event here', '', 2, 1, '2027-01-10', 0, '10:00')"_s);
        // Kind 0 is a task, 1 an event and 3 a log row.
        file.exec(u"INSERT INTO tIcalUid (Kind, ItemID, UID, Recurrence) VALUES (0, 1, 'u-task', ''), "
                  "(3, 1, 'u-log', ''), (1, 1, 'u-event', '')"_s);
    };
    // The last four fields are the whole expected content of the tables after the import, as
    // comma-separated lists: title and status for tasks and log rows, titles for events, and
    // UID=Kind for tIcalUid. Status 1 is open and 2 is done.
    const struct {
        const char *name;
        QByteArray component;
        const char *tasks;
        const char *log;
        const char *events;
        const char *uidKinds;
    } cases[] = {
        {"a todo logged elsewhere updates the task here, done",
         "BEGIN:VTODO\r\nUID:u-task\r\nDTSTAMP:20261218T100000Z\r\nSUMMARY:Logged elsewhere\r\n"
         "STATUS:COMPLETED\r\nX-PLENVO-LOG:2026-12-17\r\nEND:VTODO\r\n",
         "Logged elsewhere|2", "Log here|2", "Event here", "u-event=1,u-log=3,u-task=0"},
        {"an open todo updates the log row here, which stays logged",
         "BEGIN:VTODO\r\nUID:u-log\r\nDTSTAMP:20261218T100000Z\r\nSUMMARY:Open elsewhere\r\n"
         "STATUS:NEEDS-ACTION\r\nEND:VTODO\r\n",
         "Task here|1", "Open elsewhere|2", "Event here", "u-event=1,u-log=3,u-task=0"},
        {"an event under a task's UID is a new event",
         "BEGIN:VEVENT\r\nUID:u-task\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20270111T090000\r\n"
         "SUMMARY:Now an event\r\nEND:VEVENT\r\n",
         "Task here|1", "Log here|2", "Event here,Now an event", "u-event=1,u-log=3,u-task=1"},
        {"a todo under an event's UID is a new task",
         "BEGIN:VTODO\r\nUID:u-event\r\nDTSTAMP:20261218T100000Z\r\nSUMMARY:Now a task\r\nEND:VTODO\r\n",
         "Now a task|1,Task here|1", "Log here|2", "Event here", "u-event=0,u-log=3,u-task=0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDataFile file;
        prepare(file);
        const CIcalApplyReport report = applyText(file, wrap(c.component));
        EXPECT_EQ(report.total(), 1);
        EXPECT_EQ(file.value(u"SELECT group_concat(Tache || '|' || Status, ',') FROM (SELECT * FROM tTache "
                             "ORDER BY Tache)"_s),
                  QString::fromLatin1(c.tasks));
        EXPECT_EQ(file.value(u"SELECT group_concat(Tache || '|' || Status, ',') FROM tLogTache"_s),
                  QString::fromLatin1(c.log));
        EXPECT_EQ(file.value(u"SELECT group_concat(Event, ',') FROM (SELECT * FROM tEvent ORDER BY Event)"_s),
                  QString::fromLatin1(c.events));
        EXPECT_EQ(file.value(u"SELECT group_concat(UID || '=' || Kind, ',') FROM (SELECT * FROM tIcalUid "
                             "ORDER BY UID)"_s),
                  QString::fromLatin1(c.uidKinds));
    }
}

// An item has room for one alarm, so the importer has to choose. Taking the earliest means the
// user is never reminded later than the calendar asked for.
TEST_F(IcalMappingTest, OfSeveralAlarmsTheEarliestIsKeptAndTheOthersCounted)
{
    TestDataFile file;
    const QByteArray alarm = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER%1\r\nEND:VALARM\r\n";
    const auto alarms = [&](std::initializer_list<const char *> triggers) {
        QByteArray text;
        for (const char *trigger : triggers)
            text += QByteArray(alarm).replace("%1", trigger);
        return text;
    };
    const CIcalApplyReport report = applyText(
        file,
        wrap("BEGIN:VEVENT\r\nUID:e\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20270110T090000\r\nSUMMARY:event\r\n"
             + alarms({":-PT15M", ":-P1D", ";VALUE=DATE-TIME:20270110T070000Z", ":-PT1H"})
             + "END:VEVENT\r\n"
               "BEGIN:VTODO\r\nUID:t\r\nDTSTAMP:20261218T100000Z\r\nDUE;VALUE=DATE:20270120\r\nSUMMARY:task\r\n"
             + alarms({";RELATED=END:-PT2H", ";RELATED=END:-PT30M"})
             + "END:VTODO\r\n"
               "BEGIN:VTODO\r\nUID:one\r\nDTSTAMP:20261218T100000Z\r\nDUE;VALUE=DATE:20270120\r\nSUMMARY:one\r\n"
             + alarms({";RELATED=END:PT8H"}) + "END:VTODO\r\n"));
    EXPECT_EQ(report.total(), 3);
    // Three of the event's four alarms and one of the task's two are dropped; the third item has a
    // single alarm and loses none.
    EXPECT_EQ(report.skippedAlarms, 4);
    EXPECT_EQ(report.skippedComponents, 0);
    // One day before 09:00 on 10 January is the earliest of the four. The absolute trigger at
    // 07:00 UTC cannot come before it, since even twelve hours behind UTC it is 19:00 on the 9th.
    // Periode 2 with Parametre 1 records the lead as one day.
    EXPECT_EQ(file.value(u"SELECT a.DateAlarme || ' ' || a.Periode || ' ' || a.Parametre FROM tEvent e "
                         "JOIN tAlarme a ON a.ID = e.Alarme"_s),
              u"2027-01-09 09:00:00 2 1"_s);
    // A due date without a time counts from midnight at the start of that day. Two hours before 20
    // January is therefore 22:00 on the 19th, and the positive trigger of eight hours gives 08:00
    // on the 20th.
    EXPECT_EQ(file.value(u"SELECT group_concat(t.Tache || ' ' || a.DateAlarme, ',') FROM (SELECT * FROM tTache "
                         "ORDER BY Tache) t JOIN tAlarme a ON a.ID = t.Alarme"_s),
              u"one 2027-01-20 08:00:00,task 2027-01-19 22:00:00"_s);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tAlarme"_s), 3);
}

// An end can come as DTEND, as DURATION or not at all, and a due time with or without a zone. Ends
// are kept in tEventEnd and due times in tTacheDue, and an item without one has no row there.
TEST_F(IcalMappingTest, EndsOfEventsAndDueTimesOfTasksAreReadFromEachForm)
{
    TestDataFile file;
    const CIcalApplyReport report = applyText(
        file,
        wrap("BEGIN:VTIMEZONE\r\nTZID:Eastern\r\nBEGIN:STANDARD\r\nDTSTART:19701101T020000\r\n"
             "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
             "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
             "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
             "BEGIN:VEVENT\r\nUID:e1\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20270111T100000\r\n"
             "DTEND:20270111T113000\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:e2\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20270111T140000\r\n"
             "DURATION:PT2H30M\r\nSUMMARY:Workshop\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:e3\r\nDTSTAMP:20261218T100000Z\r\nDTSTART;VALUE=DATE:20270111\r\n"
             "DTEND;VALUE=DATE:20270116\r\nSUMMARY:Conference\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:e4\r\nDTSTAMP:20261218T100000Z\r\nDTSTART;VALUE=DATE:20270112\r\n"
             "DTEND;VALUE=DATE:20270113\r\nSUMMARY:One day\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:e5\r\nDTSTAMP:20261218T100000Z\r\nDTSTART;VALUE=DATE:20270112\r\n"
             "DURATION:P3D\r\nSUMMARY:Three days\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:e6\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20270112T220000\r\n"
             "DTEND:20270113T060000\r\nSUMMARY:Night\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:e7\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20270112T090000\r\n"
             "SUMMARY:Instant\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:e8\r\nDTSTAMP:20261218T100000Z\r\nDTSTART;VALUE=DATE:20270114\r\n"
             "SUMMARY:No end\r\nEND:VEVENT\r\n"
             "BEGIN:VTODO\r\nUID:t1\r\nDTSTAMP:20261218T100000Z\r\nDUE:20270111T170000\r\n"
             "SUMMARY:Due at five\r\nEND:VTODO\r\n"
             "BEGIN:VTODO\r\nUID:t2\r\nDTSTAMP:20261218T100000Z\r\nDUE;TZID=Eastern:20270111T170000\r\n"
             "SUMMARY:Due in New York\r\nEND:VTODO\r\n"
             "BEGIN:VTODO\r\nUID:t3\r\nDTSTAMP:20261218T100000Z\r\nDUE;VALUE=DATE:20270111\r\n"
             "SUMMARY:Due that day\r\nEND:VTODO\r\n"));
    EXPECT_EQ(report.events, 8);
    EXPECT_EQ(report.tasks, 3);
    EXPECT_EQ(report.skippedProperties, 0);
    // The LEFT JOIN keeps events that have no end row and shows them as "- -". An all-day end does
    // have a row, with a day and an empty time, so the two cases look different in the result.
    const auto event = [&](const char *summary) {
        return file.value(
            u"SELECT Quand || ' ' || e.Temps || '|' || IFNULL(n.Jour, '-') || ' ' || IFNULL(n.Temps, '-') "
            "FROM tEvent e LEFT JOIN tEventEnd n ON n.Event = e.ID WHERE e.Event = '%1'"_s.arg(
                QLatin1StringView(summary)));
    };
    EXPECT_EQ(event("Meeting"), u"2027-01-11 10:00|2027-01-11 11:30"_s);
    EXPECT_EQ(event("Workshop"), u"2027-01-11 14:00|2027-01-11 16:30"_s);
    // DTEND is exclusive for all-day events while the file stores the last day, so 16 January
    // becomes the 15th. Three days from the 12th end on the 14th in the same way, and an event
    // from the 12th to the 13th covers one day and needs no end row.
    EXPECT_EQ(event("Conference"), u"2027-01-11 |2027-01-15 "_s);
    EXPECT_EQ(event("One day"), u"2027-01-12 |- -"_s);
    EXPECT_EQ(event("Three days"), u"2027-01-12 |2027-01-14 "_s);
    EXPECT_EQ(event("Night"), u"2027-01-12 22:00|2027-01-13 06:00"_s);
    EXPECT_EQ(event("Instant"), u"2027-01-12 09:00|- -"_s);
    EXPECT_EQ(event("No end"), u"2027-01-14 |- -"_s);

    const auto task = [&](const char *summary) {
        return file.value(u"SELECT Quand || '|' || IFNULL(d.Temps, '-') FROM tTache t LEFT JOIN tTacheDue d ON "
                          "d.Tache = t.ID WHERE t.Tache = '%1'"_s.arg(QLatin1StringView(summary)));
    };
    EXPECT_EQ(task("Due at five"), u"2027-01-11|17:00"_s);
    // 17:00 in the Eastern zone is 22:00 UTC in January. Day and time are both taken from the
    // local moment, so east of UTC the task may fall on 12 January.
    const QDateTime newYork = QDateTime::fromString(u"2027-01-11T22:00:00Z"_s, Qt::ISODate).toLocalTime();
    EXPECT_EQ(task("Due in New York"), newYork.toString(u"yyyy-MM-dd|HH:mm"_s));
    EXPECT_EQ(task("Due that day"), u"2027-01-11|-"_s);

    // Written back: the same ends, an all-day event ending the day after its
    // last day, a due time with the zone of the machine.
    const QByteArray text = exportAll(file);
    EXPECT_TRUE(libicalErrors(text).isEmpty()) << libicalErrors(text).join(u'\n').toStdString();
    TestDataFile again(u"again.plv"_s);
    applyText(again, text);
    EXPECT_EQ(mappedRows(again).join(u'\n'), mappedRows(file).join(u'\n'));
    // The conversion is undone on export: last day 15 January plus one gives the 16th. The 13th
    // comes from the one-day event, which has no end row and is still written with an end on the
    // following day.
    EXPECT_TRUE(text.contains("DTEND;VALUE=DATE:20270116")) << text.constData();
    EXPECT_TRUE(text.contains("DTEND;VALUE=DATE:20270113")) << text.constData();
}

// A component describes the whole item, so a property missing from it means that the value is
// gone, not that it is unchanged.
TEST_F(IcalMappingTest, AnEndRemovedElsewhereIsRemovedHere)
{
    TestDataFile file;
    applyText(file,
              wrap("BEGIN:VEVENT\r\nUID:e1\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20270111T100000\r\n"
                   "DTEND:20270111T113000\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\n"
                   "BEGIN:VTODO\r\nUID:t1\r\nDTSTAMP:20261218T100000Z\r\nDUE:20270111T170000\r\n"
                   "SUMMARY:Task\r\nEND:VTODO\r\n"));
    // Makes sure both rows exist first; otherwise the zero counts at the end could not show that
    // the second import deleted them.
    ASSERT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEventEnd"_s), 1);
    ASSERT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTacheDue"_s), 1);
    applyText(file,
              wrap("BEGIN:VEVENT\r\nUID:e1\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20270111T100000\r\n"
                   "SUMMARY:Meeting\r\nEND:VEVENT\r\n"
                   "BEGIN:VTODO\r\nUID:t1\r\nDTSTAMP:20261218T100000Z\r\nDUE;VALUE=DATE:20270111\r\n"
                   "SUMMARY:Task\r\nEND:VTODO\r\n"));
    // Still one event, so the second import updated the row found by UID instead of replacing the
    // end by adding a copy without one.
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent"_s), 1);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEventEnd"_s), 0);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTacheDue"_s), 0);
}
