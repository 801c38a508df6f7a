#include "userguidebrowser.h"

#include "shell/cplenvoapp.h"
#include "store/cprompt.h"
#include "store/userguide.h"

#include <QDesktopServices>
#include <QUrl>

using namespace Qt::StringLiterals;

bool openUserGuide(const QString &page)
{
    const QString path = userGuidePage(page);
    if (path.isEmpty()) {
        theApp().prompt->showMessage(u"The user guide is not installed: the page %1 was not found."_s.arg(page));
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        theApp().prompt->showMessage(u"No web browser could be started for the user guide:\n%1"_s.arg(path));
        return false;
    }
    return true;
}
