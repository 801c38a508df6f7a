#include "ctraycontroller.h"

#include "cmainframe.h"

#include "shell/cmainlistview.h"
#include "store/periodiccopy.h"
#include "core/cautostartentry.h"
#include "core/cclock.h"
#include "core/cdesktopoptions.h"
#include "store/cgendatabase.h"
#include "tools/desktopsupport.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace {

// How often the day is looked at, in milliseconds.
constexpr int dayCheckPeriod = 60 * 1000;

} // namespace

CTrayController::CTrayController(CMainFrame &frame, QObject *parent)
    : QObject(parent)
    , m_frame(frame)
    , m_menu(std::make_unique<QMenu>())
    , m_day(CClock::today())
{
    m_menu->setObjectName(u"trayMenu"_s);
    QAction *open = m_menu->addAction(u"&Open Plenvo"_s, this, &CTrayController::openWindow);
    open->setObjectName(u"trayOpen"_s);
    m_menu->addAction(u"&Agenda today"_s, this, &CTrayController::showAgendaToday)->setObjectName(u"trayAgenda"_s);
    m_menu->addSeparator();
    m_menu->addAction(u"&Quit"_s, this, &CTrayController::quit)->setObjectName(u"trayQuit"_s);
    m_menu->setDefaultAction(open);

    m_dayTimer.setInterval(dayCheckPeriod);
    connect(&m_dayTimer, &QTimer::timeout, this, &CTrayController::copyOnNewDay);
    m_dayTimer.start();
    connect(&frame, &CMainFrame::optionsChanged, this, &CTrayController::applyOptions);
    // The signal reports later changes only, so the options are applied once here for the start.
    applyOptions();
}

CTrayController::~CTrayController() = default;

void CTrayController::applyOptions()
{
    const CDesktopOptions options = CDesktopOptions::read();
    m_active = options.keepChecking && systemTrayAvailable();
    // With the icon active, Qt must not end the program when its last window closes.
    QApplication::setQuitOnLastWindowClosed(!m_active);
    if (m_active && !m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>(QIcon(u":/icons/plenvo.svg"_s));
        m_icon->setToolTip(u"Plenvo"_s);
        // The icon does not take ownership of the menu. m_menu is declared before m_icon, so the
        // icon is destroyed first and never refers to a deleted menu.
        m_icon->setContextMenu(m_menu.get());
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                openWindow();
        });
        m_icon->show();
    } else if (!m_active) {
        m_icon.reset();
    }

    if (options.startAtLogin)
        CAutostartEntry::write(QApplication::applicationFilePath());
    else
        CAutostartEntry::remove();
}

void CTrayController::openWindow()
{
    m_frame.show();
    if (m_frame.isMinimized())
        m_frame.showNormal();
    m_frame.raise();
    m_frame.activateWindow();
}

void CTrayController::showAgendaToday()
{
    openWindow();
    // The window still comes to the front, but the list behind an open dialog keeps its mode.
    if (QApplication::activeModalWidget())
        return;
    m_frame.listPane()->ShowMode(ListModeId::Agenda, 0);
    m_frame.listPane()->Today();
}

void CTrayController::quit()
{
    // The window stores its placement and layout as it closes.
    if (m_frame.isVisible())
        m_frame.close();
    // Closing the window is not enough while the tray is active, since quitting on the last closed
    // window is then switched off.
    QApplication::quit();
}

void CTrayController::copyOnNewDay()
{
    // m_day moves on only when the copy goes ahead. If a dialog is open at midnight and closed at
    // 00:05, the next check still sees a new day and copies then.
    const QDate today = CClock::today();
    // A dialog may be editing what the copy writes: the next check copies.
    if (today == m_day || QApplication::activeModalWidget() || !m_frame.database().IsOpen())
        return;
    m_day = today;
    copyPeriodicItems(m_frame.database());
    m_frame.listPane()->RefreshCurrent();
}
