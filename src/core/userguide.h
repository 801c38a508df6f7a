#pragma once

#include <QString>

/// Path of a page of the user guide shipped with the programs (for example
/// "index.html" or "alarms.html"): the guide folder beside the executable, or
/// the installed copy. Empty when the page is not found.
QString userGuidePage(const QString &page);
