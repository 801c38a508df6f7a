#pragma once

#include "appstate/listmodes.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class CAlarmScheduler;
class CBackupCommands;
class CDownListView;
class CFileDialogs;
class CFrameCommands;
class CMainListView;
class CMainTreeView;
class CIcalCommands;
class CReportCommands;
class CSyncController;
class CShortcutBar;
class CTextEditView;
class CUndoCommands;
class QLabel;
class QSplitter;
class QToolBar;

/// The main window: the shortcut bar, the project tree above the today pane
/// and the list above the description pane, in nested splitters; the menus,
/// keys and toolbar of the commands; and the timers of the start-up work,
/// the alarm check and the database error report. It owns the connection
/// to the data file for the whole run and hands it to the panes.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    enum FrameTimer { StartupTimer = 0, AlarmTimer = 1, ErrorTimer = 2 };

    explicit CMainFrame(QWidget *parent = nullptr);
    ~CMainFrame() override;

    /// Opens path (or none for "%%nofile"), checks and upgrades it, makes it
    /// the current file and hands it to the panes. false when no file is
    /// open afterwards.
    bool OpenDataFile(const QString &path);
    /// Shows a task (kind "task": its project's todo list with its row
    /// selected) or an event ("event": today's agenda) of the open file.
    void showItem(const QString &kind, int id);
    /// Creates path as a copy of the template and opens it; unless
    /// noQuestion, asks whether to fill it with example content.
    bool NewDataFile(const QString &path, bool noQuestion);
    /// The file the start opens instead of the remembered one (from the
    /// command line); empty for the remembered one.
    void setStartFile(const QString &path) { m_startFile = path; }
    /// Whether the work an opening leaves until the todo list is drawn (the
    /// today pane, the sync) is done.
    bool openingSettled() const { return m_afterListDrawn.empty(); }
    /// Runs the start-up work (opening the file, the alarm check) without
    /// the window being shown, as a start in the tray does. Showing the
    /// window later does not run it again.
    void startWithoutWindow() { requestStartup(); }

    CGenDatabase &database() { return m_db; }
    CDbError &dbError() { return m_error; }
    CAlarmScheduler &alarmScheduler() { return *m_scheduler; }
    CFrameCommands &commands() { return *m_commands; }
    CReportCommands &reportCommands() { return *m_reportCommands; }
    CIcalCommands &icalCommands() { return *m_icalCommands; }
    CUndoCommands &undoCommands() { return *m_undo; }

    CShortcutBar *shortcutBar() const { return m_bar; }
    CMainTreeView *treePane() const { return m_treePane; }
    CDownListView *lowerPane() const { return m_lowerPane; }
    CMainListView *listPane() const { return m_listPane; }
    CTextEditView *descriptionPane() const { return m_descriptionPane; }
    QSplitter *mainSplitter() const { return m_mainSplitter; }
    QSplitter *treeSplitter() const { return m_treeSplitter; }
    QSplitter *listSplitter() const { return m_listSplitter; }
    QToolBar *toolBar() const { return m_toolBar; }
    QLabel *clockLabel() const { return m_clock; }
    CSyncController &syncController() { return *m_sync; }
    const QTimer &timer(FrameTimer id) const;

    /// Replaces the file dialogs of "&File..." and "&Open..." (not owned;
    /// null returns to Qt's).
    void setFileDialogs(CFileDialogs *dialogs);

signals:
    /// The options dialog stored new options.
    void optionsChanged();
    /// The list of a newly opened file has been drawn for the first time.
    void fileListDrawn();

public slots:
    /// Enables the commands for what the window shows now.
    void updateCommands();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void createPanes();
    void fillShortcutBar();
    void createBars();
    void installCommandHandlers();
    void applyPaneSizes();
    void savePaneSizes() const;
    void setPanesEnabled(bool enabled);
    void schedulePlacementSave();
    /// The window as it is without a file; false.
    bool showNoFile();
    void handOutDatabase();
    /// Runs work once the todo list has been drawn, with the file still open.
    void runAfterListDrawn(std::function<void()> work);
    void runWorkAfterListDrawn();
    void createExampleContent();
    /// Shows the rows as they are after an undo or redo: tree, lists, users, description.
    void showChangedData();
    void restoreBackupCommand();

    void requestStartup();
    void runStartupWork();
    void checkAlarms();
    void reportDatabaseError();
    void showClock();

    void newFileCommand();
    void openFileCommand();
    void newEventCommand();
    void showMode(ListViewKey list);
    void onShortcutItem(int folder, int item);
    void focusPane(int step);

    CShortcutBar *m_bar = nullptr;
    QSplitter *m_mainSplitter = nullptr;
    QSplitter *m_treeSplitter = nullptr;
    QSplitter *m_listSplitter = nullptr;
    CMainTreeView *m_treePane = nullptr;
    CMainListView *m_listPane = nullptr;
    CTextEditView *m_descriptionPane = nullptr;
    CDownListView *m_lowerPane = nullptr;
    // The error record outlives the connection that writes into it.
    CDbError m_error;
    CGenDatabase m_db{&m_error};
    std::unique_ptr<CAlarmScheduler> m_scheduler;
    QLabel *m_clock = nullptr;
    CSyncController *m_sync = nullptr;
    QToolBar *m_toolBar = nullptr;
    CFrameCommands *m_commands = nullptr;
    std::unique_ptr<CReportCommands> m_reportCommands;
    std::unique_ptr<CIcalCommands> m_icalCommands;
    std::unique_ptr<CUndoCommands> m_undo;
    CBackupCommands *m_backups = nullptr;

    QTimer m_startupTimer;
    QTimer m_alarmTimer;
    QTimer m_errorTimer;
    QTimer m_placementTimer;
    QTimer m_afterListDrawnTimer;
    std::vector<std::function<void()>> m_afterListDrawn;

    std::unique_ptr<CFileDialogs> m_qtFileDialogs;
    CFileDialogs *m_fileDialogs;
    bool m_shown = false;
    bool m_startupRequested = false;
    QString m_startFile;
};
