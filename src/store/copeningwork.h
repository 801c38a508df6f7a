#pragma once

#include "store/cdatafile.h"
#include "store/chousekeeping.h"

#include <QString>
#include <QStringList>

class CGenDatabase;
class CPrompt;

/// Opens a data file for the main window and does the work that opening it
/// brings: the upgrade to the current version (the user is asked first),
/// then runOpeningWork. On failure shows why through prompt, leaves no file
/// open and remembers that none is to be opened at the next start. Commands
/// that only read a file open it without this work.
/// While another program holds the file, busyWait is asked to wait (see
/// CDataFile::setBusyWait).
bool openDataFileWithOpeningWork(CGenDatabase &db, CPrompt &prompt, const QString &templatePath, const QString &path,
                                 const CHousekeepingOptions &options, const CDataFile::BusyWait &busyWait = {});

/// The work on a data file just opened and brought up to date, in this
/// order: the housekeeping that options switch on, then the copy of the
/// periodic items that fell due while the file was closed (after old events
/// are gone), so that no list reads the file before them. Neither step
/// stops the opening; returns false when one failed (the database's
/// CDbError has the reason). The texts of periodic items whose stored
/// values had to be brought into range go to correctedRules.
bool runOpeningWork(CGenDatabase &db, const CHousekeepingOptions &options, QStringList *correctedRules = nullptr);
