#include "chistorydownload.h"

#include "webaddresses.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

constexpr int maximumRedirects = 10;
// What the transfer may hold unread: once that much waits, no more is read
// from the server until it was taken, so that an endless answer stops at
// the limit instead of filling the memory while the window is busy.
constexpr qint64 readBufferSize = 64 * 1024;

// The proxies the desktop is configured with (the *_proxy variables on
// Linux), for this download only.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override { return systemProxyForQuery(query); }
};

} // namespace

CHistoryDownload::CHistoryDownload(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    m_manager->setProxyFactory(new SystemProxyFactory);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CHistoryDownload::onTimeout);
}

CHistoryDownload::~CHistoryDownload()
{
    abort();
}

void CHistoryDownload::start(const QUrl &url)
{
    abort();
    m_data.clear();
    if (!WebAddresses::isWebUrl(url)) {
        emit failed(u"only http and https addresses can be checked"_s);
        return;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);

    m_redirects = 0;
    m_reply = m_manager->get(request);
    m_reply->setReadBufferSize(readBufferSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &CHistoryDownload::readAvailable);
    connect(m_reply, &QNetworkReply::redirected, this, &CHistoryDownload::onRedirected);
    connect(m_reply, &QNetworkReply::finished, this, &CHistoryDownload::onReplyFinished);
    m_timer.start(m_timeoutMs);
}

void CHistoryDownload::abort()
{
    m_timer.stop();
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void CHistoryDownload::readAvailable()
{
    while (m_reply->bytesAvailable() > 0 && m_data.size() < maximumSize)
        m_data.append(m_reply->read(maximumSize - m_data.size()));
    if (m_data.size() >= maximumSize) {
        // The rest is not read: what was read is all that counts.
        const QByteArray data = m_data;
        abort();
        emit finished(data);
    }
}

void CHistoryDownload::onRedirected(const QUrl &target)
{
    if (++m_redirects > maximumRedirects)
        fail(u"the server sent the request on more than %1 times"_s.arg(maximumRedirects));
    else if (WebAddresses::isWebUrl(target))
        emit m_reply->redirectAllowed();
    else
        fail(u"the server sent the request on to an address that is not http or https"_s);
}

void CHistoryDownload::onReplyFinished()
{
    if (!m_reply)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(m_reply->errorString());
        return;
    }
    // Only a success carries the file: a redirect that was not followed, or
    // a loop of them that ends in no real answer, is a failed download.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status >= 300) {
        fail(m_redirects > 0
                 ? u"the server sent the request on without ever answering it (HTTP status %1)"_s.arg(status)
                 : u"the server sent no file (HTTP status %1)"_s.arg(status));
        return;
    }
    readAvailable();
    if (!m_reply)
        return;
    const QByteArray data = m_data;
    release();
    emit finished(data);
}

void CHistoryDownload::onTimeout()
{
    fail(u"the server did not answer within %1 seconds"_s.arg(QString::number(m_timeoutMs / 1000.0)));
}

void CHistoryDownload::fail(const QString &reason)
{
    abort();
    emit failed(reason);
}

void CHistoryDownload::release()
{
    m_timer.stop();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
}
