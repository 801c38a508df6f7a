/*
 * Holds the table of list modes and derives from it what the menus, the shortcut bar, the PDF
 * export and the command line need. Each row ties a mode to its views and its command-line names,
 * which lie in constant arrays that the row refers to by span. The lookups return pointers into
 * these arrays, which stay valid for the whole run, while the list functions build a new, ordered
 * vector on each call. A mode's id is also its position in the table, and a check at compile time
 * keeps the two in step.
 */
#include "listmodes.h"

#include "appstate/commandids.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

namespace Id = CommandId;

// The position in the array is the mode index: 0 is the day, 1 the 5-day week, 2 the 7-day week.
// Reordering the entries changes which list a ListViewKey names.
constexpr ListModeView agendaViews[] = {
    {u"Agenda today", u"Agenda", u"day", u"day", u"agenda", Id::ViewAgendaDay, u"&Agenda today",
     u"Display agenda (1 day)\n1 day", 3, u"day", u"day agenda", 4},
    {u"Agenda week (5)", u"Agenda", u"week (5)", u"week5", u"agenda", Id::ViewAgendaWeek5, u"A&genda week (5)",
     u"Display agenda (week, 5 days)\nAgenda week 5", 3, u"week5", u"5-day week agenda", 5},
    {u"Agenda week (7)", u"Agenda", u"week (7)", u"week7", u"agenda", Id::ViewAgendaWeek7, u"Ag&enda week (7)",
     u"Display agenda (week, 7 days)\nAgenda week 7", 3, u"week7", u"7-day week agenda", 6},
};
constexpr ListModeView todoViews[] = {
    {u"Todo", u"Todo", u"todo", u"todo", u"todo", Id::ViewTodo, u"T&odo", u"View todo list\nTodo", 1, u"todo",
     u"todo list", 1},
};
constexpr ListModeView logViews[] = {
    {u"Log", u"Todo", u"log", u"log", u"log", Id::ViewLog, u"&Log (todo)", u"View log list\nLog", 2, u"log", u"log", 2},
};
// Shares the folder "Agenda" and menu group 3 with the agenda views although it is a mode of its
// own, so it appears after them in both places.
constexpr ListModeView allEventsViews[] = {
    {u"Agenda all", u"Agenda", u"all", u"all", u"agenda", Id::ViewAgendaAll, u"Age&nda all",
     u"Display all the events\nAgenda all", 3, u"events", u"list of all events", 3},
};
// The null pdfName keeps these views out of pdfReportLists(), so their title and place there are
// not used.
constexpr ListModeView periodicViews[] = {
    {u"Periodic todo", u"Periodic", u"Todo", u"periodic-todo", u"periodic-todo", Id::ViewPeriodicTodo,
     u"Periodic to&do", u"Dispaly periodics todo\nPeriodic todo", 4, nullptr, nullptr, 0},
    {u"Periodic event", u"Periodic", u"Event", u"periodic-event", u"periodic-event", Id::ViewPeriodicEvent,
     u"Periodic e&vent", u"Displays periodic events\nPeriodic events", 4, nullptr, nullptr, 0},
};

constexpr ListCommandName agendaNames[] = {{u"agenda", 3, false}};
constexpr ListCommandName todoNames[] = {{u"todo", 1, false}, {u"todo-all", 2, true}};
constexpr ListCommandName logNames[] = {{u"log", 5, true}};
constexpr ListCommandName allEventsNames[] = {{u"events", 4, true}};
constexpr std::span<const ListCommandName> noListNames;

constexpr const char16_t *eventDescription =
    u"SELECT tEvent.[ID], tEvent.[Description] FROM tEvent WHERE tEvent.[ID] = %s";

constexpr ListModeRow rows[] = {
    {ListModeId::Agenda, agendaViews, u"agenda.html", ListReport::Agenda, eventDescription, ListCommandGroup::Agenda,
     ListHeaderKind::Agenda, true, false, agendaNames},
    {ListModeId::Todo, todoViews, u"tasks.html", ListReport::Todo,
     u"SELECT tTache.[ID], tTache.[Description] FROM tTache WHERE tTache.[ID] = %s", ListCommandGroup::Tasks,
     ListHeaderKind::Todo, true, true, todoNames},
    {ListModeId::Log, logViews, u"lists.html", ListReport::Log,
     u"SELECT tLogTache.[ID], tLogTache.[Description] FROM tLogTache WHERE tLogTache.[ID] = %s", ListCommandGroup::None,
     ListHeaderKind::Log, false, false, logNames},
    {ListModeId::AllEvents, allEventsViews, u"agenda.html", ListReport::Events, eventDescription,
     ListCommandGroup::Events, ListHeaderKind::AllEvents, true, false, allEventsNames},
    {ListModeId::Periodic, periodicViews, u"periodic.html", ListReport::None,
     u"SELECT tPeriodique.[ID], tPeriodique.[Description] FROM tPeriodique WHERE tPeriodique.[ID] = %s",
     ListCommandGroup::Periodic, ListHeaderKind::Periodic, true, false, noListNames},
};

// The list pane keeps its modes by id: row n is the mode of id n.
constexpr bool rowsInIdOrder()
{
    // findListMode() uses the id as an index without comparing ids, so a row out of place would
    // return the wrong mode. Each row also needs a view, since index 0 has to name a list.
    for (std::size_t n = 0; n < std::size(rows); ++n) {
        if (rows[n].id != ListModeId(n) || rows[n].views.empty())
            return false;
    }
    // With five rows None has to be 5, which puts it just past the end and makes findListMode()
    // return null for it.
    return ListModeId(std::size(rows)) == ListModeId::None;
}
static_assert(rowsInIdOrder(), "the rows of the list modes follow their ids, and None comes after the last");

// The lists of the command line by their names.
QString nameOf(const PdfReportList &list)
{
    return QString::fromUtf16(list.view->pdfName);
}

QString nameOf(const ListCommandList &list)
{
    return QString::fromUtf16(list.name->name);
}

template<class List>
QStringList namesOf(const std::vector<List> &lists)
{
    QStringList names;
    for (const List &list : lists)
        names.append(nameOf(list));
    return names;
}

template<class List>
std::optional<List> findNamed(const std::vector<List> &lists, const QString &name)
{
    const auto found = std::ranges::find(lists, name, [](const List &list) { return nameOf(list); });
    // Returns a copy because the callers pass a temporary vector. The pointers inside the copy
    // lead to the constant tables and outlive it.
    return found == lists.end() ? std::nullopt : std::optional<List>(*found);
}

} // namespace

std::span<const ListModeRow> listModes()
{
    return rows;
}

const ListModeRow *findListMode(ListModeId id)
{
    // The unsigned conversion lets one comparison cover both ends: None (5) fails it, and a
    // negative id would become a huge number and fail too.
    const auto n = std::size_t(id);
    return n < std::size(rows) ? &rows[n] : nullptr;
}

const ListModeView *findListView(ListViewKey key)
{
    const ListModeRow *row = findListMode(key.mode);
    if (!row || key.index < 0 || std::size_t(key.index) >= row->views.size())
        return nullptr;
    return &row->views[std::size_t(key.index)];
}

std::optional<ListViewKey> listShownBy(int commandId)
{
    for (const ListModeRow &row : rows) {
        // The distance from the start of the views is the mode index: ViewAgendaWeek7 is the third
        // agenda view and gives {Agenda, 2}.
        const auto view = std::ranges::find(row.views, commandId, &ListModeView::viewCommand);
        if (view != row.views.end())
            return ListViewKey{row.id, int(view - row.views.begin())};
    }
    return std::nullopt;
}

std::vector<ShortcutFolder> shortcutFolders()
{
    std::vector<ShortcutFolder> folders;
    for (const ListModeRow &row : rows) {
        for (std::size_t index = 0; index < row.views.size(); ++index) {
            const QString name = QString::fromUtf16(row.views[index].barFolder);
            auto folder = std::ranges::find(folders, name, &ShortcutFolder::name);
            // The iterator has to be taken from insert(), because growing the vector can
            // invalidate the one that find() returned.
            if (folder == folders.end())
                folder = folders.insert(folders.end(), ShortcutFolder{name, {}});
            folder->items.push_back({row.id, int(index)});
        }
    }
    return folders;
}

QString guidePageOf(ListModeId id)
{
    const ListModeRow *row = findListMode(id);
    return row ? QString::fromUtf16(row->guidePage) : u"index.html"_s;
}

std::vector<PdfReportList> pdfReportLists()
{
    std::vector<PdfReportList> lists;
    for (const ListModeRow &row : rows) {
        for (std::size_t index = 0; index < row.views.size(); ++index) {
            if (row.views[index].pdfName)
                lists.push_back({{row.id, int(index)}, &row.views[index]});
        }
    }
    std::ranges::sort(lists, {}, [](const PdfReportList &list) { return list.view->pdfPlace; });
    return lists;
}

QStringList pdfReportNames()
{
    return namesOf(pdfReportLists());
}

std::optional<PdfReportList> findPdfReport(const QString &name)
{
    return findNamed(pdfReportLists(), name);
}

std::vector<ListCommandList> listCommandLists()
{
    std::vector<ListCommandList> lists;
    for (const ListModeRow &row : rows) {
        for (const ListCommandName &name : row.listNames)
            lists.push_back({row.id, &name});
    }
    std::ranges::sort(lists, {}, [](const ListCommandList &list) { return list.name->place; });
    return lists;
}

QStringList listCommandNames()
{
    return namesOf(listCommandLists());
}

std::optional<ListCommandList> findListCommandList(const QString &name)
{
    return findNamed(listCommandLists(), name);
}

std::vector<int> viewMenuCommands()
{
    std::vector<const ListModeView *> views;
    for (const ListModeRow &row : rows) {
        for (const ListModeView &view : row.views)
            views.push_back(&view);
    }
    // The sort has to be stable to keep the table order inside a group: group 3 becomes day, 5-day
    // week, 7-day week, then all events.
    std::ranges::stable_sort(views, {}, &ListModeView::menuGroup);
    std::vector<int> commands;
    for (std::size_t n = 0; n < views.size(); ++n) {
        // A separator goes only where the group changes, so there is none at either end. Eight
        // views in four groups give eleven entries, three of them 0.
        if (n > 0 && views[n]->menuGroup != views[n - 1]->menuGroup)
            commands.push_back(0);
        commands.push_back(views[n]->viewCommand);
    }
    return commands;
}

QString barIconPath(const ListModeView &view)
{
    // The icon "week5" becomes ":/icons/bar/week5.svg". The three agenda views differ here but
    // share one header icon below.
    return u":/icons/bar/%1.svg"_s.arg(QString::fromUtf16(view.barIcon));
}

QString headerIconPath(const ListModeView &view)
{
    return u":/icons/mode/%1.svg"_s.arg(QString::fromUtf16(view.headerIcon));
}
