#pragma once

#include <QDate>
#include <QObject>
#include <QTimer>

#include <memory>

class CMainFrame;
class QAction;
class QMenu;
class QSystemTrayIcon;

/// Plenvo in the tray: while the option "Keep checking alarms when the
/// window is closed" is on and the desktop has a tray, closing the main
/// window leaves an icon in the tray and the program running, so that the
/// alarms are checked and the periodic items copied each day. The icon's
/// menu opens the window, shows today's agenda or quits. Without a tray,
/// closing the window ends the program.
class CTrayController : public QObject
{
public:
    explicit CTrayController(CMainFrame &frame, QObject *parent = nullptr);
    ~CTrayController() override;

    /// Reads the options again, and writes or removes the autostart entry.
    void applyOptions();
    /// Whether closing the window leaves the program in the tray.
    bool isActive() const { return m_active; }

    QSystemTrayIcon *trayIcon() const { return m_icon.get(); }
    QMenu *menu() const { return m_menu.get(); }

    void openWindow();
    void showAgendaToday();
    void quit();

private:
    void copyOnNewDay();

    CMainFrame &m_frame;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QTimer m_dayTimer;
    QDate m_day;
    bool m_active = false;
};
