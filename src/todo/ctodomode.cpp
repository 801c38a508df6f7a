#include "ctodomode.h"

#include "appstate/cappstate.h"
#include "ctaskdialog.h"
#include "lists/clisthost.h"
#include "lists/crowstylelistctrl.h"
#include "lists/listimages.h"
#include "core/cclock.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprompt.h"
#include "store/crecordedchange.h"
#include "store/ctaskchanges.h"
#include "store/ctaskrow.h"
#include "store/ctransaction.h"
#include "store/rowsaving.h"
#include "store/tutorialtasks.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QStatusTipEvent>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString todoQuery = CTaskRow::selectText();
// The rows keep no description: only a find text reads it.
const QString todoQueryWithoutDescription = CTaskRow::selectText(false, false);

// Columns of the todo query read before a row object is made.
constexpr int queryTache = CTaskRow::TextColumn;
constexpr int queryDescription = CTaskRow::DescriptionColumn;

// Only the leading sort key turns round in the descending text, and the ID comes last so that
// equal tasks keep a fixed order. The due-date entry holds the same text twice because BuildQuery
// puts the DESC into the key it fills in.
struct SortOrder {
    const char16_t *ascending;
    const char16_t *descending;
};

// ORDER BY texts by sort column; %s is the due-date key.
const std::array<SortOrder, CTodoMode::ColumnCount> sortOrders = {{
    {u"tTache.[Status], tTache.[Importance], %stTache.[Projet], tTache.[ID]",
     u"tTache.[Status] DESC, tTache.[Importance], %stTache.[Projet], tTache.[ID]"},
    {u"tTache.[Alarme], tTache.[Status], tTache.[Importance], %stTache.[Projet], tTache.[ID]",
     u"tTache.[Alarme] DESC, tTache.[Status], tTache.[Importance], %stTache.[Projet], tTache.[ID]"},
    {u"tTache.[Qui], tTache.[Status], tTache.[Importance], %stTache.[Projet], tTache.[ID]",
     u"tTache.[Qui] DESC, tTache.[Status], tTache.[Importance], %stTache.[Projet], tTache.[ID]"},
    {u"%stTache.[Status], tTache.[Importance], tTache.[Projet], tTache.[ID]",
     u"%stTache.[Status], tTache.[Importance], tTache.[Projet], tTache.[ID]"},
    {u"tTache.[Numero], tTache.[Status], tTache.[Importance], %stTache.[Projet], tTache.[ID]",
     u"tTache.[Numero] DESC, tTache.[Status], tTache.[Importance], %stTache.[Projet], tTache.[ID]"},
    {u"tTache.[Tache], tTache.[Status], tTache.[Importance], %stTache.[Projet], tTache.[ID]",
     u"tTache.[Tache] DESC, tTache.[Status], tTache.[Importance], %stTache.[Projet], tTache.[ID]"},
    {u"tTache.[Projet], tTache.[Status], tTache.[Importance], %stTache.[ID]",
     u"tTache.[Projet] DESC, tTache.[Status], tTache.[Importance], %stTache.[ID]"},
}};

// Used for pass 0 while printing. Projects come first here, so that the tasks of one project stay
// together within a pass.
const QString printOrderWithDueDate = u" ORDER BY tTache.[UpProjet], tTache.[Projet], tTache.[Status], "
                                      "tTache.[Importance], tTache.[Quand], tTache.[ID]"_s;
const QString printOrder =
    u" ORDER BY tTache.[UpProjet], tTache.[Projet], tTache.[Status], tTache.[Importance], tTache.[ID]"_s;

// The two parts of a split list: the open tasks with a due date (a Quand
// read as a non-empty text, a Status read as 1), then all the others.
const QString datedOpenCondition = u"(tTache.[Quand] <> '' AND tTache.[Status] = 1)"_s;
// The IFNULL calls make this the exact complement of the condition above. With a NULL Quand and
// Status 1, a plain NOT would give NULL and the task would show in neither pass; here '' <> '' is
// false, NOT makes it true, and pass 1 shows the task.
const QString otherThanDatedOpenCondition =
    u"NOT (IFNULL(tTache.[Quand], '') <> '' AND IFNULL(tTache.[Status], 0) = 1)"_s;

const QString markedCondition = u"tTache.[Status] = 3"_s;
const QString notMarkedCondition = u"tTache.[Status] <> 3"_s;

const QString askRemoveMarked = u"The tasks in the list are going to be deleted. Do you want to continue?"_s;
const QString projectHasPeriodic = u"The project contents periodic todos and cannot be removed!"_s;
const QString projectNotEmpty = u"The project is not empty and cannot be removed!"_s;

// More tasks written than this are read with the whole list.
constexpr int mostTasksReadAlone = 200;

constexpr int boldWeight = 700;
constexpr int normalWeight = 400;

} // namespace

CTodoMode::CTodoMode()
{
    // Fills m_orderBy as well, which BuildQuery needs from the first load on.
    setSort(CheckedColumn, true);
}

CTodoMode::~CTodoMode() = default;

QString CTodoMode::todoPlusPlusFilter()
{
    // The dates are compared as text, which works because year, month and day stand in that order
    // with leading zeros. The test for '' is needed since an empty text sorts before every date
    // and would count as due.
    return u"(tTache.[Status] = 1) AND ((tTache.[Importance] = 1) OR ((tTache.[Quand] <= '%1') AND "
           "tTache.[Quand] <> ''))"_s.arg(CClock::today().toString(u"yyyy-MM-dd"_s));
}

int CTodoMode::statusImage(int status)
{
    // Relies on the images for status 0 to 3 following Note without a gap. A status outside that
    // range takes the nearest image: 7 gives Note + 3.
    return ListImage::Note + std::clamp(status, 0, 3);
}

// The column indexes sortOrders unchecked, so it must lie between 0 and ColumnCount - 1;
// OnHeaderClick tests this for clicks. The text kept in m_orderBy still holds its %s.
void CTodoMode::setSort(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
    const SortOrder &order = sortOrders[std::size_t(column)];
    m_orderBy = QString::fromUtf16(ascending ? order.ascending : order.descending);
}

bool CTodoMode::isSplit() const
{
    // Fill takes its number of passes from this and BuildQuery adds the condition of each part, so
    // both must ask here to agree.
    return m_sortColumn == CheckedColumn || m_sortColumn == DueDateColumn;
}

QString CTodoMode::Name() const
{
    return u"TODO"_s;
}

QString CTodoMode::BuildQuery(const QString &filter, int pass)
{
    QStringList conditions;
    const int user = appState().userFilter;
    if (user != 0 && !m_allUsers)
        conditions.append(u"(tTache.[Qui] = %1)"_s.arg(user));
    if (extraCondition().isEmpty() && appState().options.status)
        conditions.append(u"tTache.[Status] = 1"_s);
    if (!filter.isEmpty())
        conditions.append(u'(' + filter + u')');
    if (!extraCondition().isEmpty())
        conditions.append(u'(' + extraCondition() + u')');
    if (!m_onlyTasks.isEmpty())
        conditions.append(m_onlyTasks);
    // Each pass of a split list reads only the rows it shows, so that no
    // row is read and sorted twice.
    if (isSplit())
        conditions.append(pass == 0 ? datedOpenCondition : otherThanDatedOpenCondition);

    QString sql = m_findText.isEmpty() ? todoQueryWithoutDescription : todoQuery;
    if (!conditions.isEmpty())
        sql += u" WHERE "_s + conditions.join(u" AND "_s);
    if (m_printing)
        return sql + (pass == 0 ? printOrderWithDueDate : printOrder);
    QString dueDateKey;
    if (pass == 0)
        dueDateKey =
            m_sortColumn == DueDateColumn && !m_sortAscending ? u"tTache.[Quand] DESC, "_s : u"tTache.[Quand], "_s;
    return sql + u" ORDER BY "_s + QString(m_orderBy).replace(u"%s"_s, dueDateKey);
}

bool CTodoMode::Fill(const QString &filter, RowList &rows, bool show)
{
    CGenDatabase *db = database();
    m_rowCount = 0;
    if (!listControl() || !db)
        return false;
    if (show && host())
        host()->clearRowStyles();
    if (show)
        listControl()->setEmptyText(m_findText.isEmpty() ? u"No task"_s : u"No task found"_s);

    // A split list shows the open tasks with a due date first, in due-date
    // order, then every other task: a pass for each part.
    const bool split = isSplit();
    // Every row is made from one: a new row asks the clock, and rows are drawn
    // against one moment.
    CTaskRow prototype;
    prototype.showDayCount = appState().options.nbDays != 0;
    prototype.countedFrom = prototype.dueDate.date();
    m_fillMoment = prototype.dueDate;
    QSet<QString> shared;
    for (int pass = 0; pass < (split ? 2 : 1); ++pass) {
        if (!db->OpenRecordset(m_rs, BuildQuery(filter, pass))) {
            m_fillMoment = QDateTime();
            return false;
        }
        while (db->Next(m_rs.get())) {
            if (!m_findText.isEmpty() && !m_rs->GetField(queryTache).toLower().contains(m_findText)
                && !m_rs->GetField(queryDescription).toLower().contains(m_findText))
                continue;
            auto task = std::make_unique<CTaskRow>(prototype);
            task->LoadRow(*m_rs);
            // The list shows no description (read above for a find text only):
            // the description pane, the task dialog and the report read it
            // from the file. Thousands of rows
            // show one user, project or day count: they share one copy of its text.
            task->description = QString();
            for (QString *text : {&task->nickname, &task->projectName, &task->dueDateText})
                *text = *shared.insert(*text);
            task->setIndex(int(rows.size()));
            rows.push_back(std::move(task));
        }
    }
    m_rs.reset();
    if (show) {
        m_shownMoment = m_fillMoment;
        showRowsWhenRead(rows);
    }
    m_fillMoment = QDateTime();
    return true;
}

void CTodoMode::drawRowWhenRead(int index)
{
    // A row drawn late is drawn against the moment its list was read.
    m_fillMoment = m_shownMoment;
    CListMode::drawRowWhenRead(index);
    m_fillMoment = QDateTime();
}

bool CTodoMode::readReportRows(const QString &filter, const QString &condition, RowList &rows)
{
    // BuildQuery looks at this flag, so it has to cover the whole read and be cleared whether or
    // not the read succeeds.
    m_printing = true;
    const bool read = readRows(filter, condition, rows);
    m_printing = false;
    return read;
}

qint64 CTodoMode::changeMark()
{
    return database() ? CTaskChanges::lastMark(*database()) : -1;
}

bool CTodoMode::refreshChangedRows(qint64 mark)
{
    CGenDatabase *db = database();
    QList<int> written;
    if (!db || m_printing || !CTaskChanges::writtenSince(*db, mark, mostTasksReadAlone, written))
        return false;
    if (written.isEmpty())
        return true;

    // The written tasks as the list would show them now.
    m_onlyTasks = CTaskChanges::idCondition(written);
    RowList fresh;
    const int drawn = m_rowCount;
    const bool filled = Fill(filter(), fresh, false);
    m_rowCount = drawn;
    m_onlyTasks.clear();
    if (!filled)
        return false;
    QHash<int, CTaskRow *> read;
    for (const auto &row : fresh)
        read.insert(static_cast<CTaskRow *>(row.get())->id, static_cast<CTaskRow *>(row.get()));
    const QSet<int> wanted(written.cbegin(), written.cend());
    QHash<int, CTaskRow *> shown;
    for (const auto &row : rows()) {
        auto *task = static_cast<CTaskRow *>(row.get());
        if (wanted.contains(task->id))
            shown.insert(task->id, task);
    }
    // A task that left the list (ticked done, say) is taken out; one that
    // enters it or moves needs the whole list.
    QList<int> gone;
    for (int id : std::as_const(written)) {
        const CTaskRow *before = shown.value(id);
        const CTaskRow *now = read.value(id);
        if (before && !now)
            gone.append(before->index());
        else if (now && (!before || !samePlace(*before, *now)))
            return false;
    }
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        CTaskRow *now = read.value(it.key());
        if (!now || now->Equals(*it.value()))
            continue;
        // A row not drawn yet is drawn from its row object once it is shown.
        if (listControl()->isRowDrawn(it.value()->index()))
            DrawRow(it.value()->index(), now, false);
        it.value()->CopyFrom(*now);
    }
    if (!gone.isEmpty()) {
        removeRows(gone);
        updateHeader(filter());
        if (nextClient())
            nextClient()->Notify(u"0"_s);
    }
    return true;
}

bool CTodoMode::samePlace(const CTaskRow &shown, const CTaskRow &read) const
{
    // Due dates are compared only if both tasks have one: a new row's dueDate starts as the moment
    // it was made, so undated tasks could differ there at every read.
    const bool dated = !shown.dueDateText.isEmpty();
    if (shown.status != read.status || shown.priority != read.priority || shown.projectId != read.projectId
        || shown.id != read.id || dated != !read.dueDateText.isEmpty() || (dated && shown.dueDate != read.dueDate))
        return false;
    // The sort keys that the orders share are compared above; this adds the sorted column's own
    // key. Status, due date and project are covered already and fall under default.
    switch (m_sortColumn) {
    case AlarmColumn:
        return shown.alarmId == read.alarmId;
    case WhoColumn:
        return shown.nickname == read.nickname;
    case NumberColumn:
        return shown.number == read.number;
    case TaskColumn:
        return shown.taskText == read.taskText;
    default:
        return true;
    }
}

void CTodoMode::DrawRow(int index, CListRow *row, bool insert)
{
    auto *task = static_cast<CTaskRow *>(row);
    CRowStyleListCtrl *list = listControl();
    if (!task || !list)
        return;
    // During a load all rows are judged by one moment; a single redraw asks the clock.
    const QDateTime now = m_fillMoment.isValid() ? m_fillMoment : CClock::now();
    const bool overdue = !task->dueDateText.isEmpty() && task->dueDate < now && task->status == 1;
    // placeRow returns the row to use in the list control, so the cells and the style below go by
    // its result and not by index.
    const int shown = placeRow(index, insert, QString(), statusImage(task->status));
    list->setCellImage(shown, AlarmColumn, task->alarmId != 0 ? ListImage::Alarm : ListImage::NoAlarm);
    list->setCellText(shown, WhoColumn, task->nickname);
    list->setCellText(shown, DueDateColumn, task->dueDateText);
    list->setCellText(shown, NumberColumn, task->number);
    list->setCellText(shown, TaskColumn, task->displayText);
    list->setCellText(shown, ProjectColumn, task->projectName);
    setRowStyle(shown, RowStyle{overdue ? boldWeight : normalWeight, task->priority, 0, task->status != 1});
}

bool CTodoMode::SetUpColumns()
{
    CRowStyleListCtrl *list = listControl();
    if (!list)
        return false;
    // The text columns' widths suit a font of 6 pixels a character; a wider
    // font widens them alike.
    const double scale = std::max(1.0, list->fontMetrics().averageCharWidth() / 6.0);
    // An average character of 9 pixels gives a scale of 1.5 and makes a width of 50 into 75. The
    // scale never falls below 1, so a narrow font keeps the plain widths.
    const auto textWidth = [scale](int width) { return int(width * scale); };
    // Overdue tasks show their day counts in bold.
    QFont bold = list->font();
    bold.setWeight(QFont::Bold);
    // Takes the wider of the scaled width and a long day count in bold with 12 pixels to spare.
    const int dueWidth = std::max(textWidth(80), QFontMetrics(bold).horizontalAdvance(u"ov. 9999 days"_s) + 12);
    // The entries must stand in the order of the Column enum, whose values DrawRow and
    // OnHeaderClick use as column numbers.
    const QList<ListColumn> columns = {
        {u"Checked"_s, 30, Qt::AlignLeft, ListImage::Note},
        {u"Alarm"_s, 30, Qt::AlignLeft, ListImage::AlarmHeader},
        {u"Who?"_s, textWidth(50)},
        {u"Due Date"_s, dueWidth},
        {u"Nr"_s, textWidth(60), Qt::AlignRight},
        {u"Task"_s, textWidth(200)},
        {u"Project"_s, textWidth(100)},
    };
    CRowStyleListCtrl::ListStyles styles = CRowStyleListCtrl::HeaderDragDrop;
    if (appState().options.line)
        styles |= CRowStyleListCtrl::GridLines;
    if (!setUpColumnsFrom(columns, styles))
        return false;
    list->setHeaderClickable(true);
    return true;
}

bool CTodoMode::Activate()
{
    if (!SetUpColumns())
        return false;
    // The first activation shows Todo++, whose header Reset shows.
    if (m_firstActivation) {
        m_firstActivation = false;
        return Reset();
    }
    updateHeader(filter());
    return LoadWithFilter(filter());
}

bool CTodoMode::Reset()
{
    // The extra condition, find text and sort order must be reset before the load, which reads all
    // three.
    setExtraCondition(QString());
    m_findText.clear();
    setSort(CheckedColumn, true);
    const QString todoPlusPlus = todoPlusPlusFilter();
    updateHeader(todoPlusPlus);
    return LoadWithFilter(todoPlusPlus);
}

// The sort order stays, and so do the user filter and the "Status" option, which BuildQuery adds
// even to an empty filter.
bool CTodoMode::TodoAll()
{
    setExtraCondition(QString());
    m_findText.clear();
    updateHeader(QString());
    return LoadWithFilter(QString());
}

bool CTodoMode::RunCommand(ListCommand command)
{
    if (command == ListCommand::TodoAll)
        return TodoAll();
    return false;
}

CTaskRow *CTodoMode::taskAt(const ListHit &hit) const
{
    return static_cast<CTaskRow *>(RowAt(hit));
}

void CTodoMode::OnCellClick(ListHit &hit)
{
    if (hit.column != CheckedColumn)
        return;
    CTaskRow *task = taskAt(hit);
    if (!task)
        return;
    // The timed refresh waits its full period after a click.
    setLastLoadTime(CClock::now());
    // The row changes only once the file holds the new status: after a
    // failed write the next click tries the same step again.
    const int status = task->status >= 3 ? 1 : task->status + 1;
    if (!storeStatus(task->id, status))
        return;
    // The status the clicks that mark a task started from, which an undone removal gives back.
    if (status == 3)
        m_statusBeforeMark.insert(task->id, m_statusBeforeMark.value(task->id, task->status));
    else if (status == 2)
        m_statusBeforeMark.insert(task->id, task->status);
    else
        m_statusBeforeMark.remove(task->id);
    task->status = status;
    hit.image = statusImage(task->status);
    DrawRow(task->index(), task, false);
    updateHeader(filter());
}

bool CTodoMode::storeStatus(int taskId, int status)
{
    CGenDatabase *db = database();
    if (!db)
        return false;
    if (!db->OpenFirst(m_rs, u"SELECT tTache.[ID], tTache.[Status] FROM tTache WHERE tTache.[ID] = ?"_s, {taskId})
        || !db->Edit(m_rs.get()))
        return false;
    m_rs->SetFieldInt(1, status);
    const CRecordedChange step(*db, u"Check task"_s);
    const bool stored = db->Update(m_rs.get()) != 0;
    m_rs.reset();
    return stored;
}

void CTodoMode::OnRowSelected(ListHit &hit)
{
    const CTaskRow *task = taskAt(hit);
    if (task && nextClient())
        nextClient()->Notify(QString::number(task->id));
}

void CTodoMode::OnHeaderClick(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    setSort(column, column == m_sortColumn ? !m_sortAscending : true);
    Refresh(true);
}

void CTodoMode::OnRowDoubleClick(ListHit &hit)
{
    CTaskRow *task = taskAt(hit);
    CGenDatabase *db = database();
    if (!task || !db)
        return;
    const int taskId = task->id;
    // The dialog shows the task as stored now: the description pane or
    // another program may have changed it since the list read it.
    if (!task->reload(*db)) {
        Refresh(true);
        return;
    }
    DrawRow(task->index(), task, false);
    CTaskRow before;
    before.CopyFrom(*task);
    const std::unique_ptr<CTaskDialog> dialog = editTask(*task);
    if (!dialog)
        return;
    bool changed = false;
    const CRecordedChange step(*db, u"Edit task"_s);
    dialog->writeAlarm();
    const bool saved = saveEdits(*db, *task, before, changed);
    if (!saved) {
        // A file another program holds keeps the rows shown, which are what
        // it holds; a row deleted meanwhile goes with a reload.
        if (!db->lastFailureWasBusy())
            Refresh(true);
        return;
    }
    DrawRow(task->index(), task, false);
    if (changed) {
        Refresh(true);
        // The reload may have moved the task: it stays the selected one.
        selectTask(taskId, hit);
        return;
    }
    OnRowSelected(hit);
}

bool CTodoMode::showTask(int taskId)
{
    ListHit hit{-1, TaskColumn, -1};
    selectTask(taskId, hit);
    return hit.row >= 0;
}

// Looks the task up by ID because its index may have changed. If it is no longer in the list, hit
// and the selection stay as they are.
void CTodoMode::selectTask(int taskId, ListHit &hit)
{
    const auto found = std::find_if(rows().begin(), rows().end(), [taskId](const std::unique_ptr<CListRow> &row) {
        return static_cast<const CTaskRow &>(*row).id == taskId;
    });
    if (found == rows().end())
        return;
    hit.row = (*found)->index();
    if (listControl())
        listControl()->selectRow(hit.row);
    OnRowSelected(hit);
}

void CTodoMode::OnEmptyDoubleClick(ListHit *)
{
    const CAppState &app = appState();
    CGenDatabase *db = database();
    CTaskRow task(app.currentProject, app.currentParentProject);
    // A task belongs under a project selected in the tree.
    if (task.topProjectId == 0 || !db)
        return;
    const std::unique_ptr<CTaskDialog> dialog = editTask(task);
    if (!dialog)
        return;
    bool changed = false;
    {
        // The alarm row belongs to the step, so that its undo takes the alarm too.
        const CRecordedChange step(*db, u"New task"_s);
        dialog->writeAlarm();
        if (!task.SaveRow(*db, changed, true))
            return;
    }
    updateHeader(filter());
    LoadWithFilter(filter());
}

std::unique_ptr<CTaskDialog> CTodoMode::editTask(CTaskRow &task)
{
    // The timed refresh waits while the dialog is open.
    const CEditingScope editing(*this);
    return CTaskDialog::run(&task, database(), listControl() ? listControl()->window() : nullptr);
}

QString CTodoMode::DescriptionText(const ListHit &hit)
{
    const CTaskRow *task = taskAt(hit);
    CGenDatabase *db = database();
    if (!task || !db
        || !db->OpenFirst(m_rs, u"SELECT tTache.[Description] FROM tTache WHERE tTache.[ID] = ?"_s, {task->id}))
        return QString();
    const QString text = m_rs->GetField(0);
    m_rs.reset();
    return text;
}

// The condition is dropped after the load even if that failed, while the rows it selected stay for
// the caller to work on.
bool CTodoMode::loadWithExtraCondition(const QString &condition, const QString &filter)
{
    setExtraCondition(condition);
    const bool loaded = LoadWithFilter(filter);
    setExtraCondition(QString());
    return loaded;
}

void CTodoMode::RemoveMarkedTasks()
{
    if (!loadWithExtraCondition(markedCondition, filter()))
        return;
    if (rows().empty())
        tellHowToMark();
    // After a failed deletion every task is still there and the marked ones stay shown.
    if (removeMarkedShown() != Removal::Failed)
        LoadWithFilter(filter());
}

CTodoMode::Removal CTodoMode::removeMarkedShown()
{
    CGenDatabase *db = database();
    if (rows().empty())
        return Removal::Removed;
    if (!db)
        return Removal::Failed;
    if (!appState().prompt->askYesNo(askRemoveMarked))
        return Removal::Declined;
    const auto eachMarked = [&](const std::function<bool(const CTaskRow &)> &write) {
        return runInTransaction(*db, [&] {
            for (const auto &row : rows()) {
                const auto &task = static_cast<const CTaskRow &>(*row);
                if (task.status == 3 && !write(task))
                    return false;
            }
            return true;
        });
    };
    // The marks go first, in a step of their own: undoing the removal brings
    // the tasks back as they were before they were marked, and the next undo
    // marks them again.
    {
        const CRecordedChange unmark(*db, u"Remove tasks"_s);
        if (!eachMarked([&](const CTaskRow &task) {
                return db->Execute(u"UPDATE tTache SET Status = ? WHERE ID = ?"_s,
                                   {m_statusBeforeMark.value(task.id, 2), task.id})
                    != 0;
            }))
            return Removal::Failed;
    }
    const CRecordedChange step(*db, u"Remove tasks"_s);
    const bool removed =
        eachMarked([&](const CTaskRow &task) { return db->DeleteWhere(u"tTache"_s, u"ID"_s, task.id) != 0; });
    if (!removed)
        return Removal::Failed;
    for (const auto &row : rows())
        m_statusBeforeMark.remove(static_cast<const CTaskRow &>(*row).id);
    return Removal::Removed;
}

void CTodoMode::tellHowToMark()
{
    const QString hint = u"Mark the task for removal first: click its box until it shows the red cross"_s;
    if (CRowStyleListCtrl *list = listControl()) {
        QStatusTipEvent tip(hint);
        QCoreApplication::sendEvent(list, &tip);
    }
    if (!std::exchange(m_toldHowToMark, true))
        appState().prompt->showMessage(hint + u'.');
}

bool CTodoMode::MayRemoveProjects(const QList<int> &projectIds)
{
    CGenDatabase *db = database();
    if (!db)
        return false;
    QStringList numbers;
    for (const int id : projectIds)
        numbers.append(QString::number(id));
    // The list's own filter, of the projects' numbers; the counts bind them.
    const QString projects = u"tTache.[Projet] IN ("_s + numbers.join(u',') + u')';
    const QString marks = CGenDatabase::placeholders(projectIds.size());
    const QVariantList ids = CGenDatabase::idValues(projectIds);
    const auto count = [&](const QString &sql) {
        std::unique_ptr<CGenRecordSet> rs;
        return db->OpenFirst(rs, sql, ids) == 1 ? int(rs->GetFieldInt(0)) : -1;
    };
    // Every user's tasks keep the projects, not only those the list shows.
    m_allUsers = true;
    const auto allowed = [&] {
        if (!loadWithExtraCondition(notMarkedCondition, projects))
            return false;
        const int periodicCount = count(u"SELECT count(*) FROM tPeriodique INNER JOIN tProjet ON "
                                        "tPeriodique.ProjetID = tProjet.ID WHERE tPeriodique.ProjetID IN ("_s
                                        + marks + u')');
        if (periodicCount < 0)
            return false;
        if (periodicCount > 0) {
            appState().prompt->showMessage(projectHasPeriodic);
            return false;
        }
        if (!rows().empty()) {
            appState().prompt->showMessage(projectNotEmpty);
            return false;
        }
        if (!loadWithExtraCondition(markedCondition, projects))
            return false;
        const Removal removal = removeMarkedShown();
        if (removal != Removal::Failed)
            LoadWithFilter(projects);
        if (removal != Removal::Removed)
            return false;
        // Tasks whose user or project row is gone are not listed but still
        // hold the projects.
        return count(u"SELECT count(*) FROM tTache WHERE tTache.[Projet] IN ("_s + marks + u')') == 0;
    }();
    m_allUsers = false;
    return allowed;
}

bool CTodoMode::CreateTutorialTask(int n)
{
    CGenDatabase *db = database();
    const CAppState &app = appState();
    return db && saveTutorialTask(*db, n, app.currentProject, app.currentParentProject);
}
