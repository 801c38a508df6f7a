#pragma once

#include <QString>

#include <span>

/// When a command of the main window may run.
enum class CommandRule {
    Always,
    FileOpen,             // a data file is open
    TodoMode,             // the todo list is shown
    TodoModeWithProject,  // the todo list is shown and a project is selected
    EventMode,            // the day and week agenda or the list of all events is shown
    PeriodicMode,         // a periodic list is shown
    PrintableMode,        // a list other than the periodic lists is shown
    AgendaMode,           // the day and week agenda is shown
    ShowsOtherMode,       // the command would show another list than the current one
    CanUndo,              // a data file is open and has a step to undo
    CanRedo,              // a data file is open and has a step to redo
    Never,
};

/// One command of the main window: its id, menu text (the key it shows
/// after "\t"), status-bar prompt and tooltip, key and enabling rule.
struct CommandInfo {
    int id;
    const char16_t *menuText;
    /// The status-bar prompt, "\n", the tooltip.
    const char16_t *prompt;
    const char16_t *key;        // empty for none
    CommandRule rule;
    /// Opens a dialog or runs long: the lists do not refresh meanwhile.
    bool modal;
    /// For ShowsOtherMode: the list mode and index the command shows.
    int mode = -1;
    int modeIndex = 0;

    QString statusTip() const;
    QString toolTip() const;
};

/// What the enabling rules look at.
struct CommandState {
    bool fileOpen = false;
    int mode = 5;           // the list pane's current mode, 5 for none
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
