/*
 * Builds one QAction per entry of the command table and keeps it in step with the program's state.
 * The menus and the tool bar are filled from the layout tables with these same actions, so
 * enabling one changes it everywhere. A triggered action goes to run, which checks the command's
 * rule and calls the handler given to setHandler. update works out what is enabled; it runs after
 * a change of handlers, after a command and before a menu opens.
 */
#include "cframecommands.h"

#include "appstate/commandids.h"
#include "appstate/ctimerworkpause.h"
#include "appstate/listmodes.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

namespace Id = CommandId;

// Menu layouts: command ids, separator for a separator line, newPopup
// for the "&New" popup, viewLists for the View commands of the lists in the
// order of the table of list modes.
constexpr int separator = 0;
// The markers share the lists with command ids and are tested first, so a command with the id 0,
// -1 or -2 could not be placed in a menu.
constexpr int newPopup = -1;
constexpr int viewLists = -2;

// An initializer_list does not own its elements; the layouts are constants at namespace scope, so
// their elements live as long as the program needs them.
struct MenuLayout {
    const char16_t *title;
    std::initializer_list<int> entries;
};

const MenuLayout menuLayouts[] = {
    {u"&File",
     {newPopup, Id::FileOpen, Id::RestoreBackup, separator, Id::FilePrint, Id::FilePrintPreview, Id::ExportPdf,
      separator, Id::ImportIcal, Id::ExportIcal, separator, Id::AppExit}},
    {u"&Edit",
     {Id::Undo, Id::Redo, separator, Id::UserList, separator, Id::CopyToLog, Id::RemoveFromLog, separator,
      Id::RemoveProject, Id::RemoveTask, separator, Id::Find, separator, Id::NextPeriod, Id::PreviousPeriod}},
    {u"&Tools",
     {Id::Options, Id::CheckDataFile, separator, Id::SyncAccounts, Id::SyncNow, separator, Id::Download, separator,
      Id::TodoImportant, Id::TodoAll, separator, Id::Today}},
    {u"&View", {viewLists, separator, Id::ViewToolbar, Id::ViewStatusBar, Id::WindowSplit}},
    {u"&Help", {Id::HelpTopics, separator, Id::About}},
};

const MenuLayout newMenu = {u"&New",
                            {Id::NewFile, separator, Id::NewProject, Id::NewSubProject, separator, Id::NewTask,
                             separator, Id::NewEvent, separator, Id::NewPeriodic, separator, Id::QuickEntry}};

// Of the markers only separator may stand here: fillToolBar passes other values to action, which
// knows neither newPopup nor viewLists.
const int toolBarEntries[] = {Id::FileOpen, Id::FilePrint, separator, Id::QuickEntry, separator,
                              Id::Undo,     Id::Redo,      separator, Id::About,      Id::ContextHelp};

struct CommandIcon {
    int id;
    const char16_t *path;
};

const CommandIcon commandIcons[] = {
    {Id::FileOpen, u":/icons/toolbar/open.svg"},
    {Id::FilePrint, u":/icons/toolbar/print.svg"},
    {Id::QuickEntry, u":/icons/toolbar/quickentry.svg"},
    {Id::Undo, u":/icons/toolbar/undo.svg"},
    {Id::Redo, u":/icons/toolbar/redo.svg"},
    {Id::About, u":/icons/toolbar/about.svg"},
    {Id::ContextHelp, u":/icons/toolbar/help.svg"},
    {Id::HelpTopics, u":/icons/toolbar/help.svg"},
};

} // namespace

CFrameCommands::CFrameCommands(QWidget *window, StateSource state)
    : QObject(window)
    , m_window(window)
    , m_state(std::move(state))
{
    for (const CommandInfo &command : commandTable())
        m_actions.emplace(command.id, createAction(command));
    // No handler is set yet, so this disables the actions until setHandler is called. It must
    // follow the loop, because update looks up each command with at.
    update();
}

CFrameCommands::~CFrameCommands() = default;

QAction *CFrameCommands::createAction(const CommandInfo &command)
{
    auto *action = new QAction(QString::fromUtf16(command.menuText), m_window);
    action->setObjectName(u"command%1"_s.arg(command.id));
    action->setData(command.id);
    action->setStatusTip(command.statusTip());
    action->setToolTip(command.toolTip());
    const QString key = QString::fromUtf16(command.key);
    if (command.id == Id::Redo)
        action->setShortcuts({QKeySequence(key), QKeySequence(u"Ctrl+Shift+Z"_s)});
    else if (!key.isEmpty())
        action->setShortcut(QKeySequence(key));
    for (const CommandIcon &icon : commandIcons) {
        if (icon.id == command.id)
            action->setIcon(QIcon(QString::fromUtf16(icon.path)));
    }
    // A View command shows the icon of its list in the shortcut bar.
    if (const std::optional<ListViewKey> list = listShownBy(command.id))
        action->setIcon(QIcon(barIconPath(*findListView(*list))));
    if (command.id == Id::ViewToolbar || command.id == Id::ViewStatusBar) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    // The lambda outlives the reference to command, so it captures a copy of the id.
    const int id = command.id;
    connect(action, &QAction::triggered, this, [this, id] { run(id); });
    // The window holds every action so that its keys work with the menus closed.
    m_window->addAction(action);
    return action;
}

QAction *CFrameCommands::action(int id) const
{
    // An id outside the command table gives null, so the layouts may name only ids of that table.
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

void CFrameCommands::setHandler(int id, Handler handler)
{
    // An empty handler removes the entry, so m_handlers holds only callable ones and hasHandler
    // needs no further test.
    if (handler)
        m_handlers[id] = std::move(handler);
    else
        m_handlers.erase(id);
    update();
}

bool CFrameCommands::hasHandler(int id) const
{
    return m_handlers.contains(id);
}

void CFrameCommands::run(int id)
{
    const CommandInfo *command = findCommand(id);
    const auto handler = m_handlers.find(id);
    // The rule is checked again: the state may have changed since the last update.
    if (!command || handler == m_handlers.end() || !isCommandEnabled(*command, m_state())) {
        // The action still looked enabled when it was triggered, so the display is brought up to
        // date.
        update();
        return;
    }
    // A copy: the handler may replace itself.
    const Handler work = handler->second;
    // For a modal command the pause object lives exactly as long as the handler runs and goes at
    // the end of the block, also when the handler throws.
    if (command->modal) {
        CTimerWorkPause pause;
        work();
    } else {
        work();
    }
    update();
}

void CFrameCommands::update()
{
    // Read once, so that the whole pass judges by the same state.
    const CommandState state = m_state();
    for (const CommandInfo &command : commandTable())
        m_actions.at(command.id)->setEnabled(hasHandler(command.id) && isCommandEnabled(command, state));
}

void CFrameCommands::fillMenuBar(QMenuBar *menuBar)
{
    for (const MenuLayout &layout : menuLayouts)
        addMenu(menuBar->addMenu(QString::fromUtf16(layout.title)), layout.entries);
}

void CFrameCommands::addMenu(QMenu *menu, std::initializer_list<int> entries)
{
    // Connected for the New popup as well as the top menus, so that what a menu shows is judged at
    // the moment it opens.
    connect(menu, &QMenu::aboutToShow, this, &CFrameCommands::update);
    addEntries(menu, entries);
}

// Walks a layout and recurses at two of the markers: newPopup makes a submenu through addMenu,
// while viewLists puts its commands straight into the same menu. The span lets one function take
// both the layouts and the result of viewMenuCommands.
void CFrameCommands::addEntries(QMenu *menu, std::span<const int> entries)
{
    for (int id : entries) {
        if (id == separator)
            menu->addSeparator();
        else if (id == newPopup)
            addMenu(menu->addMenu(QString::fromUtf16(newMenu.title)), newMenu.entries);
        else if (id == viewLists)
            addEntries(menu, viewMenuCommands());
        else
            menu->addAction(action(id));
    }
}

void CFrameCommands::fillToolBar(QToolBar *toolBar)
{
    for (int id : toolBarEntries) {
        if (id == separator)
            toolBar->addSeparator();
        else
            toolBar->addAction(action(id));
    }
}
