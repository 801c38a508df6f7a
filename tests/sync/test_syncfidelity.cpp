// Items of another client on the same calendar, against each server: put
// there as raw iCalendar text through this program's own HTTP client and
// read back as text, they keep everything this program does not own
// through any edit here and any sync, and a local edit is never lost.
#include "../ical/icaltestsupport.h"
#include "syncfixture.h"

#include "qstringprinter.h"
#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"

#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"

#include <QMap>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using SyncFidelityTest = SyncOnEachServer;

QByteArray calendarOf(const QByteArray &components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other client//EN\r\n" + components + "END:VCALENDAR\r\n";
}

const QByteArray berlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

/// The ATTENDEEs of the component of text whose summary is summary: the
/// value under "", each parameter under its name, as libical reads them
/// (servers may write parameters in another order or quoting).
QList<QMap<QByteArray, QByteArray>> attendeesOf(const QByteArray &text, const QString &summary)
{
    QList<QMap<QByteArray, QByteArray>> attendees;
    CIcalComponentPtr calendar(icalparser_parse_string(text.constData()));
    if (!calendar)
        return attendees;
    for (icalcomponent *item = icalcomponent_get_first_component(calendar.get(), ICAL_ANY_COMPONENT); item;
         item = icalcomponent_get_next_component(calendar.get(), ICAL_ANY_COMPONENT)) {
        if (icalPropertyText(item, ICAL_SUMMARY_PROPERTY) != summary)
            continue;
        for (icalproperty *attendee = icalcomponent_get_first_property(item, ICAL_ATTENDEE_PROPERTY); attendee;
             attendee = icalcomponent_get_next_property(item, ICAL_ATTENDEE_PROPERTY)) {
            QMap<QByteArray, QByteArray> read{{QByteArray(), QByteArray(icalproperty_get_attendee(attendee))}};
            for (icalparameter *parameter = icalproperty_get_first_parameter(attendee, ICAL_ANY_PARAMETER); parameter;
                 parameter = icalproperty_get_next_parameter(attendee, ICAL_ANY_PARAMETER)) {
                const QByteArray written(icalparameter_as_ical_string(parameter));
                const qsizetype equals = written.indexOf('=');
                QByteArray value = written.mid(equals + 1);
                if (value.startsWith('"') && value.endsWith('"'))
                    value = value.mid(1, value.size() - 2);
                read.insert(written.left(equals).toUpper(), value);
            }
            attendees.append(read);
        }
    }
    return attendees;
}

} // namespace

TEST_P(SyncFidelityTest, UsersGoOutAsAttendeesAndAnotherClientsAnswersSurviveAnEditHere)
{
    using Attendee = QMap<QByteArray, QByteArray>;
    TestDataFile file;
    connect(file);
    file.exec(u"INSERT INTO tCollaborateurMail (Collaborateur, Adresse) SELECT ID, 'anna@example.org' FROM "
              "tCollaborateur WHERE Initiales = 'AN'"_s);
    addTask(file, u"Call the plumber"_s);
    addEvent(file, u"Dentist"_s, u"2027-01-20"_s, u"09:30"_s);
    ASSERT_TRUE(sync(file).ok);

    const Attendee anna{{"", "mailto:anna@example.org"}, {"CN", "Anna"}, {"X-PLENVO-NICK", "AN"}};
    const QString taskUid = file.value(u"SELECT UID FROM tIcalUid WHERE Kind = 0"_s);
    const QString eventUid = file.value(u"SELECT UID FROM tIcalUid WHERE Kind = 1"_s);
    const QByteArray task = serverText(u"VTODO"_s, taskUid.toUtf8());
    EXPECT_EQ(attendeesOf(task, u"Call the plumber"_s), QList<Attendee>{anna}) << task.constData();
    EXPECT_EQ(attendeesOf(serverText(u"VEVENT"_s, eventUid.toUtf8()), u"Dentist"_s), QList<Attendee>{anna});
    EXPECT_FALSE(task.contains("ORGANIZER"));

    // Another client takes part: Anna is at work on it, Bob joins.
    QList<QByteArray> there = componentLines(task, "VTODO", taskUid.toUtf8());
    const qsizetype place =
        std::find_if(there.cbegin(), there.cend(), [](const QByteArray &line) { return line.startsWith("ATTENDEE"); })
        - there.cbegin();
    ASSERT_LT(place, there.size());
    there[place] = "ATTENDEE;CN=Anna;PARTSTAT=IN-PROCESS;X-PLENVO-NICK=AN:mailto:anna@example.org";
    there.insert(place + 1, "ATTENDEE;ROLE=OPT-PARTICIPANT;PARTSTAT=ACCEPTED;CN=Bob:mailto:bob@example.org");
    std::unique_ptr<CGenRecordSet> item;
    ASSERT_EQ(file.db.OpenFirst(item, u"SELECT Href FROM tSyncItem WHERE Uid = ?"_s, {taskUid}), 1);
    const QString href = item->GetField(0);
    putAsOtherClient(u"VTODO"_s, href.section(u'/', -1), calendarOf(there.join("\r\n") + "\r\n"));
    EXPECT_EQ(sync(file).received, 1);
    EXPECT_EQ(file.value(u"SELECT Initiales FROM tCollaborateur JOIN tTache ON tTache.Qui = tCollaborateur.ID"_s),
              u"AN"_s);

    Attendee working = anna;
    working.insert("PARTSTAT", "IN-PROCESS");
    const Attendee bob{{"", "mailto:bob@example.org"},
                       {"CN", "Bob"},
                       {"ROLE", "OPT-PARTICIPANT"},
                       {"PARTSTAT", "ACCEPTED"}};
    file.exec(u"UPDATE tTache SET Tache = 'Call the plumber again'"_s);
    EXPECT_EQ(sync(file).sent, 1);
    EXPECT_EQ(attendeesOf(serverText(u"VTODO"_s, taskUid.toUtf8()), u"Call the plumber again"_s),
              (QList<Attendee>{working, bob}));

    // Given to another user here, Anna's part goes to her with its answer.
    file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Bea Lind', 'BL')"_s);
    file.exec(u"UPDATE tTache SET Qui = (SELECT ID FROM tCollaborateur WHERE Initiales = 'BL')"_s);
    EXPECT_EQ(sync(file).sent, 1);
    const Attendee bea{{"", "urn:x-plenvo:user:BL"},
                       {"CN", "Bea Lind"},
                       {"X-PLENVO-NICK", "BL"},
                       {"PARTSTAT", "IN-PROCESS"}};
    EXPECT_EQ(attendeesOf(serverText(u"VTODO"_s, taskUid.toUtf8()), u"Call the plumber again"_s),
              (QList<Attendee>{bea, bob}));

    // A second Plenvo reads each item with its user.
    TestDataFile second(u"second.plv"_s);
    connect(second);
    ASSERT_TRUE(sync(second).ok);
    EXPECT_EQ(second.value(u"SELECT Initiales || ' ' || Nom FROM tCollaborateur JOIN tTache ON tTache.Qui = "
                           "tCollaborateur.ID"_s),
              u"BL Bea Lind"_s);
    EXPECT_EQ(second.value(u"SELECT Initiales FROM tCollaborateur JOIN tEvent ON tEvent.Qui = tCollaborateur.ID"_s),
              u"AN"_s);
}

TEST_P(SyncFidelityTest, ATaskOfAnotherClientDoneHereKeepsEverythingElseOnTheServer)
{
    const QByteArray todo =
        "BEGIN:VTODO\r\nUID:passport@other\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Renew the passport\r\n"
        "DTSTART;TZID=Europe/Berlin:20270110T090000\r\nDUE;TZID=Europe/Berlin:20270115T170000\r\n"
        "LOCATION:Town hall\r\nURL:https://example.org/passport\r\nPERCENT-COMPLETE:40\r\n"
        "CATEGORIES:Errands\r\nCATEGORIES:Papers\r\nX-OTHER-FLAG;X-WHY=because:yes\r\nSTATUS:NEEDS-ACTION\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nTRIGGER;RELATED=END:-PT1H\r\nEND:VALARM\r\n"
        "END:VTODO\r\n";
    putAsOtherClient(u"VTODO"_s, u"passport.ics"_s, calendarOf(berlin + todo));

    TestDataFile file;
    connect(file);
    EXPECT_EQ(sync(file).received, 1);
    ASSERT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 1);
    const QList<QByteArray> original = componentLines(serverText(u"VTODO"_s, "passport@other"), "VTODO");

    file.exec(u"UPDATE tTache SET Status = 2, DateCreate = '2027-01-12 14:35:00'"_s);
    const CSyncReport done = sync(file);
    // The task, and the project its category made here.
    EXPECT_EQ(done.sent, 2) << qPrintable(done.error);
    const QByteArray written = serverText(u"VTODO"_s, "passport@other");
    const QList<QByteArray> lines = componentLines(written, "VTODO");
    EXPECT_TRUE(keepsLines(original, lines, {"DTSTAMP", "LAST-MODIFIED", "STATUS", "PERCENT-COMPLETE"}));
    EXPECT_TRUE(lines.contains("STATUS:COMPLETED")) << written.constData();
    EXPECT_TRUE(lines.contains("PERCENT-COMPLETE:100"));
    EXPECT_FALSE(written.contains("PRIORITY")) << "a priority it never had";

    // Nothing travels again, in either direction.
    const CSyncReport idle = sync(file);
    EXPECT_EQ(idle.sent, 0);
    EXPECT_EQ(idle.received, 0);
}

TEST_P(SyncFidelityTest, AChildOfAnotherClientKeepsItsParentLinkAndOwnTasksNameTheirProject)
{
    const QByteArray parent =
        "BEGIN:VTODO\r\nUID:trip@other\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Trip\r\nEND:VTODO\r\n";
    const QByteArray child = "BEGIN:VTODO\r\nUID:tickets@other\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Book tickets\r\n"
                             "RELATED-TO;RELTYPE=PARENT:trip@other\r\nX-OTHER-FLAG:yes\r\nEND:VTODO\r\n";
    putAsOtherClient(u"VTODO"_s, u"trip.ics"_s, calendarOf(parent));
    putAsOtherClient(u"VTODO"_s, u"tickets.ics"_s, calendarOf(child));

    TestDataFile file;
    connect(file);
    EXPECT_EQ(sync(file).received, 2);
    file.exec(u"UPDATE tTache SET Status = 2 WHERE Tache = 'Book tickets'"_s);
    file.exec(u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
              "UpProjet, Alarme) SELECT 90, 'Pack', '', ID, 2, 1, '2027-01-02 08:00:00', '', 1, ID, 0 FROM tProjet "
              "LIMIT 1"_s);
    const CSyncReport done = sync(file);
    // The child, Pack, and the task the parent still to be done is here
    // besides its project.
    EXPECT_EQ(done.sent, 3) << qPrintable(done.error);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache t JOIN tProjet p ON p.ID = t.Projet "
                            "WHERE t.Tache = 'Trip' AND p.Nom = 'Trip'"_s),
              1);

    // Done here, the child still names its parent as the other client wrote it.
    const QList<QByteArray> lines = componentLines(serverText(u"VTODO"_s, "tickets@other"), "VTODO");
    EXPECT_TRUE(lines.contains("STATUS:COMPLETED"));
    EXPECT_TRUE(lines.contains("RELATED-TO;RELTYPE=PARENT:trip@other"));
    EXPECT_TRUE(lines.contains("X-OTHER-FLAG:yes"));
    // A task of this program names its project, which the server holds.
    const QByteArray packUid = file.value(u"SELECT UID FROM tIcalUid WHERE Kind = 0 AND ItemID = "
                                          "(SELECT ID FROM tTache WHERE Tache = 'Pack')"_s)
                                   .toUtf8();
    const QByteArray homeUid = file.value(u"SELECT UID FROM tIcalUid WHERE Kind = 4 AND ItemID = "
                                          "(SELECT Projet FROM tTache WHERE Tache = 'Pack')"_s)
                                   .toUtf8();
    ASSERT_FALSE(homeUid.isEmpty());
    const QList<QByteArray> pack = componentLines(serverText(u"VTODO"_s, packUid), "VTODO");
    EXPECT_TRUE(pack.contains("RELATED-TO;RELTYPE=PARENT:" + homeUid)) << pack.join('\n').constData();
    EXPECT_TRUE(componentLines(serverText(u"VTODO"_s, homeUid), "VTODO").contains("X-PLENVO-KIND:PROJECT"));
    EXPECT_TRUE(std::any_of(pack.cbegin(), pack.cend(),
                            [](const QByteArray &line) { return line.startsWith("X-PLENVO-PROJECT:"); }));
}

TEST_P(SyncFidelityTest, AProjectOfAnExportOnTheServerBecomesTheProjectOfItsTasks)
{
    const QByteArray project = "BEGIN:VTODO\r\nUID:trip@plenvo\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Trip\r\n"
                               "X-PLENVO-KIND:PROJECT\r\nX-PLENVO-PROJECT:Trip\r\nEND:VTODO\r\n";
    const QByteArray task = "BEGIN:VTODO\r\nUID:tickets@plenvo\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Book tickets\r\n"
                            "RELATED-TO;RELTYPE=PARENT:trip@plenvo\r\nX-PLENVO-PROJECT:Trip\r\nEND:VTODO\r\n";
    putAsOtherClient(u"VTODO"_s, u"trip.ics"_s, calendarOf(project));
    putAsOtherClient(u"VTODO"_s, u"tickets.ics"_s, calendarOf(task));

    TestDataFile file;
    connect(file);
    const CSyncReport first = sync(file);
    EXPECT_TRUE(first.error.isEmpty()) << qPrintable(first.error);
    EXPECT_EQ(file.value(u"SELECT tProjet.Nom FROM tTache JOIN tProjet ON tProjet.ID = tTache.Projet"_s), u"Trip"_s);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 1) << "a project is no task";
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tProjet WHERE Nom = 'Trip'"_s), 1);

    // Nothing travels again, and the project stays on the server as it was.
    const CSyncReport idle = sync(file);
    EXPECT_TRUE(idle.error.isEmpty()) << qPrintable(idle.error);
    EXPECT_EQ(idle.sent, 0);
    EXPECT_EQ(idle.received, 0);
    EXPECT_TRUE(serverText(u"VTODO"_s, "trip@plenvo").contains("X-PLENVO-KIND:PROJECT"));
}

TEST_P(SyncFidelityTest, AnEventEditedOnBothSidesKeepsWhatEachClientWrote)
{
    const QByteArray event =
        "BEGIN:VEVENT\r\nUID:planning@other\r\nDTSTAMP:20261201T080000Z\r\nSEQUENCE:1\r\n"
        "DTSTART;TZID=Europe/Berlin:20270114T090000\r\nDTEND;TZID=Europe/Berlin:20270114T103000\r\n"
        "SUMMARY:Planning\r\nDESCRIPTION:First draft\r\nLOCATION:Room 4\r\n"
        "ATTENDEE;CN=Bo Berg;PARTSTAT=ACCEPTED:mailto:bo@example.org\r\nEND:VEVENT\r\n";
    putAsOtherClient(u"VEVENT"_s, u"planning.ics"_s, calendarOf(berlin + event));
    TestDataFile file;
    connect(file);
    EXPECT_EQ(sync(file).received, 1);

    // Edited here: the description goes up, the rest stays as the server
    // held it.
    const QList<QByteArray> original = componentLines(serverText(u"VEVENT"_s, "planning@other"), "VEVENT");
    file.exec(u"UPDATE tEvent SET Description = 'Second draft'"_s);
    EXPECT_EQ(sync(file).sent, 1);
    const QList<QByteArray> afterHere = componentLines(serverText(u"VEVENT"_s, "planning@other"), "VEVENT");
    EXPECT_TRUE(keepsLines(original, afterHere, {"DTSTAMP", "LAST-MODIFIED", "SEQUENCE", "DESCRIPTION"}));
    EXPECT_TRUE(afterHere.contains("DESCRIPTION:Second draft"));
    // (Servers may write the parameters of the attendee their own way.)
    const QByteArray shown = afterHere.join('\n');
    EXPECT_TRUE(afterHere.contains("DTEND;TZID=Europe/Berlin:20270114T103000")) << shown.constData();
    EXPECT_TRUE(afterHere.contains("LOCATION:Room 4")) << shown.constData();
    EXPECT_TRUE(shown.contains("\nATTENDEE;") && shown.contains("PARTSTAT=ACCEPTED:mailto:bo@example.org\n"))
        << shown.constData();

    // Edited there, with a property libical does not know: it comes here,
    // and the next edit here keeps it as it stands.
    QList<QByteArray> there = afterHere;
    const qsizetype place = there.indexOf("LOCATION:Room 4");
    ASSERT_GE(place, 0);
    there[place] = "LOCATION:Room 5";
    there.insert(place + 1, "CONFERENCE;VALUE=URI;FEATURE=VIDEO:https://meet.example.org/p");
    putAsOtherClient(u"VEVENT"_s, u"planning.ics"_s, calendarOf(berlin + there.join("\r\n") + "\r\n"));
    EXPECT_EQ(sync(file).received, 1);
    const QList<QByteArray> stored = componentLines(serverText(u"VEVENT"_s, "planning@other"), "VEVENT");
    file.exec(u"UPDATE tEvent SET Event = 'Planning 2027'"_s);
    EXPECT_EQ(sync(file).sent, 1);
    const QList<QByteArray> both = componentLines(serverText(u"VEVENT"_s, "planning@other"), "VEVENT");
    EXPECT_TRUE(keepsLines(stored, both, {"DTSTAMP", "LAST-MODIFIED", "SEQUENCE", "SUMMARY"}));
    EXPECT_TRUE(both.contains("SUMMARY:Planning 2027"));
    EXPECT_TRUE(both.contains("LOCATION:Room 5"));
    EXPECT_EQ(file.value(u"SELECT Description FROM tEvent"_s), u"Second draft"_s);
}

TEST_P(SyncFidelityTest, AnOccurrenceChangedHereSurvivesAChangeOfItsSeriesThere)
{
    const QByteArray weekly =
        "BEGIN:VEVENT\r\nUID:choir@other\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Choir\r\n"
        "DTSTART:20270105T180000Z\r\nDURATION:PT2H\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nEND:VEVENT\r\n";
    putAsOtherClient(u"VEVENT"_s, u"choir.ics"_s, calendarOf(weekly));
    TestDataFile file;
    connect(file);
    EXPECT_EQ(sync(file).received, 1);
    ASSERT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent"_s), 4);

    // One occurrence changed here: its text and its time.
    const QString second = QDateTime(QDate(2027, 1, 12), QTime(18, 0), Qt::UTC).toLocalTime().toString(u"yyyy-MM-dd"_s);
    file.exec(u"UPDATE tEvent SET Event = 'Choir in the church', Temps = '20:30' WHERE Quand = '%1'"_s.arg(second));
    sync(file);

    // The other client changes the series: the change here is not lost.
    QByteArray changed = weekly;
    changed.replace("SUMMARY:Choir\r\n", "SUMMARY:Choir rehearsal\r\nLOCATION:School\r\n");
    putAsOtherClient(u"VEVENT"_s, u"choir.ics"_s, calendarOf(changed));
    const QList<QByteArray> series = componentLines(serverText(u"VEVENT"_s, "choir@other"), "VEVENT");
    const CSyncReport report = sync(file);
    EXPECT_EQ(report.received, 1) << qPrintable(report.error);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent WHERE Event = 'Choir rehearsal'"_s), 4);
    EXPECT_EQ(file.value(u"SELECT Quand || ' ' || Temps FROM tEvent WHERE Event = 'Choir in the church'"_s),
              second + u" 20:30"_s);
    EXPECT_TRUE(file.value(u"SELECT Description FROM tEvent WHERE Event = 'Choir in the church'"_s)
                    .startsWith(u"Conflict: "_s));

    // The copy goes to the server as an item of its own; the series stays
    // as the other client wrote it.
    EXPECT_EQ(sync(file).sent, 1);
    EXPECT_EQ(serverCount(u"VEVENT"_s), 2);
    EXPECT_EQ(componentLines(serverText(u"VEVENT"_s, "choir@other"), "VEVENT"), series);
}

INSTANTIATE_TEST_SUITE_P(SyncEngine, SyncFidelityTest, ::testing::Values(ServerKind::Radicale, ServerKind::Xandikos),
                         SyncOnEachServer::nameOf);
