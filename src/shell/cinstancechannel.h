#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalSocket;

/// One Plenvo per user: the first program started holds a lock and listens
/// on a local socket in the user's runtime folder ($XDG_RUNTIME_DIR); a
/// later one hands its request to it instead of checking the same alarms a
/// second time. The socket is the user's alone, and each side checks that
/// the program at the other end runs as the same user. A connection that
/// sends no whole request within a few seconds is closed.
///
/// A request is a list of texts: {"show"}, {"open", <absolute path>} or
/// {"tray"}; the answer is empty when it was carried out, otherwise why not.
class CInstanceChannel : public QObject
{
public:
    enum class Start {
        First,      // this program is the one: it listens now
        HandedOver, // the running program took the request
        Alone,      // no channel could be made: this program runs on its own
    };

    explicit CInstanceChannel(QObject *parent = nullptr);
    ~CInstanceChannel() override;

    static QString socketPath();
    static QString lockPath();

    /// Becomes the program that listens, or hands request to the one that
    /// does; *answer receives its answer. *problem says why there is no
    /// channel when Alone is returned.
    Start start(const QStringList &request, QString *answer, QString *problem);

    /// What the first program does with the requests of later ones.
    using Handler = std::function<QString(const QStringList &request)>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    /// Whether the process at the other end of a connected local socket runs
    /// as this process's user.
    static bool peerIsThisUser(const QLocalSocket &socket);

private:
    bool listen(QString *problem);
    bool handOver(const QStringList &request, QString *answer);
    void takeConnection();
    void readRequest(QLocalSocket *socket);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    Handler m_handler;
};
