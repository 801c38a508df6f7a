/*
 * Lists stored events as rows and lets the user edit or add them in the event dialog. A load runs
 * BuildQuery, whose statement Fill turns into one CEventRecord per row, and DrawRow writes each
 * record into the columns that SetUpColumns laid out. Editing reloads the record first, runs the
 * dialog on it, then writes the alarm and the event row in one recorded step before the list is
 * refreshed or the row redrawn. The day noted by the last Fill decides the row backgrounds.
 */
#include "callevents.h"

#include "appstate/cappstate.h"
#include "ceventdialog.h"
#include "lists/listimages.h"
#include "core/cclock.h"
#include "store/ceventrecord.h"
#include "store/cgendatabase.h"
#include "store/crecordedchange.h"
#include "store/rowsaving.h"

using namespace Qt::StringLiterals;

namespace {

// Backgrounds of the rows by the event's day.
constexpr int pastBackground = 5;
constexpr int todayBackground = 0;
constexpr int futureBackground = 6;

// BuildQuery appends WHERE and the order straight to this text, so it has to end before either of
// them.
const QString eventSelect = CEventRecord::selectText();
const QString eventOrder = u" ORDER BY tEvent.[Quand], tEvent.[Temps], tEvent.[Importance], tEvent.[Event]"_s;

} // namespace

CAllEventsMode::CAllEventsMode()
{
    m_orderBy = eventOrder;
}

CAllEventsMode::~CAllEventsMode() = default;

void CAllEventsMode::OnCellClick(ListHit &hit)
{
    OnRowSelected(hit);
}

void CAllEventsMode::OnRowSelected(ListHit &hit)
{
    // The cast relies on Fill making nothing but CEventRecord rows. It leaves a null row null,
    // which the next check catches.
    const auto *record = static_cast<const CEventRecord *>(RowAt(hit));
    if (record && nextClient())
        nextClient()->Notify(QString::number(record->id));
}

void CAllEventsMode::OnHeaderClick(int)
{
}

void CAllEventsMode::OnRowDoubleClick(ListHit &hit)
{
    auto *record = static_cast<CEventRecord *>(RowAt(hit));
    if (!record || !database())
        return;
    // The dialog shows the event as stored now, and its OK writes only what
    // was changed in it.
    if (!record->reload(*database())) {
        Refresh(true);
        return;
    }
    // Copied after the reload, so that saveEdits compares the edits with the stored values and not
    // with those the list read earlier.
    CEventRecord before;
    before.CopyFrom(*record);
    const std::unique_ptr<CEventDialog> dialog = editInDialog(*record);
    if (!dialog) {
        // Cancel, and "&Delete" which ends the dialog the same way.
        Refresh(true);
        return;
    }
    // The dialog ran its own event loop, so the database is asked for again and not assumed to be
    // still there.
    if (!database()) {
        Refresh(true);
        return;
    }
    bool changed = false;
    // Opened before the first write, so that the alarm and the event row fall into one step. The
    // alarm goes first because writeAlarm puts the new alarm id into the record that saveEdits
    // then stores.
    const CRecordedChange step(*database(), u"Edit event"_s);
    dialog->writeAlarm();
    if (!saveEdits(*database(), *record, before, changed)) {
        // A file another program holds keeps the rows shown, which are what
        // it holds; a row deleted meanwhile goes with a reload.
        if (!database()->lastFailureWasBusy())
            Refresh(true);
        return;
    }
    // saveEdits decides through this flag between reading the list again and redrawing the one row
    // at its present index.
    if (changed) {
        Refresh(true);
        return;
    }
    DrawRow(record->index(), record, false);
}

void CAllEventsMode::OnEmptyDoubleClick(ListHit *)
{
    CEventRecord record;
    // The record lives only in this method. Nothing is stored unless the dialog ends with OK and
    // storeNew succeeds; otherwise the rows stay as they are.
    const std::unique_ptr<CEventDialog> dialog = editInDialog(record);
    if (!dialog || !database() || !dialog->storeNew(record))
        return;
    LoadWithFilter(filter());
    updateHeader(filter());
}

std::unique_ptr<CEventDialog> CAllEventsMode::editInDialog(CEventRecord &record)
{
    // Covers just the time the dialog is open. The caller's record belongs to a list row, which a
    // refresh in the meantime could replace.
    const CEditingScope editing(*this);
    return CEventDialog::run(&record, database(), listControl());
}

bool CAllEventsMode::Activate()
{
    // The columns come first, since the rows loaded below are drawn into them by index.
    if (!SetUpColumns())
        return false;
    if (m_firstActivation) {
        m_firstActivation = false;
        return Reset();
    }
    return LoadWithFilter(filter());
}

QString CAllEventsMode::Name() const
{
    return u"AGENDA_ALL"_s;
}

bool CAllEventsMode::SetUpColumns()
{
    if (!listControl())
        return false;
    updateHeader(QString());
    // Wide enough for a whole date in the list's font, and never narrower
    // than the usual 50 pixels; the end may be a date and a time.
    const int dateWidth = qMax(50, listControl()->fontMetrics().horizontalAdvance(u"0000-00-00"_s) + 16);
    const int endsWidth = qMax(50, listControl()->fontMetrics().horizontalAdvance(u"0000-00-00 00:00"_s) + 16);
    // DrawRow addresses these columns by position, 0 for the event image up to 6 for the end, so a
    // column added or moved here needs the same change there.
    const QList<ListColumn> columns = {
        {QString(), 30, Qt::AlignLeft, ListImage::Event},
        {QString(), 30, Qt::AlignLeft, ListImage::AlarmHeader},
        {u"Date"_s, dateWidth},
        {u"Time"_s, 50},
        {u"Who?"_s, 50},
        {u"Event"_s, 300},
        // Last, so that the widths saved for the columns before stay theirs.
        {u"Ends"_s, endsWidth},
    };
    if (!setUpColumnsFrom(columns, CRowStyleListCtrl::GridLines | CRowStyleListCtrl::HeaderDragDrop))
        return false;
    listControl()->setHeaderClickable(false);
    return true;
}

bool CAllEventsMode::Fill(const QString &filter, RowList &rows, bool show)
{
    if (!listControl())
        return false;
    // Taken once per load, so that all rows are coloured against the same day even when midnight
    // passes while they are drawn.
    m_today = CClock::today();
    const QString find = m_findText;
    const auto hasFindText = [&find](const CListRow &row) {
        const auto &record = static_cast<const CEventRecord &>(row);
        return record.eventText.toLower().contains(find) || record.description.toLower().contains(find);
    };
    // Every row is made from one: a new record asks the clock.
    const CEventRecord prototype;
    return fillFromQuery(
        BuildQuery(filter, 0), rows, show, [&prototype] { return std::make_unique<CEventRecord>(prototype); },
        find.isEmpty() ? RowFilter() : RowFilter(hasFindText));
}

void CAllEventsMode::DrawRow(int index, CListRow *row, bool insert)
{
    const auto *record = static_cast<const CEventRecord *>(row);
    // A negative position means that no row could be placed, and then there are no cells to fill.
    const int at = placeRow(index, insert, QString(), ListImage::Event);
    if (at < 0)
        return;
    setRowStyle(at, RowStyle{400, 0, backgroundOf(record->date.date(), m_today), false});
    CRowStyleListCtrl *list = listControl();
    list->setCellImage(at, 1, record->alarmId != 0 ? ListImage::Alarm : ListImage::NoAlarm);
    list->setCellText(at, 2, record->dateText);
    list->setCellText(at, 3, record->time);
    list->setCellText(at, 4, record->nickname);
    list->setCellText(at, 5, record->displayText);
    list->setCellText(at, 6, record->endText());
}

QString CAllEventsMode::BuildQuery(const QString &filter, int)
{
    // Both conditions are optional and each sits in its own parentheses, so an OR inside the
    // filter cannot reach past it. User 3 with the filter "x = 1" gives " WHERE(tEvent.[Qui] = 3)
    // AND(x = 1)", where the parentheses also stand in for the spaces.
    QString condition;
    if (appState().userFilter != 0)
        condition = u"(tEvent.[Qui] = %1)"_s.arg(appState().userFilter);
    if (!filter.isEmpty()) {
        if (!condition.isEmpty())
            condition += u" AND"_s;
        condition += u'(' + filter + u')';
    }
    QString sql = eventSelect;
    if (!condition.isEmpty())
        sql += u" WHERE"_s + condition;
    return sql + m_orderBy;
}

QString CAllEventsMode::DescriptionText(const ListHit &)
{
    return QString();
}

// Compares whole days only: seen on 10 May, an event of 9 May gets 5, one of 10 May gets 0 even
// when its hour is over, and one of 11 May gets 6.
int CAllEventsMode::backgroundOf(const QDate &day, const QDate &today)
{
    if (day < today)
        return pastBackground;
    if (day > today)
        return futureBackground;
    return todayBackground;
}
