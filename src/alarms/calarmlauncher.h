#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

/// An alarm program that a launcher started and that still runs: its
/// window is open.
struct CAlarmWindow {
    qint64 process = 0;    // the system's process id
    QStringList arguments; // as given to start
};

/// Starts the alarm program for one due alarm. The scheduler goes through
/// this interface so that what would be started can be seen without
/// starting anything.
class CAlarmLauncher
{
public:
    virtual ~CAlarmLauncher() = default;

    /// Starts program (an absolute path) with arguments, detached, its window
    /// asked to open at position on the screen. Returns 0 when the program
    /// was started, otherwise the system's error code (errno).
    virtual int start(const QString &program, const QStringList &arguments, const QPoint &position) = 0;
    /// The programs this launcher started that have not ended, oldest first.
    virtual QList<CAlarmWindow> openWindows() = 0;
};
