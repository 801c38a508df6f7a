/*
 * Supplies the wall clock and a steady millisecond clock from one shared state. A fixed moment
 * takes precedence, then a start given by the environment, then the system time.
 */
#include "cclock.h"

#include <QElapsedTimer>

namespace {

struct ClockState {
    ClockState()
    {
        const QByteArray start = qgetenv("PLENVO_NOW");
        if (!start.isEmpty()) {
            runningFrom = QDateTime::fromString(QString::fromLatin1(start), Qt::ISODate);
            // Text that does not parse leaves runningFrom invalid, and now() falls back to the
            // system time.
            if (runningFrom.isValid())
                running.start();
        }
        steady.start();
    }
    QDateTime fixed;
    QDateTime runningFrom;
    QElapsedTimer running;
    // The steady clock: the monotonic timer's time plus an offset, or the
    // value it stands at while the clock is fixed.
    QElapsedTimer steady;
    qint64 steadyOffsetMs = 0;
    qint64 steadyFixedMs = 0;

    qint64 runningSteadyMs() const { return steady.elapsed() + steadyOffsetMs; }
};

ClockState &state()
{
    static ClockState s;
    return s;
}

} // namespace

QDateTime CClock::now()
{
    ClockState &s = state();
    if (s.fixed.isValid())
        return s.fixed;
    if (s.runningFrom.isValid())
        return s.runningFrom.addMSecs(s.running.elapsed());
    return QDateTime::currentDateTime();
}

qint64 CClock::steadyMs()
{
    const ClockState &s = state();
    return s.fixed.isValid() ? s.steadyFixedMs : s.runningSteadyMs();
}

void CClock::setNow(const QDateTime &moment)
{
    ClockState &s = state();
    if (moment.isValid()) {
        const QDateTime before = now();
        // Freezes the steady clock at its current value, but only when the clock was not fixed
        // already, so that earlier jumps are kept.
        if (!s.fixed.isValid())
            s.steadyFixedMs = s.runningSteadyMs();
        // From 10:00 to 10:05 adds 300000 ms; a move back adds nothing.
        if (moment > before)
            s.steadyFixedMs += before.msecsTo(moment);
    } else if (s.fixed.isValid()) {
        // The steady clock runs on from where the fixed one left it.
        s.steadyOffsetMs = s.steadyFixedMs - s.steady.elapsed();
    }
    s.fixed = moment;
}

void CClock::advance(qint64 seconds)
{
    ClockState &s = state();
    if (!s.fixed.isValid())
        return;
    s.fixed = s.fixed.addSecs(seconds);
    // A negative step moves the fixed time back but leaves the steady clock alone.
    if (seconds > 0)
        s.steadyFixedMs += seconds * 1000;
}
