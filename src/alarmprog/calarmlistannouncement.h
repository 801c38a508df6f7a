#pragma once

#include "desktop/calarmsound.h"
#include "desktop/cnotificationclient.h"

#include <QObject>

class CAlarmListDlg;
struct CDesktopOptions;

/// How the window of many alarms announces them besides itself: the sound
/// of the options and, unless the options want the window alone, one
/// notification of the desktop naming the alarms, whose actions "OK" and
/// "Later" do what "All &alarms Ok" and "&Set all later" in 15 minutes do.
/// The window is always shown: it is where each alarm is answered.
class CAlarmListAnnouncement : public QObject
{
public:
    CAlarmListAnnouncement(CAlarmListDlg &dialog, const CDesktopOptions &options);
    ~CAlarmListAnnouncement() override;

    /// Plays the sound and shows the notification of the listed alarms.
    void start();
    /// Shows the notification again after more alarms were listed.
    void update();

    /// How many alarms the notification names; it counts the others.
    static constexpr int mostNamed = 8;

private:
    void showNotification();
    void onAction(const QString &key);

    CAlarmListDlg &m_dialog;
    CAlarmSound m_sound;
    CNotificationClient m_notification;
    QString m_soundFile;
    bool m_wantsNotification = false;
};
