#pragma once

#include "calarmlauncher.h"

#include <optional>
#include <vector>

/// Starts the alarm program as a detached process of its own. The window
/// position travels as Qt's -qwindowgeometry option, which QApplication takes
/// off the command line, so the program still sees only the given arguments.
///
/// The processes it started are known by their id and the moment the
/// system started them, so that an id the system gave to another process
/// since is not taken for an open window.
class CProcessLauncher : public CAlarmLauncher
{
public:
    int start(const QString &program, const QStringList &arguments, const QPoint &position) override;
    QList<CAlarmWindow> openWindows() override;

    /// The full argument list handed to the process.
    static QStringList processArguments(const QStringList &arguments, const QPoint &position);
    /// When the system started process (in clock ticks since boot), none
    /// when no such process runs (it ended, or only its exit status is left).
    static std::optional<quint64> startTicks(qint64 process);

private:
    struct Started {
        CAlarmWindow window;
        quint64 ticks = 0;
    };
    std::vector<Started> m_started;
};
