/*
 * Holds what the test servers share: finding a port, waiting until a server accepts connections
 * there, and creating the two calendars over CalDAV once it does.
 */
#include "caldavtestserver.h"

#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

bool CalDavTestServer::makeCalendars(CCalendarCollection *tasks, CCalendarCollection *events)
{
    CDavClient client({url(), user(), password(), certificateDigest()});
    CCalDavSession session(client);
    std::vector<CCalendarCollection> found;
    QUrl home;
    if (session.discover(&found, &home) && session.makeCalendar(home, u"Plenvo tasks"_s, u"VTODO"_s, tasks)
        && session.makeCalendar(home, u"Plenvo events"_s, u"VEVENT"_s, events))
        return true;
    m_error = session.error();
    return false;
}

quint16 CalDavTestServer::freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes on return, which frees the port for the
    // server.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool CalDavTestServer::waitUntilListening(QProcess &process, quint16 port, const QString &name)
{
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200))
            return true;
        // This wait is also the pause between two attempts, and it notices a server that died
        // without using up the 20 seconds.
        if (process.waitForFinished(50)) {
            m_error = name + u" ended at its start"_s;
            return false;
        }
    }
    m_error = name + u" does not listen on port %1"_s.arg(port);
    return false;
}
