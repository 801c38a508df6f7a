#include "ccommandline.h"

#include "commandline/cexporticscommand.h"
#include "commandline/cexportpdfcommand.h"
#include "commandline/cimporticscommand.h"
#include "commandline/csynccommand.h"
#include "commandline/csyncsetupcommand.h"
#include "commandline/runcommand.h"

#include <QApplication>

#include <cstring>

namespace {

/// Runs a command that draws with widgets without showing them: also where
/// there is no display.
template<class Command>
int runOffscreen(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runCommand<Command, QApplication>(argc, argv);
}

struct DesktopVerb {
    const char *option;
    int (*run)(int argc, char *argv[]);
};

// The commands whose usage line in runCommandLine's table has no function.
const DesktopVerb desktopVerbs[] = {
    {"--export-pdf", runOffscreen<CExportPdfCommand>}, {"--export-ics", runCommand<CExportIcsCommand>},
    {"--import-ics", runCommand<CImportIcsCommand>},   {"--sync", runCommand<CSyncCommand>},
    {"--sync-setup", runCommand<CSyncSetupCommand>},
};

} // namespace

int runDesktopCommandLine(int argc, char *argv[])
{
    if (argc < 2)
        return -1;
    for (const DesktopVerb &verb : desktopVerbs) {
        if (std::strcmp(argv[1], verb.option) == 0)
            return verb.run(argc, argv);
    }
    return -1;
}
