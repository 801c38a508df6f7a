/*
 * Writes the whole data file out through CIcalExport and turns the exporter's result into an exit
 * code and a message. The subject is the output path, and the log is included only on request.
 */
#include "cexporticscommand.h"

#include "ical/cicalexport.h"

#include <cstdio>

using namespace Qt::StringLiterals;

CExportIcsCommand::CExportIcsCommand()
    : CCommand(u"--export-ics", u"the iCalendar file to write", {{u"with-log", false}})
{
}

QString CExportIcsCommand::checkArguments()
{
    return subject().isEmpty() ? u"the iCalendar file to write is missing"_s : QString();
}

int CExportIcsCommand::execute(CGenDatabase &db, const QString &dataFile)
{
    CIcalExport exporter(db);
    CIcalExport::Selection everything;
    everything.withLog = has(u"with-log");
    switch (exporter.write(subject(), everything)) {
    case CIcalExport::Result::Written:
        std::fprintf(stdout, "%d items written to %s\n", exporter.written(), qPrintable(subject()));
        return Done;
    case CIcalExport::Result::NothingToExport:
        return nothingToDo(u"%1 holds nothing to export."_s.arg(dataFile));
    // A cancelled export shares the path of a failed one: both leave the switch and end with exit
    // code 1.
    case CIcalExport::Result::Cancelled:
    case CIcalExport::Result::Failed:
        break;
    }
    return fail(u"Cannot export %1 to %2: %3"_s.arg(dataFile, subject(), exporter.errorText()));
}
