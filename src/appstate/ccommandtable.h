#pragma once

#include "appstate/listmodes.h"

#include <QString>

#include <span>

/// When a command of the main window may run. The rules on the list shown
/// read its row in the table of list modes.
enum class CommandRule {
    Always,
    FileOpen,            // a data file is open
    TaskList,            // a list of the command group Tasks is shown
    TaskListWithProject, // a list of the command group Tasks is shown and a project is selected
    EventList,           // a list of the command group Events or Agenda is shown
    PeriodicList,        // a list of the command group Periodic is shown
    PrintableList,       // a list with a report is shown
    AgendaList,          // a list of the command group Agenda is shown
    ShowsOtherList,      // the command is a View command of another list than the current one
    CanUndo,             // a data file is open and has a step to undo
    CanRedo,             // a data file is open and has a step to redo
    Never,
};

/// One command of the main window: its id, menu text (the key it shows
/// after "\t"), status-bar prompt and tooltip, key and enabling rule.
struct CommandInfo {
    int id;
    const char16_t *menuText;
    /// The status-bar prompt, "\n", the tooltip.
    const char16_t *prompt;
    const char16_t *key; // empty for none
    CommandRule rule;
    /// Opens a dialog or runs long: the lists do not refresh meanwhile.
    bool modal;

    QString statusTip() const;
    QString toolTip() const;
};

/// What the enabling rules look at.
struct CommandState {
    bool fileOpen = false;
    ListModeId mode = ListModeId::None; // the list pane's current mode
    int modeIndex = 0;
    bool projectSelected = false;
    bool canUndo = false;
    bool canRedo = false;
};

/// Every command of the main window, in menu order.
std::span<const CommandInfo> commandTable();
/// The command with id, null when there is none.
const CommandInfo *findCommand(int id);

bool isCommandEnabled(const CommandInfo &command, const CommandState &state);
