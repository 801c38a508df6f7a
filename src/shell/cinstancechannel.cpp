#include "cinstancechannel.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long a later program waits for the first one to answer; the first
// may still be starting when the second asks.
constexpr int handOverMs = 5000;
constexpr int retryMs = 100;
// The longest request read, in bytes: a command and a path.
constexpr qint64 longestRequest = 64 * 1024;
// How long the first program waits for a connection's request before it
// closes the connection: a later program sends it at once.
constexpr int requestWaitMs = 3000;

QString runtimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

} // namespace

CInstanceChannel::CInstanceChannel(QObject *parent)
    : QObject(parent)
{
    // Has to be set before listen, which creates the socket with these access rights.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CInstanceChannel::takeConnection);
}

CInstanceChannel::~CInstanceChannel() = default;

QString CInstanceChannel::socketPath()
{
    return runtimeFolder() + u"/plenvo.socket"_s;
}

QString CInstanceChannel::lockPath()
{
    return runtimeFolder() + u"/plenvo.lock"_s;
}

// Asks the kernel who runs the other end, so the result does not depend on what the peer sends. A
// failed or short answer counts as another user.
bool CInstanceChannel::peerIsThisUser(const QLocalSocket &socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return size == sizeof peer && peer.uid == getuid();
}

CInstanceChannel::Start CInstanceChannel::start(const QStringList &request, QString *answer, QString *problem)
{
    if (runtimeFolder().isEmpty()) {
        *problem = u"the user has no runtime folder"_s;
        return Start::Alone;
    }
    m_lock = std::make_unique<QLockFile>(lockPath());
    // The lock is held for the whole run: only a lock whose program is gone is stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return listen(problem) ? Start::First : Start::Alone;
    // LockFailedError means that another program holds the lock; other errors mean that the lock
    // file itself could not be used.
    if (m_lock->error() != QLockFile::LockFailedError) {
        *problem = u"cannot lock %1"_s.arg(lockPath());
        return Start::Alone;
    }
    if (handOver(request, answer))
        return Start::HandedOver;
    *problem = u"the Plenvo that is running does not answer"_s;
    return Start::Alone;
}

bool CInstanceChannel::listen(QString *problem)
{
    // A socket left by a program that ended without removing it.
    QLocalServer::removeServer(socketPath());
    if (m_server.listen(socketPath()))
        return true;
    *problem = u"cannot listen on %1: %2"_s.arg(socketPath(), m_server.errorString());
    return false;
}

// Connecting is retried, the exchange after it is not. One deadline covers both: when connecting
// took 4200 ms, 800 ms remain for the answer.
bool CInstanceChannel::handOver(const QStringList &request, QString *answer)
{
    const QDeadlineTimer deadline(handOverMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        // The deadline can run out between the loop's test and this call, so at least 1 ms is
        // passed.
        if (!socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            QThread::msleep(retryMs);
            continue;
        }
        // A socket of another user at this path is not ours to talk to.
        if (!peerIsThisUser(socket))
            return false;
        QDataStream out(&socket);
        out << request;
        socket.flush();
        QDataStream in(&socket);
        while (socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            in.startTransaction();
            QString reply;
            in >> reply;
            // An incomplete reply is rolled back, and the loop waits for more bytes.
            if (in.commitTransaction()) {
                *answer = reply;
                return true;
            }
        }
        return false;
    }
    return false;
}

void CInstanceChannel::takeConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        QTimer::singleShot(requestWaitMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void CInstanceChannel::readRequest(QLocalSocket *socket)
{
    if (socket->bytesAvailable() > longestRequest) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.startTransaction();
    QStringList request;
    in >> request;
    // An incomplete request stays in the socket and is read from its start again at the next
    // readyRead.
    if (!in.commitTransaction())
        return;
    const QString reply = m_handler ? m_handler(request) : QString();
    QDataStream out(socket);
    out << reply;
    socket->flush();
    // Closes once the reply has been written; the disconnected signal then deletes the socket.
    socket->disconnectFromServer();
}
