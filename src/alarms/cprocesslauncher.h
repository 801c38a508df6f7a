#pragma once

#include "calarmlauncher.h"

/// Starts the alarm program as a detached process of its own. The window
/// position travels as Qt's -qwindowgeometry option, which QApplication takes
/// off the command line, so the program still sees only the given arguments.
class CProcessLauncher : public CAlarmLauncher
{
public:
    int start(const QString &program, const QStringList &arguments, const QPoint &position) override;

    /// The full argument list handed to the process.
    static QStringList processArguments(const QStringList &arguments, const QPoint &position);
};
