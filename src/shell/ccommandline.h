#pragma once

#include <QString>

/// The command line of the main program:
///     plenvo [<data file>]        the window, on that file
///     plenvo --tray               the alarm check in the tray, no window
///     plenvo --<verb> ...         a command for scripts, without a window
/// When the command line names a command (or --help), runs it and returns
/// its exit code; returns -1 when the program starts as usual.
int runCommandLine(int argc, char *argv[]);

/// What plenvo --help prints.
QString commandLineHelp();
