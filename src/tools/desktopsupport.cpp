/*
 * Answers from the environment variable first and from Qt otherwise.
 */
#include "desktopsupport.h"

#include <QSystemTrayIcon>

bool systemTrayAvailable()
{
    const QByteArray forced = qgetenv("PLENVO_SYSTEM_TRAY");
    // An unset variable or another value, such as "yes", leaves the answer to Qt.
    if (forced == "0" || forced == "1")
        return forced == "1";
    return QSystemTrayIcon::isSystemTrayAvailable();
}
