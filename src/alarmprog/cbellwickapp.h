#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;

/// The alarm program: shows the one alarm its command line names, or with
/// "list" in place of the alarm's identifier every due alarm of the file in
/// one window, and ends when the window closes.
class CBellwickApp
{
public:
    /// Runs the alarm window for arguments (the program's arguments without
    /// its name); returns the program's exit code: 0 once the window has been
    /// shown and closed, 1 when the alarm could not be shown.
    int run(const QStringList &arguments);
    /// The point the window's centre goes to; without one the window is
    /// placed as dialogs are.
    void setCentre(const QPoint &centre) { m_centre = centre; }

private:
    int runList(const QString &path);
    int runDialog(QDialog &dialog, bool scripted);

    std::optional<QPoint> m_centre;
};
