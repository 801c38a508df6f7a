#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

/// Fetches the version history file without blocking the user interface:
/// always from the server, through the system's proxy settings, following
/// redirects only to http and https addresses, reading at most
/// maximumSize bytes and giving up after the timeout.
class CHistoryDownload : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 maximumSize = 1024 * 1024;
    static constexpr int defaultTimeoutMs = 30000;

    explicit CHistoryDownload(QObject *parent = nullptr);
    ~CHistoryDownload() override;

    /// Starts fetching url (an http or https URL); a running download is
    /// abandoned. Ends with exactly one of finished or failed (failed at
    /// once for an address that is not http or https).
    void start(const QUrl &url);
    /// Abandons a running download without a signal.
    void abort();
    bool isRunning() const { return m_reply != nullptr; }

    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

signals:
    /// The file's bytes, cut at maximumSize.
    void finished(const QByteArray &data);
    /// Why the file could not be fetched, in words for the user.
    void failed(const QString &reason);

private:
    void readAvailable();
    void onRedirected(const QUrl &target);
    void onReplyFinished();
    void onTimeout();
    void fail(const QString &reason);
    void release();

    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    QTimer m_timer;
    QByteArray m_data;
    int m_timeoutMs = defaultTimeoutMs;
    int m_redirects = 0;
};
