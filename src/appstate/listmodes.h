#pragma once

#include <QString>
#include <QStringList>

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
    /// The command of the View menu that shows the list, its menu text and
    /// its prompt (the status-bar text, "\n", the tooltip).
    int viewCommand;
    const char16_t *menuText;
    const char16_t *prompt;
    /// The group of the View menu that holds the command: the groups come in
    /// the order of their numbers, separated by lines, each with its lists
    /// in table order.
    int menuGroup;
    /// The name of the list's report for plenvo --export-pdf, null when the
    /// list has no report there.
    const char16_t *pdfName;
    /// How the export's messages name the list ("5-day week agenda").
    const char16_t *pdfTitle;
    /// Where pdfName comes among the reports of every list, in the help and
    /// in the messages that list them.
    int pdfPlace;
};

/// A name plenvo --list takes for a mode.
struct ListCommandName {
    const char16_t *name;
    /// Where the name comes among the names of every mode, in the help and
    /// in the messages that list them.
    int place;
    /// The list holds the done and marked tasks too, not only the open ones.
    bool everyStatus;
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
    /// The names plenvo --list takes for the mode; none when it has no list there.
    std::span<const ListCommandName> listNames;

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

/// A report plenvo --export-pdf writes: its list and the view of that list.
struct PdfReportList {
    ListViewKey key;
    const ListModeView *view;
};
/// The reports of --export-pdf in the order of their places.
std::vector<PdfReportList> pdfReportLists();
/// The names of the reports of --export-pdf, in that order.
QStringList pdfReportNames();
/// The report of --export-pdf called name, none for another name.
std::optional<PdfReportList> findPdfReport(const QString &name);

/// A list of plenvo --list: the mode and the name.
struct ListCommandList {
    ListModeId mode;
    const ListCommandName *name;
};
/// The lists of --list in the order of their places.
std::vector<ListCommandList> listCommandLists();
/// The names of the lists of --list, in that order.
QStringList listCommandNames();
/// The list of --list called name, none for another name.
std::optional<ListCommandList> findListCommandList(const QString &name);

/// The View commands of the lists in the order of the View menu, 0 where a
/// separator line goes between two groups.
std::vector<int> viewMenuCommands();

QString barIconPath(const ListModeView &view);
QString headerIconPath(const ListModeView &view);
