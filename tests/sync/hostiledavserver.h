#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

/// A small HTTP server on a free port of 127.0.0.1 that answers each request
/// with what the test scripts, as raw bytes: the answers no well-behaved
/// calendar server gives (floods, slow drips, hostile addresses, refusals).
class HostileDavServer : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QString path;
        QByteArray headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const;
    };

    /// How to send an answer: whole, one byte at a time every dripMs, or
    /// its head followed by chunks of body without end.
    struct Answer {
        QByteArray bytes;
        int dripMs = 0;
        bool floodChunks = false;
    };
    using Script = std::function<Answer(const Request &)>;

    HostileDavServer();
    ~HostileDavServer() override;

    void setScript(Script script) { m_script = std::move(script); }
    QUrl url(const QString &path = QStringLiteral("/")) const;
    const QList<Request> &requests() const { return m_requests; }

    /// An HTTP/1.1 answer with a Content-Length.
    static Answer answer(int status, const QByteArray &body = QByteArray(), const QByteArray &headers = QByteArray());
    /// A 207 multi-status holding responses (each a <d:response> element).
    static Answer multistatus(const QByteArray &responses, const QByteArray &syncToken = QByteArray());
    /// One <d:response> with an href and the given props in a 200 propstat.
    static QByteArray response(const QString &href, const QByteArray &props);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void send(QTcpSocket *socket, const Answer &answer);

    Script m_script;
    QList<Request> m_requests;
    QTcpServer m_server;
};
