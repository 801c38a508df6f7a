#pragma once

#include "store/clistrow.h"

#include <QString>

#include <array>
#include <memory>

class CEventRecord;
class CTaskRow;

/// One line of the day and week agenda: a time text and one cell per shown
/// day. The cells of a row all hold tasks or all hold events; each cell owns
/// its item. Cell operations on a column outside 0..6 do nothing and give
/// no item, 0 or an empty text.
class CAgendaRow : public CListRow
{
public:
    static constexpr int cellCount = 7;

    enum RowKind {
        NewRow = -1,
        TaskRow = 1,
        HourRow = 2,       // hour rows and their continuation rows, in two
        HourRowShaded = 3, // alternating shades
        AllDayRow = 4,
    };
    enum CellKind { NoCells = 0, TaskCells = 1, EventCells = 2 };
    /// Which part of its item a cell shows: an item covering several hour
    /// rows or days has a cell in each, its first, middle ones and last.
    enum CellPart { WholeItem = 0, FirstPart = 1, MiddlePart = 2, LastPart = 3 };

    CAgendaRow();
    ~CAgendaRow() override;

    /// Same time text and row kind, and cell by cell the same items.
    bool Equals(const CListRow &other) const override;
    void CopyFrom(const CListRow &other) override;
    /// Replaces the item of the current column by a new one of the row's
    /// cell kind, loaded from the current row of rs; the cell shows it whole.
    bool LoadRow(const CGenRecordSet &rs) override;
    /// Puts a copy of item (a task or an event) into cell column, showing
    /// part of it.
    void setCell(int column, const CListRow &item, int part = WholeItem);
    /// The part of its item cell column shows, WholeItem for an empty cell.
    int cellPart(int column) const;
    /// Saves the item of the current column; fails when that cell is empty.
    bool SaveRow(CGenDatabase &db, bool &changed, bool isNew) override;

    /// Sets the cell kind and the column the next load or save addresses;
    /// nothing changes when column is outside 0..6.
    void setCellKindAndColumn(int kind, int column);

    /// The text the grid shows for the cell, which is also kept as the
    /// cell's display text: "task (nickname - project)" for a task, the
    /// event text or "event (nickname - hh:mm)" ("hh:mm–hh:mm" with an end)
    /// for an event. A part of an event of several days reads "event →",
    /// "→ event →" and "→ event"; the later hour rows of an event "│ event".
    QString displayText(int column);
    /// The text the agenda report prints for the cell: "task (project)" for
    /// a task, the event text or "(hh:mm) event" for an event, its parts
    /// marked as in displayText.
    QString printText(int column) const;
    bool hasAlarm(int column) const;
    /// The task or event ID of the cell, 0 for an empty cell.
    int itemId(int column) const;
    CListRow *item(int column) const;
    /// The cell's item as a task or event, null when the cell holds none of that kind.
    CTaskRow *task(int column) const;
    CEventRecord *event(int column) const;

    QString timeText;
    int rowKind = NewRow;
    int cellKind = NoCells;
    int currentColumn = -1;

private:
    struct Cell {
        std::unique_ptr<CListRow> item;
        QString displayText;
        int part = WholeItem;
    };

    /// The event's text marked as the part of it that cell column shows;
    /// whole is its text when the cell shows all of it.
    QString partText(int column, const CEventRecord &event, const QString &whole) const;

    static bool isColumn(int column) { return column >= 0 && column < cellCount; }
    std::unique_ptr<CListRow> makeItem() const;

    std::array<Cell, cellCount> m_cells;
};
