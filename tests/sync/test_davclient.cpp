// The HTTP and CalDAV requests against a real Radicale server.
#include "radicaleserver.h"
#include "../tools/historyserver.h"

#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"

#include <QTcpServer>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The uid and the summary go in as they are, without iCalendar escaping, so keep commas,
// semicolons, backslashes and line breaks out of them. The fixed DTSTAMP makes the same arguments
// give the same bytes.
QByteArray todo(const QString &uid, const QString &summary)
{
    return u"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Plenvo test//EN\r\nBEGIN:VTODO\r\nUID:%1\r\n"
           "DTSTAMP:20260101T120000Z\r\nSUMMARY:%2\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"_s.arg(uid, summary)
               .toUtf8();
}

// GoogleTest builds a new fixture for each test, so every test talks to a server object of its own
// and may count on finding no calendars left by another.
class CalDavSessionTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp() makes GoogleTest skip the test body, so a server that does not
    // start gives one clear message instead of a row of failed requests.
    void SetUp() override { ASSERT_TRUE(server.start()) << qPrintable(server.error()); }

    // An empty password stands for the server's own, so an account with a truly empty password
    // cannot be made here. The last field, the pinned certificate, stays empty.
    CDavAccount account(const QString &password = QString()) const
    {
        return {server.url(), server.user(), password.isEmpty() ? server.password() : password, {}};
    }

    // A new calendar for tasks, made through the session.
    CCalendarCollection makeTasks(CCalDavSession &session)
    {
        // The checks below are EXPECT_ and not ASSERT_ because a fatal check returns without a
        // value, which a function returning a calendar cannot do. After a failure the test
        // therefore goes on with an empty home or a default calendar.
        std::vector<CCalendarCollection> found;
        QUrl home;
        // discover() has to come first: it gives the home address under which makeCalendar()
        // creates the calendar.
        EXPECT_TRUE(session.discover(&found, &home)) << qPrintable(session.error());
        CCalendarCollection made;
        EXPECT_TRUE(session.makeCalendar(home, u"Plenvo tasks"_s, u"VTODO"_s, &made)) << qPrintable(session.error());
        return made;
    }

    RadicaleServer server;
};

} // namespace

TEST(DavAddress, OnlyHttpsOrLocalPlainHttp)
{
    const struct {
        const char *address;
        bool accepted;
    } cases[] = {
        {"https://dav.example.org/", true}, {"http://localhost:5232/", true},   {"http://127.0.0.1:5232/", true},
        {"http://[::1]:5232/", true},       {"http://dav.example.org/", false}, {"http://10.0.0.5/", false},
        {"ftp://dav.example.org/", false},  {"file:///etc/passwd", false},      {"https://", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        // addressProblem() gives a text that says what is wrong, so an empty text means the
        // address is accepted.
        EXPECT_EQ(CDavClient::addressProblem(QUrl(QString::fromLatin1(c.address))).isEmpty(), c.accepted);
    }
    // Input without a scheme gets https, never plain http, and the spaces around it are dropped.
    EXPECT_EQ(CDavClient::addressFromUserInput(u" dav.example.org/cal "_s), QUrl(u"https://dav.example.org/cal"_s));
}

TEST_F(CalDavSessionTest, DiscoversCreatedCalendarsWithNamesAndColours)
{
    CDavClient client(account());
    CCalDavSession session(client);
    std::vector<CCalendarCollection> found;
    QUrl home;
    // An account without calendars is no error: discover() succeeds with an empty list and still
    // gives the home, which is needed to make the first calendar.
    ASSERT_TRUE(session.discover(&found, &home)) << qPrintable(session.error());
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(home.path(), u"/anna/"_s);

    CCalendarCollection tasks;
    CCalendarCollection events;
    ASSERT_TRUE(session.makeCalendar(home, u"Plenvo tasks"_s, u"VTODO"_s, &tasks, u"#3366ccff"_s))
        << qPrintable(session.error());
    // The characters <, > and & have a meaning in XML, so the name comes back whole only if it is
    // escaped in the request and decoded from the answer.
    ASSERT_TRUE(session.makeCalendar(home, u"Plenvo <events> & more"_s, u"VEVENT"_s, &events))
        << qPrintable(session.error());

    ASSERT_TRUE(session.discover(&found, &home)) << qPrintable(session.error());
    ASSERT_EQ(found.size(), 2u);
    // The order of the server's listing is not relied on. Sorted by name, the events calendar
    // comes first, because the names differ first at "<" against "t" and "<" has the lower code.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.displayName < b.displayName; });
    EXPECT_EQ(found[0].displayName, u"Plenvo <events> & more"_s);
    EXPECT_TRUE(found[0].accepts(u"VEVENT"_s));
    EXPECT_FALSE(found[0].accepts(u"VTODO"_s));
    EXPECT_EQ(found[0].url.path(), events.url.path());
    EXPECT_EQ(found[1].displayName, u"Plenvo tasks"_s);
    EXPECT_EQ(found[1].color, u"#3366ccff"_s);
    EXPECT_TRUE(found[1].accepts(u"VTODO"_s));
}

TEST_F(CalDavSessionTest, UploadsGuardedByETagsAndChangesListedSinceToken)
{
    CDavClient client(account());
    CCalDavSession session(client);
    const CCalendarCollection tasks = makeTasks(session);

    CCollectionChanges changes;
    bool supported = false;
    // An empty token asks for the whole listing. The token that comes back stands for the still
    // empty calendar and is kept, so that the later listing from it must show exactly what was
    // added since.
    ASSERT_TRUE(session.syncCollection(tasks.url, QString(), &changes, &supported)) << qPrintable(session.error());
    ASSERT_TRUE(supported);
    EXPECT_TRUE(changes.changed.empty());
    const QString emptyToken = changes.newToken;
    ASSERT_FALSE(emptyToken.isEmpty());

    // Items are named by path alone, without scheme and host, which is the form the listings below
    // report and are compared with.
    const QString href = tasks.url.path() + u"one.ics"_s;
    std::vector<CCalDavSession::UploadResult> results;
    // Each entry holds the address, the ETag the server's version must have, and the data. An
    // empty ETag says that the item is new and that nothing may be at the address yet.
    ASSERT_TRUE(session.upload(tasks.url, {{href, QString(), todo(u"one"_s, u"First"_s)}}, &results));
    // The value upload() returns covers the requests as a whole. What became of each item is in
    // results, in the order the items were given.
    ASSERT_TRUE(results.at(0).ok());
    const QString etag = results.at(0).etag;
    EXPECT_FALSE(etag.isEmpty());

    // A second new item at the same address is refused, as is a change
    // against a version that is not the server's.
    ASSERT_TRUE(session.upload(tasks.url,
                               {{href, QString(), todo(u"one"_s, u"Again"_s)},
                                {href, u"\"not-the-etag\""_s, todo(u"one"_s, u"Blind"_s)}},
                               &results));
    // upload() gave true although both items were refused, so a caller that looks only at the
    // return value would take a conflict for a stored item.
    EXPECT_TRUE(results.at(0).conflict());
    EXPECT_TRUE(results.at(1).conflict());

    ASSERT_TRUE(session.syncCollection(tasks.url, emptyToken, &changes, &supported));
    ASSERT_EQ(changes.changed.size(), 1u);
    EXPECT_EQ(changes.changed[0].href, href);
    // The ETag is still that of the first upload, which shows that neither refused upload changed
    // the item.
    EXPECT_EQ(changes.changed[0].etag, etag);
    // This token is taken before the edit and the removal below, so that a listing from it spans
    // both.
    const QString afterAdd = changes.newToken;

    std::vector<CRemoteItem> items;
    ASSERT_TRUE(session.fetch(tasks.url, {href}, &items)) << qPrintable(session.error());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].data.contains("SUMMARY:First"));
    EXPECT_EQ(items[0].etag, etag);

    ASSERT_TRUE(session.listETags(tasks.url, u"VTODO"_s, &items)) << qPrintable(session.error());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].href, href);

    // The ETag from the first upload is still current, so the edit is accepted. It gives the item
    // a new ETag, which makes the old one stale for the removal that follows.
    ASSERT_TRUE(session.upload(tasks.url, {{href, etag, todo(u"one"_s, u"Edited"_s)}}, &results));
    ASSERT_TRUE(results.at(0).ok());
    const QString edited = results.at(0).etag;
    EXPECT_NE(edited, etag);

    ASSERT_TRUE(session.remove(tasks.url, {{href, etag, {}}}, &results));
    EXPECT_TRUE(results.at(0).conflict()) << "a removal against an old version must not go through";
    ASSERT_TRUE(session.remove(tasks.url, {{href, edited, {}}}, &results));
    EXPECT_TRUE(results.at(0).ok());

    ASSERT_TRUE(session.syncCollection(tasks.url, afterAdd, &changes, &supported));
    // Since afterAdd the item was edited and then removed. Only the end state counts: it is listed
    // as removed and not also as changed.
    EXPECT_TRUE(changes.changed.empty());
    EXPECT_EQ(changes.removed, QStringList{href});

    // A token the server does not know is not a failed call: syncCollection() returns true and
    // clears tokenValid, which is what the caller has to check before using the changes.
    ASSERT_TRUE(session.syncCollection(tasks.url, u"http://radicale.org/ns/sync/nonsense"_s, &changes, &supported));
    EXPECT_FALSE(changes.tokenValid);
}

TEST_F(CalDavSessionTest, WholeContentGoesOnlyIntoTheCollectionAsItWasDescribed)
{
    CDavClient client(account());
    CCalDavSession session(client);
    std::vector<CCalendarCollection> found;
    QUrl home;
    ASSERT_TRUE(session.discover(&found, &home)) << qPrintable(session.error());
    CCalendarCollection tasks;
    ASSERT_TRUE(session.makeCalendar(home, u"Plenvo tasks"_s, u"VTODO"_s, &tasks, u"#3366cc"_s));

    CCalendarCollection properties;
    QString etag;
    bool empty = false;
    // The ETag belongs to the calendar as a whole and stands for the state just described.
    // replaceContent() takes it back below, so any change in between makes it stale.
    ASSERT_TRUE(session.describe(tasks.url, &properties, &etag, &empty)) << qPrintable(session.error());
    EXPECT_TRUE(empty);
    EXPECT_FALSE(etag.isEmpty());
    EXPECT_EQ(properties.displayName, u"Plenvo tasks"_s);
    EXPECT_EQ(properties.components, QStringList{u"VTODO"_s});

    // Another client stores an item meanwhile: the described version is
    // gone, and the whole content is refused.
    std::vector<CCalDavSession::UploadResult> results;
    ASSERT_TRUE(session.upload(tasks.url,
                               {{tasks.url.path() + u"theirs.ics"_s, QString(), todo(u"theirs"_s, u"Theirs"_s)}},
                               &results));
    ASSERT_TRUE(results.at(0).ok());
    const QByteArray calendar =
        CCalDavSession::joinCalendars({todo(u"one"_s, u"One"_s), todo(u"two"_s, u"Two"_s)}, u"Plenvo tasks"_s);
    // Set to true beforehand, so that the check for false proves that replaceContent() wrote it. A
    // refusal for a changed calendar is told through taken, while the call itself returns true.
    bool taken = true;
    ASSERT_TRUE(session.replaceContent(tasks.url, etag, calendar, properties, &taken)) << qPrintable(session.error());
    EXPECT_FALSE(taken);
    std::vector<CRemoteItem> items;
    ASSERT_TRUE(session.listETags(tasks.url, u"VTODO"_s, &items));
    ASSERT_EQ(items.size(), 1u) << "the other client's item stays";
    // The calendar now holds the other client's item, so empty must turn false. A caller tells by
    // it that replacing the whole content would destroy something.
    ASSERT_TRUE(session.describe(tasks.url, &properties, &etag, &empty));
    EXPECT_FALSE(empty);

    // Into an empty calendar it goes in one request, and the calendar keeps
    // its name, colour and kind.
    CCalendarCollection second;
    ASSERT_TRUE(session.makeCalendar(home, u"Second"_s, u"VTODO"_s, &second, u"#3366cc"_s));
    ASSERT_TRUE(session.describe(second.url, &properties, &etag, &empty));
    ASSERT_TRUE(empty);
    // The count runs over the client's whole life, so only the difference to this value tells what
    // replaceContent() sent.
    const int requests = client.requestCount();
    ASSERT_TRUE(session.replaceContent(second.url, etag, calendar, properties, &taken)) << qPrintable(session.error());
    EXPECT_TRUE(taken);
    EXPECT_EQ(client.requestCount() - requests, 2) << "the content, then the properties";
    ASSERT_TRUE(session.listETags(second.url, u"VTODO"_s, &items));
    EXPECT_EQ(items.size(), 2u);
    ASSERT_TRUE(session.discover(&found, &home));
    const auto kept =
        std::find_if(found.begin(), found.end(), [&](const CCalendarCollection &c) { return c.url == second.url; });
    ASSERT_NE(kept, found.end());
    // The content was joined under the name "Plenvo tasks", yet the calendar is still called
    // "Second": the properties from describe() win over the name inside the content.
    EXPECT_EQ(kept->displayName, u"Second"_s);
    // Only "#" and the six colour digits are compared, since a colour may come back with two more
    // digits for its opacity.
    EXPECT_EQ(kept->color.left(7), u"#3366cc"_s);
    EXPECT_EQ(kept->components, QStringList{u"VTODO"_s});
}

TEST(CalDavJoin, OneCalendarWithEveryComponentAndEachTimeZoneOnce)
{
    // Both events carry this same zone, so simply putting the calendars one after the other would
    // give it twice.
    const QByteArray zone = "BEGIN:VTIMEZONE\r\nTZID:Europe/Paris\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                            "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    // The stated return type makes a finished QByteArray. With Qt's string builder switched on, a
    // deduced type would be an expression that refers to temporaries already gone.
    auto event = [&](const QByteArray &uid) -> QByteArray {
        // The summary is folded: of the two spaces that start its second line, the first marks the
        // continuation and the second belongs to the text. The alarm is a component inside a
        // component, so it has to move along with its event.
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Plenvo test//EN\r\n" + zone + "BEGIN:VEVENT\r\nUID:" + uid
            + "\r\nDTSTART;TZID=Europe/Paris:20270110T103000\r\nSUMMARY:A long summary that is folded at seventy-five "
              "octets\r\n  as the standard says\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
              "END:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    const QByteArray joined =
        CCalDavSession::joinCalendars({event("a"), event("b"), todo(u"c"_s, u"C"_s)}, u"Home, work; all"_s);
    EXPECT_TRUE(joined.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Plenvo test//EN\r\n"))
        << joined.constData();
    EXPECT_TRUE(joined.endsWith("END:VTODO\r\nEND:VCALENDAR\r\n")) << joined.constData();
    EXPECT_EQ(joined.count("BEGIN:VCALENDAR"), 1);
    EXPECT_EQ(joined.count("VERSION:"), 1);
    EXPECT_EQ(joined.count("BEGIN:VTIMEZONE"), 1);
    EXPECT_EQ(joined.count("BEGIN:VEVENT"), 2);
    EXPECT_EQ(joined.count("BEGIN:VALARM"), 2);
    // Each alarm must still end right before its own event does. Counting the alarms alone would
    // not notice one that had moved out of its event.
    EXPECT_EQ(joined.count("END:VALARM\r\nEND:VEVENT"), 2);
    EXPECT_EQ(joined.count("BEGIN:VTODO"), 1);
    EXPECT_EQ(joined.count("\r\n  as the standard says\r\n"), 2);
    // Commas and semicolons in the name are escaped with a backslash, as iCalendar text requires.
    // The doubled backslash is C++ notation for a single one.
    EXPECT_TRUE(joined.contains("X-WR-CALNAME:Home\\, work\\; all\r\n")) << joined.constData();
}

TEST_F(CalDavSessionTest, WrongPasswordIsReportedAsSuch)
{
    CDavClient client(account(u"wrong"_s));
    CCalDavSession session(client);
    std::vector<CCalendarCollection> found;
    QUrl home;
    EXPECT_FALSE(session.discover(&found, &home));
    // A refused login has a flag of its own, so that a caller can tell it from other failures
    // without reading the error text.
    EXPECT_TRUE(session.authenticationFailed());
    EXPECT_EQ(session.error(), u"The server 127.0.0.1 refused the user name or the password."_s);
}

TEST_F(CalDavSessionTest, AnswerAboveTheSizeCapIsRefused)
{
    CDavClient client(account());
    CCalDavSession session(client);
    // The calendar is made before the cap is set, because the answers to these requests could
    // themselves be larger than 200 bytes.
    makeTasks(session);
    client.setMaximumSize(200);
    std::vector<CCalendarCollection> found;
    QUrl home;
    EXPECT_FALSE(session.discover(&found, &home));
    EXPECT_TRUE(session.error().contains(u"is larger than"_s)) << qPrintable(session.error());
}

TEST(DavClient, ServerThatNeverAnswersTimesOut)
{
    // The system completes the connection for a listening socket even though nothing here reads
    // from it, so the client connects and then waits for an answer. Port 0 picks any free port.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    CDavClient client({QUrl(u"http://127.0.0.1:%1/"_s.arg(silent.serverPort())), u"u"_s, u"p"_s, {}});
    client.setTimeout(300);
    const CDavReply reply = client.send({"PROPFIND", client.account().server, {}, {}});
    EXPECT_FALSE(reply.answered());
    EXPECT_TRUE(reply.error.contains(u"did not answer within"_s)) << qPrintable(reply.error);
}

TEST(DavClient, RedirectsOnlyWithinHttpAndCredentialsOnlyToTheServer)
{
    HistoryServer web;
    HistoryServer other;
    // Both of these targets must be refused before they are followed: the first leaves http, the
    // second is plain http to a host that is not this machine, which addressProblem() refuses as
    // well.
    web.setAnswer(u"/ftp"_s, {301, {}, "ftp://127.0.0.1/x", false});
    web.setAnswer(u"/away"_s, {301, {}, "http://dav.example.org/", false});
    // This redirect goes to another port on this machine and may be followed. The reply then holds
    // the body and the address of the place it ended at, not the one asked for.
    web.setAnswer(u"/moved"_s, {308, {}, other.url(u"/here"_s).toLatin1(), false});
    other.setBody(u"/here"_s, "arrived");
    CDavClient client({QUrl(web.url(u"/"_s)), u"u"_s, u"p"_s, {}});

    CDavReply reply = client.send({"GET", QUrl(web.url(u"/ftp"_s)), {}, {}});
    EXPECT_FALSE(reply.answered());
    EXPECT_TRUE(reply.error.contains(u"redirected"_s)) << qPrintable(reply.error);

    reply = client.send({"GET", QUrl(web.url(u"/away"_s)), {}, {}});
    EXPECT_FALSE(reply.answered());
    EXPECT_TRUE(reply.error.contains(u"not encrypted"_s)) << qPrintable(reply.error);

    reply = client.send({"GET", QUrl(web.url(u"/moved"_s)), {}, {}});
    ASSERT_TRUE(reply.ok()) << qPrintable(reply.error);
    EXPECT_EQ(reply.body, "arrived");
    EXPECT_EQ(reply.url, QUrl(other.url(u"/here"_s)));
}

TEST(DavClientTls, SelfSignedCertificateOnlyWhenPinned)
{
    RadicaleServer::Options options;
    options.tls = true;
    RadicaleServer server(options);
    ASSERT_TRUE(server.start()) << qPrintable(server.error());
    const CDavRequest propfind{"PROPFIND", server.url(), {}, {{"Depth", "0"}}};

    // Without a pin the self-signed certificate ends the request, but the reply carries its
    // digest. That is the same value that, given as the pin further down, lets the connection
    // through.
    CDavClient refusing({server.url(), server.user(), server.password(), {}});
    CDavReply reply = refusing.send(propfind);
    EXPECT_FALSE(reply.answered());
    EXPECT_TRUE(reply.error.contains(u"certificate is not trusted"_s)) << qPrintable(reply.error);
    EXPECT_EQ(reply.untrustedCertificate, server.certificateDigest());
    EXPECT_FALSE(reply.untrustedFingerprint.isEmpty());

    // A pin must match the certificate presented. Having one set does not switch the check off.
    CDavClient otherPin({server.url(), server.user(), server.password(), QByteArray(32, 'x')});
    EXPECT_FALSE(otherPin.send(propfind).answered());

    CDavClient pinned({server.url(), server.user(), server.password(), server.certificateDigest()});
    reply = pinned.send(propfind);
    EXPECT_EQ(reply.status, 207) << qPrintable(reply.error);
}

TEST(CalDavText, CalendarsFoundAreCountedInWords)
{
    // None, one and several each have a wording of their own, and none is a full sentence rather
    // than "0 calendars".
    EXPECT_EQ(CCalDavSession::foundText(0, u"dav.example.org"_s),
              u"The server dav.example.org has no calendars yet."_s);
    EXPECT_EQ(CCalDavSession::foundText(1, u"dav.example.org"_s), u"1 calendar found on dav.example.org."_s);
    EXPECT_EQ(CCalDavSession::foundText(3, u"dav.example.org"_s), u"3 calendars found on dav.example.org."_s);
}
