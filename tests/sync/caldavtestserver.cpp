#include "caldavtestserver.h"

#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"

#include <QTcpServer>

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
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
