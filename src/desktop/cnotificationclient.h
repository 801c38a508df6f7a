#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

/// One notification of the desktop's notification service
/// (org.freedesktop.Notifications on the session bus), with its actions.
class CNotificationClient : public QObject
{
    Q_OBJECT

public:
    /// Why a notification went away, as the service tells it.
    enum CloseReason { Expired = 1, Dismissed = 2, ClosedByCall = 3, Undefined = 4 };

    explicit CNotificationClient(QObject *parent = nullptr);
    ~CNotificationClient() override;

    /// Whether a notification service runs on the session bus, or can be
    /// started by it.
    static bool serviceAvailable();

    /// Shows the notification: summary, body and actions given as pairs of
    /// key and label. It stays until it is answered. False when the
    /// service did not take it.
    bool show(const QString &summary, const QString &body, const QStringList &actions);
    /// Takes the notification away.
    void close();
    uint id() const { return m_id; }

signals:
    void actionInvoked(const QString &key);
    void closed(int reason);

private slots:
    // Slots by name: Qt D-Bus connects bus signals to names only.
    void onActionInvoked(uint id, const QString &key);
    void onClosed(uint id, uint reason);

private:
    uint m_id = 0;
};
