#pragma once

#include <QString>

/// The options of how Plenvo lives on the desktop, in section "Desktop" of
/// the settings; both programs read them.
struct CDesktopOptions {
    /// How an alarm is announced.
    enum Notice { WindowAndNotification = 0, WindowOnly = 1, NotificationOnly = 2 };

    bool keepChecking = true;           // "KeepChecking": closing the window leaves a tray icon
    bool startAtLogin = false;          // "StartAtLogin": an autostart entry starts Plenvo in the tray
    int notice = WindowAndNotification; // "AlarmNotice"
    bool sound = true;                  // "AlarmSound": a sound with each alarm ...
    QString soundFile;                  // "AlarmSoundFile": ... this WAV file, empty for Plenvo's own

    static CDesktopOptions read();
    void write() const;
};
