// The HTTP client and the calendar requests against a server of the test's
// own that gives the answers no well-behaved server gives.
#include "hostiledavserver.h"

#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The last field is empty: no certificate is pinned, as the server is reached over plain http.
CDavAccount accountOf(const HostileDavServer &server)
{
    return {server.url(), u"anna"_s, u"pass"_s, {}};
}

} // namespace

TEST(DavClientBounds, ChunkedAnswerWithoutLengthStopsAtTheCap)
{
    constexpr qint64 cap = 1024 * 1024;
    HostileDavServer server;
    // The head announces no length, so the client cannot refuse the answer beforehand and has to
    // count the bytes as they arrive.
    server.setScript([](const HostileDavServer::Request &) {
        return HostileDavServer::Answer{"HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                                        "Transfer-Encoding: chunked\r\n\r\n",
                                        0, true};
    });
    CDavClient client(accountOf(server));
    client.setMaximumSize(cap);
    const CDavReply reply = client.send({"PROPFIND", server.url(), {}, {}});
    // The status line said 207, but an answer broken off at the cap must not pass for an answered
    // request.
    EXPECT_FALSE(reply.answered());
    EXPECT_TRUE(reply.error.contains(u"is larger than 1 MiB"_s)) << qPrintable(reply.error);
    // One byte beyond the cap is enough to know that the answer is too large, so at most 1048577
    // bytes may be kept.
    EXPECT_LE(reply.body.size(), cap + 1) << reply.body.size();
}

TEST(DavClientBounds, SlowDripEndsAtTheDeadline)
{
    HostileDavServer server;
    server.setScript([](const HostileDavServer::Request &) {
        HostileDavServer::Answer drip = HostileDavServer::answer(207, "<d:multistatus xmlns:d=\"DAV:\"/>");
        drip.dripMs = 50;
        return drip;
    });
    CDavClient client(accountOf(server));
    // The timeout is longer than the deadline on purpose. With data coming every 50 ms the server
    // is never silent for long, so only the limit on the whole request, 1000 ms, can end it with
    // the message checked below.
    client.setTimeout(2000);
    client.setDeadline(1000);
    QElapsedTimer clock;
    clock.start();
    const CDavReply reply = client.send({"PROPFIND", server.url(), {}, {}});
    EXPECT_FALSE(reply.answered());
    EXPECT_TRUE(reply.error.contains(u"did not finish its answer within"_s)) << qPrintable(reply.error);
    // The bound is well above the deadline to leave room for a slow machine.
    EXPECT_LT(clock.elapsed(), 3000);
}

namespace {

// The slash at the end matters: the tests append item names directly to this path.
const QString calendarPath = u"/anna/tasks/"_s;

// The quotation marks are part of an ETag, so etag("1") gives the value "1" with its quotes.
QByteArray etag(const QByteArray &value)
{
    return "<d:getetag>\"" + value + "\"</d:getetag>";
}

// The status stands directly in the response, without properties. A sync listing reports a removed
// item in this way, and a multiget an item that does not exist.
QByteArray removed(const QString &href)
{
    return "<d:response><d:href>" + href.toUtf8() + "</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>";
}

// The hrefs a calendar-multiget asks for.
QStringList askedHrefs(const QByteArray &body)
{
    QStringList hrefs;
    for (qsizetype at = body.indexOf("<d:href>"); at >= 0; at = body.indexOf("<d:href>", at + 1)) {
        const qsizetype end = body.indexOf("</d:href>", at);
        // The opening tag is 8 characters long. In "<d:href>/a.ics</d:href>" at is 0 and end is
        // 14, so 6 characters from position 8 are taken: "/a.ics". Decoding the percent signs lets
        // the result be compared with the hrefs the test asked for.
        hrefs.append(QUrl::fromPercentEncoding(body.mid(at + 8, end - at - 8)));
    }
    return hrefs;
}

// The uid goes into the XML unescaped, so it must not contain < or &. The item paths used as uids
// here do not.
QByteArray calendarData(const QString &uid)
{
    return "<c:calendar-data>BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:" + uid.toUtf8()
        + "\r\nSUMMARY:x\r\nEND:VTODO\r\nEND:VCALENDAR\r\n</c:calendar-data>";
}

class HostileListingTest : public ::testing::Test
{
protected:
    QUrl calendar() const { return server.url(calendarPath); }

    // The order of these members matters: they are built from top to bottom, and client needs the
    // address of a server that exists, as session needs the client.
    HostileDavServer server;
    CDavClient client{accountOf(server)};
    CCalDavSession session{client};
};

} // namespace

TEST_F(HostileListingTest, OnlyItemsInsideTheCalendarAreTaken)
{
    // Same host and path, but the next port, which makes it another server.
    const QString otherPort = u"http://127.0.0.1:%1/anna/tasks/far.ics"_s.arg(server.url().port() + 1);
    server.setScript([&](const HostileDavServer::Request &) {
        // Only the first item lies directly in the calendar. The others are a path elsewhere, one
        // that climbs to /private/victim.ics, one that does so with encoded dots and ends at
        // /anna/victim.ics, one with an encoded slash that hides a level below, another port, and
        // another scheme.
        return HostileDavServer::multistatus(
            HostileDavServer::response(calendarPath + u"good.ics"_s, etag("1"))
                + HostileDavServer::response(u"/private/victim.ics"_s, etag("2"))
                + HostileDavServer::response(calendarPath + u"../../private/victim.ics"_s, etag("3"))
                + HostileDavServer::response(calendarPath + u"%2e%2e/victim.ics"_s, etag("4"))
                + HostileDavServer::response(calendarPath + u"sub%2Fvictim.ics"_s, etag("5"))
                + HostileDavServer::response(otherPort, etag("6"))
                + HostileDavServer::response(u"https://127.0.0.1/anna/tasks/tls.ics"_s, etag("7")),
            "token-1");
    });
    CCollectionChanges changes;
    bool supported = false;
    ASSERT_TRUE(session.syncCollection(calendar(), QString(), &changes, &supported)) << qPrintable(session.error());
    ASSERT_EQ(changes.changed.size(), 1u);
    EXPECT_EQ(changes.changed[0].href, calendarPath + u"good.ics"_s);
    // Six of the seven items are refused and recorded, and the listing as a whole still succeeds.
    EXPECT_EQ(session.refusedHrefs().size(), 6);
}

TEST_F(HostileListingTest, DuplicatesCountOnceAndItemsWithoutETagAreListed)
{
    server.setScript([&](const HostileDavServer::Request &) {
        return HostileDavServer::multistatus(HostileDavServer::response(calendarPath + u"a.ics"_s, etag("1"))
                                                 + HostileDavServer::response(calendarPath + u"a.ics"_s, etag("1"))
                                                 + HostileDavServer::response(calendarPath + u"b.ics"_s, QByteArray()),
                                             "token-1");
    });
    CCollectionChanges changes;
    bool supported = false;
    ASSERT_TRUE(session.syncCollection(calendar(), QString(), &changes, &supported)) << qPrintable(session.error());
    // Three responses give two items. The one without an ETag is kept with an empty one, so that a
    // caller does not take it for an item gone from the server.
    ASSERT_EQ(changes.changed.size(), 2u);
    EXPECT_EQ(changes.changed[0].href, calendarPath + u"a.ics"_s);
    EXPECT_EQ(changes.changed[1].href, calendarPath + u"b.ics"_s);
    EXPECT_TRUE(changes.changed[1].etag.isEmpty());
}

TEST_F(HostileListingTest, ListingCutShortIsAskedAgainFromItsToken)
{
    // RFC 6578: a 507 for the collection itself marks a partial answer.
    server.setScript([&](const HostileDavServer::Request &request) {
        const QByteArray truncated = "<d:response><d:href>" + calendarPath.toUtf8()
            + "</d:href><d:status>HTTP/1.1 507 Insufficient Storage</d:status></d:response>";
        // The first request has an empty token and gets a.ics, the mark for a partial answer and
        // the token page-2. The session then asks again from page-2 by itself, within the same
        // call, and gets the rest with the token "done".
        if (request.body.contains("<d:sync-token>page-2</d:sync-token>"))
            return HostileDavServer::multistatus(HostileDavServer::response(calendarPath + u"b.ics"_s, etag("2"))
                                                     + removed(calendarPath + u"a.ics"_s),
                                                 "done");
        // This answer is cut short and hands back the token it was asked with. Asking again would
        // go on forever, so the session has to notice that it gets no further.
        if (request.body.contains("<d:sync-token>page-3</d:sync-token>"))
            return HostileDavServer::multistatus(truncated, "page-3");
        return HostileDavServer::multistatus(HostileDavServer::response(calendarPath + u"a.ics"_s, etag("1"))
                                                 + truncated,
                                             "page-2");
    });
    CCollectionChanges changes;
    bool supported = false;
    ASSERT_TRUE(session.syncCollection(calendar(), QString(), &changes, &supported)) << qPrintable(session.error());
    EXPECT_TRUE(changes.complete);
    EXPECT_EQ(changes.newToken, u"done"_s);
    // The first part listed a.ics as changed and the second as removed. The later part wins, so
    // a.ics is among the removed items only.
    ASSERT_EQ(changes.changed.size(), 1u);
    EXPECT_EQ(changes.changed[0].href, calendarPath + u"b.ics"_s);
    EXPECT_EQ(changes.removed, QStringList{calendarPath + u"a.ics"_s});

    // A server that cuts short without moving on: the listing is partial.
    ASSERT_TRUE(session.syncCollection(calendar(), u"page-3"_s, &changes, &supported));
    EXPECT_FALSE(changes.complete);
    // A partial listing comes without a token. If a caller stored one, the next sync would start
    // from it and the items left out would never be seen.
    EXPECT_TRUE(changes.newToken.isEmpty());
}

TEST_F(HostileListingTest, TokenTheServerNoLongerKnowsAsksForAWholeListing)
{
    // The first three refusals name the reason in the body, the others give only a status. All
    // must lead to the same result, a successful call with tokenValid false, so that a caller can
    // start over with an empty token.
    const struct {
        int status;
        QByteArray body;
    } refusals[] = {
        {403, R"(<d:error xmlns:d="DAV:"><d:valid-sync-token/></d:error>)"},
        {409, R"(<d:error xmlns:d="DAV:"><d:valid-sync-token/></d:error>)"},
        {400, R"(<d:error xmlns:d="DAV:"><d:valid-sync-token/></d:error>)"},
        {403, {}},
        {410, {}},
        {418, {}},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.status);
        server.setScript(
            [&](const HostileDavServer::Request &) { return HostileDavServer::answer(refusal.status, refusal.body); });
        CCollectionChanges changes;
        bool supported = false;
        ASSERT_TRUE(session.syncCollection(calendar(), u"old-token"_s, &changes, &supported))
            << qPrintable(session.error());
        EXPECT_TRUE(supported);
        EXPECT_FALSE(changes.tokenValid);
    }
}

TEST_F(HostileListingTest, ItemsAreFetchedInBatchesAndEachAskedItemIsAccountedFor)
{
    // With at most 100 items in a request, 250 items need three: 100, 100 and 50.
    QStringList hrefs;
    for (int i = 0; i < 250; ++i)
        hrefs.append(calendarPath + u"item-%1.ics"_s.arg(i));
    const QString forgotten = hrefs[123];
    const QString gone = hrefs[7];
    QList<int> batchSizes;
    server.setScript([&](const HostileDavServer::Request &request) {
        const QStringList asked = askedHrefs(request.body);
        batchSizes.append(int(asked.size()));
        QByteArray responses;
        for (const QString &href : asked) {
            if (href == gone)
                responses += removed(href);
            else if (href != forgotten) // never answered for
                responses += HostileDavServer::response(href, etag("1") + calendarData(href));
        }
        return HostileDavServer::multistatus(responses);
    });
    std::vector<CRemoteItem> items;
    ASSERT_TRUE(session.fetch(calendar(), hrefs, &items)) << qPrintable(session.error());
    EXPECT_EQ(items.size(), 248u);
    for (const int size : std::as_const(batchSizes))
        EXPECT_LE(size, 100);
    EXPECT_EQ(batchSizes.size(), 4) << "three batches, then the forgotten item once more";
    // The item answered with 404 is not missing: the server did account for it. Only the item that
    // got no answer, even when asked for again, is reported, so 250 less these two gives the 248
    // above.
    EXPECT_EQ(session.missingHrefs(), QStringList{forgotten});
}

TEST_F(HostileListingTest, ItemTooLargeIsSkippedAndTheOthersArrive)
{
    const QString large = calendarPath + u"large.ics"_s;
    // The script answers for whichever items a request names, so the session is free to split the
    // batch as it likes.
    server.setScript([&](const HostileDavServer::Request &request) {
        QByteArray responses;
        for (const QString &href : askedHrefs(request.body)) {
            const QByteArray data = href == large ? calendarData(QString(4000, u'x')) : calendarData(href);
            responses += HostileDavServer::response(href, etag("1") + data);
        }
        return HostileDavServer::multistatus(responses);
    });
    // The large item has a uid of 4000 characters, so any answer that contains it breaks the cap
    // of 3000. The other two can only arrive in answers without it, which means that the session
    // has to ask again for less.
    client.setMaximumSize(3000);
    std::vector<CRemoteItem> items;
    ASSERT_TRUE(session.fetch(calendar(), {calendarPath + u"a.ics"_s, large, calendarPath + u"b.ics"_s}, &items))
        << qPrintable(session.error());
    ASSERT_EQ(items.size(), 2u);
    // An item too large is listed apart from the missing ones, so a caller can tell that it exists
    // on the server but was not read.
    EXPECT_EQ(session.tooLargeHrefs(), QStringList{large});
    EXPECT_TRUE(session.missingHrefs().isEmpty());
}
