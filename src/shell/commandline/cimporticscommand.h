#pragma once

#include "ccommand.h"

/// plenvo --import-ics <in.ics> [<data file>]
/// imports an iCalendar file into the data file in one transaction: an item
/// already present by its UID is updated, others are added. A fault in the
/// file is reported with its line and nothing is written (exit 1); a file
/// holding nothing that maps leaves nothing to do (exit 2). Prints what was
/// imported and what could not be held exactly.
class CImportIcsCommand : public CCommand
{
public:
    CImportIcsCommand();

protected:
    QString checkArguments() override;
    int execute(CGenDatabase &db, const QString &dataFile) override;
};
