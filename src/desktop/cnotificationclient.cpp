/*
 * Shows one desktop notification over D-Bus and passes on what becomes of it. show() keeps the id
 * the service returns, close() uses it to withdraw the notification, and both slots compare it
 * with the id in each bus signal, as the service also reports on other programs' notifications. An
 * id of 0 means that none is shown.
 */
#include "cnotificationclient.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString service = u"org.freedesktop.Notifications"_s;
const QString path = u"/org/freedesktop/Notifications"_s;
const QString interface = u"org.freedesktop.Notifications"_s;

} // namespace

CNotificationClient::CNotificationClient(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(service, path, interface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(service, path, interface, u"NotificationClosed"_s, this, SLOT(onClosed(uint, uint)));
}

CNotificationClient::~CNotificationClient() = default;

bool CNotificationClient::serviceAvailable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(service))
        return true;
    // A service that is not running still counts if the bus can start it, which the call in show()
    // then brings about.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

bool CNotificationClient::show(const QString &summary, const QString &body, const QStringList &actions)
{
    QVariantMap hints;
    // The specification wants a byte here; a plain 2 would travel as an int.
    hints.insert(u"urgency"_s, QVariant::fromValue(uchar(2)));
    hints.insert(u"category"_s, u"x-plenvo.alarm"_s);
    hints.insert(u"desktop-entry"_s, u"plenvo"_s);
    // The alarm plays its own sound.
    hints.insert(u"suppress-sound"_s, true);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, u"Notify"_s);
    // The order is fixed by Notify: program, id to replace, icon, summary, body, actions, hints,
    // timeout. While m_id is 0 a new notification appears, otherwise the shown one is replaced;
    // the timeout 0 means that it does not expire.
    call << u"Plenvo"_s << m_id << u"plenvo"_s << summary << body << actions << hints << 0;
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call);
    if (!reply.isValid())
        return false;
    m_id = reply.value();
    return m_id != 0;
}

void CNotificationClient::close()
{
    if (m_id == 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, u"CloseNotification"_s);
    call << m_id;
    // Cleared before the call, so that the service's NotificationClosed no longer matches in
    // onClosed() and closed() is not emitted for our own closing.
    m_id = 0;
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

void CNotificationClient::onActionInvoked(uint id, const QString &key)
{
    if (id != 0 && id == m_id)
        emit actionInvoked(key);
}

void CNotificationClient::onClosed(uint id, uint reason)
{
    if (id == 0 || id != m_id)
        return;
    // Cleared before the signal, so that a receiver calling show() at once gets a new notification
    // and its id is not wiped afterwards.
    m_id = 0;
    emit closed(int(reason));
}
