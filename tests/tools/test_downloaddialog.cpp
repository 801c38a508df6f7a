/*
 * Exercises the update check end to end: a test places a history text on a test server, types its
 * address into CDownloadDialog, clicks OK and reads the outcome from the child widgets, the
 * settings and WebAddresses. The clock is pinned, so stored dates give fixed ages in days. Widgets
 * are looked up by object name, so renaming one in the dialog makes the lookup here return null.
 * Settings outlive a dialog, so loops that need a blank start reset them before building the next
 * one. The endless transfer test skips the dialog and drives CHistoryDownload against a raw socket
 * server.
 */
#include "historyserver.h"
#include "toolsfixture.h"

#include "appstate/cappstate.h"
#include "core/cclock.h"
#include "core/csettings.h"
#include "tools/cdownloaddialog.h"
#include "tools/chistorydownload.h"
#include "tools/chyperlinkstatic.h"
#include "tools/webaddresses.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString historyPath = u"/download/history.txt"_s;
// 2024 is a leap year, and the expected ages rely on it: 2024-02-15 is 29 days before this date
// and 2023-03-15 is 366 days before it.
const QDateTime fixedNow(QDate(2024, 3, 15), QTime(9, 30));

class DownloadDialogTest : public ToolsTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first, so nothing it sets up can replace the fixed clock.
        ToolsTest::SetUp();
        CClock::setNow(fixedNow);
        // Keeps a proxy configured in the environment from being asked for pages of the local test
        // servers.
        qputenv("no_proxy", "127.0.0.1,localhost");
    }

    // Runs one check of address in dialog and waits for its end.
    static bool check(CDownloadDialog &dialog, const QString &address)
    {
        dialog.findChild<QLineEdit *>(u"historyUrl"_s)->setText(address);
        // The spy has to exist before the click, because a check that ends at once may emit
        // checkFinished from inside click().
        QSignalSpy finished(&dialog, &CDownloadDialog::checkFinished);
        dialog.findChild<QPushButton *>(u"okButton"_s)->click();
        EXPECT_TRUE(dialog.isChecking() || !finished.isEmpty());
        // Waits only if the signal has not come yet. Waiting after it came would wait for a second
        // one and use up the full 10 seconds. A check that never ends is reported as false.
        if (finished.isEmpty() && !finished.wait(10000))
            return false;
        return finished.first().first().toBool();
    }

    static QString newest(const CDownloadDialog &dialog)
    {
        return dialog.findChild<QLineEdit *>(u"newerVersion"_s)->text();
    }
    static QString notes(const CDownloadDialog &dialog)
    {
        return dialog.findChild<QPlainTextEdit *>(u"newFeatures"_s)->toPlainText();
    }
    static CHyperlinkStatic *link(const CDownloadDialog &dialog)
    {
        return dialog.findChild<CHyperlinkStatic *>(u"downloadLink"_s);
    }
    // Returns the raw text from the settings, so a test sees exactly what was written and not a
    // parsed date.
    static QString lastCheck() { return CSettings::readString(u"DOWNLOAD"_s, u"DATE"_s); }

    // Lives in the fixture and so outlasts the dialogs, which are locals of the test bodies. Each
    // test gets a new fixture object and with it an empty request list.
    HistoryServer server;
};

TEST_F(DownloadDialogTest, OpensWithTheStoredAddressAndAGreyLink)
{
    // Built while no address is stored, so it has to fall back on the default one.
    CDownloadDialog fresh;
    EXPECT_EQ(fresh.findChild<QLineEdit *>(u"historyUrl"_s)->text(), WebAddresses::defaultHistoryUrl());
    EXPECT_TRUE(WebAddresses::defaultHistoryUrl().startsWith(u"https://"_s));
    EXPECT_TRUE(WebAddresses::defaultHistoryUrl().endsWith(historyPath));

    // The dialog reads the address when it is constructed, so it must be stored before the next
    // line.
    WebAddresses::setHistoryUrl(server.url(historyPath));
    CDownloadDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), u"Download..."_s);
    EXPECT_EQ(dialog.findChild<QLineEdit *>(u"historyUrl"_s)->text(), server.url(historyPath));
    EXPECT_FALSE(link(dialog)->isEnabled());
    EXPECT_EQ(link(dialog)->text(), u"Download now"_s);
    EXPECT_EQ(link(dialog)->currentColour(), QColor(128, 128, 128));
    EXPECT_FALSE(link(dialog)->fitsToText());
}

TEST_F(DownloadDialogTest, ShowsWhatTheHistoryAnnounces)
{
    // The running version is 01.06.00. An entry of that version is not newer, so the field reads
    // NONE although the check succeeds. With entries 01.08.00 and 01.07.00 both notes appear,
    // joined by a line end, and the link comes from 01.07.00 because the newer entry has no FIL
    // record.
    const struct {
        const char *name;
        // Raw bytes, since the decoding is under test too: c3 a9 is read as UTF-8, while a lone e9
        // is not valid UTF-8 and is expected to be read as Latin-1. Both give the same letter.
        QByteArray history;
        const char16_t *newest;
        const char16_t *notes;
        bool linkEnabled;
        const char16_t *download;
    } cases[] = {
        {"only older versions", "VER 01.02.00\r\n/*/REM Old news\r\n/*/VER 01.06.00\r\n/*/REM Current\r\n", u"NONE",
         u"", false, u""},
        {"one newer version",
         "VER 01.07.00\r\n/*/REM Week numbers in the agenda\r\n/*/FIL https://plenvo.example.org/p-1.4.tar.gz\r\n",
         u"01.07.00", u"Week numbers in the agenda", true, u"https://plenvo.example.org/p-1.4.tar.gz"},
        {"two newer versions", "VER 01.08.00\n/*/REM Five\n/*/VER 01.07.00\n/*/REM Four\n/*/FIL https://x.example/4\n",
         u"01.08.00", u"Five\nFour", true, u"https://x.example/4"},
        {"a download address that is not a web address", "VER 01.07.00/*/REM Four/*/FIL file:///etc/passwd",
         u"01.07.00", u"Four", false, u""},
        {"a UTF-8 note", "VER 01.07.00/*/REM Caf\xc3\xa9 \xe2\x82\xac", u"01.07.00", u"Caf\u00e9 \u20ac", false, u""},
        {"a Latin-1 note", "VER 01.07.00/*/REM Caf\xe9", u"01.07.00", u"Caf\u00e9", false, u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the date and address stored by the previous case. Otherwise the last two
        // expectations of the loop would hold even if this check stored nothing.
        resetState();
        server.setBody(historyPath, c.history);
        CDownloadDialog dialog;
        ASSERT_TRUE(check(dialog, server.url(historyPath)));
        EXPECT_EQ(newest(dialog), QString::fromUtf16(c.newest));
        EXPECT_EQ(notes(dialog), QString::fromUtf16(c.notes));
        EXPECT_EQ(link(dialog)->isEnabled(), c.linkEnabled);
        EXPECT_EQ(dialog.downloadUrl(), QString::fromUtf16(c.download));
        if (c.linkEnabled) {
            EXPECT_EQ(link(dialog)->url(), QString::fromUtf16(c.download));
            EXPECT_EQ(link(dialog)->currentColour(), QColor(0, 0, 255));
        }
        EXPECT_EQ(lastCheck(), u"2024-03-15"_s);
        // None of these histories has a URL record, so the address that was typed is the one kept
        // for the next check.
        EXPECT_EQ(WebAddresses::historyUrl(), server.url(historyPath));
    }
}

TEST_F(DownloadDialogTest, HistoryRecordsChangeTheStoredAddresses)
{
    // The URL record points the next check at another path of the same server, and SIT replaces
    // the site address. Both belong to a version newer than the running one, so they count.
    server.setBody(historyPath,
                   "VER 01.07.00/*/URL " + server.url(u"/v2/history.txt"_s).toLatin1()
                       + "/*/SIT https://new-site.example.org/");
    server.setBody(u"/v2/history.txt"_s, "VER 01.06.00");
    {
        // This dialog is gone before the next one is built, so the new address can reach that one
        // only through what was stored.
        CDownloadDialog dialog;
        ASSERT_TRUE(check(dialog, server.url(historyPath)));
    }
    EXPECT_EQ(WebAddresses::siteUrl(), u"https://new-site.example.org/"_s);

    CDownloadDialog next;
    EXPECT_EQ(next.findChild<QLineEdit *>(u"historyUrl"_s)->text(), server.url(u"/v2/history.txt"_s));
    ASSERT_TRUE(check(next, next.findChild<QLineEdit *>(u"historyUrl"_s)->text()));
    // One request for each check, the second one already at the new path.
    EXPECT_EQ(server.requests(), QStringList({historyPath, u"/v2/history.txt"_s}));
    EXPECT_EQ(newest(next), u"NONE"_s);
}

TEST_F(DownloadDialogTest, AddressesOfOldVersionsOrOtherSchemesAreIgnored)
{
    // The first URL is a web address but belongs to 01.02.00, which is older than the running
    // version. The second entry is newer, but its addresses use file and ftp. So neither entry may
    // change a stored address.
    server.setBody(historyPath,
                   "VER 01.02.00/*/URL https://old.example.org/h.txt/*/"
                   "VER 01.07.00/*/SIT file:///home/user/.bashrc/*/URL ftp://x.example/h.txt");
    CDownloadDialog dialog;
    ASSERT_TRUE(check(dialog, server.url(historyPath)));
    EXPECT_EQ(WebAddresses::historyUrl(), server.url(historyPath));
    EXPECT_EQ(WebAddresses::siteUrl(), WebAddresses::defaultSiteUrl());
}

TEST_F(DownloadDialogTest, FailuresShowCannotDownloadAndKeepTheDate)
{
    // The four values are the status, the body, the redirect target and whether the server stays
    // silent after the request.
    server.setAnswer(u"/missing"_s, HistoryServer::Answer{404, "gone", {}, false});
    server.setAnswer(u"/to-file"_s, HistoryServer::Answer{302, {}, "file:///etc/passwd", false});
    server.setAnswer(u"/silent"_s, HistoryServer::Answer{200, {}, {}, true});
    // Redirects to itself, so the transfer can end only through a limit on redirects or the
    // timeout.
    server.setAnswer(u"/loop"_s, HistoryServer::Answer{302, {}, server.url(u"/loop"_s).toLatin1(), false});
    const struct {
        const char *name;
        QString address;
    } cases[] = {
        {"an unreachable server", HistoryServer::unreachableUrl()},
        {"a missing file", server.url(u"/missing"_s)},
        {"a redirect to a local file", server.url(u"/to-file"_s)},
        {"a server that does not answer", server.url(u"/silent"_s)},
        {"a redirect loop", server.url(u"/loop"_s)},
        {"an address that is not a web address", u"file:///etc/hostname"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetState();
        // An earlier date than the fixed clock's, so a failed check that wrote the date would show
        // up as 2024-03-15.
        CSettings::writeString(u"DOWNLOAD"_s, u"DATE"_s, u"2024-01-02"_s);
        CDownloadDialog dialog;
        // Well below the 10 seconds check() waits, so the silent server ends in a reported failure
        // and not in a missing signal.
        dialog.setDownloadTimeout(500);
        EXPECT_FALSE(check(dialog, c.address));
        EXPECT_EQ(newest(dialog), u"Cannot download"_s);
        EXPECT_TRUE(notes(dialog).startsWith(u"Download error: "_s)) << notes(dialog).toStdString();
        // Some reason has to follow the prefix. Its wording is not compared.
        EXPECT_GT(notes(dialog).size(), u"Download error: "_s.size());
        EXPECT_FALSE(link(dialog)->isEnabled());
        EXPECT_EQ(lastCheck(), u"2024-01-02"_s);
        // URL is the group and DOWNLOAD the key here, while the date lies in the group DOWNLOAD.
        EXPECT_FALSE(CSettings::contains(u"URL"_s, u"DOWNLOAD"_s));
        // The button is disabled during a check and has to come back after a failure, so that the
        // user can try again.
        EXPECT_TRUE(dialog.findChild<QPushButton *>(u"okButton"_s)->isEnabled());
    }
}

TEST_F(DownloadDialogTest, RedirectsToWebAddressesAreFollowed)
{
    server.setAnswer(u"/moved"_s, HistoryServer::Answer{301, {}, server.url(historyPath).toLatin1(), false});
    server.setBody(historyPath, "VER 01.07.00");
    CDownloadDialog dialog;
    ASSERT_TRUE(check(dialog, server.url(u"/moved"_s)));
    EXPECT_EQ(newest(dialog), u"01.07.00"_s);
    // A single click leads to both requests, in this order.
    EXPECT_EQ(server.requests(), QStringList({u"/moved"_s, historyPath}));
}

TEST_F(DownloadDialogTest, AnOversizedAnswerIsCutOff)
{
    QByteArray history = "VER 01.07.00/*/REM First part/*/";
    // 36 bytes precede the first x, so a cut at maximumSize falls inside this run, 36 characters
    // before its end. The entry for 01.09.00 lies wholly behind the cut.
    history += "REM " + QByteArray(CHistoryDownload::maximumSize, 'x') + "/*/";
    history += "VER 01.09.00/*/REM Beyond the limit";
    server.setBody(historyPath, history);
    CDownloadDialog dialog;
    // Reaching the limit counts as success: what arrived before the cut is parsed and shown.
    ASSERT_TRUE(check(dialog, server.url(historyPath)));
    EXPECT_EQ(newest(dialog), u"01.07.00"_s);
    EXPECT_TRUE(notes(dialog).startsWith(u"First part\nxxxx"_s));
    EXPECT_FALSE(notes(dialog).contains(u"Beyond"_s));
    EXPECT_LE(notes(dialog).size(), CHistoryDownload::maximumSize);
}

/// A server on 127.0.0.1 that answers its first request with a chunked body
/// that never ends, written from a thread of its own as fast as the client
/// takes it, until the client goes.
class EndlessServer
{
public:
    EndlessServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and bind() picks a free one. getsockname() then reads back
        // which port it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::listen(m_listener, 1);
        socklen_t length = sizeof(address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, because serve() uses the listener at once.
        m_thread = std::thread([this] { serve(); });
    }
    // The shutdown wakes a thread that is still blocked in accept(). With a client connected,
    // join() returns only after the sending loop has ended, so the client must have closed its
    // connection by then.
    ~EndlessServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    QString url() const { return u"http://127.0.0.1:%1/download/history.txt"_s.arg(m_port); }
    qint64 bytesSent() const { return m_sent; }

private:
    void serve()
    {
        const int client = ::accept(m_listener, nullptr, nullptr);
        // Reached when the listener is shut down before a client came.
        if (client < 0)
            return;
        char request[4096];
        // The request is only waited for and not parsed, as the answer is the same whatever is
        // asked.
        if (::recv(client, request, sizeof(request), 0) > 0) {
            // Chunked encoding announces no total length, so the client cannot refuse the answer
            // beforehand and has to count what it receives.
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
            QByteArray body;
            // Each record is 67 bytes long, so the loop stops after 979 of them at 65593 bytes,
            // and the chunk starts with the hexadecimal size 10039.
            while (body.size() < 64 * 1024)
                body += "REM " + QByteArray(60, 'z') + "/*/";
            const QByteArray chunk = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
            bool open = ::send(client, head.constData(), std::size_t(head.size()), MSG_NOSIGNAL) > 0;
            while (open) {
                // Blocks while the buffers between the two ends are full, so the total follows
                // what the client takes. MSG_NOSIGNAL turns a closed connection into an error
                // result; without it SIGPIPE would end the test process.
                const ssize_t sent = ::send(client, chunk.constData(), std::size_t(chunk.size()), MSG_NOSIGNAL);
                open = sent > 0;
                if (open)
                    m_sent += sent;
            }
        }
        ::close(client);
    }

    int m_listener = -1;
    quint16 m_port = 0;
    // Written by the server thread and read by the test, hence atomic.
    std::atomic<qint64> m_sent = 0;
    std::thread m_thread;
};

TEST_F(DownloadDialogTest, AnEndlessAnswerIsAbandonedAtTheLimit)
{
    // Declared before the download and therefore destroyed after it. The other way round, the
    // destructor could wait for a thread that is still sending to a living client.
    EndlessServer endless;
    CHistoryDownload download;
    QSignalSpy finished(&download, &CHistoryDownload::finished);
    QSignalSpy failed(&download, &CHistoryDownload::failed);
    download.start(QUrl(endless.url()));
    // The window is busy for a moment, as it is while it lays itself out:
    // the transfer must not run on meanwhile.
    QTest::qWait(100);
    // Unlike qWait(), msleep() runs no event loop, so the handlers of the download stand still
    // while the server keeps sending. A transfer that buffers without bound meanwhile would show
    // in bytesSent().
    QThread::msleep(2000);
    if (finished.isEmpty() && failed.isEmpty())
        finished.wait(20000);
    // Stopping at the limit is reported through finished. This has to be an ASSERT, because
    // first() below needs an element.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toByteArray().size(), CHistoryDownload::maximumSize);
    // What the system buffers between the two ends comes on top of the limit.
    EXPECT_LT(endless.bytesSent(), 8 * CHistoryDownload::maximumSize);
}

TEST_F(DownloadDialogTest, LongNotesAreShownShortened)
{
    server.setBody(historyPath, "VER 01.07.00/*/REM " + QByteArray(900 * 1024, 'y'));
    CDownloadDialog dialog;
    ASSERT_TRUE(check(dialog, server.url(historyPath)));
    EXPECT_EQ(newest(dialog), u"01.07.00"_s);
    EXPECT_TRUE(notes(dialog).startsWith(u"yyyy"_s));
    // The one extra character is the ellipsis appended to the shortened text.
    EXPECT_LE(notes(dialog).size(), CDownloadDialog::mostNotesShown + 1);
    EXPECT_TRUE(notes(dialog).endsWith(QChar(0x2026))) << "an ellipsis says there is more";
}

TEST_F(DownloadDialogTest, ShowsPleaseWaitAndCanBeClosedWhileChecking)
{
    // A silent server keeps the check running until the test cancels it.
    server.setAnswer(historyPath, HistoryServer::Answer{200, {}, {}, true});
    CSettings::writeString(u"DOWNLOAD"_s, u"DATE"_s, u"2024-01-02"_s);
    CDownloadDialog dialog;
    QSignalSpy finished(&dialog, &CDownloadDialog::checkFinished);
    // Has to be shown, or the later expectation that it is not visible would hold without any
    // closing.
    dialog.show();
    dialog.findChild<QLineEdit *>(u"historyUrl"_s)->setText(server.url(historyPath));
    dialog.findChild<QPushButton *>(u"okButton"_s)->click();
    EXPECT_EQ(newest(dialog), u"Please wait..."_s);
    EXPECT_TRUE(dialog.isChecking());
    EXPECT_FALSE(dialog.findChild<QPushButton *>(u"okButton"_s)->isEnabled());

    // Cancels only after the request has reached the server, so that a transfer under way is
    // broken off and not one that has yet to begin.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 5000));
    dialog.findChild<QPushButton *>(u"cancelButton"_s)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isChecking());
    // Gives a late signal time to arrive. Cancelling is expected to emit no checkFinished at all,
    // not even one that reports failure.
    QTest::qWait(100);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(lastCheck(), u"2024-01-02"_s);
}

TEST_F(DownloadDialogTest, VersionLineTellsTheAgeOfTheLastCheck)
{
    // A date that cannot be read is treated like a missing one: the line then ends after the
    // version.
    const struct {
        const char16_t *stored; // nullptr: none
        const char16_t *line;
    } cases[] = {
        {nullptr, u"your Plenvo Version: 01.06.00"},
        {u"2024-03-15", u"your Plenvo Version: 01.06.00. Last check: today"},
        {u"2024-03-14", u"your Plenvo Version: 01.06.00. Last check: 1 day(s) ago"},
        {u"2023-03-15", u"your Plenvo Version: 01.06.00. Last check: 366 day(s) ago"},
        {u"garbage", u"your Plenvo Version: 01.06.00"},
    };
    for (const auto &c : cases) {
        resetState();
        if (c.stored)
            CSettings::writeString(u"DOWNLOAD"_s, u"DATE"_s, QString::fromUtf16(c.stored));
        // The label is read without showing the dialog, so the date must be in the settings before
        // this line.
        CDownloadDialog dialog;
        EXPECT_EQ(dialog.findChild<QLabel *>(u"versionLabel"_s)->text(), QString::fromUtf16(c.line));
    }
}

TEST_F(DownloadDialogTest, CheckIsDueAfterTheChosenNumberOfDays)
{
    // A check is due once the elapsed days reach the chosen number: from 2024-01-16 it is 15 + 29
    // + 15 = 59 days, one short of 60. A missing or unreadable date makes it due; 2024-3-1 lacks
    // the leading zeros and counts as unreadable, though it would be only 14 days ago. With the
    // option off nothing is ever due.
    const struct {
        const char *name;
        const char16_t *stored; // nullptr: none
        int autoDownload;
        int days;
        bool due;
    } cases[] = {
        {"never checked", nullptr, 1, 60, true},
        {"checked yesterday, every day", u"2024-03-14", 1, 1, true},
        {"checked today, every day", u"2024-03-15", 1, 1, false},
        {"checked today, every 0 days", u"2024-03-15", 1, 0, true},
        {"59 of 60 days", u"2024-01-16", 1, 60, false},
        {"60 of 60 days", u"2024-01-15", 1, 60, true},
        {"over a year end", u"2023-12-31", 1, 75, true},
        {"no valid date", u"2024-3-1", 1, 60, true},
        {"not a date", u"yesterday!", 1, 60, true},
        {"option off", nullptr, 0, 60, false},
        {"option off, long ago", u"2000-01-01", 0, 60, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetState();
        if (c.stored)
            CSettings::writeString(u"DOWNLOAD"_s, u"DATE"_s, QString::fromUtf16(c.stored));
        appState().options.autoDownload = c.autoDownload;
        appState().options.autoDownloadDays = c.days;
        EXPECT_EQ(CDownloadDialog::isCheckDue(), c.due);
    }
}

TEST_F(DownloadDialogTest, DaysSinceTheLastCheck)
{
    // No stored date gives an empty optional, which differs from 0, a check made today.
    EXPECT_FALSE(CDownloadDialog::daysSinceLastCheck().has_value());
    const struct {
        const char16_t *stored;
        int days;
    } cases[] = {{u"2024-03-15", 0}, {u"2024-03-14", 1}, {u"2024-02-15", 29}, {u"2023-03-15", 366}};
    for (const auto &c : cases) {
        CSettings::writeString(u"DOWNLOAD"_s, u"DATE"_s, QString::fromUtf16(c.stored));
        EXPECT_EQ(CDownloadDialog::daysSinceLastCheck(), std::optional<int>(c.days));
    }
}

TEST_F(DownloadDialogTest, OfferAtStart)
{
    appState().options.autoDownload = 1;
    appState().options.autoDownloadDays = 10;
    // With an interval of 10 days, 2024-03-01 is 14 days ago and due, 2024-03-10 is 5 days ago and
    // not. The welcome text belongs to a missing date only; an invalid one brings up the dialog
    // without it.
    const struct {
        const char *name;
        const char16_t *stored;
        bool shown;
        bool welcome;
    } cases[] = {
        {"first start", nullptr, true, true},
        {"an invalid date", u"xx", true, false},
        {"due", u"2024-03-01", true, false},
        {"not due", u"2024-03-10", false, false},
    };
    // toPlainText() separates lines with a plain line feed, so the expected text is brought to the
    // same form.
    const QString welcome = CDownloadDialog::firstTimeText().replace(u"\r\n"_s, u"\n"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes just this group, so the options set before the loop stay in force for each case.
        QSettings(CSettings::organisation(), CSettings::application()).remove(u"DOWNLOAD"_s);
        if (c.stored)
            CSettings::writeString(u"DOWNLOAD"_s, u"DATE"_s, QString::fromUtf16(c.stored));
        QString seen;
        bool ran = false;
        // Queued beforehand because offerAtStart() does not return while its modal dialog is open.
        // The timer fires inside the dialog's event loop, reads the text and closes it.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<CDownloadDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ran = true;
            seen = dialog->findChild<QPlainTextEdit *>(u"newFeatures"_s)->toPlainText();
            dialog->reject();
        });
        EXPECT_EQ(CDownloadDialog::offerAtStart(nullptr), c.shown);
        // If no dialog was shown, the timer is still pending. It has to fire now, while the locals
        // it captured by reference exist and before the next case opens a dialog.
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, c.shown);
        EXPECT_EQ(seen, c.welcome ? welcome : QString());
        // Showing the offer is enough to store today's date, even though the dialog was rejected
        // without a check. If nothing is shown, the old date stays.
        EXPECT_EQ(lastCheck(), c.shown ? u"2024-03-15"_s : QString::fromUtf16(c.stored));
    }
}

} // namespace
