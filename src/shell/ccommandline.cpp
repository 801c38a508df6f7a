/*
 * Handles the commands that need no window and builds the help text. One table, verbs, feeds both
 * functions: commandLineHelp writes out its usage and summary texts, and runCommandLine looks up
 * the first argument in it and calls the entry's function. A result of -1 passes control back to
 * the caller, which is how the window, the tray and the desktop commands are reached.
 */
#include "ccommandline.h"

#include "commandline/caddcommand.h"
#include "commandline/caddeventcommand.h"
#include "commandline/caddtaskcommand.h"
#include "commandline/cdonecommand.h"
#include "commandline/cerrorstreamprompt.h"
#include "commandline/clistcommand.h"
#include "commandline/runcommand.h"
#include "appstate/listmodes.h"
#include "store/headlessopen.h"

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// A command as the help shows it and as it is run. An entry with a null run still has a purpose:
// it gives the command its help text and keeps runCommandLine from reporting it as unknown.
struct Verb {
    const char *option;
    const char16_t *usage;
    const char16_t *summary;
    /// The names that stand for "%1" in usage, joined by "|"; null for a
    /// usage without them.
    QStringList (*names)();
    /// Null for a command of the desktop program (runDesktopCommandLine).
    int (*run)(int argc, char *argv[]);
};

// One line per command for scripts; a new command adds its line here, and
// one that needs more than the data file (widgets, libical, the network)
// also its line in the desktop program's table.
const Verb verbs[] = {
    {"--list",
     u"--list <%1> [--from DATE] [--days N] [--user NICK] [--project PATH] "
     "[--format text|csv|json] [<data file>]",
     u"write a list: the open tasks, all tasks, the agenda of some days, the events or the log", listCommandNames,
     runWithoutApplication<CListCommand>},
    {"--add", u"--add LINE [--dry-run] [--new-project] [--format text|json] [<data file>]",
     u"add the task, event or periodic item a quick entry line describes, as \"Fix the tap fri #Home !1 remind "
     "7:30\" (see the guide's page on quick entry); --dry-run prints what would be stored and stores nothing; "
     "a line naming a project that does not exist is stored only with --new-project",
     nullptr, runWithoutApplication<CAddCommand>},
    {"--add-task",
     u"--add-task TEXT [--project PATH] [--due \"DATE[ HH:MM]\"] [--priority 1-3] [--user NICK] "
     "[--alarm DATE-TIME | --alarm-before MINUTES] [--description TEXT] [<data file>]",
     u"add a task; prints it as <project path>:<number>", nullptr, runWithoutApplication<CAddTaskCommand>},
    {"--add-event",
     u"--add-event TEXT --at DATE-TIME [--until DATE-TIME | --for MINUTES] [--all-day] [--alarm-before MINUTES] "
     "[--priority 1-3] [--user NICK] [--description TEXT] [<data file>]",
     u"add an event", nullptr, runWithoutApplication<CAddEventCommand>},
    {"--done", u"--done <project path>:<task number> [<data file>]", u"mark a task done", nullptr,
     runWithoutApplication<CDoneCommand>},
    {"--export-pdf", u"--export-pdf <%1> <out.pdf> [<data file>]", u"write a report into a PDF file", pdfReportNames,
     nullptr},
    {"--export-ics", u"--export-ics <out.ics> [--with-log] [<data file>]",
     u"write the tasks, events and periodic rules (and the log) into an iCalendar file", nullptr, nullptr},
    {"--import-ics", u"--import-ics <in.ics> [<data file>]",
     u"import an iCalendar file: items already present by UID are updated", nullptr, nullptr},
    {"--sync", u"--sync [<data file>]",
     u"sync the tasks and events with the calendar server set up in Tools > Sync accounts; the password comes "
     "from the desktop's secret store, or else from standard input",
     nullptr, nullptr},
    {"--sync-setup",
     u"--sync-setup <server address> --user NAME [--tasks-calendar <name|address>] "
     "[--events-calendar <name|address>] [<data file>]",
     u"set up the calendar account: lists the calendars found, takes or creates one for the tasks and one for "
     "the events (\"Plenvo tasks\" and \"Plenvo events\" by default); the password is read as --sync reads it",
     nullptr, nullptr},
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
    for (const Verb &verb : verbs) {
        QString usage = QString::fromUtf16(verb.usage);
        // A usage with "%1" needs a names function, or the marker would be printed as it stands.
        // Three names a, b and c turn <%1> into <a|b|c>.
        if (verb.names)
            usage = usage.arg(verb.names().join(u'|'));
        // Both texts go into one arg call, which replaces the markers in a single pass, so a
        // percent sign and digit inside the usage or the summary would stay untouched.
        help += u"  plenvo %1\n      %2\n"_s.arg(usage, QString::fromUtf16(verb.summary));
    }
    help += u"  plenvo --help\n      this text\n\n"
            "DATE is YYYY-MM-DD, today or tomorrow; DATE-TIME is \"YYYY-MM-DD HH:MM\"; PATH is a project's path\n"
            "from its top project, as Home/Garden. The data file is by default the one Plenvo opens at its\n"
            "start. Exit status: 0 done, 1 failed (the reason on standard error), 2 nothing to do or bad\n"
            "arguments.\n"_s;
    return help;
}

int runCommandLine(int argc, char *argv[])
{
    // Only the first argument decides: none at all, or a file name such as my.db, leads to the
    // window. A lone "--" passes this test and ends as an unknown command.
    if (argc < 2 || std::strncmp(argv[1], "--", 2) != 0)
        return -1;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(commandLineHelp().toLocal8Bit().constData(), stdout);
        return 0;
    }
    for (const Verb &verb : verbs) {
        // The whole option is compared, so --add-task does not match --add and the order of the
        // table does not matter. A match with a null run, such as --sync, returns -1 so that the
        // desktop program can handle it.
        if (std::strcmp(argv[1], verb.option) == 0)
            return verb.run ? verb.run(argc, argv) : -1;
    }
    // Both belong to the desktop program, so they must be let through before the unknown command
    // message below.
    if (std::strcmp(argv[1], "--tray") == 0 || std::strcmp(argv[1], "--show-item") == 0)
        return -1;
    // A misspelt command such as --lst ends here with status 2 instead of opening the window, so a
    // script sees the failure.
    CErrorStreamPrompt::printError(
        u"unknown command %1 (plenvo --help lists the commands)"_s.arg(cutForMessage(QString::fromLocal8Bit(argv[1]))));
    return 2;
}
