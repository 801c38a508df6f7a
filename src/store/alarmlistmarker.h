#pragma once

#include <QString>

/// What the main program passes to the alarm program in place of an alarm's
/// identifier for one window that lists every due alarm of the data file:
/// "<data file> list".
inline QString alarmListMarker()
{
    return QStringLiteral("list");
}

/// Seconds after its moment from which an alarm that rings only now was
/// missed: the computer slept, or no program had the data file open. The
/// main program rings several missed alarms in the one window that lists
/// them, which, like a window of one alarm, says they were missed.
constexpr int missedAlarmSeconds = 120;
