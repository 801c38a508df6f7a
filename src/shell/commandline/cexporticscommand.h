#pragma once

#include "ccommand.h"

/// plenvo --export-ics <out.ics> [--with-log] [<data file>]
/// writes the tasks, events and periodic rules of the data file (with
/// --with-log also the log) into an iCalendar file, replaced whole. An item
/// keeps its UID from one export to the next. A data file with nothing to
/// export leaves nothing to do (exit 2).
class CExportIcsCommand : public CCommand
{
public:
    CExportIcsCommand();

protected:
    QString checkArguments() override;
    int execute(CGenDatabase &db, const QString &dataFile) override;
};
