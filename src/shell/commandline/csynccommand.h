#pragma once

#include "ccommand.h"

/// plenvo --sync [<data file>]
/// syncs the data file with its calendar account, without a window. The
/// password comes from the desktop's secret store; where none is kept or
/// none runs, it is read from standard input (asked for on a terminal).
/// Exit codes: 0 synced, 1 on failure (the reason on standard error), 2 for
/// bad arguments.
class CSyncCommand : public CCommand
{
public:
    CSyncCommand();

protected:
    /// The absolute path: the sync's messages name the file by it.
    QString dataFilePath(const QString &given) const override;
    QString checkArguments() override { return QString(); }
    int execute(CGenDatabase &db, const QString &dataFile) override;
    /// The file is opened only to refuse one of another version; the sync
    /// job opens it again for its writes.
    bool onlyReads() const override { return true; }
};

/// The password of user on server for a command line: from the desktop's
/// secret store, or else read from standard input (without echo on a
/// terminal), saying why on standard error. False when none was given.
bool commandLinePassword(const QString &server, const QString &user, QString *password);
