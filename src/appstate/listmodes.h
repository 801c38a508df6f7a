#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

/// The list modes of the list pane. The numbers are the pane's positions of
/// the modes, in the order of the table of list modes.
enum class ListModeId : int { Agenda = 0, Todo = 1, Log = 2, AllEvents = 3, Periodic = 4, None = 5 };

/// The report a list mode prints; the print layer maps each to its builder.
enum class ListReport { None, Todo, Log, Events, Agenda };

/// Which list-bound commands of the main window apply while a mode is shown.
enum class ListCommandGroup {
    None,     // none: only the commands of every list
    Tasks,    // the project and task commands
    Events,   // the event commands
    Agenda,   // the event commands and the day and week navigation
    Periodic, // the periodic commands
};

/// The header the list pane shows above a mode, the kind the mode reports
/// through CListHeader::UpdateHeader.
enum class ListHeaderKind : int { Todo = 1, Log = 2, Agenda = 3, AllEvents = 4, Periodic = 5 };

/// One list a mode shows, chosen by the mode's index: the agenda shows a
/// day, a 5-day or a 7-day week, the periodic mode its todos or its events.
struct ListModeView {
    /// How dialogs name the list ("Agenda week (5)").
    const char16_t *label;
    /// The folder of the shortcut bar that holds the list's item.
    const char16_t *barFolder;
    const char16_t *barText;
    /// The icon of the bar item and of the View command, in icons/bar/.
    const char16_t *barIcon;
    /// The icon of the list pane's header, in icons/mode/.
    const char16_t *headerIcon;
    /// The command of the View menu that shows the list.
    int viewCommand;
};

/// Everything the program knows of a list mode beside its class.
struct ListModeRow {
    ListModeId id;
    /// The lists it shows, by mode index; at least one.
    std::span<const ListModeView> views;
    /// The page of the user guide that Help opens while it is shown.
    const char16_t *guidePage;
    ListReport report;
    /// The statement the description pane reads a row's description with;
    /// "%s" stands for the row's ID.
    const char16_t *descriptionQuery;
    ListCommandGroup commands;
    ListHeaderKind header;
    /// The description pane takes edits while the mode is shown.
    bool descriptionEditable;
    /// The mode lists the tasks of the project tree's selection: the tree is
    /// built before it shows and is enabled only while it is shown.
    bool followsProjectTree;

    bool prints() const { return report != ListReport::None; }
    bool hasIndex() const { return views.size() > 1; }
};

/// A list a mode shows: the mode and its index.
struct ListViewKey {
    ListModeId mode;
    int index;
};

/// One folder of the shortcut bar: its name and its items in order.
struct ShortcutFolder {
    QString name;
    std::vector<ListViewKey> items;
};

/// Every list mode, in the order of their ids.
std::span<const ListModeRow> listModes();
/// The row of id, null for ListModeId::None.
const ListModeRow *findListMode(ListModeId id);
/// The view of the list key names, null when there is none.
const ListModeView *findListView(ListViewKey key);
/// The list the View command commandId shows, none for another command.
std::optional<ListViewKey> listShownBy(int commandId);
/// The folders of the shortcut bar, in the order their first list comes in
/// the table, each with its lists in table order.
std::vector<ShortcutFolder> shortcutFolders();
/// The user guide's page on mode id, the contents for ListModeId::None.
QString guidePageOf(ListModeId id);

QString barIconPath(const ListModeView &view);
QString headerIconPath(const ListModeView &view);
