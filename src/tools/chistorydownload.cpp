#include "chistorydownload.h"

#include "webaddresses.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

constexpr int maximumRedirects = 10;

// The proxies the desktop is configured with (the *_proxy variables on
// Linux), for this download only.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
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

    m_reply = m_manager->get(request);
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
    const qint64 room = maximumSize - m_data.size();
    m_data.append(m_reply->read(room));
    if (m_data.size() >= maximumSize) {
        // The rest is not read: what was read is all that counts.
        const QByteArray data = m_data;
        abort();
        emit finished(data);
    }
}

void CHistoryDownload::onRedirected(const QUrl &target)
{
    if (WebAddresses::isWebUrl(target))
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
