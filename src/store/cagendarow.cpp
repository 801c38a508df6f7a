/*
 * Holds the items of one agenda line, copies and compares them, and turns each into the text for
 * the grid or for print. LoadRow and SaveRow work on the column last chosen through
 * setCellKindAndColumn, so that call comes first; setCell takes its own column. The texts, IDs and
 * alarm flags reach an item through task and event, which rely on item to check the column.
 * Because the cells own their items, a row is duplicated item by item.
 */
#include "cagendarow.h"

#include "store/ceventrecord.h"
#include "store/ctaskrow.h"

#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

const QString arrow = u"\u2192"_s;
const QString bar = u"\u2502 "_s;

// The item must be a CTaskRow or a CEventRecord: whatever is not exactly a CTaskRow gets a
// CEventRecord as its copy, which CopyFrom then fills.
std::unique_ptr<CListRow> copyOf(const CListRow &item)
{
    std::unique_ptr<CListRow> copy = typeid(item) == typeid(CTaskRow)
        ? std::unique_ptr<CListRow>(std::make_unique<CTaskRow>())
        : std::make_unique<CEventRecord>();
    copy->CopyFrom(item);
    return copy;
}

} // namespace

CAgendaRow::CAgendaRow() = default;

CAgendaRow::~CAgendaRow() = default;

bool CAgendaRow::Equals(const CListRow &other) const
{
    const auto &o = static_cast<const CAgendaRow &>(other);
    if (timeText != o.timeText || rowKind != o.rowKind)
        return false;
    for (int column = 0; column < cellCount; ++column) {
        const CListRow *mine = m_cells[column].item.get();
        const CListRow *theirs = o.m_cells[column].item.get();
        if (!mine || !theirs) {
            if (mine != theirs)
                return false;
            continue;
        }
        // The classes are matched first, so an item's Equals only meets an item of its own class.
        // Display texts, the cell kind and the current column take no part in the result.
        if (typeid(*mine) != typeid(*theirs) || !mine->Equals(*theirs)
            || m_cells[column].part != o.m_cells[column].part)
            return false;
    }
    return true;
}

void CAgendaRow::CopyFrom(const CListRow &other)
{
    const auto &o = static_cast<const CAgendaRow &>(other);
    timeText = o.timeText;
    rowKind = o.rowKind;
    cellKind = o.cellKind;
    currentColumn = o.currentColumn;
    for (int column = 0; column < cellCount; ++column) {
        Cell &cell = m_cells[column];
        const Cell &source = o.m_cells[column];
        cell.item = source.item ? copyOf(*source.item) : nullptr;
        cell.displayText = source.displayText;
        cell.part = source.part;
    }
}

std::unique_ptr<CListRow> CAgendaRow::makeItem() const
{
    switch (cellKind) {
    case TaskCells:
        return std::make_unique<CTaskRow>();
    case EventCells:
        return std::make_unique<CEventRecord>();
    default:
        return nullptr;
    }
}

bool CAgendaRow::LoadRow(const CGenRecordSet &rs)
{
    if (!isColumn(currentColumn))
        return false;
    Cell &cell = m_cells[currentColumn];
    // The old item goes before the new one is read, so a failed load does not bring it back. With
    // NoCells makeItem gives null: the cell ends up empty and the load fails.
    cell.item = makeItem();
    cell.part = WholeItem;
    return cell.item && cell.item->LoadRow(rs);
}

void CAgendaRow::setCell(int column, const CListRow &item, int part)
{
    if (!isColumn(column))
        return;
    Cell &cell = m_cells[column];
    cell.item = copyOf(item);
    cell.part = part;
}

int CAgendaRow::cellPart(int column) const
{
    return isColumn(column) && m_cells[column].item ? m_cells[column].part : WholeItem;
}

// With "Trip" as whole and an end time of 17:00, the parts in an AllDayRow read "Trip →", "→ Trip
// →" and "→ Trip (until 17:00)". In other rows the first part is whole unchanged and the later
// ones read "│ Trip". Middle and last parts start from the bare event text, so a time held in
// whole is not repeated there.
QString CAgendaRow::partText(int column, const CEventRecord &event, const QString &whole) const
{
    switch (cellPart(column)) {
    case FirstPart:
        return rowKind == AllDayRow ? QString(whole + u' ' + arrow) : whole;
    case MiddlePart:
        if (rowKind != AllDayRow)
            return bar + event.eventText;
        return arrow + u' ' + event.eventText + u' ' + arrow;
    case LastPart:
        if (rowKind != AllDayRow)
            return bar + event.eventText;
        return arrow + u' ' + event.eventText
            + (event.endTime.isEmpty() ? QString() : QString(u" (until "_s + event.endTime + u')'));
    default:
        return whole;
    }
}

bool CAgendaRow::SaveRow(CGenDatabase &db, bool &changed, bool isNew)
{
    // Cleared first, so an empty cell or a column still at -1 reports no change along with the
    // failure.
    changed = false;
    CListRow *saved = item(currentColumn);
    return saved && saved->SaveRow(db, changed, isNew);
}

void CAgendaRow::setCellKindAndColumn(int kind, int column)
{
    // A column out of range leaves the earlier kind in place too, so kind and column stay a pair.
    if (!isColumn(column))
        return;
    cellKind = kind;
    currentColumn = column;
}

QString CAgendaRow::displayText(int column)
{
    if (!isColumn(column))
        return QString();
    Cell &cell = m_cells[column];
    // The item's own text first: a narrow day cuts what follows.
    if (const CTaskRow *t = task(column)) {
        cell.displayText = t->taskText + u" ("_s + t->nickname + u" - "_s + t->projectName + u')';
    } else if (const CEventRecord *e = event(column)) {
        // A part of several days starts at its time; one day's event shows its span.
        const QString when = e->coversSeveralDays() ? e->time : e->spanText();
        cell.displayText =
            partText(column, *e,
                     e->time.isEmpty() ? e->eventText : e->eventText + u" ("_s + e->nickname + u" - "_s + when + u')');
    }
    return cell.displayText;
}

QString CAgendaRow::printText(int column) const
{
    if (const CTaskRow *t = task(column))
        return t->taskText + u" ("_s + t->projectName + u')';
    if (const CEventRecord *e = event(column)) {
        const QString when = e->coversSeveralDays() ? e->time : e->spanText();
        return partText(column, *e, e->time.isEmpty() ? e->eventText : u'(' + when + u") "_s + e->eventText);
    }
    return QString();
}

bool CAgendaRow::hasAlarm(int column) const
{
    if (const CTaskRow *t = task(column))
        return t->alarmId != 0;
    if (const CEventRecord *e = event(column))
        return e->alarmId != 0;
    return false;
}

int CAgendaRow::itemId(int column) const
{
    if (const CTaskRow *t = task(column))
        return t->id;
    if (const CEventRecord *e = event(column))
        return e->id;
    return 0;
}

CListRow *CAgendaRow::item(int column) const
{
    return isColumn(column) ? m_cells[column].item.get() : nullptr;
}

CTaskRow *CAgendaRow::task(int column) const
{
    // The cast of a null item gives null, so callers need no check of their own for an empty cell
    // or a column out of range.
    return dynamic_cast<CTaskRow *>(item(column));
}

CEventRecord *CAgendaRow::event(int column) const
{
    return dynamic_cast<CEventRecord *>(item(column));
}
