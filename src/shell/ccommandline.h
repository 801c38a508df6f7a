#pragma once

#include <QString>

/// The command line of the main program:
///     plenvo [<data file>]        the window, on that file
///     plenvo --tray               the alarm check in the tray, no window
///     plenvo --<verb> ...         a command for scripts, without a window
/// When the command line names a command that needs no more than the data
/// file (or --help, or an unknown command), runs it and returns its exit
/// code; returns -1 when the desktop program is to start: the window, or a
/// command of runDesktopCommandLine.
int runCommandLine(int argc, char *argv[]);

/// The commands of the desktop program, which links widgets, libical and
/// the network: --export-pdf, --export-ics, --import-ics, --sync and
/// --sync-setup. Runs
/// the one named and returns its exit code; -1 for any other command line.
int runDesktopCommandLine(int argc, char *argv[]);

/// What plenvo --help prints.
QString commandLineHelp();
