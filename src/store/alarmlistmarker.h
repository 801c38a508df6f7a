#pragma once

#include <QString>

/// What the main program passes to the alarm program in place of an alarm's
/// identifier for one window that lists every due alarm of the data file:
/// "<data file> list".
inline QString alarmListMarker()
{
    return QStringLiteral("list");
}
