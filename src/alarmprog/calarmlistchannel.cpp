#include "calarmlistchannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

constexpr int handOverWaitMs = 10000;
const QByteArray reloadRequest = "reload\n";
const QByteArray reloadDone = "done\n";

} // namespace

CAlarmListChannel::CAlarmListChannel(const QString &path)
    : m_name(socketName(path))
{
}

CAlarmListChannel::~CAlarmListChannel() = default;

QString CAlarmListChannel::socketName(const QString &path)
{
    const QFileInfo info(path);
    const QString file = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QByteArray hash = QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    // The user's runtime folder keeps other users' programs out.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString name = u"bellwick-list-"_s + QString::fromLatin1(hash);
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

bool CAlarmListChannel::handOver()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(handOverWaitMs))
        return false;
    socket.write(reloadRequest);
    if (!socket.waitForBytesWritten(handOverWaitMs))
        return false;
    // The answer comes once the alarms are taken, so that the main program's
    // next check does not find them due again.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(handOverWaitMs))
            return false;
    }
    return socket.readLine() == reloadDone;
}

bool CAlarmListChannel::listen(const std::function<void()> &onReload)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that ended without closing it answers
    // nobody (handOver failed on it): it is replaced.
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this, onReload] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [socket, onReload] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == reloadRequest) {
                    onReload();
                    socket->write(reloadDone);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}
