#include "cagendamode.h"

#include "agenda/ceventdialog.h"
#include "appstate/cappstate.h"
#include "lists/clisthost.h"
#include "lists/listimages.h"
#include "store/cagendarow.h"
#include "core/cclock.h"
#include "store/cdatecalc.h"
#include "store/ceventrecord.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/crecordedchange.h"
#include "store/ctaskchanges.h"
#include "store/ctaskrow.h"
#include "store/rowsaving.h"
#include "core/strftime.h"
#include "todo/ctaskdialog.h"

#include <algorithm>
#include <QDialog>
#include <QHeaderView>
#include <QSet>

#include <algorithm>
#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString taskSelect = CTaskRow::selectText(true);
// eventQuandColumn and eventTempsColumn are positions in this list, so a change to the order in
// CEventRecord::selectText has to be matched there.
const QString eventSelect = CEventRecord::selectText();

const QString taskDescription = u"SELECT tTache.[ID], tTache.[Description] FROM tTache WHERE tTache.[ID] = %s"_s;
const QString eventDescription = u"SELECT tEvent.[ID], tEvent.[Description] FROM tEvent WHERE tEvent.[ID] = %s"_s;

// Positions in the event and task select lists.
constexpr int eventTempsColumn = CEventRecord::TimeColumn;
constexpr int eventEndDayColumn = CEventRecord::EndDayColumn;
constexpr int taskQuandColumn = CTaskRow::DueColumn;
constexpr int taskDueTimeColumn = CTaskRow::DueTimeColumn;

constexpr int hoursPerDay = 24;

constexpr int timeColumnWidth = 50;
// The list columns before the first day column: the image and "Time".
constexpr int dayColumnStart = 2;

// Hour rows always shown: the working hours.
constexpr int firstWorkingHour = 8;
constexpr int lastWorkingHour = 18;

const QString dateFormat = u"yyyy-MM-dd"_s;

/// The row at position in rows, appended as a new row of kind when rows ends before it.
CAgendaRow &rowAt(RowList &rows, std::size_t position, int kind)
{
    // A position past the end still appends just one row, so callers have to count upwards without
    // gaps.
    if (position < rows.size())
        return static_cast<CAgendaRow &>(*rows[position]);
    auto row = std::make_unique<CAgendaRow>();
    row->rowKind = kind;
    rows.push_back(std::move(row));
    return static_cast<CAgendaRow &>(*rows.back());
}

/// Appends a row of event cells addressing column, with time text and shade.
CAgendaRow &appendEventRow(RowList &rows, int column, const QString &timeText, int shade)
{
    CAgendaRow &row = rowAt(rows, rows.size(), shade);
    row.setCellKindAndColumn(CAgendaRow::EventCells, column);
    row.timeText = timeText;
    return row;
}

QString hourText(int hour)
{
    // The last five characters drop the extra zero of two-digit hours: 8 gives "08:00", while 10
    // gives "010:00" and then "10:00".
    return u"0%1:00"_s.arg(hour).right(5);
}

int flipped(int shade)
{
    return shade == CAgendaRow::HourRowShaded ? CAgendaRow::HourRow : CAgendaRow::HourRowShaded;
}

/// The minute of the day of a time text "hh:mm", -1 for another text. Read
/// by hand: it runs for every task of a fill.
int minuteOfDay(const QString &time)
{
    if (time.size() != 5 || time.at(2) != u':')
        return -1;
    int digits[4] = {};
    for (int i = 0, at = 0; i < 5; ++i) {
        if (i == 2)
            continue;
        const char16_t c = time.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        digits[at++] = c - u'0';
    }
    const int hour = digits[0] * 10 + digits[1];
    const int minute = digits[2] * 10 + digits[3];
    return hour < hoursPerDay && minute < 60 ? hour * 60 + minute : -1;
}

/// The part of an item covering first..last that its cell at position shows.
int partAt(int position, int first, int last)
{
    if (first == last)
        return CAgendaRow::WholeItem;
    if (position == first)
        return CAgendaRow::FirstPart;
    return position == last ? CAgendaRow::LastPart : CAgendaRow::MiddlePart;
}

/// Whether the item of a cell has cells in other rows too.
bool fillsOneCell(const CTaskRow &)
{
    return true;
}

bool fillsOneCell(const CEventRecord &event)
{
    return event.endDay.isEmpty();
}

} // namespace

/// A timed event of one day or a task due at a time: its day column, the
/// hours it covers and the parallel row of those hours it takes.
struct CAgendaMode::HourItem {
    int column = 0;
    int startMinute = 0;
    int firstHour = 0;
    int lastHour = 0;
    int lane = 0;
    std::shared_ptr<CListRow> item;
};

CAgendaMode::CAgendaMode() = default;

CAgendaMode::~CAgendaMode() = default;

CAgendaRow *CAgendaMode::agendaRow(int index) const
{
    // The static cast relies on Fill putting nothing but CAgendaRow objects into the list's rows.
    return static_cast<CAgendaRow *>(RowAt(ListHit{index, 0, -1}));
}

void CAgendaMode::OnCellClick(ListHit &hit)
{
    const CAgendaRow *row = agendaRow(hit.row);
    if (!row || !nextClient())
        return;
    const int day = hit.column - dayColumnStart;
    const int id = row->itemId(day);
    const bool task = row->task(day) || (!row->event(day) && row->rowKind == CAgendaRow::TaskRow);
    nextClient()->setQueryFormat(task ? taskDescription : eventDescription);
    nextClient()->Notify(QString::number(id));
}

void CAgendaMode::OnRowSelected(ListHit &)
{
}

void CAgendaMode::OnHeaderClick(int)
{
}

void CAgendaMode::OnRowDoubleClick(ListHit &hit)
{
    CAgendaRow *row = agendaRow(hit.row);
    if (!row)
        return;
    const int day = hit.column - dayColumnStart;
    if (CTaskRow *task = row->task(day)) {
        editTask(*row, *task);
        return;
    }
    if (row->rowKind == CAgendaRow::TaskRow)
        return;
    if (CEventRecord *event = row->event(day))
        editEvent(*row, *event);
    else
        CreateEvent(hit.column, row->timeText);
}

void CAgendaMode::OnEmptyDoubleClick(ListHit *hit)
{
    // Without a hit, column 0 is passed, which CreateEvent turns into the first shown day.
    CreateEvent(hit ? hit->column : 0, QString());
}

QList<QDate> CAgendaMode::reportDays() const
{
    QList<QDate> days;
    for (int d = 0; d < shownDays(); ++d)
        days.append(shownDay(d));
    return days;
}

QString CAgendaMode::Name() const
{
    switch (shownDays()) {
    case 1:
        return u"AGENDA_1"_s;
    case 5:
        return u"AGENDA_5"_s;
    case 7:
        return u"AGENDA_7"_s;
    default:
        return QString();
    }
}

bool CAgendaMode::SetUpColumns()
{
    CRowStyleListCtrl *list = listControl();
    if (!list)
        return false;
    const int days = shownDays();
    // The hours in the list's font, however large, with the cell's margins.
    const int timeWidth = std::max(timeColumnWidth, list->fontMetrics().horizontalAdvance(u"00:00"_s) + 16);
    const int dayWidth = days > 0 ? (list->viewport()->width() - timeWidth) / days : 0;
    QList<ListColumn> columns{{QString(), 0}, {u"Time"_s, timeWidth}};
    // Each day's header, from the full date to what a narrow column holds.
    std::vector<QStringList> titles;
    for (int d = 0; d < days; ++d) {
        const QDate day = shownDay(d);
        const QDateTime midnight(day, QTime(0, 0));
        if (day == m_referenceDay)
            titles.push_back({u"Today"_s});
        else
            titles.push_back({strftimeText(u"%a, %d.%b.%Y"_s, midnight), strftimeText(u"%a, %d.%b"_s, midnight),
                              strftimeText(u"%a %d"_s, midnight), strftimeText(u"%d"_s, midnight)});
        columns.append({titles.back().first(), dayWidth});
    }
    updateHeader(QString());
    if (!setUpColumnsFrom(columns, CRowStyleListCtrl::GridLines, false))
        return false;
    list->setHeaderClickable(false);
    // An entry too long for its day wraps onto a second line.
    list->setWrappedLines(2);
    // The days keep sharing the width as the list is resized; the columns of
    // the next list set up are back to their own widths.
    for (int column = dayColumnStart; column < list->columnCount(); ++column)
        list->header()->setSectionResizeMode(column, QHeaderView::Stretch);
    // Without a width of its own the image column would take the header's
    // smallest section size among stretched columns.
    list->header()->setSectionHidden(0, true);
    for (int d = 0; d < days; ++d)
        list->setHeaderTitles(dayColumnStart + d, titles[std::size_t(d)]);
    return true;
}

QString CAgendaMode::BuildQuery(const QString &, int kind)
{
    const int user = appState().userFilter;
    const QString taskUser = user ? u"(tTache.[Qui] = %1) AND"_s.arg(user) : QString();
    QString select;
    QString conditionA;
    QString conditionB;
    QString orderBy;
    switch (kind) {
    case TasksOfDay:
    case TasksDueBy:
        select = taskSelect;
        conditionA = taskUser + u"(tTache.[Status] = 1)"_s;
        if (!m_onlyTasks.isEmpty())
            conditionA += u" AND "_s + m_onlyTasks;
        conditionB = kind == TasksOfDay ? u"(tTache.[Quand] = '%s')"_s
                                        : u"(tTache.[Quand] <= '%s') AND (tTache.[Quand] like '####-##-##')"_s;
        if (kind == TasksOfDay)
            orderBy = u" ORDER BY tTache.[Quand], tTache.[Importance], tProjet.[Nom]"_s;
        break;
    case EventsOfDay:
        select = eventSelect;
        if (user)
            conditionA = u"(tEvent.[Qui] = %1)"_s.arg(user);
        conditionB = u"(tEvent.[Quand] = '%s')"_s;
        orderBy = u" ORDER BY tEvent.[Quand], tEvent.[Temps], tEvent.[Importance]"_s;
        break;
    case TimedEvents:
        select = eventSelect;
        if (user)
            conditionA = u"(tEvent.[Qui] = %1)"_s.arg(user);
        conditionB = u"(((tEvent.[Temps] like '##:##') AND (tEvent.[Quand] >= '%s') AND (tEvent.[Quand] <= '%s')) OR "
                     "((tEvent.[ID] IN (SELECT tEventEnd.[Event] FROM tEventEnd WHERE tEventEnd.[Jour] >= '%s')) AND "
                     "(tEvent.[Quand] <= '%s')))"_s;
        orderBy = u" ORDER BY tEvent.[Temps], tEvent.[Quand], tEvent.[Importance]"_s;
        break;
    default:
        return QString();
    }
    const QString where = conditionA.isEmpty() ? QString(u" WHERE"_s + conditionB)
                                               : QString(u" WHERE"_s + conditionA + u" AND"_s + conditionB);
    return select + where + orderBy;
}

QString CAgendaMode::queryFor(int kind, const QDate &from, const QDate &to)
{
    QString sql = BuildQuery(QString(), kind);
    for (const QDate &day : {from, to, from, to}) {
        const qsizetype place = sql.indexOf(u"%s"_s);
        if (place < 0)
            break;
        sql.replace(place, 2, day.toString(dateFormat));
    }
    return sql;
}

int CAgendaMode::columnOf(const QDate &day) const
{
    const qint64 column = shownDay(0).daysTo(day);
    return column >= 0 && column < shownDays() ? int(column) : -1;
}

bool CAgendaMode::Fill(const QString &, RowList &rows, bool show)
{
    m_rowCount = 0;
    if (!listControl() || !database() || shownDays() <= 0)
        return false;
    if (show && host())
        host()->clearRowStyles();
    std::vector<HourItem> hourItems;
    std::vector<CEventRecord> spanning;
    const bool filled =
        fillTasks(rows, hourItems) && readTimedEvents(spanning, hourItems) && fillAllDayEvents(rows, spanning);
    m_rs.reset();
    if (!filled)
        return false;
    fillHours(rows, hourItems);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i]->setIndex(int(i));
    // Hundreds of thousands of overdue tasks: a row is drawn once it is shown.
    if (show)
        showRowsWhenRead(rows);
    return true;
}

bool CAgendaMode::fillTasks(RowList &rows, std::vector<HourItem> &hourItems)
{
    for (int d = 0; d < shownDays(); ++d) {
        // The reference day's column also lists every task that is overdue.
        const int kind = m_firstOffset + d == 0 ? TasksDueBy : TasksOfDay;
        const QString day = shownDay(d).toString(dateFormat);
        if (!database()->OpenRecordset(m_rs, queryFor(kind, shownDay(d))))
            return false;
        std::size_t position = 0;
        while (database()->Next(m_rs.get())) {
            const int minute = minuteOfDay(m_rs->GetField(taskDueTimeColumn));
            if (minute >= 0 && m_rs->GetField(taskQuandColumn) == day) {
                auto task = std::make_shared<CTaskRow>();
                task->LoadRow(*m_rs);
                hourItems.push_back({d, minute, minute / 60, minute / 60, 0, std::move(task)});
                continue;
            }
            CAgendaRow &row = rowAt(rows, position++, CAgendaRow::TaskRow);
            row.setCellKindAndColumn(CAgendaRow::TaskCells, d);
            row.LoadRow(*m_rs);
        }
    }
    return true;
}

bool CAgendaMode::readTimedEvents(std::vector<CEventRecord> &spanning, std::vector<HourItem> &hourItems)
{
    if (!database()->OpenRecordset(m_rs, queryFor(TimedEvents, shownDay(0), shownDay(shownDays() - 1))))
        return false;
    std::vector<HourItem> events;
    while (database()->Next(m_rs.get())) {
        CEventRecord event;
        if (!event.LoadRow(*m_rs) || event.dateText.isEmpty())
            continue;
        if (event.coversSeveralDays()) {
            if (event.lastDay() >= shownDay(0))
                spanning.push_back(std::move(event));
            continue;
        }
        const int column = columnOf(event.date.date());
        const int minute = minuteOfDay(event.time);
        if (column < 0 || minute < 0)
            continue;
        const qint64 length = event.lengthInMinutes();
        const int lastHour =
            length > 0 ? int(std::min<qint64>(hoursPerDay - 1, (minute + length - 1) / 60)) : minute / 60;
        events.push_back({column, minute, minute / 60, lastHour, 0, std::make_shared<CEventRecord>(event)});
    }
    // By time of day; at one time the events before the tasks.
    events.insert(events.end(), hourItems.begin(), hourItems.end());
    std::stable_sort(events.begin(), events.end(),
                     [](const HourItem &a, const HourItem &b) { return a.startMinute < b.startMinute; });
    hourItems = std::move(events);
    return true;
}

bool CAgendaMode::fillAllDayEvents(RowList &rows, const std::vector<CEventRecord> &spanning)
{
    const std::size_t first = rows.size();
    // An event of several days keeps one row over all its shown days.
    std::vector<const CEventRecord *> byStart;
    for (const CEventRecord &event : spanning)
        byStart.push_back(&event);
    std::stable_sort(byStart.begin(), byStart.end(), [](const CEventRecord *a, const CEventRecord *b) {
        return a->date.date() != b->date.date() ? a->date.date() < b->date.date() : a->time < b->time;
    });
    for (const CEventRecord *event : byStart) {
        const int from = std::max(0, int(shownDay(0).daysTo(event->date.date())));
        const int to = std::min(shownDays() - 1, int(shownDay(0).daysTo(event->lastDay())));
        std::size_t position = first;
        const auto isFree = [&](std::size_t at) {
            for (int d = from; d <= to; ++d)
                if (static_cast<CAgendaRow &>(*rows[at]).item(d))
                    return false;
            return true;
        };
        while (position < rows.size() && !isFree(position))
            ++position;
        CAgendaRow &row = rowAt(rows, position, CAgendaRow::AllDayRow);
        row.setCellKindAndColumn(CAgendaRow::EventCells, from);
        const int firstDay = int(shownDay(0).daysTo(event->date.date()));
        const int lastDay = int(shownDay(0).daysTo(event->lastDay()));
        for (int d = from; d <= to; ++d)
            row.setCell(d, *event, partAt(d, firstDay, lastDay));
    }
    for (int d = 0; d < shownDays(); ++d) {
        if (!database()->OpenRecordset(m_rs, queryFor(EventsOfDay, shownDay(d))))
            return false;
        const QString day = shownDay(d).toString(dateFormat);
        std::size_t position = first;
        while (database()->Next(m_rs.get())) {
            // The events of several days have their row already.
            if (!m_rs->GetField(eventTempsColumn).isEmpty() || m_rs->GetField(eventEndDayColumn) > day)
                continue;
            while (position < rows.size() && static_cast<CAgendaRow &>(*rows[position]).item(d))
                ++position;
            CAgendaRow &row = rowAt(rows, position++, CAgendaRow::AllDayRow);
            row.setCellKindAndColumn(CAgendaRow::EventCells, d);
            row.LoadRow(*m_rs);
        }
    }
    return true;
}

void CAgendaMode::fillHours(RowList &rows, std::vector<HourItem> &hourItems)
{
    // Each item takes the first parallel row free in all the hours it covers.
    std::array<std::array<std::vector<bool>, hoursPerDay>, CAgendaRow::cellCount> taken;
    std::array<int, hoursPerDay> lanes{};
    int lastItemHour = -1;
    for (HourItem &item : hourItems) {
        auto &hours = taken[std::size_t(item.column)];
        const auto isTaken = [&](int lane) {
            for (int hour = item.firstHour; hour <= item.lastHour; ++hour)
                if (lane < int(hours[std::size_t(hour)].size()) && hours[std::size_t(hour)][std::size_t(lane)])
                    return true;
            return false;
        };
        while (isTaken(item.lane))
            ++item.lane;
        for (int hour = item.firstHour; hour <= item.lastHour; ++hour) {
            std::vector<bool> &row = hours[std::size_t(hour)];
            if (int(row.size()) <= item.lane)
                row.resize(std::size_t(item.lane) + 1);
            row[std::size_t(item.lane)] = true;
            lanes[std::size_t(hour)] = std::max(lanes[std::size_t(hour)], item.lane + 1);
        }
        lastItemHour = std::max(lastItemHour, item.lastHour);
    }

    // Every hour up to the last item's flips the shade; rows are made for
    // the working hours and for the hours items cover.
    std::array<std::size_t, hoursPerDay> firstRow{};
    int shade = CAgendaRow::HourRow;
    const auto addHour = [&](int hour) {
        shade = flipped(shade);
        const int count = lanes[std::size_t(hour)];
        if (hour < firstWorkingHour && count == 0)
            return;
        firstRow[std::size_t(hour)] = rows.size();
        for (int lane = 0; lane < std::max(1, count); ++lane)
            appendEventRow(rows, 0, lane == 0 ? hourText(hour) : QString(), shade);
    };
    for (int hour = 0; hour <= lastItemHour; ++hour)
        addHour(hour);
    for (int hour = std::max(lastItemHour + 1, firstWorkingHour); hour <= lastWorkingHour; ++hour)
        addHour(hour);

    for (const HourItem &item : hourItems) {
        for (int hour = item.firstHour; hour <= item.lastHour; ++hour) {
            auto &row = static_cast<CAgendaRow &>(*rows[firstRow[std::size_t(hour)] + std::size_t(item.lane)]);
            row.setCell(item.column, *item.item, partAt(hour, item.firstHour, item.lastHour));
        }
    }
}

void CAgendaMode::DrawRow(int index, CListRow *row, bool insert)
{
    CRowStyleListCtrl *list = listControl();
    if (!list)
        return;
    auto *line = static_cast<CAgendaRow *>(row);
    const int listRow = placeRow(index, insert, QString(), ListImage::Blank);
    list->setCellText(listRow, 1, line->timeText);
    setRowStyle(listRow, RowStyle{400, 0, line->rowKind, false});
    for (int d = 0; d < shownDays(); ++d) {
        const int column = d + dayColumnStart;
        list->setCellText(listRow, column, line->displayText(d));
        // An empty cell keeps -1 and so passes no image index of its own.
        int image = -1;
        if (line->task(d))
            image = line->hasAlarm(d) ? ListImage::TaskWithAlarm : ListImage::Open;
        else if (line->event(d))
            image = line->hasAlarm(d) ? ListImage::Alarm : ListImage::Event;
        list->setCellImage(listRow, column, image);
    }
}

QString CAgendaMode::DescriptionText(const ListHit &)
{
    return QString();
}

bool CAgendaMode::setModeIndex(int index)
{
    static constexpr int dayCounts[] = {1, 5, 7};
    if (index < 0 || index > 2)
        return false;
    SetDays(dayCounts[index]);
    return true;
}

bool CAgendaMode::RunCommand(ListCommand command)
{
    switch (command) {
    case ListCommand::PreviousPeriod:
        return PreviousPeriod();
    case ListCommand::Today:
        return Today();
    case ListCommand::NextPeriod:
        return NextPeriod();
    default:
        return false;
    }
}

void CAgendaMode::SetDays(int n)
{
    const QDate today = CClock::today();
    if (m_referenceDay != today) {
        m_referenceDay = today;
        m_firstOffset = 0;
    }
    if (n == 5 || n == 7) {
        // Back to the Monday on or before the first shown day.
        const int weekday = shownDay(0).dayOfWeek(); // 1 Monday ... 7 Sunday
        m_firstOffset -= weekday - 1;
    }
    m_endOffset = m_firstOffset + n;
}

bool CAgendaMode::NextPeriod()
{
    // The 5-day view also moves by 7, so it goes from Monday to Monday.
    return move(shownDays() == 1 ? 1 : 7);
}

bool CAgendaMode::PreviousPeriod()
{
    return move(shownDays() == 1 ? -1 : -7);
}

// Both offsets shift together, so the number of days stays the same. The columns are set up before
// the reload because their titles carry the dates.
bool CAgendaMode::move(int days)
{
    m_firstOffset += days;
    m_endOffset += days;
    return SetUpColumns() && Refresh(true);
}

bool CAgendaMode::Today()
{
    StartAtToday(shownDays());
    return SetUpColumns() && Refresh(true);
}

void CAgendaMode::StartAtToday(int n)
{
    // An invalid date never equals today, so SetDays resets the first offset even if the reference
    // day was already today.
    m_referenceDay = QDate();
    SetDays(n);
}

void CAgendaMode::editTask(CAgendaRow &row, CTaskRow &task)
{
    // The dialog shows the task as stored now, and its OK writes only what
    // was changed in it.
    if (!database() || !task.reload(*database())) {
        Refresh(true);
        return;
    }
    CTaskRow before;
    before.CopyFrom(task);
    std::unique_ptr<CTaskDialog> dialog;
    {
        const CEditingScope editing(*this);
        dialog = CTaskDialog::run(&task, database(), listControl());
    }
    if (!dialog || !database())
        return;
    // The alarm row belongs to the step, so that its undo takes the alarm too.
    storeEdits(row, task, before, u"Edit task"_s, [&dialog] { dialog->writeAlarm(); });
}

void CAgendaMode::editEvent(CAgendaRow &row, CEventRecord &event)
{
    if (!database() || !event.reload(*database())) {
        Refresh(true);
        return;
    }
    CEventRecord before;
    before.CopyFrom(event);
    std::unique_ptr<CEventDialog> dialog;
    {
        const CEditingScope editing(*this);
        dialog = CEventDialog::run(&event, database(), listControl());
    }
    if (!database())
        return;
    if (!dialog) {
        // The dialog also ends this way when it deleted the event.
        Refresh(true);
        return;
    }
    storeEdits(row, event, before, u"Edit event"_s, [&dialog] { dialog->writeAlarm(); });
}

template<typename Record>
void CAgendaMode::storeEdits(CAgendaRow &row, Record &record, const Record &before, const QString &stepName,
                             const std::function<void()> &writeFirst)
{
    bool changed = false;
    const CRecordedChange step(*database(), stepName);
    if (writeFirst)
        writeFirst();
    if (!saveEdits(*database(), record, before, changed)) {
        // A file another program holds keeps the rows shown, which are what
        // it holds; a row deleted meanwhile goes with a reload.
        if (!database()->lastFailureWasBusy())
            Refresh(true);
        return;
    }
    if (changed || !fillsOneCell(record)) {
        Refresh(true);
        return;
    }
    DrawRow(row.index(), &row, false);
}

void CAgendaMode::CreateEvent(int column, const QString &timeText)
{
    const int day = column - dayColumnStart;
    CEventRecord event;
    event.date = QDateTime(shownDay(day >= 0 && day < shownDays() ? day : 0), QTime(0, 0));
    event.time = timeText;
    const CEditingScope editing(*this);
    const std::unique_ptr<CEventDialog> dialog = CEventDialog::run(&event, database(), listControl());
    if (!dialog || !database() || !dialog->storeNew(event))
        return;
    LoadWithFilter(filter());
    updateHeader(filter());
}

qint64 CAgendaMode::changeMark()
{
    return database() ? CTaskChanges::lastMark(*database()) : -1;
}

bool CAgendaMode::refreshWrittenTasks(qint64 mark)
{
    constexpr int mostTasksReadAlone = 200;
    QList<int> written;
    if (!database() || !CTaskChanges::writtenSince(*database(), mark, mostTasksReadAlone, written))
        return false;
    if (written.isEmpty())
        return true;

    // A written task that the agenda lists now may have entered it or moved.
    m_onlyTasks = u'(' + CTaskChanges::idCondition(written) + u')';
    RowList listed;
    std::vector<HourItem> inHours;
    const bool read = fillTasks(listed, inHours);
    m_onlyTasks.clear();
    m_rs.reset();
    // A task due at a time shares its hour's row with others; in the week
    // views the tasks below move up or down their day's column.
    if (!read || !inHours.empty() || (!listed.empty() && shownDays() != 1))
        return false;

    // Those shown before leave it, where they showed.
    const QSet<int> wanted(written.cbegin(), written.cend());
    QList<int> gone;
    for (const auto &row : rows()) {
        const auto *line = static_cast<const CAgendaRow *>(row.get());
        // The rows of the day's tasks hold tasks only: no cast has to find
        // that out for each of hundreds of thousands of overdue tasks.
        const bool taskRow = line->rowKind == CAgendaRow::TaskRow;
        for (int d = 0; d < shownDays(); ++d) {
            const CTaskRow *task = taskRow ? static_cast<const CTaskRow *>(line->item(d)) : line->task(d);
            if (!task || !wanted.contains(task->id))
                continue;
            if (!taskRow)
                return false;
            gone.append(line->index());
        }
    }
    if (gone.isEmpty() && listed.empty())
        return true;
    if (shownDays() != 1)
        return false;
    removeRows(gone);
    // Those listed now enter the day's tasks in the order the file's index
    // on the status and due day gives: by due day, then by task.
    for (auto &row : listed) {
        const CTaskRow *task = static_cast<const CAgendaRow &>(*row).task(0);
        if (!task)
            return false;
        const auto &shown = rows();
        const auto tasksEnd = std::find_if(shown.begin(), shown.end(), [](const std::unique_ptr<CListRow> &line) {
            return static_cast<const CAgendaRow &>(*line).rowKind != CAgendaRow::TaskRow;
        });
        const auto place = std::upper_bound(shown.begin(), tasksEnd, task,
                                            [](const CTaskRow *entering, const std::unique_ptr<CListRow> &line) {
                                                const CTaskRow *other = static_cast<const CAgendaRow &>(*line).task(0);
                                                return other
                                                    && std::pair(entering->dueDate.date(), entering->id)
                                                    < std::pair(other->dueDate.date(), other->id);
                                            });
        insertRow(int(place - shown.begin()), std::move(row));
    }
    return true;
}
