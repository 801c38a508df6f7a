#pragma once

#include <QString>
#include <QStringList>

class CInstanceChannel;
class CMainFrame;
class CTrayController;

/// How the program with a window starts: "plenvo [<data file>]",
/// "plenvo --tray" or "plenvo --show-item <task|event>:<ID> <data file>"
/// (the alarm program's "Open"), and the hand-over to a Plenvo already
/// running for the user.
class CWindowStart
{
public:
    /// Reads the arguments that follow the program's name (Qt's own taken).
    explicit CWindowStart(const QStringList &arguments);

    /// Why the arguments are wrong, empty when they are right.
    QString problem() const { return m_problem; }
    bool inTray() const { return m_tray; }
    /// The data file given, as an absolute path; empty for none.
    QString dataFile() const { return m_dataFile; }

    /// Hands the start to a running Plenvo when there is one: returns the
    /// exit code then (0 when it took it), -1 when this program is to start
    /// its window (the channel then listens for later starts).
    int handOver(CInstanceChannel &channel) const;

    /// What the running program does with the request of a later start.
    static QString carryOut(const QStringList &request, CMainFrame &frame, CTrayController &tray);

    /// Shows the window, or starts in the tray without one.
    void show(CMainFrame &frame, const CTrayController &tray) const;

private:
    QStringList request() const;

    QString m_problem;
    QString m_dataFile;
    QString m_item; // --show-item: "task:<ID>" or "event:<ID>"
    bool m_tray = false;
};
