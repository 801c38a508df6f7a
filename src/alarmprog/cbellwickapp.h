#pragma once

#include <QStringList>

/// The alarm program: shows the one alarm its command line names and ends
/// when the alarm window closes.
class CBellwickApp
{
public:
    /// Runs the alarm window for arguments (the program's arguments without
    /// its name); returns the program's exit code: 0 once the window has been
    /// shown and closed, 1 when the alarm could not be shown.
    int run(const QStringList &arguments);
};
