#include "appstate/ccommandtable.h"
#include "appstate/commandids.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

namespace Id = CommandId;

using enum ListModeId;

// The situations of the window, in the order of the columns of the matrix.
const CommandState states[] = {
    {false, Todo, 0, true},             // no file open (the list pane still names its last mode)
    {true, Agenda, 0, false},           // agenda, 1 day
    {true, Agenda, 1, false},           // agenda, 5 days
    {true, Agenda, 2, false},           // agenda, 7 days
    {true, Todo, 0, false},             // todo list, no project selected
    {true, Todo, 0, true},              // todo list with a selected project
    {true, Log, 0, false},              // log
    {true, AllEvents, 0, false},        // all events
    {true, Periodic, 0, false},         // periodic todos
    {true, Periodic, 1, false},         // periodic events
    {true, None, 0, false},             // a file is open but no list is shown yet
    {true, Todo, 0, true, true, false}, // todo list with a selected project, a step to undo
    {true, Todo, 0, true, false, true}, // todo list with a selected project, a step to redo
    {false, Todo, 0, true, true, true}, // no file open, steps of the file closed
};

struct Row {
    int id;
    const char *enabled; // one digit per state above
};

const Row matrix[] = {
    {Id::NewFile, "11111111111111"},
    {Id::NewProject, "00001100000110"},
    {Id::NewSubProject, "00000100000110"},
    {Id::NewTask, "00000100000110"},
    {Id::NewEvent, "01110001000000"},
    {Id::NewPeriodic, "00000000110000"},
    {Id::QuickEntry, "01111111111110"},
    {Id::FileOpen, "11111111111111"},
    {Id::FilePrint, "01111111000110"},
    {Id::FilePrintPreview, "01111111000110"},
    {Id::RestoreBackup, "01111111111110"},
    {Id::ExportPdf, "01111111000110"},
    {Id::ImportIcal, "01111111111110"},
    {Id::ExportIcal, "01111111111110"},
    {Id::AppExit, "11111111111111"},
    {Id::Undo, "00000000000100"},
    {Id::Redo, "00000000000010"},
    {Id::UserList, "01111111111110"},
    {Id::CopyToLog, "00001100000110"},
    {Id::RemoveFromLog, "01111111111110"},
    {Id::RemoveProject, "00000100000110"},
    {Id::RemoveTask, "00000100000110"},
    {Id::Find, "00001100000110"},
    {Id::NextPeriod, "01110000000000"},
    {Id::PreviousPeriod, "01110000000000"},
    {Id::Options, "01111111111110"},
    {Id::SyncAccounts, "01111111111110"},
    {Id::SyncNow, "01111111111110"},
    {Id::CheckDataFile, "01111111111110"},
    {Id::Download, "01111111111110"},
    {Id::TodoImportant, "00001100000110"},
    {Id::TodoAll, "00001100000110"},
    {Id::Today, "01110000000000"},
    {Id::ViewTodo, "01110011111000"},
    {Id::ViewLog, "01111101111110"},
    {Id::ViewAgendaDay, "00111111111110"},
    {Id::ViewAgendaWeek5, "01011111111110"},
    {Id::ViewAgendaWeek7, "01101111111110"},
    {Id::ViewAgendaAll, "01111110111110"},
    {Id::ViewPeriodicTodo, "01111111011110"},
    {Id::ViewPeriodicEvent, "01111111101110"},
    {Id::ViewToolbar, "11111111111111"},
    {Id::ViewStatusBar, "11111111111111"},
    {Id::WindowSplit, "00000000000000"},
    {Id::HelpTopics, "11111111111111"},
    {Id::Help, "11111111111111"},
    {Id::ContextHelp, "11111111111111"},
    {Id::NextPane, "11111111111111"},
    {Id::PreviousPane, "11111111111111"},
    {Id::About, "11111111111111"},
};

} // namespace

TEST(CommandTable, EnablingMatrix)
{
    for (const Row &row : matrix) {
        const CommandInfo *command = findCommand(row.id);
        ASSERT_NE(command, nullptr) << row.id;
        for (size_t i = 0; i < std::size(states); ++i) {
            const bool expected = row.enabled[i] == '1';
            EXPECT_EQ(isCommandEnabled(*command, states[i]), expected) << "command " << row.id << " in state " << i;
        }
    }
}

TEST(CommandTable, EveryCommandOnceAndInTheMatrix)
{
    QSet<int> ids;
    for (const CommandInfo &command : commandTable()) {
        EXPECT_FALSE(ids.contains(command.id)) << command.id;
        ids.insert(command.id);
    }
    QSet<int> tested;
    for (const Row &row : matrix)
        tested.insert(row.id);
    EXPECT_EQ(ids, tested);
}

TEST(CommandTable, PromptSplitsIntoStatusTipAndToolTip)
{
    const CommandInfo *task = findCommand(Id::NewTask);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->statusTip(), QStringLiteral("Add a new task to the todo list"));
    EXPECT_EQ(task->toolTip(), QStringLiteral("New task"));
    for (const CommandInfo &command : commandTable()) {
        EXPECT_FALSE(command.statusTip().isEmpty()) << command.id;
        EXPECT_FALSE(command.toolTip().isEmpty()) << command.id;
        EXPECT_FALSE(command.toolTip().contains(u'\n')) << command.id;
    }
}
