#pragma once

#include <QString>

/// The XDG autostart entry that starts Plenvo in the tray at log-in:
/// $XDG_CONFIG_HOME/autostart/plenvo.desktop.
class CAutostartEntry
{
public:
    static QString path();
    /// Writes the entry starting program (an absolute path) with --tray;
    /// false when it cannot be written.
    static bool write(const QString &program);
    /// Removes the entry; true when none is left.
    static bool remove();
    static bool exists();
};
