#include "ccommandline.h"

#include "cexportcommandline.h"
#include "csynccommandline.h"
#include "commandline/cexporticscommand.h"
#include "commandline/cimporticscommand.h"
#include "commandline/csyncsetupcommand.h"
#include "commandline/runcommand.h"

#include <cstring>

namespace {

struct DesktopVerb {
    const char *option;
    int (*run)(int argc, char *argv[]);
};

// The commands whose usage line in runCommandLine's table has no function.
const DesktopVerb desktopVerbs[] = {
    {"--export-pdf", runExportCommandLine},          {"--export-ics", runCommand<CExportIcsCommand>},
    {"--import-ics", runCommand<CImportIcsCommand>}, {"--sync", runSyncCommandLine},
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
