/*
 * Serves canned HTTP answers on the local machine, so download code can be tested without a
 * network. Bytes are collected per socket until the request header is complete; then the path is
 * recorded, looked up in the answer table and answered, and the connection is closed. Everything
 * is driven by signals, so the event loop must run for a request to be served.
 */
#include "historyserver.h"

#include <QTcpSocket>

using namespace Qt::StringLiterals;

HistoryServer::HistoryServer()
{
    // Port 0 lets the system choose a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &HistoryServer::onNewConnection);
}

QString HistoryServer::url(const QString &path) const
{
    return u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path);
}

// Binds a free port just long enough to learn its number, then releases it, so a connection to it
// finds no listener.
QString HistoryServer::unreachableUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return u"http://127.0.0.1:%1/download/history.txt"_s.arg(port);
}

void HistoryServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The socket pointer is the key, so the entry must go before the socket does. Deletion
            // is deferred because the socket is still emitting this signal.
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void HistoryServer::onReadyRead(QTcpSocket *socket)
{
    // A request may arrive in several pieces; the buffer is kept between calls until the blank
    // line after the header has come.
    QByteArray &request = m_pending[socket];
    request.append(socket->readAll());
    if (!request.contains("\r\n\r\n"))
        return;
    // For "GET /a HTTP/1.1" the second word, "/a", is the path; a line without one gives an empty
    // path.
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
    request.clear();
    m_requests.append(path);

    // Paths missing from the table get a 404. A silent answer is still recorded as a request, but
    // the socket stays open with nothing sent, as a hanging server would behave.
    const Answer answer = m_answers.value(path, Answer{404, "not here", {}, false});
    if (answer.silent)
        return;
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status)
        + (answer.status < 300       ? " OK"
               : answer.status < 400 ? " Found"
                                     : " Not Found")
        + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(answer.body.size())
        + "\r\nConnection: close\r\n";
    if (!answer.location.isEmpty())
        reply += "Location: " + answer.location + "\r\n";
    reply += "\r\n" + answer.body;
    socket->write(reply);
    // Closes only after the pending reply has been written.
    socket->disconnectFromHost();
}
