/*
 * Runs batches of HTTP requests through Qt's network stack and turns each into a reply or a worded
 * error. sendAll keeps one Exchange per request and drives them from a local event loop: start
 * issues the request with its timers and size checks, and finish reads the outcome and may call
 * start again for a redirect. In between, the signal handlers collect the body and note in the
 * Exchange why a request was aborted, which finish later puts into words. Addresses are checked
 * before the first request and again for each redirect target.
 */
#include "cdavclient.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A cancel can come from another thread, which cannot wake the event loop, so running requests
// notice it at the next poll, about 100 ms later at most.
constexpr int cancelPollMs = 100;
// What the network thread may hold of an answer before it is read here.
constexpr qint64 readBufferBytes = 1024 * 1024;

bool isLocalHost(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Other 3xx codes, such as 304, are handed to the caller as ordinary answers.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The proxies the desktop is configured with, except for this machine.
class SyncProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        if (isLocalHost(query.url()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

// Whole mebibytes, rounded down: 67108864 bytes give "64 MiB", and a cap below 1 MiB would read "0
// MiB".
QString sizeText(qint64 bytes)
{
    return u"%1 MiB"_s.arg(bytes / (1024 * 1024));
}

} // namespace

// The state of one request across all its redirects. A non-null reply means it is running; sendAll
// counts its free slots by that, so finish must clear it and only start may set it.
struct CDavClient::Exchange {
    CDavRequest request;
    QUrl url;
    int redirects = 0;
    QNetworkReply *reply = nullptr;
    std::unique_ptr<QTimer> idle;
    std::unique_ptr<QTimer> deadline;
    bool timedOut = false;
    bool pastDeadline = false;
    bool tooLarge = false;
    bool done = false;
    CDavReply result;
};

CDavClient::CDavClient(const CDavAccount &account, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_manager(new QNetworkAccessManager(this))
{
    // The manager takes ownership of the factory.
    m_manager->setProxyFactory(new SyncProxyFactory);
    // Redirects have to come back to finish as plain answers, because the target is checked there
    // and start decides anew whether the password may go along.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Credentials are sent with each request to the account's server; Qt's
    // own question for them is left unanswered so a refusal ends as a 401.
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, [](QNetworkReply *, QAuthenticator *) {});
}

CDavClient::~CDavClient() = default;

QString CDavClient::addressProblem(const QUrl &url)
{
    // toDisplayString leaves out a password typed into the address, so the messages can be shown.
    if (!url.isValid() || url.host().isEmpty())
        return u"\"%1\" is not a server address."_s.arg(url.toDisplayString());
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https"_s)
        return QString();
    if (scheme == u"http"_s) {
        if (isLocalHost(url))
            return QString();
        return u"The address %1 is not encrypted: use https (plain http is accepted only for this computer)."_s.arg(
            url.toDisplayString());
    }
    return u"The address %1 is not an https address."_s.arg(url.toDisplayString());
}

QUrl CDavClient::addressFromUserInput(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    // Without this, "example.org/dav" would parse as a relative path with no host. An explicit
    // scheme is kept even if unsuitable; addressProblem rejects it later.
    if (!trimmed.contains(u"://"_s))
        return QUrl(u"https://"_s + trimmed);
    return QUrl(trimmed);
}

bool CDavClient::sameServer(const QUrl &url) const
{
    const QUrl &server = m_account.server;
    return url.scheme().compare(server.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(server.host(), Qt::CaseInsensitive) == 0
        && url.port(server.scheme() == u"http"_s ? 80 : 443) == server.port(server.scheme() == u"http"_s ? 80 : 443);
}

QString CDavClient::redirectProblem(const QUrl &target) const
{
    if (const QString problem = addressProblem(target); !problem.isEmpty())
        return u"The server redirected to another address. "_s + problem;
    // An https account is not led to plain http.
    if (m_account.server.scheme() == u"https"_s && target.scheme() != u"https"_s)
        return u"The server redirected from https to the unencrypted address %1."_s.arg(target.toDisplayString());
    return QString();
}

CDavReply CDavClient::send(const CDavRequest &request)
{
    return sendAll({request}).front();
}

std::vector<CDavReply> CDavClient::sendAll(const std::vector<CDavRequest> &requests)
{
    // Sized once and never resized: the handlers set up in start keep pointers to these elements
    // until their replies are done.
    std::vector<Exchange> exchanges(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        exchanges[i].request = requests[i];
        exchanges[i].url = requests[i].url;
    }

    QEventLoop loop;
    QTimer cancelPoll;
    connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (!isCancelled())
            return;
        for (Exchange &exchange : exchanges) {
            // Aborting makes the reply emit finished, which ends loop.exec() and lets the normal
            // path below collect it.
            if (exchange.reply && !exchange.reply->isFinished())
                exchange.reply->abort();
        }
    });
    cancelPoll.start(cancelPollMs);

    std::size_t next = 0;
    for (;;) {
        std::size_t running = 0;
        for (const Exchange &exchange : exchanges)
            running += exchange.reply != nullptr;
        // Tops up the free slots. With 10 requests and 4 slots, the first four start at once and
        // the fifth when one of those has ended for good; a redirected request keeps its slot.
        while (running < maximumParallel && next < exchanges.size()) {
            Exchange &exchange = exchanges[next++];
            // A request refused here gets only an error: it takes no slot, is not counted in
            // m_requestCount, and its result has no url.
            if (isCancelled()) {
                exchange.result.error = u"The sync was cancelled."_s;
            } else if (const QString problem = addressProblem(exchange.url); !problem.isEmpty()) {
                exchange.result.error = problem;
            } else {
                start(exchange);
                connect(exchange.reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                ++running;
            }
        }
        // Nothing runs and the loop above started nothing, so every request has been dealt with.
        if (running == 0)
            break;
        loop.exec();
        // One wake-up may stand for several finished replies, so all are looked at. finish clears
        // reply, which keeps an exchange from being collected twice.
        for (Exchange &exchange : exchanges) {
            if (!exchange.reply || !exchange.reply->isFinished())
                continue;
            finish(exchange);
            if (exchange.reply) // redirected: runs again
                connect(exchange.reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        }
    }

    std::vector<CDavReply> replies;
    replies.reserve(exchanges.size());
    for (Exchange &exchange : exchanges)
        replies.push_back(std::move(exchange.result));
    return replies;
}

void CDavClient::start(Exchange &exchange)
{
    QNetworkRequest request(exchange.url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : exchange.request.headers)
        request.setRawHeader(name, value);
    // Tested on each hop: a redirect to another host is followed without the Authorization header.
    if (sameServer(exchange.url) && !m_account.userName.isEmpty()) {
        const QByteArray credentials = (m_account.userName + u':' + m_account.password).toUtf8();
        request.setRawHeader("Authorization", "Basic " + credentials.toBase64());
    }

    ++m_requestCount;
    exchange.timedOut = false;
    exchange.pastDeadline = false;
    exchange.tooLarge = false;
    // Drops the body, status and headers of the redirect answer, so that the result describes the
    // last hop only.
    exchange.result = CDavReply();
    exchange.reply = m_manager->sendCustomRequest(request, exchange.request.method, exchange.request.body);
    QNetworkReply *reply = exchange.reply;
    // With a bounded buffer Qt stops reading from the connection until readyRead below has emptied
    // it, so a large answer cannot pile up unseen.
    reply->setReadBufferSize(readBufferBytes);

    // Runs from the start of this hop and is never restarted, so it also ends an answer that
    // trickles in just fast enough to keep the idle timer from firing.
    exchange.deadline = std::make_unique<QTimer>();
    exchange.deadline->setSingleShot(true);
    connect(exchange.deadline.get(), &QTimer::timeout, reply, [reply, ex = &exchange] {
        ex->pastDeadline = true;
        reply->abort();
    });
    exchange.deadline->start(m_deadlineMs);

    exchange.idle = std::make_unique<QTimer>();
    exchange.idle->setSingleShot(true);
    QTimer *idle = exchange.idle.get();
    connect(idle, &QTimer::timeout, reply, [reply, ex = &exchange] {
        ex->timedOut = true;
        reply->abort();
    });
    // Restarts the idle timer on any movement of data. The timer is also the context object of the
    // connections using it, so they vanish when finish destroys it.
    auto progress = [idle, this] { idle->start(m_timeoutMs); };
    connect(reply, &QNetworkReply::uploadProgress, idle, progress);
    // A chunked answer announces no length: its bytes are counted as they come.
    connect(reply, &QNetworkReply::downloadProgress, idle, [progress, reply, ex = &exchange, this](qint64 received) {
        progress();
        if (received > m_maximumSize) {
            ex->tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, ex = &exchange, this] {
        // A missing length reads as 0 and passes; the byte counts then enforce the cap.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > m_maximumSize) {
            ex->tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, ex = &exchange, this] {
        // Asks for at most one byte beyond the cap, enough to tell an answer of exactly the
        // allowed size, which is accepted, from a larger one.
        ex->result.body.append(reply->read(m_maximumSize + 1 - ex->result.body.size()));
        if (ex->result.body.size() > m_maximumSize) {
            ex->tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::sslErrors, reply, [reply, ex = &exchange, this](const QList<QSslError> &errors) {
        const QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
        const QByteArray digest = certificate.digest(QCryptographicHash::Sha256);
        // Only an exact match with the digest the user accepted lets the connection continue.
        // Otherwise the errors are not ignored, so Qt ends the connection, and the message stored
        // below reaches finish.
        if (!m_account.pinnedCertificate.isEmpty() && digest == m_account.pinnedCertificate) {
            reply->ignoreSslErrors(errors);
            return;
        }
        QStringList reasons;
        for (const QSslError &error : errors)
            reasons.append(error.errorString());
        ex->result.untrustedCertificate = digest;
        ex->result.untrustedFingerprint = QString::fromLatin1(digest.toHex(':').toUpper());
        ex->result.error = m_account.pinnedCertificate.isEmpty()
            ? u"The server's certificate is not trusted (%1)."_s.arg(reasons.join(u"; "_s))
            : u"The server's certificate has changed since it was accepted: this is not the "
              "certificate trusted for this server (%1)."_s.arg(reasons.join(u"; "_s));
    });
    // Started here as well as on progress, so a server that never sends anything times out too.
    idle->start(m_timeoutMs);
}

void CDavClient::finish(Exchange &exchange)
{
    QNetworkReply *reply = exchange.reply;
    exchange.reply = nullptr;
    exchange.idle.reset();
    exchange.deadline.reset();
    // Deletion waits for the event loop, so the reply can still be read in the rest of this
    // method.
    reply->deleteLater();
    CDavReply &result = exchange.result;
    // Takes what arrived after the last readyRead, under the same cap.
    if (!exchange.tooLarge && reply->bytesAvailable() > 0) {
        result.body.append(reply->read(m_maximumSize + 1 - result.body.size()));
        exchange.tooLarge = result.body.size() > m_maximumSize;
    }
    result.url = exchange.url;
    const QString where = exchange.url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toDisplayString();
    exchange.done = true;

    // The order matters: an aborted reply carries only a general Qt error, so the recorded causes
    // are tested first to give the more exact message.
    if (exchange.tooLarge) {
        result.tooLarge = true;
        result.error = u"The answer of %1 is larger than %2."_s.arg(where, sizeText(m_maximumSize));
        return;
    }
    if (exchange.pastDeadline) {
        result.error = u"The server %1 did not finish its answer within %2 seconds."_s.arg(exchange.url.host())
                           .arg(m_deadlineMs / 1000);
        return;
    }
    if (exchange.timedOut) {
        result.error =
            u"The server %1 did not answer within %2 seconds."_s.arg(exchange.url.host()).arg(m_timeoutMs / 1000);
        return;
    }
    if (isCancelled()) {
        result.error = u"The sync was cancelled."_s;
        return;
    }
    if (!result.error.isEmpty()) // an untrusted certificate
        return;
    // An HTTP error such as 404 or 412 is still an answer: status is set and error stays empty.
    // Zero means that no HTTP response came at all.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (result.status == 0) {
        result.error = u"Cannot reach %1: %2"_s.arg(where, reply->errorString());
        return;
    }
    result.etag = reply->rawHeader("ETag");
    result.location = reply->rawHeader("Location");

    if (isRedirect(result.status) && !result.location.isEmpty()) {
        const QUrl target = exchange.url.resolved(QUrl::fromEncoded(result.location));
        if (exchange.redirects >= maximumRedirects) {
            result.error = u"The server redirected %1 too many times."_s.arg(where);
            return;
        }
        if (const QString problem = redirectProblem(target); !problem.isEmpty()) {
            result.error = problem;
            return;
        }
        ++exchange.redirects;
        exchange.url = target;
        // A 303 asks for the result to be fetched with GET; the other redirects repeat the
        // original method, such as PROPFIND.
        if (result.status == 303)
            exchange.request.method = "GET";
        exchange.done = false;
        start(exchange);
    }
}
