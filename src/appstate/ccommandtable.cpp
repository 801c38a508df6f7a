/*
 * Builds the table of main window commands and decides from a CommandState whether a command may
 * run. The View commands are not written out by hand: they are derived from listModes() and merged
 * with the fixed commands the first time commandTable() is called. findCommand() searches that
 * same table, so its pointers refer to entries of it. isCommandEnabled() reads the row of the list
 * shown through findListMode(), so a change in the table of list modes alters both which View
 * commands exist and when the list-bound commands are enabled.
 */
#include "ccommandtable.h"

#include "appstate/commandids.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using R = CommandRule;
namespace Id = CommandId;

// Lets the last field of a row read as a word: modal for a command that opens a dialog or runs
// long, a plain false for the others.
constexpr bool modal = true;

// The View commands of the lists come from the table of list modes and
// go before ViewToolbar.
const CommandInfo fixedCommands[] = {
    {Id::NewFile, u"&File...\tCtrl+N", u"Create a new file\nNew file", u"Ctrl+N", R::Always, modal},
    {Id::NewProject, u"&Project...\tCtrl+R", u"Create a new project\nNew project", u"Ctrl+R", R::TaskList, false},
    {Id::NewSubProject, u"&Sub-project...\tCtrl+S", u"Create a new sub-project\nNew sub-project", u"Ctrl+S",
     R::TaskListWithProject, false},
    {Id::NewTask, u"&Task...\tCtrl+T", u"Add a new task to the todo list\nNew task", u"Ctrl+T", R::TaskListWithProject,
     modal},
    {Id::NewEvent, u"&Event\tCtrl+E", u"Add a new event to the agenda\nNew event", u"Ctrl+E", R::EventList, modal},
    {Id::NewPeriodic, u"Pe&riodic event...\tCtrl+Q", u"Add a new periodic event or periodic todo\nNew periodic",
     u"Ctrl+Q", R::PeriodicList, modal},
    {Id::QuickEntry, u"&Quick entry\tCtrl+Shift+N",
     u"Type a task, an event or a periodic item in one line\nQuick entry", u"Ctrl+Shift+N", R::FileOpen, false},
    {Id::FileOpen, u"&Open...\tCtrl+O", u"Open an existing data file\nOpen", u"Ctrl+O", R::Always, modal},
    {Id::FilePrint, u"&Print...\tCtrl+P", u"Print the current list\nPrint", u"Ctrl+P", R::PrintableList, modal},
    {Id::FilePrintPreview, u"Print Pre&view...", u"Show the current list as it will be printed\nPrint Preview", u"",
     R::PrintableList, modal},
    {Id::RestoreBackup, u"&Restore from backup...", u"Replace the data file by one of its backups\nRestore from backup",
     u"", R::FileOpen, modal},
    {Id::ExportPdf, u"Export to P&DF...", u"Write the report of the current list into a PDF file\nExport to PDF", u"",
     R::PrintableList, modal},
    {Id::ImportIcal, u"&Import iCalendar...", u"Import the events and tasks of an iCalendar file\nImport iCalendar",
     u"", R::FileOpen, modal},
    {Id::ExportIcal, u"Export i&Calendar...", u"Write the items into an iCalendar file\nExport iCalendar", u"",
     R::FileOpen, modal},
    {Id::AppExit, u"E&xit", u"Quit the application\nExit", u"", R::Always, false},

    // The texts of undo and redo name the step they would apply.
    {Id::Undo, u"Und&o\tCtrl+Z", u"Undo the last change\nUndo", u"Ctrl+Z", R::CanUndo, modal},
    {Id::Redo, u"Re&do\tCtrl+Y", u"Redo the change undone last\nRedo", u"Ctrl+Y", R::CanRedo, modal},
    {Id::UserList, u"&User list", u"Edit the user lists\nEdit user list", u"", R::FileOpen, modal},
    {Id::CopyToLog, u"&Copy to log", u"Copy all done tasks to the log\nCopy to log", u"", R::TaskList, modal},
    {Id::RemoveFromLog, u"&Remove from log", u"Remove old elements from log file\nRemove from log", u"", R::FileOpen,
     modal},
    {Id::RemoveProject, u"Remove &project...\tShift+Del", u"Remove the selected project\nRemove project", u"Shift+Del",
     R::TaskListWithProject, modal},
    {Id::RemoveTask, u"Remove &task...\tDel", u"Remove all the marked tasks\nRemove tasks", u"Del",
     R::TaskListWithProject, modal},
    {Id::Find, u"&Find...\tCtrl+F", u"Find the specified text\nFind", u"Ctrl+F", R::TaskList, modal},
    {Id::NextPeriod, u"&Next...\tPg Down", u"Display next day or next week\nNext", u"PgDown", R::AgendaList, false},
    {Id::PreviousPeriod, u"&Before...\tPg Up", u"Display the day before or the week before\nBefore", u"PgUp",
     R::AgendaList, false},

    {Id::Options, u"&Options", u"Edit the options\nOptions", u"", R::FileOpen, modal},
    {Id::CheckDataFile, u"&Check data file",
     u"Check the data file for damage and for references to missing items\nCheck data file", u"", R::FileOpen, modal},
    {Id::SyncAccounts, u"&Sync accounts...",
     u"Set up the calendar server the tasks and events of this file are kept in step with\nSync accounts", u"",
     R::FileOpen, modal},
    {Id::SyncNow, u"Sync &now\tF9", u"Sync the tasks and events with the calendar server now\nSync now", u"F9",
     R::FileOpen, false},
    {Id::Download, u"&Download", u"Check if a newer version is available to download\nDownload", u"", R::FileOpen,
     modal},
    {Id::TodoImportant, u"&Todo ++...\tCtrl+I", u"Display all the important and the overdue tasks\nTodo++", u"Ctrl+I",
     R::TaskList, modal},
    {Id::TodoAll, u"Todo a&ll...\tCtrl+L", u"Display all the tasks\nTodo all", u"Ctrl+L", R::TaskList, modal},
    {Id::Today, u"Tod&ay...\tHome", u"Display current day\nToday", u"Home", R::AgendaList, false},

    {Id::ViewToolbar, u"&Toolbar", u"Show or hide the toolbar\nToggle ToolBar", u"", R::Always, false},
    {Id::ViewStatusBar, u"&Status Bar", u"Show or hide the status bar\nToggle StatusBar", u"", R::Always, false},
    {Id::WindowSplit, u"S&plit", u"Split the active window into panes\nSplit", u"", R::Never, false},

    {Id::HelpTopics, u"&Help Topics", u"List Help topics\nHelp Topics", u"", R::Always, false},
    {Id::About, u"&About Plenvo...", u"Display program information, version number and copyright\nAbout", u"",
     R::Always, modal},
    {Id::Help, u"Help", u"Display help for current task or command\nHelp", u"F1", R::Always, false},
    {Id::ContextHelp, u"Context help", u"Display help for clicked on buttons, menus and windows\nHelp", u"Shift+F1",
     R::Always, false},
    {Id::NextPane, u"Next pane", u"Switch to the next window pane\nNext Pane", u"F6", R::Always, false},
    {Id::PreviousPane, u"Previous pane", u"Switch back to the previous window pane\nPrevious Pane", u"Shift+F6",
     R::Always, false},
};

// Joins the fixed commands with one View command for each view of each list mode, in table order.
// The ViewToolbar row serves as the insertion mark, so the View commands land between Today and
// ViewToolbar. Without that row no View command would enter the table, and findCommand() would
// return null for them.
std::vector<CommandInfo> everyCommand()
{
    std::vector<CommandInfo> commands;
    for (const CommandInfo &command : fixedCommands) {
        if (command.id == Id::ViewToolbar) {
            for (const ListModeRow &row : listModes()) {
                for (const ListModeView &view : row.views)
                    commands.push_back({view.viewCommand, view.menuText, view.prompt, u"", R::ShowsOtherList, false});
            }
        }
        commands.push_back(command);
    }
    return commands;
}

/// The command is a View command of another list than the one shown now.
bool showsOtherList(const CommandInfo &command, const CommandState &state)
{
    // Empty for a command that shows no list. Otherwise the mode comes from a row of the table,
    // which is why the result of findListMode() below can be used without a null check.
    const std::optional<ListViewKey> list = listShownBy(command.id);
    if (!list)
        return false;
    if (list->mode != state.mode)
        return true;
    // A mode with an index shows one of several lists.
    return findListMode(list->mode)->hasIndex() && list->index != state.modeIndex;
}

} // namespace

QString CommandInfo::statusTip() const
{
    // Takes the part before the first line break: "Create a new file\nNew file" gives "Create a
    // new file". A prompt without a break would be returned whole.
    return QString::fromUtf16(prompt).section(u'\n', 0, 0);
}

QString CommandInfo::toolTip() const
{
    // Takes everything after the first line break, "New file" in the same example, and is empty
    // when the prompt has no break.
    return QString::fromUtf16(prompt).section(u'\n', 1);
}

std::span<const CommandInfo> commandTable()
{
    // Built once, on the first call, and not changed afterwards. The returned span and the
    // pointers from findCommand() rely on this, since adding to the vector later could move its
    // entries.
    static const std::vector<CommandInfo> commands = everyCommand();
    return commands;
}

const CommandInfo *findCommand(int id)
{
    const std::span<const CommandInfo> commands = commandTable();
    // Ids are expected to be unique: with a duplicate, the entry that comes first in menu order
    // would hide the later one.
    const auto found = std::ranges::find(commands, id, &CommandInfo::id);
    return found == commands.end() ? nullptr : &*found;
}

bool isCommandEnabled(const CommandInfo &command, const CommandState &state)
{
    // These two rules are answered first because they do not depend on a data file. The rules left
    // over all need one, CanUndo and CanRedo included.
    switch (command.rule) {
    case R::Always:
        return true;
    case R::Never:
        return false;
    default:
        break;
    }
    if (!state.fileOpen)
        return false;
    // Null when the pane shows no mode (ListModeId::None). The group then falls back to None, so
    // the rules on a group fail, while a View command still counts as showing another list.
    const ListModeRow *shown = findListMode(state.mode);
    const ListCommandGroup group = shown ? shown->commands : ListCommandGroup::None;
    switch (command.rule) {
    case R::FileOpen:
        return true;
    case R::TaskList:
        return group == ListCommandGroup::Tasks;
    case R::TaskListWithProject:
        return group == ListCommandGroup::Tasks && state.projectSelected;
    case R::EventList:
        return group == ListCommandGroup::Events || group == ListCommandGroup::Agenda;
    case R::PeriodicList:
        return group == ListCommandGroup::Periodic;
    case R::PrintableList:
        // Printing depends on the report and not on the command group: the log has the group None
        // yet prints, whereas the periodic lists have a group of their own but no report.
        return shown && shown->prints();
    case R::AgendaList:
        return group == ListCommandGroup::Agenda;
    case R::ShowsOtherList:
        return showsOtherList(command, state);
    case R::CanUndo:
        return state.canUndo;
    case R::CanRedo:
        return state.canRedo;
    // Already answered by the first switch. They are listed, in place of a default, so that a
    // compiler that checks switches over enums can point out a new rule without a case.
    case R::Always:
    case R::Never:
        break;
    }
    return false;
}
