/*
 * Accepts connections, collects the bytes of each until a whole request is there, records it and
 * sends what the script returns for it. The static builders make well-formed answers, which a test
 * can send as they are or alter through the drip and flood fields. Everything runs on Qt signals,
 * so the thread that owns the server needs a running event loop. An answer sent whole or in drips
 * ends by closing the connection; a flood goes on until the client leaves.
 */
#include "hostiledavserver.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 floodChunk = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    return status < 300 ? "OK" : status < 400 ? "Redirect" : status < 500 ? "Refused" : "Server Error";
}

} // namespace

QByteArray HostileDavServer::Request::header(const QByteArray &name) const
{
    // Splitting at the line feed leaves a carriage return on each line, which trimmed removes from
    // the value. The first header of that name wins.
    for (const QByteArray &line : headers.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

HostileDavServer::HostileDavServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &HostileDavServer::onNewConnection);
}

HostileDavServer::~HostileDavServer()
{
    m_server.close();
}

QUrl HostileDavServer::url(const QString &path) const
{
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path));
}

HostileDavServer::Answer HostileDavServer::answer(int status, const QByteArray &body, const QByteArray &headers)
{
    // The extra headers are followed directly by the blank line, so each of them must end with its
    // own CRLF.
    return {"HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + headers + "\r\n" + body,
            0, false};
}

HostileDavServer::Answer HostileDavServer::multistatus(const QByteArray &responses, const QByteArray &syncToken)
{
    QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?><d:multistatus xmlns:d="DAV:" )"
                      R"(xmlns:c="urn:ietf:params:xml:ns:caldav">)"
        + responses;
    if (!syncToken.isEmpty())
        body += "<d:sync-token>" + syncToken + "</d:sync-token>";
    body += "</d:multistatus>";
    return answer(207, body, "Content-Type: application/xml; charset=utf-8\r\n");
}

QByteArray HostileDavServer::response(const QString &href, const QByteArray &props)
{
    // The href is escaped, while props goes in as it is and must already be XML.
    return "<d:response><d:href>" + href.toHtmlEscaped().toUtf8() + "</d:href><d:propstat><d:prop>" + props
        + "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

void HostileDavServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HostileDavServer::onReadyRead(QTcpSocket *socket)
{
    // A request may arrive in several pieces. The unfinished part is kept as a property of the
    // socket, so connections do not mix.
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    const qsizetype headEnd = pending.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        socket->setProperty("pending", pending);
        return;
    }
    Request request;
    const QByteArray head = pending.left(headEnd);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    request.method = requestLine.value(0);
    request.path = QString::fromLatin1(requestLine.value(1));
    request.headers = head.mid(head.indexOf("\r\n") + 2);
    // Without a Content-Length the value is empty and converts to 0, so the request is complete at
    // the end of its head.
    const qint64 length = request.header("Content-Length").toLongLong();
    // The 4 is the blank line after the head: a head of 100 bytes and a body of 20 need 124 bytes.
    if (pending.size() - headEnd - 4 < length) {
        socket->setProperty("pending", pending);
        return;
    }
    request.body = pending.mid(headEnd + 4, length);
    socket->setProperty("pending", QByteArray());
    m_requests.append(request);
    // Without a script each request gets a 404.
    send(socket, m_script ? m_script(request) : answer(404));
}

void HostileDavServer::send(QTcpSocket *socket, const Answer &answer)
{
    // A flood takes precedence over a drip when both are set.
    if (answer.floodChunks) {
        socket->write(answer.bytes);
        // One chunk in chunked transfer coding: the size in hexadecimal, 10000 for 65536 bytes,
        // then the data.
        const QByteArray chunk = QByteArray::number(floodChunk, 16) + "\r\n" + QByteArray(floodChunk, 'x') + "\r\n";
        // Writes until 256 KiB wait in the socket, and again whenever some have gone out. The
        // limit keeps a slow client from filling this program's memory.
        auto more = [socket, chunk] {
            while (socket->bytesToWrite() < 4 * floodChunk && socket->state() == QAbstractSocket::ConnectedState)
                socket->write(chunk);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        return;
    }
    if (answer.dripMs > 0) {
        // As a child of the socket the timer goes with it when the client leaves early.
        auto *timer = new QTimer(socket);
        // Shared because the lambda's own copies are const, while the position must advance from
        // tick to tick.
        auto position = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, position, bytes = answer.bytes] {
            if (*position >= bytes.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(bytes.mid((*position)++, 1));
        });
        timer->start(answer.dripMs);
        return;
    }
    socket->write(answer.bytes);
    // Closes only after the bytes still waiting have been written.
    socket->disconnectFromHost();
}
