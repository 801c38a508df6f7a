// Items of another client on the same calendar, against each server: put
// there as raw iCalendar text through this program's own HTTP client and
// read back as text, they keep everything this program does not own
// through any edit here and any sync, and a local edit is never lost.
#include "../ical/icaltestsupport.h"
#include "syncfixture.h"

#include "core/cclock.h"
#include "qstringprinter.h"
#include "store/periodiccopy.h"
#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"
#include "sync/csyncjob.h"

#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"

#include <QMap>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

class SyncFidelityTest : public SyncOnEachServer
{
protected:
    // Some scenarios fix the clock.
    void TearDown() override { CClock::setNow(QDateTime()); }

    /// Another client's weekly series, received by file.
    void receiveWeeklyChoir(TestDataFile &file);
    /// receiveWeeklyChoir(), then its occurrence of the 12th changed to
    /// "Choir in the church" here and sent.
    void sendChurchOccurrence(TestDataFile &file);
    /// After report, both file and the server hold the series renamed "Choir
    /// rehearsal" there and its occurrence of the 12th "Choir in the church" here.
    void expectBothChoirChanges(TestDataFile &file, const CSyncReport &report);
    /// A weekly todo on Wednesdays in file, copied on the 12th of January
    /// (its copy of the 13th), then synced; the UID of the rule.
    QString syncWateringCopiedOnThe13th(TestDataFile &file);
    /// The same todo synced on the 10th, before its copy; the UID of the rule.
    QString syncWateringBeforeItsCopy(TestDataFile &file);
};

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

namespace {

// text with the line "from" (as the server ends its lines) replaced by the lines of to.
QByteArray withLine(QByteArray text, const QByteArray &from, const QByteArray &to)
{
    const QByteArray end = text.contains("\r\n") ? "\r\n" : "\n";
    QByteArray lines = to;
    lines.replace("\n", end);
    return text.replace(QByteArray('\n' + from + end), QByteArray('\n' + lines + end));
}

const QByteArray weeklyChoir =
    "BEGIN:VEVENT\r\nUID:choir@other\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Choir\r\n"
    "DTSTART:20270105T180000Z\r\nDURATION:PT2H\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nX-OTHER-KEEP:1\r\nEND:VEVENT\r\n";

void SyncFidelityTest::receiveWeeklyChoir(TestDataFile &file)
{
    putAsOtherClient(u"VEVENT"_s, u"choir.ics"_s, calendarOf(weeklyChoir));
    connect(file);
    EXPECT_EQ(sync(file).received, 1);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent"_s), 4);
}

// The day, in this machine's zone, of the choir's occurrence on day (UTC).
QString choirDay(int day)
{
    return QDateTime(QDate(2027, 1, day), QTime(18, 0), Qt::UTC).toLocalTime().toString(u"yyyy-MM-dd"_s);
}

void SyncFidelityTest::sendChurchOccurrence(TestDataFile &file)
{
    receiveWeeklyChoir(file);
    file.exec(u"UPDATE tEvent SET Event = 'Choir in the church' WHERE Quand = '%1'"_s.arg(choirDay(12)));
    EXPECT_EQ(sync(file).sent, 1);
}

// The components of uid in object, each as its lines.
QList<QList<QByteArray>> componentsOf(const QByteArray &object, const QByteArray &uid)
{
    QList<QList<QByteArray>> components;
    QByteArray rest = object;
    for (QList<QByteArray> lines = componentLines(rest, "VEVENT", uid); !lines.isEmpty();
         lines = componentLines(rest, "VEVENT", uid)) {
        components.append(lines);
        rest = rest.mid(rest.indexOf("END:VEVENT") + 10);
    }
    return components;
}

void SyncFidelityTest::expectBothChoirChanges(TestDataFile &file, const CSyncReport &report)
{
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent WHERE Event = 'Choir rehearsal'"_s), 3);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent WHERE Event = 'Choir in the church'"_s), 1);
    const QList<QList<QByteArray>> there = componentsOf(serverText(u"VEVENT"_s, "choir@other"), "choir@other");
    ASSERT_EQ(there.size(), 2);
    EXPECT_TRUE(there[0].contains("SUMMARY:Choir rehearsal"));
    EXPECT_TRUE(there[1].contains("SUMMARY:Choir in the church"));
}

} // namespace

TEST_P(SyncFidelityTest, OccurrencesChangedAndRemovedHereGoIntoTheSeriesAndSurviveItsChangeThere)
{
    TestDataFile file;
    receiveWeeklyChoir(file);

    // The second occurrence changed here, its text and its time; the third removed.
    file.exec(
        u"UPDATE tEvent SET Event = 'Choir in the church', Temps = '20:30' WHERE Quand = '%1'"_s.arg(choirDay(12)));
    file.exec(u"DELETE FROM tEvent WHERE Quand = '%1'"_s.arg(choirDay(19)));
    const CSyncReport sent = sync(file);
    EXPECT_EQ(sent.sent, 1) << qPrintable(sent.error);
    EXPECT_EQ(serverCount(u"VEVENT"_s), 1);
    QList<QList<QByteArray>> there = componentsOf(serverText(u"VEVENT"_s, "choir@other"), "choir@other");
    ASSERT_EQ(there.size(), 2);
    EXPECT_TRUE(there[0].contains("RRULE:FREQ=WEEKLY;COUNT=4") && there[0].contains("X-OTHER-KEEP:1"));
    EXPECT_TRUE(there[0].contains("EXDATE:20270119T180000Z")) << there[0].join('\n').constData();
    EXPECT_TRUE(there[1].contains("RECURRENCE-ID:20270112T180000Z")) << there[1].join('\n').constData();
    EXPECT_TRUE(there[1].contains("SUMMARY:Choir in the church"));

    // The other client changes the series as the server holds it.
    putAsOtherClient(u"VEVENT"_s, u"choir.ics"_s,
                     withLine(serverText(u"VEVENT"_s, "choir@other"), "SUMMARY:Choir",
                              "SUMMARY:Choir rehearsal\nLOCATION:School"));
    const CSyncReport received = sync(file);
    EXPECT_EQ(received.received, 1) << qPrintable(received.error);
    EXPECT_EQ(received.conflicts, 0);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent"_s), 3);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent WHERE Event = 'Choir rehearsal'"_s), 2);
    EXPECT_EQ(file.value(u"SELECT Quand || ' ' || Temps FROM tEvent WHERE Event = 'Choir in the church'"_s),
              choirDay(12) + u" 20:30"_s);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent WHERE Description LIKE 'Conflict:%'"_s), 0);

    // Nothing more to send: the server keeps both sides' changes.
    EXPECT_EQ(sync(file).sent, 0);
    there = componentsOf(serverText(u"VEVENT"_s, "choir@other"), "choir@other");
    ASSERT_EQ(there.size(), 2);
    EXPECT_TRUE(there[0].contains("LOCATION:School") && there[0].contains("EXDATE:20270119T180000Z"));
    EXPECT_TRUE(there[1].contains("SUMMARY:Choir in the church"));
}

TEST_P(SyncFidelityTest, AnOccurrenceChangedHereWhileTheSeriesChangedThereIsMergedAndSent)
{
    TestDataFile file;
    receiveWeeklyChoir(file);

    // Both change before the next sync: here one occurrence, there the series.
    file.exec(u"UPDATE tEvent SET Event = 'Choir in the church' WHERE Quand = '%1'"_s.arg(choirDay(12)));
    putAsOtherClient(u"VEVENT"_s, u"choir.ics"_s,
                     withLine(calendarOf(weeklyChoir), "SUMMARY:Choir", "SUMMARY:Choir rehearsal"));
    const CSyncReport report = sync(file);
    EXPECT_TRUE(report.ok) << qPrintable(report.error);
    EXPECT_EQ(report.sent, 1);
    expectBothChoirChanges(file, report);
}

TEST_P(SyncFidelityTest, ASeriesChangedThereWhileItsOccurrenceGoesUpIsFetchedMergedAndSentAgain)
{
    TestDataFile file;
    receiveWeeklyChoir(file);
    file.exec(u"UPDATE tEvent SET Event = 'Choir in the church' WHERE Quand = '%1'"_s.arg(choirDay(12)));

    // The other client changes the series just before the upload: the
    // server refuses it (412), and the next round takes both in.
    CSyncJob job;
    bool changedThere = false;
    job.setProgress([&](const QString &step) {
        if (changedThere || !step.startsWith(u"Sync: sending"_s))
            return;
        changedThere = true;
        putAsOtherClient(u"VEVENT"_s, u"choir.ics"_s,
                         withLine(serverText(u"VEVENT"_s, "choir@other"), "SUMMARY:Choir", "SUMMARY:Choir rehearsal"));
    });
    const CSyncReport report = job.run(file.path(), calendarServer().password());
    EXPECT_TRUE(changedThere);
    EXPECT_TRUE(report.ok) << qPrintable(report.error);
    expectBothChoirChanges(file, report);
}

TEST_P(SyncFidelityTest, AnOccurrenceChangedBackHereIsChangedBackOnTheServer)
{
    TestDataFile file;
    sendChurchOccurrence(file);
    file.exec(u"UPDATE tEvent SET Event = 'Choir' WHERE Event = 'Choir in the church'"_s);
    EXPECT_EQ(sync(file).sent, 1);
    const QByteArray there = serverText(u"VEVENT"_s, "choir@other");
    EXPECT_FALSE(there.contains("church")) << there.constData();
    EXPECT_EQ(sync(file).sent, 0);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent WHERE Event = 'Choir'"_s), 4);
}

TEST_P(SyncFidelityTest, AnOccurrenceChangedOnBothSidesKeepsTheChangeHereAsACopy)
{
    TestDataFile file;
    sendChurchOccurrence(file);

    // The same occurrence changed again on both sides.
    file.exec(u"UPDATE tEvent SET Event = 'Choir in the crypt' WHERE Event = 'Choir in the church'"_s);
    putAsOtherClient(u"VEVENT"_s, u"choir.ics"_s,
                     withLine(serverText(u"VEVENT"_s, "choir@other"), "SUMMARY:Choir in the church",
                              "SUMMARY:Choir in the hall"));
    const CSyncReport report = sync(file);
    EXPECT_TRUE(report.ok) << qPrintable(report.error);
    EXPECT_EQ(file.value(u"SELECT Quand FROM tEvent WHERE Event = 'Choir in the hall'"_s), choirDay(12));
    EXPECT_TRUE(
        file.value(u"SELECT Description FROM tEvent WHERE Event = 'Choir in the crypt'"_s).startsWith(u"Conflict: "_s));
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent WHERE Event = 'Choir'"_s), 3);

    // The copy goes to the server as an item of its own.
    sync(file);
    EXPECT_EQ(serverCount(u"VEVENT"_s), 2);
}

TEST_P(SyncFidelityTest, ASeriesReceivedBeforeItWasAnItemOfTheSyncGoesBackToItsOwnAddress)
{
    TestDataFile file;
    receiveWeeklyChoir(file);
    // As an older version noted it: the server's item, with no row of its own.
    file.exec(
        u"UPDATE tSyncItem SET LocalTable = '', LocalID = 0, Fingerprint = '' WHERE LocalTable = 'tIcalSource'"_s);

    file.exec(u"UPDATE tEvent SET Event = 'Choir in the church' WHERE Quand = '%1'"_s.arg(choirDay(12)));
    const CSyncReport report = sync(file);
    EXPECT_TRUE(report.ok) << qPrintable(report.error);
    EXPECT_EQ(report.sent, 1);
    EXPECT_EQ(serverCount(u"VEVENT"_s), 1);
    const QList<QList<QByteArray>> there = componentsOf(serverText(u"VEVENT"_s, "choir@other"), "choir@other");
    ASSERT_EQ(there.size(), 2);
    EXPECT_TRUE(there[1].contains("SUMMARY:Choir in the church"));
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tSyncItem WHERE LocalTable = 'tIcalSource'"_s), 1);
}

namespace {

// The periodic copy on the 12th of January: a weekly todo on Wednesdays
// last copied on the 6th gets its copy of the 13th.
void copyOnThe12th(TestDataFile &file)
{
    CClock::setNow(QDateTime(QDate(2027, 1, 12), QTime(9, 0)));
    ASSERT_TRUE(copyPeriodicItems(file.db));
    EXPECT_EQ(file.value(u"SELECT Quand FROM tTache WHERE Tache = 'Water the plants'"_s), u"2027-01-13"_s);
}

QString SyncFidelityTest::syncWateringCopiedOnThe13th(TestDataFile &file)
{
    connect(file);
    addRule(file, {0, u"Water the plants"_s, 1, 2, 0, QString(), u"2027-01-06"_s});
    copyOnThe12th(file);
    EXPECT_TRUE(sync(file).ok);
    return file.value(u"SELECT UID FROM tIcalUid WHERE Kind = 2"_s);
}

QString SyncFidelityTest::syncWateringBeforeItsCopy(TestDataFile &file)
{
    connect(file);
    CClock::setNow(QDateTime(QDate(2027, 1, 10), QTime(9, 0)));
    addRule(file, {0, u"Water the plants"_s, 1, 2, 0, QString(), u"2027-01-06"_s});
    EXPECT_TRUE(sync(file).ok);
    return file.value(u"SELECT UID FROM tIcalUid WHERE Kind = 2"_s);
}

// The days of the copies of the watering, each with its status, after the
// periodic copy on day.
QStringList wateringCopiesOn(TestDataFile &file, const QDate &day)
{
    CClock::setNow(QDateTime(day, QTime(9, 0)));
    EXPECT_TRUE(copyPeriodicItems(file.db));
    QStringList copies;
    CQuery rows(file.db, "SELECT Quand || ' ' || Status FROM tTache WHERE Tache = 'Water the plants' ORDER BY Quand");
    while (rows.next())
        copies.append(rows.text(0));
    return copies;
}

// The rule's object on the server with its DTSTART and DUE moved on from
// the day from to the day to, as a phone app completing the current
// occurrence writes it.
QByteArray movedOnTo(const QByteArray &object, const QDate &from, const QDate &to)
{
    const auto text = [](const QDate &day) { return QByteArray(':' + day.toString(u"yyyyMMdd"_s).toLatin1()); };
    QByteArray moved = object;
    moved.replace(text(from), text(to));
    return moved.replace(text(from.addDays(1)), text(to.addDays(1)));
}

} // namespace

TEST_P(SyncFidelityTest, APhoneCompletingTheCurrentOccurrenceInPlaceKeepsItFromBeingCopied)
{
    TestDataFile file;
    const QString uid = syncWateringCopiedOnThe13th(file);
    const QByteArray object = serverText(u"VTODO"_s, uid.toUtf8());
    ASSERT_TRUE(object.contains("DTSTART;VALUE=DATE:20270120")) << object.constData();

    // Done on the phone: the series moves on to the 27th.
    putAsOtherClient(u"VTODO"_s, uid + u".ics"_s, movedOnTo(object, QDate(2027, 1, 20), QDate(2027, 1, 27)));
    const CSyncReport report = sync(file);
    EXPECT_TRUE(report.ok) << qPrintable(report.error);
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(file.value(u"SELECT DateDerniereCopie FROM tPeriodique"_s), u"2027-01-26"_s);
    EXPECT_EQ(wateringCopiesOn(file, QDate(2027, 1, 26)), QStringList({u"2027-01-13 1"_s, u"2027-01-27 1"_s}));
}

TEST_P(SyncFidelityTest, APhoneCompletingAnOccurrenceCopiedHereMarksTheCopyDone)
{
    TestDataFile file;
    const QString uid = syncWateringBeforeItsCopy(file);
    const QByteArray object = serverText(u"VTODO"_s, uid.toUtf8());
    ASSERT_TRUE(object.contains("DTSTART;VALUE=DATE:20270113")) << object.constData();

    // Copied here on the 12th, done on the phone before the next sync.
    copyOnThe12th(file);
    putAsOtherClient(u"VTODO"_s, uid + u".ics"_s, movedOnTo(object, QDate(2027, 1, 13), QDate(2027, 1, 20)));
    const CSyncReport report = sync(file);
    EXPECT_TRUE(report.ok) << qPrintable(report.error);
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(wateringCopiesOn(file, QDate(2027, 1, 12)), QStringList{u"2027-01-13 2"_s});
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tPeriodique"_s), 1);

    // The series goes on from the 20th, on the server too.
    const QByteArray after = serverText(u"VTODO"_s, uid.toUtf8());
    EXPECT_TRUE(after.contains("DTSTART;VALUE=DATE:20270120")) << after.constData();
    EXPECT_TRUE(after.contains("RRULE:FREQ=WEEKLY;BYDAY=WE"));
    EXPECT_FALSE(after.contains("STATUS:COMPLETED"));
    EXPECT_EQ(wateringCopiesOn(file, QDate(2027, 1, 19)), QStringList({u"2027-01-13 2"_s, u"2027-01-20 1"_s}));
}

TEST_P(SyncFidelityTest, ADoneCopyOfTheOccurrenceMadeThereIsTheCopyMadeHere)
{
    TestDataFile file;
    const QString uid = syncWateringBeforeItsCopy(file);
    const QByteArray object = serverText(u"VTODO"_s, uid.toUtf8());
    copyOnThe12th(file);

    // Done on the phone the way Tasks.org does it: a done copy of the
    // occurrence under a UID of its own, and the series moved on.
    const QByteArray clone =
        calendarOf("BEGIN:VTODO\r\nUID:watering-13@phone\r\nDTSTAMP:20270113T080000Z\r\nSUMMARY:Water the plants\r\n"
                   "DTSTART;VALUE=DATE:20270113\r\nDUE;VALUE=DATE:20270114\r\nSTATUS:COMPLETED\r\n"
                   "COMPLETED:20270113T080000Z\r\nEND:VTODO\r\n");
    putAsOtherClient(u"VTODO"_s, u"watering-13.ics"_s, clone);
    putAsOtherClient(u"VTODO"_s, uid + u".ics"_s, movedOnTo(object, QDate(2027, 1, 13), QDate(2027, 1, 20)));
    const CSyncReport report = sync(file);
    EXPECT_TRUE(report.ok) << qPrintable(report.error);
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(wateringCopiesOn(file, QDate(2027, 1, 12)), QStringList{u"2027-01-13 2"_s});
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tPeriodique"_s), 1);

    // The next sync finds nothing new of it.
    const CSyncReport again = sync(file);
    EXPECT_TRUE(again.ok) << qPrintable(again.error);
    EXPECT_EQ(again.received, 0);
    EXPECT_EQ(wateringCopiesOn(file, QDate(2027, 1, 12)), QStringList{u"2027-01-13 2"_s});
}

TEST_P(SyncFidelityTest, AnOccurrenceCompletedAsAChangedOccurrenceIsNotCopied)
{
    TestDataFile file;
    const QString uid = syncWateringCopiedOnThe13th(file);

    // Thunderbird completes the occurrence of the 20th as an occurrence of its own.
    QByteArray object = serverText(u"VTODO"_s, uid.toUtf8());
    const QByteArray done = "BEGIN:VTODO\r\nUID:" + uid.toUtf8()
        + "\r\nDTSTAMP:20270119T100000Z\r\nRECURRENCE-ID;VALUE=DATE:20270120\r\nSUMMARY:Water the plants\r\n"
          "DTSTART;VALUE=DATE:20270120\r\nDUE;VALUE=DATE:20270121\r\nSTATUS:COMPLETED\r\n"
          "COMPLETED:20270119T100000Z\r\nPERCENT-COMPLETE:100\r\nEND:VTODO\r\n";
    object.insert(object.lastIndexOf("END:VCALENDAR"), done);
    putAsOtherClient(u"VTODO"_s, uid + u".ics"_s, object);
    const CSyncReport report = sync(file);
    EXPECT_TRUE(report.ok) << qPrintable(report.error);
    EXPECT_EQ(file.value(u"SELECT DateDerniereCopie FROM tPeriodique"_s), u"2027-01-20"_s);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tPeriodique"_s), 1);
    EXPECT_EQ(wateringCopiesOn(file, QDate(2027, 1, 26)), QStringList({u"2027-01-13 1"_s, u"2027-01-27 1"_s}));
}

TEST_P(SyncFidelityTest, ACopyDoneHereLeavesItsSeriesGoingOn)
{
    TestDataFile file;
    const QString uid = syncWateringCopiedOnThe13th(file);
    file.exec(u"UPDATE tTache SET Status = 2 WHERE Tache = 'Water the plants'"_s);
    EXPECT_EQ(sync(file).sent, 1);

    const QByteArray series = serverText(u"VTODO"_s, uid.toUtf8());
    EXPECT_TRUE(series.contains("RRULE:FREQ=WEEKLY;BYDAY=WE")) << series.constData();
    EXPECT_TRUE(series.contains("DTSTART;VALUE=DATE:20270120"));
    EXPECT_FALSE(series.contains("STATUS:COMPLETED"));
    EXPECT_FALSE(series.contains("COMPLETED:"));
    const QString copyUid = file.value(u"SELECT UID FROM tIcalUid WHERE Kind = 0"_s);
    const QByteArray copy = serverText(u"VTODO"_s, copyUid.toUtf8());
    EXPECT_TRUE(copy.contains("STATUS:COMPLETED")) << copy.constData();
    EXPECT_FALSE(copy.contains("RRULE"));
}

TEST_P(SyncFidelityTest, ATodoRepeatingFromCompletionKeepsItsModeThroughAnotherClient)
{
    TestDataFile file;
    connect(file);
    const int rule = addRule(file, {0, u"Water the plants"_s, 1, 2, 0, QString(), u"2027-01-06"_s});
    file.exec(u"INSERT INTO tPeriodiqueRepeat (Periodique, Mode) VALUES (%1, 1)"_s.arg(rule));
    EXPECT_TRUE(sync(file).ok);
    const QString uid = file.value(u"SELECT UID FROM tIcalUid WHERE Kind = 2"_s);
    const QByteArray object = serverText(u"VTODO"_s, uid.toUtf8());
    EXPECT_TRUE(object.contains("RRULE:FREQ=WEEKLY;BYDAY=WE")) << object.constData();
    EXPECT_TRUE(object.contains("X-PLENVO-REPEAT:COMPLETION"));

    // Renamed there: the mode stays; then back to the due dates here.
    putAsOtherClient(u"VTODO"_s, uid + u".ics"_s,
                     withLine(object, "SUMMARY:Water the plants", "SUMMARY:Water the ferns"));
    EXPECT_EQ(sync(file).received, 1);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tPeriodiqueRepeat r JOIN tPeriodique p ON p.ID = r.Periodique "
                            "WHERE p.Tache = 'Water the ferns'"_s),
              1);
    file.exec(u"DELETE FROM tPeriodiqueRepeat"_s);
    EXPECT_EQ(sync(file).sent, 1);
    EXPECT_FALSE(serverText(u"VTODO"_s, uid.toUtf8()).contains("X-PLENVO-REPEAT"));
}

INSTANTIATE_TEST_SUITE_P(SyncEngine, SyncFidelityTest, ::testing::Values(ServerKind::Radicale, ServerKind::Xandikos),
                         SyncOnEachServer::nameOf);
