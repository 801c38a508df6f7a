/*
 * Answers the time from a fixed moment if one is set, else from the moment in PLENVO_NOW plus the
 * time run since, else from the system clock. The choice rests on one shared state, built at first
 * use, when the variable is read.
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
            if (runningFrom.isValid())
                running.start();
        }
    }
    QDateTime fixed;
    QDateTime runningFrom;
    QElapsedTimer running;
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

void CClock::setNow(const QDateTime &moment)
{
    state().fixed = moment;
}

void CClock::advance(qint64 seconds)
{
    ClockState &s = state();
    // A clock that is not fixed is left as it is.
    if (s.fixed.isValid())
        s.fixed = s.fixed.addSecs(seconds);
}
