/*
 * Shows the log as a sortable list and supplies the description of a selected row. A header click
 * changes the sort column and direction, rebuilds the ORDER BY text from them and refreshes the
 * list, whose query BuildQuery makes from that text. Fill notes the current time and has a
 * CTaskRow made for each record; DrawRow then compares the row's due date with that time. The
 * column numbers are shared by the sort table, SetUpColumns and DrawRow, so the three have to
 * change together.
 */
#include "clogmode.h"

#include "appstate/cappstate.h"
#include "lists/listimages.h"
#include "core/cclock.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/ctaskrow.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr int doneDateColumn = 3;

const QString logSelect = CTaskRow::logSelectText();

// "First" and "second" are clicks, not SQL directions: the first click on the done date sorts with
// DESC, to put the newest entries on top.
struct SortOrder {
    const char16_t *first;  // the first click on the column
    const char16_t *second; // the click after it
};

// By column. Within equal values the newest entries come first; the alarm
// column, which has nothing to sort in the log, sorts by the done date.
const std::array<SortOrder, 7> sortOrders = {{
    {u"tLogTache.[Status], tLogTache.[Quand] DESC, tLogTache.[Numero]",
     u"tLogTache.[Status] DESC, tLogTache.[Quand] DESC, tLogTache.[Numero]"},
    {u"tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]",
     u"tLogTache.[Quand], tLogTache.[Status], tLogTache.[Numero]"},
    {u"tCollaborateur.[Initiales], tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]",
     u"tCollaborateur.[Initiales] DESC, tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"},
    {u"tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]",
     u"tLogTache.[Quand], tLogTache.[Status], tLogTache.[Numero]"},
    {u"tLogTache.[Numero], tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]",
     u"tLogTache.[Numero] DESC, tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"},
    {u"tLogTache.[Tache], tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]",
     u"tLogTache.[Tache] DESC, tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"},
    {u"tProjet.[Nom], tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]",
     u"tProjet.[Nom] DESC, tLogTache.[Quand] DESC, tLogTache.[Status], tLogTache.[Numero]"},
}};

} // namespace

// Starts as if the done date header had been clicked once: newest first, and the next click on
// that header turns to oldest first.
CLogMode::CLogMode()
{
    m_sortColumn = doneDateColumn;
    m_sortAscending = true;
    m_orderBy = orderByFor(m_sortColumn, m_sortAscending);
}

CLogMode::~CLogMode() = default;

// orderByFor(3, true) gives the text beginning "tLogTache.[Quand] DESC". The empty text for a
// column outside the table is what OnHeaderClick takes as "cannot be sorted".
QString CLogMode::orderByFor(int column, bool ascending)
{
    if (column < 0 || column >= int(sortOrders.size()))
        return QString();
    const SortOrder &order = sortOrders[std::size_t(column)];
    return QString::fromUtf16(ascending ? order.first : order.second);
}

void CLogMode::OnCellClick(ListHit &)
{
}

void CLogMode::OnRowSelected(ListHit &hit)
{
    // The cast relies on the rows being the CTaskRow objects that Fill has made; a hit without a
    // row gives null and nothing is passed on.
    const auto *task = static_cast<const CTaskRow *>(RowAt(hit));
    if (task && nextClient())
        nextClient()->Notify(QString::number(task->id));
}

void CLogMode::OnHeaderClick(int column)
{
    // Tested before anything is changed, so a click outside the sortable columns keeps the present
    // order.
    if (orderByFor(column, true).isEmpty())
        return;
    if (column == m_sortColumn) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortColumn = column;
        m_sortAscending = true;
    }
    // BuildQuery reads m_orderBy, so it has to be renewed before the refresh.
    m_orderBy = orderByFor(m_sortColumn, m_sortAscending);
    Refresh(true);
}

void CLogMode::OnRowDoubleClick(ListHit &)
{
}

void CLogMode::OnEmptyDoubleClick(ListHit *)
{
}

QString CLogMode::Name() const
{
    return u"LOG"_s;
}

bool CLogMode::SetUpColumns()
{
    CRowStyleListCtrl *list = listControl();
    if (!list)
        return false;
    updateHeader(QString());
    // The positions are the column numbers used by sortOrders and by the cells DrawRow writes.
    const QList<ListColumn> columns = {
        {u"Checked"_s, 30, Qt::AlignLeft, ListImage::Note},
        {u"Alarm"_s, 30, Qt::AlignLeft, ListImage::AlarmHeader},
        {u"Who?"_s, 50},
        {u"Done Date"_s, 80},
        {u"Nr"_s, 60, Qt::AlignRight},
        {u"Task"_s, 200},
        {u"Project"_s, 100},
    };
    CRowStyleListCtrl::ListStyles styles = CRowStyleListCtrl::HeaderDragDrop;
    if (appState().options.line)
        styles |= CRowStyleListCtrl::GridLines;
    if (!setUpColumnsFrom(columns, styles))
        return false;
    list->setHeaderClickable(true);
    return true;
}

bool CLogMode::Fill(const QString &filter, RowList &rows, bool show)
{
    // Taken once per fill, so that the rows are all measured against the same moment.
    m_now = CClock::now();
    const bool dayCounts = appState().options.nbDays != 0;
    return fillFromQuery(BuildQuery(filter, 0), rows, show, [dayCounts] {
        auto task = std::make_unique<CTaskRow>();
        task->showDayCount = dayCounts;
        return task;
    });
}

void CLogMode::DrawRow(int index, CListRow *row, bool insert)
{
    const auto *task = static_cast<const CTaskRow *>(row);
    // The status images are consecutive: status 1 gives 4 + 1 = 5, the open box, and a status of 9
    // is held at 3, giving image 7.
    const int statusImage = ListImage::Note + std::clamp(task->status, 0, 3);
    const int at = placeRow(index, insert, QString(), statusImage);
    if (at < 0)
        return;
    // Day and time of day are compared apart: comparing two local times
    // would ask the system for its time zone on every row.
    const QDate dueDay = task->dueDate.date();
    // With the time at 09:30, an entry due today at 09:29 is past due and one due at 09:30 is not
    // yet.
    const bool pastDue = dueDay < m_now.date() || (dueDay == m_now.date() && task->dueDate.time() < m_now.time());
    const bool due = !task->dueDateText.isEmpty() && pastDue && task->status == 1;
    // The priority serves directly as the text colour index, so 1 is red and 5 or more keeps the
    // list's own colour. Only overdue rows of status 1 are bold.
    setRowStyle(at, RowStyle{due ? 700 : 400, task->priority, 0, false});
    CRowStyleListCtrl *list = listControl();
    list->setCellImage(at, 1, task->alarmId != 0 ? ListImage::Alarm : ListImage::NoAlarm);
    list->setCellText(at, 2, task->nickname);
    list->setCellText(at, 3, task->dueDateText);
    list->setCellText(at, 4, task->number);
    list->setCellText(at, 5, task->taskText);
    list->setCellText(at, 6, task->projectName);
}

QString CLogMode::BuildQuery(const QString &, int)
{
    return logSelect + u" ORDER BY "_s + m_orderBy;
}

QString CLogMode::DescriptionText(const ListHit &hit)
{
    const auto *task = static_cast<const CTaskRow *>(RowAt(hit));
    if (!task || !database())
        return QString();
    std::unique_ptr<CGenRecordSet> rs;
    // The ID is bound to the placeholder; when no record can be opened the description is empty.
    if (!database()->OpenFirst(rs, u"SELECT tLogTache.[Description] FROM tLogTache WHERE tLogTache.[ID] = ?"_s,
                               {task->id}))
        return QString();
    return rs->GetField(0);
}
