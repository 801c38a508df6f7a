#include "userguidebrowser.h"

#include "appstate/cappstate.h"
#include "store/cprompt.h"
#include "core/userguide.h"

#include <QDesktopServices>
#include <QUrl>

using namespace Qt::StringLiterals;

bool openUserGuide(const QString &page)
{
    const QString path = userGuidePage(page);
    if (path.isEmpty()) {
        appState().prompt->showMessage(u"The user guide is not installed: the page %1 was not found."_s.arg(page));
        return false;
    }
    // True means only that the desktop took the request, not that the page was shown.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        appState().prompt->showMessage(u"No web browser could be started for the user guide:\n%1"_s.arg(path));
        return false;
    }
    return true;
}
