#pragma once

#include "ccommand.h"

/// plenvo --export-pdf <report> <out.pdf> [<data file>]
/// writes the report of one list of the data file into out.pdf without
/// showing a window (see CPdfExport). Exit codes: 0 when the PDF was
/// written, 1 on failure, 2 when the report had nothing to print or the
/// arguments are wrong; messages go to standard error.
class CExportPdfCommand : public CCommand
{
public:
    CExportPdfCommand();

protected:
    QString checkArguments() override { return QString(); }
    int execute(CGenDatabase &db, const QString &dataFile) override;
};
