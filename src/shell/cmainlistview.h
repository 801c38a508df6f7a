#pragma once

#include "appstate/listmodes.h"
#include "lists/clistheader.h"
#include "lists/clisthost.h"
#include "lists/listhit.h"
#include "store/ctaskcounts.h"

#include <QIcon>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CDataClient;
class CGenDatabase;
class CQuickEntryField;
struct QuickEntryStored;
class CGenRecordSet;
class CListMode;
class CProjectTree;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

/// What the list pane asks of the project tree. Whoever attaches the tree
/// fills it in; a part left empty behaves as if there were no tree.
struct ProjectTreeLink {
    /// The tree's data client: it gets the database and tells the todo list
    /// which projects to show.
    CDataClient *client = nullptr;
    /// The path text of a project ("Top\Sub"), empty when there is none.
    std::function<QString(long)> pathText;
    /// Builds the tree if it has not been built yet.
    std::function<bool()> ensureBuilt;
    /// Reloads the tree from the data file with an empty filter.
    std::function<bool()> reload;
};

/// The list pane: a header (mode icon, three mode buttons, user filter,
/// progress bar with the task count, project or next-event line) above the
/// list of the current list mode. It holds one object of each mode of the
/// table of list modes and shows them as their rows say.
class CMainListView : public QWidget, public CListHost, public CListHeader
{
    Q_OBJECT

public:
    explicit CMainListView(QWidget *parent = nullptr);
    ~CMainListView() override;

    /// Gives the pane the project tree and the description pane's client.
    void Attach(CProjectTree *tree, CDataClient *description);
    void setProjectTreeLink(const ProjectTreeLink &link);
    CProjectTree *projectTree() const { return m_tree; }
    /// Hands the connection to the pane, the tree, the description client and
    /// every mode; no mode is shown afterwards.
    void SetDatabase(CGenDatabase *db);
    CGenDatabase *database() const { return m_db; }
    /// Refills the user filter with "All" and the users' nicknames and
    /// selects the application's user filter.
    void FillUserCombo();
    /// Shows mode with its index, one of the lists of its row (the agenda's
    /// 1, 5 or 7 days, the periodic todos or events). The same list again is
    /// not reloaded.
    bool ShowMode(ListModeId mode, int index);
    ListModeId currentModeId() const { return m_mode; }
    int modeIndex() const { return m_index; }
    /// The object of the current mode, null when none is shown.
    CListMode *currentMode() const;
    /// The row of the current mode in the table of list modes, null when none is shown.
    const ListModeRow *currentRow() const { return findListMode(m_mode); }
    /// The object of list mode id, null when it has none.
    CListMode *mode(ListModeId id) const;
    void saveCurrentLayout();
    /// Draws lines between the rows of the todo list and the log while the
    /// option "Line" is set; the other lists keep their own styles.
    void applyLineOption();
    /// Shows the header of kind (a ListHeaderKind) for a mode's filter
    /// text; fails without a database or when a header query cannot be run.
    bool UpdateHeader(int kind, const QString &text) override;
    /// From now until showHeldCounts, the todo header shows no task counts:
    /// the first list of a file is drawn before a pass over all its tasks.
    void holdCounts();
    /// Reads and shows the counts of the todo header held back, if it is
    /// still shown; the header reads its counts at once again afterwards.
    void showHeldCounts();

    void RefreshCurrent() override;
    CRowStyleListCtrl *listControl() const override { return m_list; }

    /// Puts the object of list mode id in place; the pane owns it.
    void setMode(ListModeId id, std::unique_ptr<CListMode> mode);

    /// Enables or disables the quick entry field, the user filter and the list.
    void setPaneEnabled(bool enabled);

    /// The agenda's navigation; they do nothing unless the agenda is shown.
    bool PreviousPeriod();
    bool Today();
    bool NextPeriod();
    /// Reloads the project tree, then shows the important and due tasks.
    bool TodoPlusPlus();
    bool TodoAll();
    /// Reloads the project tree, then shows the tasks of every project whose
    /// text or description contains text; only while the todo list is shown.
    bool FindInTodo(const QString &text);
    /// The quick entry field above the header.
    CQuickEntryField *quickEntry() const { return m_quickEntry; }
    /// Gives the quick entry field the focus.
    void focusQuickEntry();
    /// Shows the list that holds a stored item, with the item selected.
    void showStoredItem(const QuickEntryStored &item);

    /// Saves tutorial task n (1 to 7) of the example file in the current project.
    bool CreateTutorialTask(int n);

    /// One tick of the refresh timer: the timed refresh of the current mode
    /// while the application lets the lists refresh.
    void OnTimer();

signals:
    /// The current mode or its index changed.
    void modeChanged();
    /// The description pane is editable for the list now shown (not in the log).
    void descriptionEditable(bool editable);
    /// The project tree applies to the list now shown (the todo list only).
    void projectTreeEnabled(bool enabled);
    /// The find button of the todo list was pressed.
    void findRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader();
    void placeControls();
    /// The icon of the list shown when its header is of kind, else of the
    /// first list with a header of kind.
    void setModeIcon(ListHeaderKind kind);
    /// Gives the three mode buttons images and shows them, or hides them.
    void setButtons(const std::array<int, 3> &images, bool shown);
    bool updateTodoHeader(const QString &text);
    /// The progress bar and the count text of the tasks of text.
    bool showTodoCounts(const QString &text);
    bool updateAgendaHeader();
    QString projectLineFor(const QString &text) const;
    void onUserChosen(int index);
    void onButton(int button);
    void onCellClicked(int row, int column);
    /// The mode's click on a cell, then the companion's refresh of what it wrote.
    void clickCell(CListMode &mode, ListHit &hit);
    void onCellDoubleClicked(int row, int column);
    void onRowSelected(int row);
    void onHeaderClicked(int column);
    ListHit hitAt(int row, int column) const;
    /// ShowMode, unless that list is shown already.
    bool showList(ListModeId mode, int index);
    /// Selects the row of the current mode whose item has id; false when
    /// the list does not hold it.
    bool selectItem(int id);
    /// Where the header starts, below the quick entry field.
    int headerTop() const;
    void refreshCompanion();
    /// The open file's write stamp, 0 without one.
    qint64 writeStamp() const;
    void wireMode(ListModeId id);
    /// The mode that lists the tasks of the project tree's selection.
    CListMode *treeMode() const;

    ListModeId m_mode = ListModeId::None;
    int m_index = 0;
    /// The object of each list mode, by id.
    std::vector<std::unique_ptr<CListMode>> m_modes;

    CGenDatabase *m_db = nullptr;
    std::unique_ptr<CGenRecordSet> m_rs;
    CTaskCounts m_taskCounts;
    bool m_holdCounts = false;
    // The text whose counts are held back, while the todo header shows it.
    std::optional<QString> m_heldCounts;
    CProjectTree *m_tree = nullptr;
    ProjectTreeLink m_treeLink;
    CDataClient *m_description = nullptr;

    QList<QIcon> m_listImages;
    QList<QIcon> m_buttonImages;

    CQuickEntryField *m_quickEntry = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_icon = nullptr;
    std::array<QToolButton *, 3> m_buttons{};
    QLabel *m_userCaption = nullptr;
    QComboBox *m_userCombo = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_countText = nullptr;
    QLabel *m_projectCaption = nullptr;
    QLineEdit *m_projectLine = nullptr;
    CRowStyleListCtrl *m_list = nullptr;
    QTimer m_timer;
};
