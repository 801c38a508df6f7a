#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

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
};
