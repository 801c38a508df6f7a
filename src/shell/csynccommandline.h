#pragma once

/// The command line of a sync for scripts:
///     plenvo --sync [<data file>]
/// syncs the data file (by default the one the program opens at its start)
/// with its calendar account, without a window. The password comes from the
/// desktop's secret store; where none is kept or none runs, it is read from
/// standard input (asked for on a terminal).
///
/// When the command line asks for a sync, runs it and returns the exit
/// code: 0 synced, 1 on failure (the reason on standard error), 2 for bad
/// arguments. Returns -1 for any other command line.
int runSyncCommandLine(int argc, char *argv[]);

class QString;

/// The password of user on server for a command line: from the desktop's
/// secret store, or else read from standard input (without echo on a
/// terminal), saying why on standard error. False when none was given.
bool commandLinePassword(const QString &server, const QString &user, QString *password);
