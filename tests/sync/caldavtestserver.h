#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QProcess;
struct CCalendarCollection;

/// A CalDAV server of its own for one test (Radicale, Xandikos): a free
/// port on 127.0.0.1 and its own storage folder, stopped by its process
/// when the object goes.
class CalDavTestServer
{
public:
    virtual ~CalDavTestServer() = default;

    /// Starts the server and waits until it accepts connections; false (and
    /// a message in error()) when it did not come up.
    virtual bool start() = 0;
    /// Ends the server at once, as a crash or a pulled cable would.
    virtual void kill() = 0;
    /// Starts it again on the same port and storage.
    virtual bool restart() = 0;

    virtual QUrl url() const = 0;
    virtual QString user() const = 0;
    virtual QString password() const = 0;
    /// The SHA-256 of the server's certificate; empty for plain http.
    virtual QByteArray certificateDigest() const { return QByteArray(); }
    QString error() const { return m_error; }

    /// Makes the user a calendar for tasks ("Plenvo tasks") and one for
    /// events ("Plenvo events"), through this program's own client; false
    /// with a message in error() when not.
    bool makeCalendars(CCalendarCollection *tasks, CCalendarCollection *events);

    /// A port on 127.0.0.1 nobody listens on now; 0 when none is found.
    static quint16 freePort();

protected:
    /// Waits until process, the server named name, listens on port; false
    /// with a message in error() when it ended or did not come up.
    bool waitUntilListening(QProcess &process, quint16 port, const QString &name);

    QString m_error;
};
