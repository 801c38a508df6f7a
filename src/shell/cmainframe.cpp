/*
 * Builds the main window and carries a data file from opening to closing. The first show starts a
 * short timer, which opens the start file, the remembered file or an example. OpenDataFile() first
 * takes down what belongs to the previous file, then opens the new one, hands the database to the
 * panes and leaves slower work until the list has been painted. Menu, toolbar and shortcut bar
 * lead to handlers that act on the panes, and the enabling rules read the state this window
 * reports. While a file is open, repeating timers check the alarms and report database errors.
 */
#include "cmainframe.h"

#include "cbusyfilewait.h"
#include "print/creport.h"

#include "appstate/cappstate.h"
#include "appstate/ccommandtable.h"
#include "appstate/commandids.h"
#include "appstate/listmodes.h"
#include "cfiledialogs.h"
#include "cframecommands.h"
#include "cbackupcommands.h"
#include "cshortcutbar.h"
#include "cundocommands.h"
#include "cwindowplacement.h"

#include "agenda/cdownlistview.h"
#include "alarms/calarmscheduler.h"
#include "lists/clistmode.h"
#include "lists/cmaintreeview.h"
#include "lists/cprojecttree.h"
#include "store/cgenrecordset.h"
#include "todo/ctodomode.h"
#include "lists/crowstylelistctrl.h"
#include "print/creport.h"
#include "log/cpurgelogdialog.h"
#include "shell/cmainlistview.h"
#include "shell/cicalcommands.h"
#include "shell/creportcommands.h"
#include "shell/examplecontent.h"
#include "core/cclock.h"
#include "store/cdatafile.h"
#include "store/chousekeeping.h"
#include "store/copeningwork.h"
#include "store/cprompt.h"
#include "core/csettings.h"
#include "core/strftime.h"
#include "sync/csyncpassword.h"
#include "tools/caboutdlg.h"
#include "tools/ccheckdatafiledialog.h"
#include "tools/cdownloaddialog.h"
#include "tools/cfinddialog.h"
#include "tools/coptionsdialog.h"
#include "tools/csyncaccountdialog.h"
#include "tools/csynccontroller.h"

#include "tools/ctexteditview.h"
#include "tools/userguidebrowser.h"
#include "users/cuserlistdialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

namespace Id = CommandId;

const QString programTitle = u"Plenvo"_s;
const QString clockFormat = u"%a, %d.%b.%Y  %H:%M (W%W)"_s;
const QString askExampleContent = u"Do you want Plenvo to create an example file? "_s;

// Timer periods in milliseconds.
constexpr int startupDelay = 1;
constexpr int firstAlarmCheck = 1000;
constexpr int defaultAlarmCheckPeriod = 5000;
constexpr int errorReportPeriod = 1000;
// The work that follows the first drawing of the todo list waits this long
// at most for it.
constexpr int longestWaitForListDrawn = 500;

// The longest database error message shown, in characters.
constexpr int errorMessageSize = 2000;

// Default window size, shrunk to the screen when it is smaller.
constexpr QSize defaultWindowSize(1000, 700);

// Where one splitter size is kept in the settings.
struct PaneSize {
    const char16_t *section;
    const char16_t *key;
};

// Four sizes are enough: the list column and the lower part of each vertical splitter get what is
// left over.
const PaneSize barColumn{u"SELECT_SPLITTER", u"COL"};
const PaneSize treeColumn{u"MAIN_SPLITTER", u"COL"};
const PaneSize treeRow{u"TREE_SPLITTER", u"ROW"};
const PaneSize listRow{u"LIST_SPLITTER", u"ROW"};

constexpr int defaultBarWidth = 50;
constexpr int widestDefaultTreeColumn = 200;
constexpr int defaultTreeHeight = 200;
// The splitters do not let their children collapse, so these minimum sizes are as small as
// dragging can make a pane.
constexpr int narrowestColumn = 50;
constexpr int lowestTree = 60;
constexpr int lowestLowerPane = 120;
constexpr int lowestList = 120;
constexpr int descriptionMargin = 10;

int readSize(const PaneSize &size, int defaultValue)
{
    return CSettings::readInt(QString::fromUtf16(size.section), QString::fromUtf16(size.key), defaultValue);
}

void writeSize(const PaneSize &size, int value)
{
    CSettings::writeInt(QString::fromUtf16(size.section), QString::fromUtf16(size.key), value);
}

/// How often the alarms of the open file are checked: every 5 s, or as
/// often as PLENVO_ALARM_CHECK_MS says (programs that share a file in the
/// tests check each other's alarm claims sooner).
int alarmCheckPeriod()
{
    // An unset variable, a text that is no number, 0 and negative values all lead to the default.
    bool ok = false;
    const int period = qEnvironmentVariableIntValue("PLENVO_ALARM_CHECK_MS", &ok);
    return ok && period > 0 ? period : defaultAlarmCheckPeriod;
}

// Sizes for a splitter: first, then what is left of its length.
QList<int> firstAndRest(const QSplitter *splitter, int first)
{
    // A length of 600 with 200 for the first part and a handle of 5 gives 200 and 395. When the
    // first part is longer than the splitter, the rest is 0 and not negative.
    const int length = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    return {first, std::max(0, length - first - splitter->handleWidth())};
}

// The list the window shows when it opens a file; the shortcut bar opens its folder.
constexpr ListViewKey listOpenAtStart{ListModeId::Todo, 0};

} // namespace

// The order of the steps matters. The panes come before the report and iCalendar commands that use
// them, the sync controller and the commands before the bars that show them, and the undo commands
// after the commands they refer to. The handlers are installed when all of these exist.
CMainFrame::CMainFrame(QWidget *parent)
    : QMainWindow(parent)
    , m_scheduler(std::make_unique<CAlarmScheduler>(&m_db))
    , m_qtFileDialogs(std::make_unique<CQtFileDialogs>())
    , m_fileDialogs(m_qtFileDialogs.get())
{
    // Reports that take longer than a second show their progress, with Cancel.
    CReport::setProgressMaker([this] { return std::make_unique<CReportProgressDialog>(this); });
    setObjectName(u"mainFrame"_s);
    setWindowTitle(programTitle);
    setWindowIcon(QIcon(u":/icons/plenvo.svg"_s));
    // Alarm windows open in the middle of the screen this window is on.
    m_scheduler->setCascadeCentre([this] {
        const QScreen *shown = screen();
        return shown ? shown->availableGeometry().center() : QPoint();
    });

    createPanes();
    m_sync = new CSyncController(programSecretStore(), this);
    // What a sync brought is shown at once, not at the next timed refresh.
    connect(m_sync, &CSyncController::finished, this, [this](const CSyncReport &report) {
        // The first sync of a file shows the account's user's items.
        if (appState().fileOpen && report.accountUser) {
            // The filter is changed in memory and in the settings together, as NewDataFile() does
            // when it clears it.
            appState().userFilter = report.accountUser;
            CSettings::writeInt(u"Options"_s, u"Qui"_s, report.accountUser);
            m_listPane->FillUserCombo();
        }
        // A sync that neither brought nor removed anything leaves the lists alone. A new account
        // user needs the refresh even then, because the filter has changed.
        if (appState().fileOpen && (report.received + report.removedHere > 0 || report.accountUser)) {
            m_listPane->RefreshCurrent();
            m_lowerPane->RefreshCurrent();
        }
    });
    m_reportCommands = std::make_unique<CReportCommands>(this, *m_listPane, m_treePane->tree());
    m_icalCommands = std::make_unique<CIcalCommands>(this, m_db, *m_listPane);
    // The state is asked for whenever the rules are applied, which can happen before m_undo is
    // made a few lines below; hence the test of the pointer.
    m_commands = new CFrameCommands(this, [this] {
        return CommandState{appState().fileOpen,
                            m_listPane->currentModeId(),
                            m_listPane->modeIndex(),
                            appState().currentProject != 0,
                            appState().fileOpen && m_undo && m_undo->canUndo(),
                            appState().fileOpen && m_undo && m_undo->canRedo()};
    });
    createBars();
    m_undo = std::make_unique<CUndoCommands>(m_db, *m_commands, [this] { showChangedData(); });
    m_backups = new CBackupCommands(this, [this](const QString &text) { statusBar()->showMessage(text, 10000); });
    installCommandHandlers();

    // Without a stored placement the default size is cut to the screen: with 1280 by 600
    // available, 1000 by 700 becomes 1000 by 600.
    if (!CWindowPlacement::restore(*this)) {
        QSize size = defaultWindowSize;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableSize());
        resize(size);
    }

    // Opening the first file is left to a timer, so that it runs from the event loop and not
    // inside the show event that asks for it.
    m_startupTimer.setSingleShot(true);
    m_startupTimer.setInterval(startupDelay);
    connect(&m_startupTimer, &QTimer::timeout, this, [this] {
        showClock();
        runStartupWork();
    });
    // The clock has no timer of its own: the startup, alarm and error timers each redraw it when
    // they fire.
    connect(&m_alarmTimer, &QTimer::timeout, this, [this] {
        showClock();
        checkAlarms();
    });
    // This tick also applies the enabling rules again, which catches changes of state that came
    // without a signal.
    connect(&m_errorTimer, &QTimer::timeout, this, [this] {
        showClock();
        reportDatabaseError();
        updateCommands();
    });
    m_afterListDrawnTimer.setSingleShot(true);
    connect(&m_afterListDrawnTimer, &QTimer::timeout, this, &CMainFrame::runWorkAfterListDrawn);
    m_placementTimer.setSingleShot(true);
    // With 0 ms the timer fires once the events now waiting have been handled.
    m_placementTimer.setInterval(0);
    connect(&m_placementTimer, &QTimer::timeout, this, [this] {
        // Tested again here, since the file may have been closed after the timer was started.
        if (appState().fileOpen)
            CWindowPlacement::save(*this);
    });
    showClock();
    // The panes stay disabled until OpenDataFile() succeeds.
    setPanesEnabled(false);
}

CMainFrame::~CMainFrame()
{
    // The maker holds a pointer to this window, so it must not stay registered after the window is
    // gone.
    CReport::setProgressMaker({});
    // The panes hold the connection: they go before it does.
    delete takeCentralWidget();
}

// A value that is none of the three gets the startup timer too, so the reference returned is valid
// for any argument.
const QTimer &CMainFrame::timer(FrameTimer id) const
{
    switch (id) {
    case AlarmTimer:
        return m_alarmTimer;
    case ErrorTimer:
        return m_errorTimer;
    case StartupTimer:
        break;
    }
    return m_startupTimer;
}

// Null brings back Qt's dialogs. The object given is not owned here and has to live until it is
// replaced.
void CMainFrame::setFileDialogs(CFileDialogs *dialogs)
{
    m_fileDialogs = dialogs ? dialogs : m_qtFileDialogs.get();
}

void CMainFrame::createBars()
{
    m_commands->fillMenuBar(menuBar());

    m_toolBar = addToolBar(u"Toolbar"_s);
    m_toolBar->setObjectName(u"toolBar"_s);
    m_toolBar->setIconSize(QSize(20, 20));
    m_commands->fillToolBar(m_toolBar);
    // Keeps the tick of the menu entry right when the toolbar is shown or hidden by other means
    // than the command, such as the window's context menu.
    connect(m_toolBar, &QToolBar::visibilityChanged, m_commands->action(Id::ViewToolbar), &QAction::setChecked);

    m_clock = new QLabel(this);
    m_clock->setObjectName(u"clock"_s);
    // Permanent widgets stay visible while showMessage() puts a passing text into the status bar.
    statusBar()->addPermanentWidget(m_sync->statusButton());
    statusBar()->addPermanentWidget(m_clock);
}

// Builds three columns: the shortcut bar, the project tree above the today pane, and the list
// above the description. Each splitter numbers its children in the order they are made, and the
// stretch factors, applyPaneSizes() and savePaneSizes() rely on these numbers.
void CMainFrame::createPanes()
{
    m_mainSplitter = new QSplitter(Qt::Horizontal);
    m_mainSplitter->setObjectName(u"mainSplitter"_s);
    m_mainSplitter->setChildrenCollapsible(false);

    m_bar = new CShortcutBar(m_mainSplitter);
    m_bar->setObjectName(u"shortcutBar"_s);
    m_bar->setMinimumWidth(narrowestColumn);
    fillShortcutBar();

    m_treeSplitter = new QSplitter(Qt::Vertical, m_mainSplitter);
    m_treeSplitter->setObjectName(u"treeSplitter"_s);
    m_treeSplitter->setChildrenCollapsible(false);
    m_treeSplitter->setMinimumWidth(narrowestColumn);
    m_treePane = new CMainTreeView(m_treeSplitter);
    m_treePane->setMinimumHeight(lowestTree);
    m_lowerPane = new CDownListView(m_treeSplitter);
    m_lowerPane->setMinimumHeight(lowestLowerPane);

    m_listSplitter = new QSplitter(Qt::Vertical, m_mainSplitter);
    m_listSplitter->setObjectName(u"listSplitter"_s);
    m_listSplitter->setChildrenCollapsible(false);
    m_listSplitter->setMinimumWidth(narrowestColumn);
    m_listPane = new CMainListView(m_listSplitter);
    m_listPane->setMinimumHeight(lowestList);
    // The description keeps the margins that the list above it has in its pane.
    auto *descriptionArea = new QWidget(m_listSplitter);
    auto *descriptionLayout = new QVBoxLayout(descriptionArea);
    descriptionLayout->setContentsMargins(descriptionMargin, 0, descriptionMargin, descriptionMargin);
    m_descriptionPane = new CTextEditView(descriptionArea);
    descriptionLayout->addWidget(m_descriptionPane);

    // As the window grows, the list column, the today pane and the
    // description pane take the difference; the other panes keep their size.
    m_mainSplitter->setStretchFactor(0, 0);
    m_mainSplitter->setStretchFactor(1, 0);
    m_mainSplitter->setStretchFactor(2, 1);
    m_treeSplitter->setStretchFactor(0, 0);
    m_treeSplitter->setStretchFactor(1, 1);
    m_listSplitter->setStretchFactor(0, 0);
    m_listSplitter->setStretchFactor(1, 1);
    setCentralWidget(m_mainSplitter);

    // The links are made last, when the tree, the list, the today pane and the description all
    // exist. The list and today panes get to know each other as companions.
    m_listPane->Attach(m_treePane->tree(), &m_descriptionPane->client());
    connect(m_treePane->tree(), &CProjectTree::currentProjectChanged, this, &CMainFrame::updateCommands);
    m_listPane->setCompanion(m_lowerPane);
    m_lowerPane->setCompanion(m_listPane);
    connect(m_listPane, &CMainListView::modeChanged, this, &CMainFrame::updateCommands);
    connect(m_listPane, &CMainListView::descriptionEditable, m_descriptionPane, &CTextEditView::setEditable);
    connect(m_listPane, &CMainListView::projectTreeEnabled, m_treePane, &QWidget::setEnabled);
    // m_commands is not made yet at this point. The lambda reads it when the signal comes, and
    // run() then applies the rule of the command as for the menu.
    connect(m_listPane, &CMainListView::findRequested, this, [this] { m_commands->run(Id::Find); });
}

// Folders and items are added in the order of shortcutFolders(), so the two indexes that
// itemClicked delivers can be looked up in the same list by onShortcutItem().
void CMainFrame::fillShortcutBar()
{
    for (const ShortcutFolder &folder : shortcutFolders()) {
        const int index = m_bar->addFolder(folder.name);
        for (const ListViewKey &item : folder.items) {
            // Each key in a folder has to be known to findListView(), as the result is used at
            // once.
            const ListModeView &view = *findListView(item);
            m_bar->addItem(index, QString::fromUtf16(view.barText), QIcon(barIconPath(view)));
            if (item.mode == listOpenAtStart.mode && item.index == listOpenAtStart.index)
                m_bar->setSelectedFolder(index);
        }
    }
    connect(m_bar, &CShortcutBar::itemClicked, this, &CMainFrame::onShortcutItem);
}

// Called once by the constructor. A new command needs a handler here besides its row in the
// command table, or its action stays disabled.
void CMainFrame::installCommandHandlers()
{
    m_commands->setHandler(Id::NewFile, [this] { newFileCommand(); });
    m_commands->setHandler(Id::FileOpen, [this] { openFileCommand(); });
    m_commands->setHandler(Id::FilePrint, [this] { m_reportCommands->Print(); });
    m_commands->setHandler(Id::FilePrintPreview, [this] { m_reportCommands->Preview(); });
    m_commands->setHandler(Id::ExportPdf, [this] { m_reportCommands->ExportPdf(); });
    m_commands->setHandler(Id::ExportIcal, [this] { m_icalCommands->Export(); });
    m_commands->setHandler(Id::ImportIcal, [this] {
        if (!m_icalCommands->Import())
            return;
        // New projects, users and items: everything shown is read again.
        CProjectTree *tree = m_treePane->tree();
        // Kept before the tree is loaded again, which can change the current project, and selected
        // again afterwards.
        const int project = appState().currentProject;
        tree->LoadWithFilter(QString());
        tree->SelectProject(project);
        m_listPane->FillUserCombo();
        m_listPane->RefreshCurrent();
        m_lowerPane->RefreshCurrent();
        updateCommands();
    });
    m_commands->setHandler(Id::AppExit, [this] { close(); });
    CProjectTree *tree = m_treePane->tree();
    m_commands->setHandler(Id::NewProject, [tree] { tree->AddProject(true, QString()); });
    m_commands->setHandler(Id::NewSubProject, [tree] { tree->AddProject(false, QString()); });
    m_commands->setHandler(Id::NewTask, [tree] { tree->NewTask(); });
    m_commands->setHandler(Id::QuickEntry, [this] { m_listPane->focusQuickEntry(); });
    m_commands->setHandler(Id::RemoveProject, [tree] { tree->RemoveCurrent(); });
    m_commands->setHandler(Id::RemoveTask, [tree] { tree->RemoveMarkedTasks(); });
    m_commands->setHandler(Id::TodoImportant, [this] { m_listPane->TodoPlusPlus(); });
    m_commands->setHandler(Id::TodoAll, [this] { m_listPane->TodoAll(); });
    // The commands that show a list get their handlers from the table. Each lambda holds its own
    // copy of the view, because the loop variable is gone by the time the command runs.
    for (const CommandInfo &command : commandTable()) {
        if (const std::optional<ListViewKey> list = listShownBy(command.id))
            m_commands->setHandler(command.id, [this, shown = *list] { showMode(shown); });
    }
    // The tick of the action is the state wanted; the handler only carries it over to the toolbar.
    m_commands->setHandler(Id::ViewToolbar,
                           [this] { m_toolBar->setVisible(m_commands->action(Id::ViewToolbar)->isChecked()); });
    m_commands->setHandler(Id::ViewStatusBar,
                           [this] { statusBar()->setVisible(m_commands->action(Id::ViewStatusBar)->isChecked()); });
    // The result of the dialog is not asked for: the user combo and the list are read again
    // however it was closed.
    m_commands->setHandler(Id::UserList, [this] {
        CUserListDialog(m_db, this).exec();
        m_listPane->FillUserCombo();
        m_listPane->RefreshCurrent();
    });
    m_commands->setHandler(Id::Find, [this] {
        CFindDialog dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            m_listPane->FindInTodo(dialog.text());
    });
    m_commands->setHandler(Id::Options, [this] {
        // The lists are brought up to date after Cancel too. Only the optionsChanged() signal
        // depends on the dialog having been accepted.
        const bool stored = COptionsDialog(&m_db, this).exec() == QDialog::Accepted;
        m_listPane->FillUserCombo();
        m_listPane->applyLineOption();
        m_listPane->RefreshCurrent();
        if (stored)
            emit optionsChanged();
    });
    m_commands->setHandler(Id::Download, [this] { CDownloadDialog(this).exec(); });
    // Used both by the menu command and by the controller's request for a calendar. Each of them
    // keeps a copy, so it must not capture a local variable by reference.
    const auto syncAccounts = [this] {
        CSyncAccountDialog dialog(m_db, programSecretStore(), *appState().prompt, this);
        if (dialog.exec() == QDialog::Accepted && dialog.accountChanged())
            m_sync->accountChanged(dialog.password());
    };
    m_commands->setHandler(Id::SyncAccounts, syncAccounts);
    connect(m_sync, &CSyncController::calendarToChoose, this, [syncAccounts](const QString &why) {
        if (appState().prompt->askYesNo(why
                                        + u"\n\nOpen Tools > Sync accounts to choose or create another calendar?"_s))
            syncAccounts();
    });
    m_commands->setHandler(Id::SyncNow, [this] { m_sync->syncNow(); });
    m_commands->setHandler(Id::About, [this] { CAboutDlg(this).exec(); });
    m_commands->setHandler(Id::HelpTopics, [] { openUserGuide(); });
    // The page follows the list shown. Without an open file the mode None is used, whatever the
    // pane last showed.
    const auto helpOnList = [this] {
        openUserGuide(guidePageOf(appState().fileOpen ? m_listPane->currentModeId() : ListModeId::None));
    };
    m_commands->setHandler(Id::Help, helpOnList);
    m_commands->setHandler(Id::ContextHelp, helpOnList);
    m_commands->setHandler(Id::CopyToLog, [this] {
        if (m_listPane->currentModeId() == ListModeId::Todo && runCopyToLogCommand(m_db, *appState().prompt))
            m_listPane->RefreshCurrent();
    });
    m_commands->setHandler(Id::RemoveFromLog, [this] {
        // The command stands first in the condition because it has to run whichever list is shown.
        // Only the refresh depends on the log being the current list.
        if (runRemoveFromLogCommand(m_db, appState().options.autoDeleteDays, this)
            && m_listPane->currentModeId() == ListModeId::Log)
            m_listPane->RefreshCurrent();
    });
    m_commands->setHandler(Id::NewEvent, [this] { newEventCommand(); });
    m_commands->setHandler(Id::NewPeriodic, [this] {
        // Asks for the periodic mode itself and not the current one, so a periodic item can be
        // created while another list is shown.
        if (CListMode *periodic = m_listPane->mode(ListModeId::Periodic))
            periodic->OnEmptyDoubleClick(nullptr);
    });
    // Text typed into the description pane and not yet stored is the latest change.
    m_commands->setHandler(Id::Undo, [this] {
        m_descriptionPane->storeDescription();
        m_undo->undo(*appState().prompt);
    });
    m_commands->setHandler(Id::Redo, [this] {
        // Storing typed text is a change of its own, made after the steps that were undone, so
        // redo runs only when nothing had to be stored.
        if (!m_descriptionPane->storeDescription())
            m_undo->redo(*appState().prompt);
    });
    m_commands->setHandler(Id::RestoreBackup, [this] { restoreBackupCommand(); });
    m_commands->setHandler(Id::CheckDataFile, [this] {
        m_descriptionPane->storeDescription();
        // A copy is needed: opening no file clears appState().dataFilePath, and the lambda opens
        // this path again afterwards.
        const QString path = appState().dataFilePath;
        // The dialog gets a function that closes the file, runs the replacement and opens the path
        // again whether or not the replacement worked.
        CCheckDataFileDialog dialog(m_db, this, [this, path](const std::function<bool()> &replace) {
            OpenDataFile(CDataFile::noFile());
            const bool replaced = replace();
            OpenDataFile(path);
            return replaced;
        });
        dialog.exec();
        if (dialog.repaired())
            showChangedData();
    });
    m_commands->setHandler(Id::NextPane, [this] { focusPane(1); });
    m_commands->setHandler(Id::PreviousPane, [this] { focusPane(-1); });
    m_commands->setHandler(Id::NextPeriod, [this] { m_listPane->NextPeriod(); });
    m_commands->setHandler(Id::PreviousPeriod, [this] { m_listPane->PreviousPeriod(); });
    m_commands->setHandler(Id::Today, [this] { m_listPane->Today(); });
}

void CMainFrame::newEventCommand()
{
    // The agenda and the list of all events create an event as for a double
    // click below their rows.
    if (CListMode *mode = m_listPane->currentMode()) {
        mode->OnEmptyDoubleClick(nullptr);
        // The new event may belong in the today pane as well, so that pane is read again too.
        m_lowerPane->RefreshCurrent();
    }
}

void CMainFrame::restoreBackupCommand()
{
    const QString path = appState().dataFilePath;
    if (path.isEmpty())
        return;
    // Text still being typed is stored while the file is open, before the restore can close it.
    m_descriptionPane->storeDescription();
    // The restore is given one function to close the data file and one to open a file, so the
    // timers, panes and sync are handled by OpenDataFile() in both cases.
    m_backups->restore(
        path, *appState().prompt, [this] { OpenDataFile(CDataFile::noFile()); },
        [this](const QString &file) { return OpenDataFile(file); });
}

// Reads again what the last step touched, following the tables named by the undo journal. A step
// that changed only tTache leaves the project tree and the user combo alone, while the list, the
// today pane and the description are refreshed as far as they show something.
void CMainFrame::showChangedData()
{
    // After a refused step nothing is known of what the other program changed.
    const QStringList tables = m_undo->journal().changedTables();
    const bool all = tables.isEmpty();
    // The tree comes before the list, whose rows take their project paths from it.
    if (all || tables.contains(u"tProjet"_s)) {
        // The selected project stays selected while it is there.
        CProjectTree *tree = m_treePane->tree();
        const int project = appState().currentProject;
        tree->LoadWithFilter(QString());
        tree->SelectProject(project);
    }
    if (all || tables.contains(u"tCollaborateur"_s))
        m_listPane->FillUserCombo();
    if (CListMode *mode = m_listPane->currentMode())
        mode->RefreshChanges();
    m_lowerPane->RefreshCurrent();
    // The query the pane is showing is run once more, so the same item stays in view with its new
    // text.
    if (const QString shown = m_descriptionPane->shownQuery(); !shown.isEmpty())
        m_descriptionPane->client().LoadWithFilter(shown);
    updateCommands();
}

void CMainFrame::updateCommands()
{
    m_commands->update();
}

void CMainFrame::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again; the pane sizes and the startup
    // belong to the first one.
    if (m_shown)
        return;
    m_shown = true;
    // The splitters have their real size only now, and the sizes are worked out from it.
    applyPaneSizes();
    requestStartup();
}

// The flag makes the startup happen once, so a later request cannot open the file a second time.
void CMainFrame::requestStartup()
{
    if (m_startupRequested)
        return;
    m_startupRequested = true;
    m_startupTimer.start();
}

// Stored sizes win over the defaults. With nothing stored, a width of 1000, a bar hint of 60 and
// handles of 5, the bar gets 60, the tree min(500, 200) = 200 and the list 1000 - 60 - 200 - 10 =
// 730. With a height of 700 the list gets 560 of its column and the description the rest.
void CMainFrame::applyPaneSizes()
{
    const int width = m_mainSplitter->width();
    const int height = m_mainSplitter->height();
    const int bar = readSize(barColumn, std::max(defaultBarWidth, m_bar->sizeHint().width()));
    const int tree = readSize(treeColumn, std::min(width / 2, widestDefaultTreeColumn));
    const int list = std::max(0, width - bar - tree - 2 * m_mainSplitter->handleWidth());
    m_mainSplitter->setSizes({bar, tree, list});
    m_treeSplitter->setSizes(firstAndRest(m_treeSplitter, readSize(treeRow, defaultTreeHeight)));
    m_listSplitter->setSizes(firstAndRest(m_listSplitter, readSize(listRow, height * 4 / 5)));
}

// Writes the sizes under the keys that applyPaneSizes() reads. The list column is left out because
// it is computed from the others.
void CMainFrame::savePaneSizes() const
{
    const QList<int> columns = m_mainSplitter->sizes();
    writeSize(barColumn, columns.at(0));
    writeSize(treeColumn, columns.at(1));
    writeSize(treeRow, m_treeSplitter->sizes().at(0));
    writeSize(listRow, m_listSplitter->sizes().at(0));
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    m_sync->stop();
    // A window that was never shown has no real pane sizes, and saving them would overwrite the
    // good ones.
    if (m_shown)
        savePaneSizes();
    if (appState().fileOpen)
        CWindowPlacement::save(*this);
    if (m_listPane->currentModeId() != ListModeId::None)
        m_listPane->saveCurrentLayout();
    event->accept();
}

void CMainFrame::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    schedulePlacementSave();
}

void CMainFrame::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        schedulePlacementSave();
}

// Resizes made while no file is open, such as the one in the constructor, are not saved.
void CMainFrame::schedulePlacementSave()
{
    // The resizes of one drag come in bursts: they are written once.
    if (appState().fileOpen)
        m_placementTimer.start();
}

// The tree pane is also switched by the list pane's projectTreeEnabled signal. A child disabled by
// itself stays disabled when its splitter is enabled, so the panes are set here as well as the
// splitters.
void CMainFrame::setPanesEnabled(bool enabled)
{
    m_bar->setEnabled(enabled);
    m_treeSplitter->setEnabled(enabled);
    m_listSplitter->setEnabled(enabled);
    m_listPane->setPaneEnabled(enabled);
    m_descriptionPane->setEnabled(enabled);
    m_lowerPane->listControl()->setEnabled(enabled);
    m_treePane->setEnabled(enabled);
}

void CMainFrame::showItem(const QString &kind, int id)
{
    // A dialog open on the file is not interrupted.
    if (!appState().fileOpen || QApplication::activeModalWidget())
        return;
    if (kind != u"task"_s) {
        m_listPane->ShowMode(ListModeId::Agenda, 0);
        m_listPane->Today();
        return;
    }
    std::unique_ptr<CGenRecordSet> rs;
    // The task row is read first because its project has to be selected before the task can be
    // looked for in the list.
    if (!m_db.OpenFirst(rs, u"SELECT tTache.Projet FROM tTache WHERE tTache.ID = ?"_s, {id})) {
        statusBar()->showMessage(u"The task of the alarm is no longer in the data file."_s, 10000);
        return;
    }
    const int project = rs->GetFieldInt(0);
    // The query is finished here, before the lists run their own on the same connection.
    rs.reset();
    m_listPane->ShowMode(ListModeId::Todo, 0);
    m_treePane->tree()->SelectProject(project);
    auto *todo = dynamic_cast<CTodoMode *>(m_listPane->currentMode());
    if (!todo || !todo->showTask(id))
        statusBar()->showMessage(u"The task of the alarm is not shown with the options of the list."_s, 10000);
}

// Returns true only when a file is open at the end. Otherwise the panes stay disabled and the
// title names no file. The new, open, restore and check commands and the startup all come through
// here, so what belongs to one file has to be taken down in the first half.
bool CMainFrame::OpenDataFile(const QString &path)
{
    CAppState &app = appState();
    // The timers stop first, because a prompt or a wait during the opening can let events through,
    // and a tick must not use the database then.
    m_alarmTimer.stop();
    m_errorTimer.stop();
    app.fileOpen = false;
    // What the previous opening left for later is of no use now.
    m_afterListDrawn.clear();
    m_afterListDrawnTimer.stop();
    // The steps of the file shown so far cannot be undone in another.
    m_undo->journal().clear();
    m_backups->stop();
    // No list refreshes while no file is open.
    app.timerWork = false;
    setPanesEnabled(false);
    updateCommands();

    // The sync lets go of the old file here and gets the new one only after the list has been
    // drawn.
    m_sync->setDataFile(QString());
    if (path == CDataFile::noFile()) {
        m_db.CloseDatabase();
        CDataFile::rememberFile(CDataFile::noFile());
        return showNoFile();
    }
    // The opening tells the user why a file cannot be opened and forgets it.
    // A file another program holds is waited for, as long as the user likes.
    CBusyFileWait busyWait(this);
    if (!openDataFileWithOpeningWork(m_db, *app.prompt, app.templatePath(), path, app.options.housekeeping(),
                                     [&busyWait](const QString &busy) { return busyWait.wait(busy); }))
        return showNoFile();

    // Set before the panes are filled, since the enabling rules and the list commands test it.
    app.fileOpen = true;
    setPanesEnabled(true);
    // The counts are put off before the list is filled, so filling it does not wait for them;
    // showHeldCounts() below makes up for this.
    m_listPane->holdCounts();
    handOutDatabase();
    setWindowTitle(programTitle + u" - "_s + path);
    CDataFile::rememberFile(path);
    app.dataFilePath = path;
    app.timerWork = true;
    m_backups->fileOpened(path);
    // The first check comes after a second at most: min(1000, 5000) gives 1000 by default, and a
    // period of 200 gives 200. checkAlarms() goes on with the full period.
    m_alarmTimer.start(std::min(firstAlarmCheck, alarmCheckPeriod()));
    m_errorTimer.start(errorReportPeriod);
    updateCommands();
    // The todo list is drawn first; its header's counts, the today pane and
    // the sync follow.
    runAfterListDrawn([this, path] {
        m_listPane->showHeldCounts();
        m_lowerPane->ShowMode(ListModeId::Agenda, 0);
        m_sync->setDataFile(path);
    });
    return true;
}

// Queues work for after the next paint of the list. eventFilter() notices that paint and the timer
// covers the case that none comes; in both cases the timer calls runWorkAfterListDrawn().
void CMainFrame::runAfterListDrawn(std::function<void()> work)
{
    m_afterListDrawn.push_back(std::move(work));
    QWidget *viewport = m_listPane->listControl()->viewport();
    // Installing the filter again while it is still there does not double it, so several pieces of
    // work can be queued. update() asks for a paint even when the list has not changed.
    viewport->installEventFilter(this);
    viewport->update();
    // Without a window, or with one that is not drawn (minimised), nothing
    // paints: the work waits a little at most.
    m_afterListDrawnTimer.start(viewport->isVisible() ? longestWaitForListDrawn : 0);
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == m_listPane->listControl()->viewport()) {
        // One paint is enough. The filter sees the event before the viewport does, so the work
        // cannot run right here.
        watched->removeEventFilter(this);
        // Once this paint is done.
        m_afterListDrawnTimer.start(0);
    }
    // The event goes on its normal way, and the list is painted as usual.
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::runWorkAfterListDrawn()
{
    m_afterListDrawnTimer.stop();
    // Still installed when the time ran out without a paint.
    m_listPane->listControl()->viewport()->removeEventFilter(this);
    // The queue is emptied before the steps run, so a step that opens another file or queues new
    // work does not change the list being walked through.
    const std::vector<std::function<void()>> work = std::exchange(m_afterListDrawn, {});
    // Steps left for a file that has been closed meanwhile are dropped.
    if (!appState().fileOpen)
        return;
    emit fileListDrawn();
    for (const auto &step : work)
        step();
}

// Returns false in every case, so that OpenDataFile() can pass the result straight on.
bool CMainFrame::showNoFile()
{
    appState().dataFilePath.clear();
    setWindowTitle(programTitle);
    updateCommands();
    return false;
}

void CMainFrame::handOutDatabase()
{
    // A project of the previous file means nothing in this one. The tree is
    // built before the todo list, which shows its project paths.
    appState().currentProject = 0;
    appState().currentParentProject = 0;
    m_treePane->setDatabase(&m_db);
    m_listPane->SetDatabase(&m_db);
    m_listPane->FillUserCombo();
    m_listPane->ShowMode(listOpenAtStart.mode, listOpenAtStart.index);
    m_lowerPane->setDatabase(&m_db);
}

// False means that the file could not be created or opened. Answering No to the example is a
// success with an empty file, and noQuestion creates the example without asking.
bool CMainFrame::NewDataFile(const QString &path, bool noQuestion)
{
    CAppState &app = appState();
    CDataFile file(m_db, *app.prompt, app.templatePath());
    if (!file.createFromTemplate(path))
        return false;
    // A user chosen in the previous file means nothing in the new one, so the filter is cleared
    // before the opening fills the lists.
    app.userFilter = 0;
    CSettings::writeInt(u"Options"_s, u"Qui"_s, 0);
    // A file that cannot be opened gets no content and is no success.
    if (!OpenDataFile(path))
        return false;
    if (!noQuestion && !app.prompt->askYesNo(askExampleContent))
        return true;
    createExampleContent();
    return true;
}

// The leading :: reaches the free function; without it the name would find this method, which
// takes no arguments.
void CMainFrame::createExampleContent()
{
    ::createExampleContent(m_db, *m_treePane->tree(), *m_listPane);
    // The example is where a new file starts from, not a step to undo.
    m_undo->journal().clear();
}

// Picks the first file in a fixed order: the start file, the remembered file, an example already
// there, a new example. A start file that cannot be opened does not lead on to the next choice.
void CMainFrame::runStartupWork()
{
    CDownloadDialog::offerAtStart(this);
    if (!m_startFile.isEmpty()) {
        // Made absolute because OpenDataFile() remembers the path, which must not depend on the
        // folder the program was started in.
        OpenDataFile(QFileInfo(m_startFile).absoluteFilePath());
        return;
    }
    const QString remembered = CDataFile::rememberedFile();
    if (!remembered.isEmpty()) {
        OpenDataFile(remembered);
        return;
    }
    // Without a remembered file the program has not run before. An example
    // file left from an earlier installation keeps what the user wrote in it.
    const QString example = appState().exampleFilePath();
    if (QFileInfo::exists(example))
        OpenDataFile(example);
    else
        NewDataFile(example, true);
}

void CMainFrame::checkAlarms()
{
    // Stopped during the check and started anew after it, so a check that takes long cannot be
    // entered again by its own timer. The period counts from the end of the check.
    m_alarmTimer.stop();
    if (!appState().fileOpen)
        return;
    m_scheduler->CheckAlarms();
    m_alarmTimer.start(alarmCheckPeriod());
}

void CMainFrame::reportDatabaseError()
{
    if (m_error.code() == 0)
        return;
    // The message lets events through while it is open. With the timers running, another tick
    // could report an error on top of it or check alarms meanwhile.
    m_startupTimer.stop();
    m_alarmTimer.stop();
    m_errorTimer.stop();
    QString message;
    const int code = m_error.get(&message, errorMessageSize);
    // The error is copied and cleared before it is shown, so the next tick does not report it
    // again.
    m_error.clear();
    appState().prompt->showMessage(u"Error %1: %2"_s.arg(QString::number(code), message));
    // The repeating timers go on only with an open file; without one, OpenDataFile() starts them
    // at the next opening.
    if (appState().fileOpen) {
        m_alarmTimer.start(alarmCheckPeriod());
        m_errorTimer.start(errorReportPeriod);
    }
}

void CMainFrame::showClock()
{
    m_clock->setText(strftimeText(clockFormat, CClock::now()));
}

void CMainFrame::newFileCommand()
{
    const QString folder = QFileInfo(appState().dataFilePath).absolutePath();
    const QString path = CFileDialogs::withDataFileExtension(m_fileDialogs->askNewFile(this, folder));
    if (path.isEmpty())
        return;
    NewDataFile(path, false);
    // Filled once more because the example content is created after the opening has filled the
    // combo.
    m_listPane->FillUserCombo();
}

void CMainFrame::openFileCommand()
{
    const QString folder = QFileInfo(appState().dataFilePath).absolutePath();
    const QString path = m_fileDialogs->askExistingFile(this, folder);
    if (!path.isEmpty())
        OpenDataFile(path);
}

// The menu commands that show a list and the clicks in the shortcut bar both end here.
void CMainFrame::showMode(ListViewKey list)
{
    if (!appState().fileOpen)
        return;
    m_listPane->ShowMode(list.mode, list.index);
    updateCommands();
}

void CMainFrame::onShortcutItem(int folder, int item)
{
    const std::vector<ShortcutFolder> folders = shortcutFolders();
    // Indexes outside the table are ignored. They are tested while still signed, since -1 cast to
    // size_t would become a huge index.
    if (folder < 0 || folder >= int(folders.size()))
        return;
    const std::vector<ListViewKey> &items = folders[std::size_t(folder)].items;
    if (item < 0 || item >= int(items.size()))
        return;
    showMode(items[std::size_t(item)]);
}

// Moves the focus one pane on (step 1) or back (step -1) in the order of the array, round the ends
// and past panes that cannot take it. When none can, the focus stays where it is.
void CMainFrame::focusPane(int step)
{
    struct Pane {
        QWidget *area;
        QWidget *focusTarget;
    };
    // A pane with a focus proxy passes the focus on, so the tests below have to look at the widget
    // that really receives it.
    const auto targetOf = [](QWidget *pane) { return pane->focusProxy() ? pane->focusProxy() : pane; };
    const Pane panes[] = {
        {m_bar, targetOf(m_bar)},
        {m_treePane, targetOf(m_treePane)},
        {m_lowerPane, m_lowerPane->listControl()},
        {m_listPane, m_listPane->listControl()},
        {m_descriptionPane, m_descriptionPane},
    };
    constexpr int count = int(std::size(panes));
    const QWidget *focus = QApplication::focusWidget();
    int current = -1;
    for (int i = 0; i < count; ++i) {
        // The focus often lies in a child of the pane, such as a field inside it, so ancestors
        // count as well.
        if (focus && (focus == panes[i].area || panes[i].area->isAncestorOf(focus)))
            current = i;
    }
    // Without focus in a pane, the first pane comes next and the last one before.
    if (current < 0)
        current = step > 0 ? count - 1 : 0;
    // With the five panes, the last try comes back to the current one. Without focus and with step
    // 1, current is 4 and the first try is (4 + 1) % 5 = 0.
    for (int tried = 1; tried <= count; ++tried) {
        // In C++ -1 % 5 is -1, so the count is added before the second remainder: back from pane 0
        // gives (-1 + 5) % 5 = 4.
        QWidget *target = panes[((current + step * tried) % count + count) % count].focusTarget;
        if (target->isEnabled() && target->isVisible() && target->focusPolicy() != Qt::NoFocus) {
            target->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
