#pragma once

#include <QString>

class CGenDatabase;
class CPrompt;

// Opening a data file for a command run without a window (an export, a
// list, an addition from a script). Such a command never upgrades a file:
// the upgrade asks the user first, which is left to the program's window.

/// The data file a command works on: given when not empty, otherwise the
/// file the program opens at its start; empty when there is none.
QString commandDataFile(const QString &given);

/// How a command uses its data file.
enum class CommandAccess { Reads, Writes };

/// Opens path into db when it is a data file of the current version: a
/// file of another version, or whose version cannot be read, is refused and
/// left as it was. A command that only reads opens the file for reading
/// only. Returns an empty text on success, otherwise why the file cannot be
/// used, for the user. Questions of the version check go to prompt.
QString openForCommand(CGenDatabase &db, CPrompt &prompt, const QString &templatePath, const QString &path,
                       CommandAccess access = CommandAccess::Writes);

/// value as a message repeats it: a long one is cut to its first characters,
/// followed by its length, as "abc..." (100000 characters).
QString cutForMessage(const QString &value);
/// The same in quotes.
QString quotedForMessage(const QString &value);
