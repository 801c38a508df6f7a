#include "csyncsettings.h"

#include "core/csettings.h"
#include "sync/csecretstore.h"

using namespace Qt::StringLiterals;

int CSyncSettings::intervalMinutes()
{
    // Bounded on reading, not on writing: a stored -5 reads as 0, and 5000 as 1440, one day.
    return qBound(0, CSettings::readInt(u"Sync"_s, u"Interval"_s, defaultInterval), 1440);
}

int CSyncSettings::timeoutSeconds()
{
    return qBound(5, CSettings::readInt(u"Sync"_s, u"Timeout"_s, 30), 600);
}

void CSyncSettings::setIntervalMinutes(int minutes)
{
    CSettings::writeInt(u"Sync"_s, u"Interval"_s, minutes);
}

CSecretStore &CSyncSettings::sessionSecrets()
{
    static CSessionSecretStore store;
    return store;
}
