#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

/// Where a calendar account lives and how to log in. The password is kept
/// in memory only, for the time of a sync.
struct CDavAccount {
    QUrl server;
    QString userName;
    QString password;
    /// SHA-256 of a certificate the user accepted although no authority
    /// vouches for it (a self-signed server); empty when none was accepted.
    QByteArray pinnedCertificate;
};

/// One HTTP request of the calendar protocol.
struct CDavRequest {
    QByteArray method;
    QUrl url;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

/// What came back for one request. error is empty when the server answered,
/// whatever its status; it says in words why no answer came otherwise.
struct CDavReply {
    int status = 0;
    QByteArray body;
    QByteArray etag;
    QByteArray location;
    /// The address that answered, after redirects.
    QUrl url;
    QString error;
    /// The SHA-256 and the readable fingerprint of a certificate that failed
    /// verification, for the user to accept.
    QByteArray untrustedCertificate;
    QString untrustedFingerprint;
    /// The answer was cut off at the size cap.
    bool tooLarge = false;

    bool answered() const { return error.isEmpty() && status > 0; }
    bool ok() const { return answered() && status >= 200 && status < 300; }
};

/// The HTTP side of calendar sync on QNetworkAccessManager. Requests wait for
/// their answers in a local event loop, so it belongs to one thread and is
/// meant for a thread that may wait (the sync's own, or a command line run).
///
/// Every answer is checked: certificates are verified (one pinned
/// certificate may stand in for an authority), a request with no progress
/// for the timeout, or still running at the deadline, is abandoned, an
/// answer above the size cap is cut off as its bytes arrive and reported, redirects are followed only to http and https
/// (plain http only to this machine), and the password goes only to the account's own server.
class CDavClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultTimeoutMs = 30000;
    /// The longest one request may take, however steadily it progresses.
    static constexpr int defaultDeadlineMs = 10 * 60 * 1000;
    static constexpr qint64 defaultMaximumSize = 64 * 1024 * 1024;
    static constexpr int maximumRedirects = 5;
    static constexpr int maximumParallel = 4;

    explicit CDavClient(const CDavAccount &account, QObject *parent = nullptr);
    ~CDavClient() override;

    /// Why url cannot serve as a calendar server address, empty when it
    /// can: https anywhere, plain http only to this machine.
    static QString addressProblem(const QUrl &url);
    /// The user's typing as an address: "https://" is added when no scheme
    /// is given.
    static QUrl addressFromUserInput(const QString &text);

    CDavReply send(const CDavRequest &request);
    /// Sends every request, a few at a time; the replies in the same order.
    std::vector<CDavReply> sendAll(const std::vector<CDavRequest> &requests);

    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }
    void setDeadline(int milliseconds) { m_deadlineMs = milliseconds; }
    int deadline() const { return m_deadlineMs; }
    void setMaximumSize(qint64 bytes) { m_maximumSize = bytes; }
    /// Abandons what runs and refuses further requests; callable from any
    /// thread.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled || (m_externalCancel && *m_externalCancel); }
    /// A flag another thread sets to cancel, read while requests run.
    void setCancelFlag(const std::atomic<bool> *flag) { m_externalCancel = flag; }
    /// Requests sent so far, redirects included.
    int requestCount() const { return m_requestCount; }
    const CDavAccount &account() const { return m_account; }

private:
    struct Exchange;
    void start(Exchange &exchange);
    void finish(Exchange &exchange);
    bool sameServer(const QUrl &url) const;
    QString redirectProblem(const QUrl &target) const;

    CDavAccount m_account;
    QNetworkAccessManager *m_manager;
    int m_timeoutMs = defaultTimeoutMs;
    int m_deadlineMs = defaultDeadlineMs;
    qint64 m_maximumSize = defaultMaximumSize;
    std::atomic<bool> m_cancelled{false};
    const std::atomic<bool> *m_externalCancel = nullptr;
    int m_requestCount = 0;
};
