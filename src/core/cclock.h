#pragma once

#include <QDate>
#include <QDateTime>

/// The one source of "now" of both programs. Tests fix it; the environment
/// variable PLENVO_NOW ("yyyy-MM-ddTHH:mm:ss") starts a process's clock at a
/// given moment, from which it runs on in real time.
class CClock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    /// Milliseconds on a clock that only runs forward, for waits and
    /// intervals: putting the clock of the system back does not move it. A
    /// fixed clock moved forward moves it as far; moved back, not at all.
    static qint64 steadyMs();

    /// Fixes the clock at moment (an invalid moment returns to the system clock).
    static void setNow(const QDateTime &moment);
    /// Moves a fixed clock forward.
    static void advance(qint64 seconds);
};
