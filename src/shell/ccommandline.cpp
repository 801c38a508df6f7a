#include "ccommandline.h"

#include "appstate/cappstate.h"
#include "cexportcommandline.h"
#include "csynccommandline.h"
#include "commandline/caddeventcommand.h"
#include "commandline/caddtaskcommand.h"
#include "commandline/cdonecommand.h"
#include "commandline/cexporticscommand.h"
#include "commandline/cimporticscommand.h"
#include "commandline/cerrorstreamprompt.h"
#include "commandline/clistcommand.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

template<class Command>
int runCommand(int argc, char *argv[])
{
    QCoreApplication qapp(argc, argv);
    QCoreApplication::setApplicationName(u"Plenvo"_s);
    CAppState app;
    Command command;
    return command.run(QCoreApplication::arguments().mid(2), app.templatePath());
}

struct Verb {
    const char *option;
    const char16_t *usage;
    const char16_t *summary;
    int (*run)(int argc, char *argv[]);
};

// One line per command for scripts; a new command adds its line here.
const Verb verbs[] = {
    {"--list",
     u"--list <todo|todo-all|agenda|events|log> [--from DATE] [--days N] [--user NICK] [--project PATH] "
     "[--format text|csv|json] [<data file>]",
     u"write a list: the open tasks, all tasks, the agenda of some days, the events or the log", runCommand<CListCommand>},
    {"--add-task",
     u"--add-task TEXT [--project PATH] [--due \"DATE[ HH:MM]\"] [--priority 1-3] [--user NICK] [--alarm DATE-TIME] "
     "[--description TEXT] [<data file>]",
     u"add a task; prints it as <project path>:<number>", runCommand<CAddTaskCommand>},
    {"--add-event",
     u"--add-event TEXT --at DATE-TIME [--until DATE-TIME | --for MINUTES] [--all-day] [--alarm-before MINUTES] "
     "[--priority 1-3] [--user NICK] [--description TEXT] [<data file>]",
     u"add an event", runCommand<CAddEventCommand>},
    {"--done", u"--done <project path>:<task number> [<data file>]", u"mark a task done", runCommand<CDoneCommand>},
    {"--export-pdf", u"--export-pdf <todo|log|events|day|week5|week7> <out.pdf> [<data file>]",
     u"write a report into a PDF file", runExportCommandLine},
    {"--export-ics", u"--export-ics <out.ics> [--with-log] [<data file>]",
     u"write the tasks, events and periodic rules (and the log) into an iCalendar file",
     runCommand<CExportIcsCommand>},
    {"--import-ics", u"--import-ics <in.ics> [<data file>]",
     u"import an iCalendar file: items already present by UID are updated", runCommand<CImportIcsCommand>},
    {"--sync", u"--sync [<data file>]",
     u"sync the tasks and events with the calendar server set up in Tools > Sync accounts; the password comes "
     "from the desktop's secret store, or else from standard input", runSyncCommandLine},
};

} // namespace

QString commandLineHelp()
{
    QString help = u"usage: plenvo [<data file>]\n"
                   "       plenvo --tray\n"
                   "       plenvo --<command> ...\n\n"
                   "Without a command, Plenvo opens its window on the data file given (by default the one it\n"
                   "opened last); a Plenvo already running for the same user shows its window instead. --tray\n"
                   "starts it in the tray, checking alarms without a window.\n\n"
                   "Commands, run without a window:\n"_s;
    for (const Verb &verb : verbs)
        help += u"  plenvo %1\n      %2\n"_s.arg(QString::fromUtf16(verb.usage), QString::fromUtf16(verb.summary));
    help += u"  plenvo --help\n      this text\n\n"
            "DATE is YYYY-MM-DD, today or tomorrow; DATE-TIME is \"YYYY-MM-DD HH:MM\"; PATH is a project's path\n"
            "from its top project, as Home/Garden. The data file is by default the one Plenvo opens at its\n"
            "start. Exit status: 0 done, 1 failed (the reason on standard error), 2 nothing to do or bad\n"
            "arguments.\n"_s;
    return help;
}

int runCommandLine(int argc, char *argv[])
{
    if (argc < 2 || std::strncmp(argv[1], "--", 2) != 0)
        return -1;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(commandLineHelp().toLocal8Bit().constData(), stdout);
        return 0;
    }
    for (const Verb &verb : verbs) {
        if (std::strcmp(argv[1], verb.option) == 0)
            return verb.run(argc, argv);
    }
    if (std::strcmp(argv[1], "--tray") == 0)
        return -1;
    CErrorStreamPrompt::printError(u"unknown command %1 (plenvo --help lists the commands)"_s
                                       .arg(QString::fromLocal8Bit(argv[1])));
    return 2;
}
