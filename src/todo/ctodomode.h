#pragma once

#include "lists/clistmode.h"
#include "lists/cprojecttree.h"
#include "lists/creportrowsource.h"

#include <QHash>

#include <memory>

class CTaskDialog;
class CTaskRow;

/// The todo list: the tasks of the projects selected in the project tree,
/// or of every project (Todo++ shows the important and the due ones, Todo
/// all every one). Tasks are ticked off in the first column, edited and
/// created through the task dialog, and removed once marked for removal.
class CTodoMode : public CListMode, public CProjectTasks, public CReportRowSource
{
public:
    /// The columns of the list.
    enum Column {
        CheckedColumn = 0,
        AlarmColumn,
        WhoColumn,
        DueDateColumn,
        NumberColumn,
        TaskColumn,
        ProjectColumn,
        ColumnCount
    };

    CTodoMode();
    ~CTodoMode() override;

    /// A click on the check box steps the task's status: open, done, marked
    /// for removal, open again. The new status is stored at once.
    void OnCellClick(ListHit &hit) override;
    /// Shows the task's description in the description pane.
    void OnRowSelected(ListHit &hit) override;
    /// Sorts by column; the sort column again inverts the direction.
    void OnHeaderClick(int column) override;
    /// Edits the task in the task dialog and saves it on OK.
    void OnRowDoubleClick(ListHit &hit) override;
    /// Creates a task in the project selected in the tree; nothing happens
    /// while none is selected.
    void OnEmptyDoubleClick(ListHit *hit) override;
    /// Todo++: every open task of high priority or due today or earlier, of
    /// every project, in the first sort order.
    bool Reset() override;
    /// Sets up the columns; shows Todo++ the first time, afterwards the
    /// filter of the last load.
    bool Activate() override;
    QString Name() const override;
    bool SetUpColumns() override;
    bool Fill(const QString &filter, RowList &rows, bool show) override;
    void DrawRow(int index, CListRow *row, bool insert) override;
    /// The todo query with the user filter, the "Status" option, filter and
    /// the extra condition, in the sort order; pass 1 of a split list orders
    /// without the due date.
    QString BuildQuery(const QString &filter, int pass) override;
    QString DescriptionText(const ListHit &hit) override;
    bool RunCommand(ListCommand command) override;
    /// The last entry of the data file's journal of task writes.
    qint64 changeMark() override;
    /// Reads the tasks written since mark (a few at most), redraws those
    /// shown and takes out those that left the list; false when one of them
    /// enters the list or moves in it.
    bool refreshChangedRows(qint64 mark) override;

    /// Todo all: the tasks of every project, in the current sort order.
    bool TodoAll();
    /// Selects the task's row when the list shows it; false otherwise.
    bool showTask(int taskId);
    /// Removes the marked tasks (status 3) the list shows, after asking.
    void RemoveMarkedTasks() override;
    /// Checks the projects filter selects before they are removed: no
    /// periodic todo, no task of any user that is not marked for removal.
    /// Then removes their marked tasks (asking first) and allows the removal
    /// when no task is left in them.
    bool MayRemoveProjects(const QList<int> &projectIds) override;
    /// Saves tutorial task n (1 to 7) of the example file in the current project.
    bool CreateTutorialTask(int n);

    /// The rows ordered by top project and project.
    bool readReportRows(const QString &filter, const QString &condition, RowList &rows) override;
    /// While set, loads order the rows by top project and project (the todo report).
    void setPrinting(bool printing) { m_printing = printing; }
    bool isPrinting() const { return m_printing; }
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending; }
    QString orderBy() const { return m_orderBy; }

    /// The filter of Todo++ on today.
    static QString todoPlusPlusFilter();
    /// The image of the check box for a status.
    static int statusImage(int status);

protected:
    CListMode &reportedList() override { return *this; }
    void drawRowWhenRead(int index) override;

private:
    bool isSplit() const;
    void setSort(int column, bool ascending);
    CTaskRow *taskAt(const ListHit &hit) const;
    bool storeStatus(int taskId, int status);
    enum class Removal { Removed, Declined, Failed };
    /// Deletes the marked tasks shown, all or none, once the user agreed;
    /// Removed also when none is shown.
    Removal removeMarkedShown();
    /// Says, in the status bar and the first time in a message, how a task is marked for removal.
    void tellHowToMark();
    /// Loads with the extra condition set for this load only.
    bool loadWithExtraCondition(const QString &condition, const QString &filter);
    /// The accepted dialog, whose alarm the caller writes in its step; null when cancelled.
    std::unique_ptr<CTaskDialog> editTask(CTaskRow &task);
    void selectTask(int taskId, ListHit &hit);
    /// Whether a task read again stands where it stood in the sort order and
    /// in the same part of a split list.
    bool samePlace(const CTaskRow &shown, const CTaskRow &read) const;

    bool m_firstActivation = true;
    bool m_printing = false;
    // Set while checking projects before their removal: every user's tasks count.
    bool m_allUsers = false;
    // While Fill runs: the moment its rows are drawn against.
    QDateTime m_fillMoment;
    // The moment of the list shown, which its rows drawn later are drawn against.
    QDateTime m_shownMoment;
    // While the written tasks are read again: the condition that selects them.
    QString m_onlyTasks;
    // Per task marked by clicks since the list was shown: the status the clicks started from.
    QHash<int, int> m_statusBeforeMark;
    bool m_toldHowToMark = false;
};
