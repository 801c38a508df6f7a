// The sync when the server's side changes under it: calendars deleted,
// renamed or of the wrong kind, items sharing a UID, and servers that
// refuse what is sent.
#include "hostiledavserver.h"
#include "syncfixture.h"

#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"
#include "sync/csyncjob.h"
#include "sync/csyncstate.h"

#include "store/cgendatabase.h"

using namespace Qt::StringLiterals;

namespace {

// Checks what a sync does when the server's content or answers are not what the data file expects.
// The first group runs on real servers, where a second client deletes, renames or adds calendars
// around a sync. The second group talks to a scripted server whose answers are built from the
// fixture's own fields and which notes the uploads and deletions it gets. In both, a test prepares
// the two sides, runs a sync, and compares the report with what is then in the file or on the
// server. In the scripted group serve() has to come before the first sync.
QByteArray todo(const QString &uid, const QString &summary)
{
    // iCalendar lines end in CRLF. Both values go in with one arg() call, so a percent sign in the
    // UID is not taken for the second placeholder. Neither value is escaped, so callers pass plain
    // text.
    return u"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other client//EN\r\nBEGIN:VTODO\r\nUID:%1\r\n"
           "DTSTAMP:20260101T120000Z\r\nSUMMARY:%2\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"_s.arg(uid, summary)
               .toUtf8();
}

class SyncServerSideTest : public SyncOnEachServer
{
protected:
    void SetUp() override
    {
        // The base fixture goes first; after connect(a) each test can sync the file at once.
        SyncOnEachServer::SetUp();
        connect(a);
    }

    // A request of another client on the account, through our own HTTP client.
    CDavReply other(const CDavRequest &request)
    {
        // A new client for each request, so nothing is shared with the sync under test.
        CDavClient client({calendarServer().url(), calendarServer().user(), calendarServer().password(), {}});
        return client.send(request);
    }

    TestDataFile a{u"a.plv"_s};
};

} // namespace

TEST_P(SyncServerSideTest, CalendarDeletedOnTheServerIsSaidSoAndTheItemsStay)
{
    addTask(a, u"Keep me"_s);
    // This sync puts the task on the server first. Without it the file would hold only an unsent
    // task, and the deletion would not touch anything already synced.
    ASSERT_TRUE(sync(a).ok);
    ASSERT_TRUE(other({"DELETE", tasksUrl, {}, {}}).ok());

    const CSyncReport report = sync(a);
    EXPECT_FALSE(report.ok);
    // A flag of its own, so a caller can tell a lost calendar from other failures without reading
    // the text.
    EXPECT_TRUE(report.calendarGone);
    EXPECT_TRUE(report.error.contains(u"The calendar \"Plenvo tasks\" for the tasks is no longer on the server"_s))
        << qPrintable(report.error);
    // A missing calendar must not be read as the deletion of each item in it.
    EXPECT_EQ(a.intValue(u"SELECT COUNT(*) FROM tTache WHERE Tache = 'Keep me'"_s), 1);
}

TEST_P(SyncServerSideTest, CalendarRenamedOnTheServerTakesTheNewName)
{
    const QByteArray rename = R"(<?xml version="1.0" encoding="utf-8"?><d:propertyupdate xmlns:d="DAV:">)"
                              R"(<d:set><d:prop><d:displayname>Chores</d:displayname></d:prop></d:set>)"
                              R"(</d:propertyupdate>)";
    // 207 says only that the server processed the request; the result for the property is in the
    // body. The new name in the file, checked below, shows that it was really changed.
    ASSERT_EQ(other({"PROPPATCH", tasksUrl, rename, {{"Content-Type", "application/xml"}}}).status, 207);
    const CSyncReport report = sync(a);
    EXPECT_TRUE(report.ok) << qPrintable(report.summary());
    EXPECT_EQ(a.value(u"SELECT DisplayName FROM tSyncCollection WHERE Component = 'VTODO'"_s), u"Chores"_s);
    // The row of the other calendar must stay as it was.
    EXPECT_EQ(a.value(u"SELECT DisplayName FROM tSyncCollection WHERE Component = 'VEVENT'"_s), u"Plenvo events"_s);
}

TEST_P(SyncServerSideTest, CalendarThatTakesNoTasksIsNotGivenAny)
{
    CDavClient client({calendarServer().url(), calendarServer().user(), calendarServer().password(), {}});
    CCalDavSession session(client);
    std::vector<CCalendarCollection> found;
    QUrl home;
    // Needed first for the home address, under which the new calendar is made.
    ASSERT_TRUE(session.discover(&found, &home)) << qPrintable(session.error());
    CCalendarCollection eventsOnly;
    ASSERT_TRUE(session.makeCalendar(home, u"Only events"_s, u"VEVENT"_s, &eventsOnly)) << qPrintable(session.error());
    // Asked again because the first list was made before the calendar existed, and what counts is
    // which components the server itself says it accepts.
    ASSERT_TRUE(session.discover(&found, &home)) << qPrintable(session.error());
    for (const CCalendarCollection &calendar : found) {
        // Only the paths are compared, so the two addresses may differ in their other parts. A
        // server that still accepts tasks here cannot show the case, so the test is skipped.
        if (calendar.url.path() == eventsOnly.url.path() && calendar.accepts(u"VTODO"_s))
            GTEST_SKIP() << "this server keeps no calendar to events only";
    }
    // Written straight into the sync state, so the file sends its tasks to a calendar that does
    // not accept them.
    ASSERT_TRUE(
        CSyncState(a.db).setCollection({0, u"VTODO"_s, eventsOnly.url.toString(), u"Only events"_s, {}, {}, {}}));
    addTask(a, u"Not for this calendar"_s);

    const CSyncReport report = sync(a);
    EXPECT_FALSE(report.ok);
    // The same flag as for a deleted calendar; only the error text tells the two apart.
    EXPECT_TRUE(report.calendarGone);
    EXPECT_TRUE(report.error.contains(u"does not take tasks"_s)) << qPrintable(report.error);
    std::vector<CRemoteItem> items;
    ASSERT_TRUE(session.listETags(eventsOnly.url, u"VTODO"_s, &items));
    // The refusal has to come before any upload, so the calendar is still empty.
    EXPECT_TRUE(items.empty());
}

// Runs each TEST_P above once per server, with nameOf supplying the name of the variant.
INSTANTIATE_TEST_SUITE_P(SyncEngine, SyncServerSideTest, ::testing::Values(ServerKind::Radicale, ServerKind::Xandikos),
                         SyncOnEachServer::nameOf);

namespace {

// A data file syncing its tasks with a calendar on a hostile server.
class SyncHostileServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSyncState state(file.db);
        ASSERT_TRUE(state.writeAccount({server.url().toString(), u"anna"_s, {}}));
        // The only collection in this file, which is why a test can read SyncToken without naming
        // a component.
        ASSERT_TRUE(state.setCollection({0, u"VTODO"_s, server.url(calendarPath).toString(), u"Tasks"_s, {}, {}, {}}));
        file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Anna', 'AN')"_s);
        file.exec(u"INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES ('Home', 0, 0)"_s);
    }

    // The project of SetUp, which goes to the tasks calendar too.
    static constexpr int homeProject = 1;

    // A calendar for tasks holding serverItems; each PUT answered with putStatus.
    void serve(int putStatus)
    {
        // The script reads serverItems and withETags at each request, so a test can change them
        // between syncs. putStatus is copied into it, so another status needs a new call of
        // serve().
        server.setScript([this, putStatus](const HostileDavServer::Request &request) {
            if (request.method == "PROPFIND") {
                return HostileDavServer::multistatus(
                    HostileDavServer::response(calendarPath,
                                               "<d:resourcetype><d:collection/><c:calendar/></d:resourcetype>"
                                               "<d:displayname>Tasks</d:displayname>"
                                               R"(<c:supported-calendar-component-set><c:comp name="VTODO"/>)"
                                               "</c:supported-calendar-component-set>"));
            }
            if (request.method == "PUT") {
                // Counts attempts, not items: an item sent again is counted again.
                ++puts;
                return HostileDavServer::answer(putStatus);
            }
            if (request.method == "DELETE") {
                // Only noted. The item stays in serverItems, so later listings still contain it.
                deleted.append(request.path);
                return HostileDavServer::answer(204);
            }
            QByteArray responses;
            // Every other request gets all the items, whatever it asked for. A multiget adds their
            // data; any other gets the plain listing and a token that never changes.
            const bool multiget = request.body.contains("calendar-multiget");
            for (const auto &[name, data] : serverItems) {
                responses +=
                    HostileDavServer::response(calendarPath + name,
                                               (withETags ? QByteArray("<d:getetag>\"1\"</d:getetag>") : QByteArray())
                                                   + (multiget ? "<c:calendar-data>" + data + "</c:calendar-data>"
                                                               : QByteArray()));
            }
            return HostileDavServer::multistatus(responses, multiget ? QByteArray() : "token-1");
        });
    }

    void addTask(const QString &text)
    {
        // Numbers the task one above the highest so far; in an empty table MAX is null and
        // COALESCE makes the first number 1.
        file.exec(
            u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
            "UpProjet, Alarme) SELECT COALESCE(MAX(Numero), 0) + 1, %1, '', 1, 2, 1, '2026-12-01 09:00:00', '', 1, "
            "1, 0 FROM tTache"_s.arg(CGenDatabase::quote(text)));
    }

    CSyncReport sync()
    {
        // A new job each time, so whatever one sync knows of the one before must come from the
        // data file.
        CSyncJob job;
        return job.run(file.path(), u"pass"_s);
    }

    const QString calendarPath = u"/anna/tasks/"_s;
    HostileDavServer server;
    // A list of pairs rather than a map, so that one name can be listed twice.
    QList<QPair<QString, QByteArray>> serverItems;
    bool withETags = true;
    int puts = 0;
    QStringList deleted;
    TestDataFile file{u"hostile.plv"_s};
};

} // namespace

TEST_F(SyncHostileServerTest, ItemsRefusedEveryTimeAreReportedAsNotSent)
{
    addTask(u"First"_s);
    addTask(u"Second"_s);
    // 412 is Precondition Failed, the answer to a conditional request whose condition does not
    // hold. Here it meets every upload, so no retry can succeed.
    serve(412);
    const CSyncReport report = sync();
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.sent, 0);
    // Two tasks and the project make the 3 that the summary names.
    EXPECT_EQ(report.unsent, 2 + homeProject);
    EXPECT_TRUE(report.summary().contains(u"3 of this file's items could not be sent"_s))
        << qPrintable(report.summary());
    EXPECT_GT(puts, 2) << "a refused item is tried again after the server's version is fetched";
}

TEST_F(SyncHostileServerTest, FailedSyncTakesInNothingItReceived)
{
    addTask(u"Mine"_s);
    serverItems.append({u"theirs.ics"_s, todo(u"theirs"_s, u"Theirs"_s)});
    // The listing works but uploads are refused, so the sync fails with an item already on offer.
    serve(403);
    const CSyncReport report = sync();
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.summary().contains(u"Nothing received from the server was stored."_s))
        << qPrintable(report.summary());
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 1);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache WHERE Tache = 'Theirs'"_s), 0);
    // A stored token would mark the listing as taken in, and the next sync could then miss the
    // item that was not stored.
    EXPECT_EQ(file.value(u"SELECT SyncToken FROM tSyncCollection"_s), QString());

    // Once the server takes it, the next sync finishes the work.
    serve(201);
    const CSyncReport next = sync();
    EXPECT_TRUE(next.ok) << qPrintable(next.summary());
    // The task and the project, 2 in all: the failed attempt lost neither.
    EXPECT_EQ(next.sent, 1 + homeProject);
    EXPECT_EQ(next.received, 1);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache WHERE Tache = 'Theirs'"_s), 1);
}

TEST_F(SyncHostileServerTest, ItemsSharingAUidAreBothKeptOnTheServer)
{
    serverItems.append({u"one.ics"_s, todo(u"shared-uid"_s, u"One"_s)});
    serverItems.append({u"two.ics"_s, todo(u"shared-uid"_s, u"Two"_s)});
    serve(201);
    const CSyncReport first = sync();
    EXPECT_TRUE(first.ok) << qPrintable(first.summary());
    // One UID stands for one task in the file, so the second item is counted as a clash instead of
    // being stored.
    EXPECT_EQ(first.received, 1);
    EXPECT_EQ(first.uidClashes, 1);
    EXPECT_TRUE(first.summary().contains(u"1 item on the server with the UID of another (left there)"_s))
        << qPrintable(first.summary());
    // The item left out is on the server but not in the file. Later syncs must not take that for a
    // removal made here and delete it.
    for (int i = 0; i < 2; ++i) {
        const CSyncReport again = sync();
        EXPECT_TRUE(again.ok) << qPrintable(again.summary());
        EXPECT_EQ(again.removedThere, 0);
    }
    EXPECT_TRUE(deleted.isEmpty()) << qPrintable(deleted.join(u", "_s));
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 1);

    // Removed here, the item the file holds goes from the server; the other stays.
    file.exec(u"DELETE FROM tTache"_s);
    const CSyncReport removal = sync();
    EXPECT_TRUE(removal.ok) << qPrintable(removal.summary());
    EXPECT_EQ(removal.removedThere, 1);
    // Only the number is checked, not which of the two items the file held.
    EXPECT_EQ(deleted.size(), 1);
}

TEST_F(SyncHostileServerTest, ItemsListedWithoutETagsAreReceived)
{
    withETags = false;
    serverItems.append({u"plain.ics"_s, todo(u"plain"_s, u"Without a version"_s)});
    // The same address a second time, as a server might list it.
    serverItems.append({u"plain.ics"_s, todo(u"plain"_s, u"Without a version"_s)});
    serve(201);
    const CSyncReport first = sync();
    EXPECT_TRUE(first.ok) << qPrintable(first.summary());
    EXPECT_EQ(first.received, 1) << "an item listed twice counts once";
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache WHERE Tache = 'Without a version'"_s), 1);

    // With no version to compare, the item is fetched again and its change arrives.
    serverItems = {{u"plain.ics"_s, todo(u"plain"_s, u"Changed elsewhere"_s)}};
    const CSyncReport second = sync();
    EXPECT_TRUE(second.ok) << qPrintable(second.summary());
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache WHERE Tache = 'Changed elsewhere'"_s), 1);
    // Still one task: the fetched item replaces the text of the old one and does not come in
    // beside it.
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 1);
}

TEST_F(SyncHostileServerTest, AddressesOutsideTheCalendarAreNeverTakenNorRemoved)
{
    // Appended to /anna/tasks/ this resolves to /private/victim.ics, two levels up.
    serverItems.append({u"../../private/victim.ics"_s, todo(u"victim"_s, u"Not in this calendar"_s)});
    // The same with the dots percent-encoded: %2e%2e is "..", so it leads to /anna/victim.ics. A
    // plain comparison of the beginning of the path would let it pass.
    serverItems.append({u"%2e%2e/victim.ics"_s, todo(u"victim-2"_s, u"Not in this calendar either"_s)});
    serverItems.append({u"mine.ics"_s, todo(u"mine"_s, u"In the calendar"_s)});
    serve(201);
    const CSyncReport first = sync();
    EXPECT_TRUE(first.ok) << qPrintable(first.summary());
    // Of the three items one is taken, and the other two are the ignored addresses in the summary.
    EXPECT_EQ(first.received, 1);
    EXPECT_TRUE(first.summary().contains(u"2 addresses outside the calendar ignored"_s)) << qPrintable(first.summary());
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache WHERE Tache LIKE 'Not in this calendar%'"_s), 0);

    file.exec(u"DELETE FROM tTache"_s);
    const CSyncReport removal = sync();
    EXPECT_TRUE(removal.ok) << qPrintable(removal.summary());
    // Comparing the whole list shows that the one deletion sent was for the item inside the
    // calendar, though the server still lists all three.
    EXPECT_EQ(deleted, QStringList{calendarPath + u"mine.ics"_s});
}
