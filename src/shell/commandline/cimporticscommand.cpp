/*
 * Reads an iCalendar file into the data file in three steps whose order matters: load the file,
 * back up the data file, then run the import. Once the import is done, a summary goes to the
 * standard output, with what was skipped or changed on the way.
 */
#include "cimporticscommand.h"

#include "ical/cicalimport.h"
#include "store/cbackupstore.h"

#include <cstdio>

using namespace Qt::StringLiterals;

CImportIcsCommand::CImportIcsCommand()
    : CCommand(u"--import-ics", u"the iCalendar file to read", {})
{
}

QString CImportIcsCommand::checkArguments()
{
    return subject().isEmpty() ? u"the iCalendar file to read is missing"_s : QString();
}

int CImportIcsCommand::execute(CGenDatabase &db, const QString &dataFile)
{
    CIcalImport importer(db);
    if (!importer.load(subject()))
        return fail(u"Cannot import %1: %2"_s.arg(subject(), importer.errorText()));
    const CIcalImport::Summary found = importer.summary();
    // An import writes many rows at once: the file is backed up first.
    QString backupError;
    // The backup comes after the load, so an unreadable file costs none, and before run, so a
    // failed backup ends the command with nothing imported.
    if (!CBackupStore(dataFile, CBackupStore::keepSetting()).takeNow(&backupError))
        return fail(
            u"Cannot import %1: no backup of %2 could be taken first: %3"_s.arg(subject(), dataFile, backupError));
    CIcalApplyReport report;
    switch (importer.run(report)) {
    case CIcalImport::Result::Imported:
        break;
    case CIcalImport::Result::NothingToImport:
        return nothingToDo(u"%1 holds nothing to import (%2)."_s.arg(subject(), found.text()));
    // A cancelled import counts as a failure here, with the importer's own text as the reason.
    case CIcalImport::Result::Cancelled:
    case CIcalImport::Result::Failed:
        return fail(u"Cannot import %1 into %2: %3"_s.arg(subject(), dataFile, importer.errorText()));
    }
    std::fprintf(stdout, "Imported %s\n", qPrintable(found.text()));
    std::fprintf(stdout, "%d added, %d updated", report.added, report.updated);
    // The optional counts continue the same line and appear only when they are not zero; the line
    // ends after the last of them.
    if (report.skippedComponents || report.skippedProperties)
        std::fprintf(stdout, "; skipped %d components and %d properties that do not map", report.skippedComponents,
                     report.skippedProperties);
    if (report.alarmsInPast)
        std::fprintf(stdout, "; %d alarms already past were not set", report.alarmsInPast);
    if (report.skippedAlarms)
        std::fprintf(stdout, "; %d alarms after the earliest of their item were skipped", report.skippedAlarms);
    std::fputs("\n", stdout);
    for (const QString &note : std::as_const(report.notes))
        std::fprintf(stdout, "  %s\n", qPrintable(note));
    return Done;
}
