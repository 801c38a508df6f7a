// The HTTP client and the calendar requests against a server of the test's
// own that gives the answers no well-behaved server gives.
#include "hostiledavserver.h"

#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

CDavAccount accountOf(const HostileDavServer &server)
{
    return {server.url(), u"anna"_s, u"pass"_s, {}};
}

} // namespace

TEST(DavClientBounds, ChunkedAnswerWithoutLengthStopsAtTheCap)
{
    constexpr qint64 cap = 1024 * 1024;
    HostileDavServer server;
    server.setScript([](const HostileDavServer::Request &) {
        return HostileDavServer::Answer{"HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                                        "Transfer-Encoding: chunked\r\n\r\n",
                                        0, true};
    });
    CDavClient client(accountOf(server));
    client.setMaximumSize(cap);
    const CDavReply reply = client.send({"PROPFIND", server.url(), {}, {}});
    EXPECT_FALSE(reply.answered());
    EXPECT_TRUE(reply.error.contains(u"is larger than 1 MiB"_s)) << qPrintable(reply.error);
    EXPECT_LE(reply.body.size(), cap + 1);
    // What the server got out is what the socket buffers hold beyond the cap.
    EXPECT_LT(server.bytesWritten(), 16 * cap);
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
    client.setTimeout(2000);
    client.setDeadline(1000);
    QElapsedTimer clock;
    clock.start();
    const CDavReply reply = client.send({"PROPFIND", server.url(), {}, {}});
    EXPECT_FALSE(reply.answered());
    EXPECT_TRUE(reply.error.contains(u"did not finish its answer within"_s)) << qPrintable(reply.error);
    EXPECT_LT(clock.elapsed(), 3000);
}
