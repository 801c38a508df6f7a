#pragma once

#include "desktop/calarmsound.h"
#include "desktop/cnotificationclient.h"

#include <QObject>

class CAlarmDlg;
struct CDesktopOptions;

/// How the alarm window announces its alarm besides itself: the sound of the
/// options, and a notification of the desktop whose actions "OK", "Done"
/// (tasks) and "Later" do what the window's "&Alarm Ok", "&Todo Ok" and
/// "15 m&in" do. With "notification" alone the window stays hidden unless
/// the desktop has no notification service, or the notification goes away
/// unanswered (it expired): the alarm is never lost.
class CAlarmAnnouncement : public QObject
{
public:
    CAlarmAnnouncement(CAlarmDlg &dialog, const CDesktopOptions &options);
    ~CAlarmAnnouncement() override;

    /// Plays the sound and shows the notification, loaded alarm first.
    void start();
    /// Whether the window is to be shown.
    bool showsWindow() const { return m_window; }
    bool notified() const { return m_notified; }

    /// How long "Later" puts the alarm off, in minutes.
    static constexpr int laterMinutes = 15;

private:
    void onAction(const QString &key);
    /// Asks the main program to show the alarm's item in its window.
    void openInMainProgram() const;
    void onClosed(int reason);

    CAlarmDlg &m_dialog;
    CAlarmSound m_sound;
    CNotificationClient m_notification;
    QString m_soundFile;
    bool m_wantsNotification = false;
    bool m_window = true;
    bool m_notified = false;
};
