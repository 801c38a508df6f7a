#pragma once

#include "lists/clistmode.h"
#include "lists/creportrowsource.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CAgendaRow;
class CEventRecord;
class CTaskDialog;
class CTaskRow;

/// The day and week agenda: 1, 5 or 7 days side by side, one column per day.
/// Each column lists from the top the open tasks due that day (in the column
/// of the reference day also every overdue one), the day's all-day events
/// and events of several days (one row across the days they cover), and in
/// hour rows its timed events, each over the hours it covers, and the tasks
/// due at a time of day. Items that overlap in an hour take parallel rows
/// of it. Double clicks edit a cell's task or event, or create an event for
/// the cell's day and hour.
class CAgendaMode : public CListMode, public CReportRowSource
{
public:
    /// The queries of one fill, by the number BuildQuery takes.
    enum QueryKind {
        TasksOfDay = 0,  // open tasks due on one day
        EventsOfDay = 1, // events of one day (the all-day ones are used)
        TimedEvents = 2, // events with a time of day over the shown days, and
                         // the events of several days that cover one of them
        TasksDueBy = 3,  // open tasks due on or before one day
    };

    CAgendaMode();
    ~CAgendaMode() override;

    /// Shows the description of the clicked cell's task or event.
    void OnCellClick(ListHit &hit) override;
    void OnRowSelected(ListHit &hit) override;
    void OnHeaderClick(int column) override;
    /// Edits the cell's task or event; an empty event cell creates an event
    /// for its day at the row's hour (an all-day event outside hour rows).
    void OnRowDoubleClick(ListHit &hit) override;
    /// Creates an all-day event for the day column of the hit (the first
    /// shown day without a hit).
    void OnEmptyDoubleClick(ListHit *hit) override;
    /// "AGENDA_1", "AGENDA_5" or "AGENDA_7" by the number of shown days.
    QString Name() const override;
    /// The image column, "Time" and one column per shown day, which share
    /// the list's width; saved widths are never applied.
    bool SetUpColumns() override;
    /// Tasks, then all-day events and those of several days, then the hour
    /// rows of the timed events and tasks; the filter is not used. At most 2
    /// queries per shown day and one more.
    bool Fill(const QString &filter, RowList &rows, bool show) override;
    void DrawRow(int index, CListRow *row, bool insert) override;
    /// The statement of a query kind; each "%s" stands for a date "yyyy-MM-dd",
    /// in TimedEvents the first and the last shown day, twice.
    QString BuildQuery(const QString &filter, int kind) override;
    QString DescriptionText(const ListHit &hit) override;

    /// Index 0, 1 or 2 shows 1, 5 or 7 days.
    bool setModeIndex(int index) override;
    /// The previous period, today and the next period.
    bool RunCommand(ListCommand command) override;

    /// Shows n days (1, 5 or 7) around the position shown before: the week
    /// views start on the Monday on or before it. The reference day becomes
    /// today when the calendar day changed since it was set.
    void SetDays(int n);
    /// One day further in the day view, one week in the week views; the
    /// reference day stays.
    bool NextPeriod();
    bool PreviousPeriod();
    /// Back to today as the reference day, with the same number of days.
    bool Today();
    /// SetDays(n) with today as the reference day, whatever was shown before.
    void StartAtToday(int n);

    /// Opens the event dialog on a new event for list column column (the
    /// first shown day when it is not a day column) at timeText (empty for
    /// an all-day event) and stores it on OK.
    void CreateEvent(int column, const QString &timeText);

    /// The shown days.
    QList<QDate> reportDays() const override;

    int shownDays() const { return m_endOffset - m_firstOffset; }
    /// The reference day, invalid until the first SetDays.
    QDate referenceDay() const { return m_referenceDay; }
    int firstOffset() const { return m_firstOffset; }
    int endOffset() const { return m_endOffset; }
    /// The date of shown day d (0 for the first shown day).
    QDate shownDay(int d) const { return m_referenceDay.addDays(m_firstOffset + d); }
    /// The agenda row at list row index, null when there is none.
    CAgendaRow *agendaRow(int index) const;

protected:
    CListMode &reportedList() override { return *this; }
    /// The mark of the task journal.
    qint64 changeMark() override;
    /// The written tasks that neither show nor are to show change nothing;
    /// in the day view those that leave the day are taken out and those that
    /// enter it (due on a day, not at a time) are put in their place. Any
    /// other change of a task needs the whole agenda read again.
    bool refreshWrittenTasks(qint64 mark) override;

private:
    struct HourItem;

    bool move(int days);
    QString queryFor(int kind, const QDate &from, const QDate &to = QDate());
    /// The shown day column of day, -1 when it is not shown.
    int columnOf(const QDate &day) const;
    /// The task rows; the tasks due at a time of day of their column's day
    /// go to hourItems instead.
    bool fillTasks(RowList &rows, std::vector<HourItem> &hourItems);
    /// Reads the events of several days into spanning and the timed ones of
    /// a day into hourItems.
    bool readTimedEvents(std::vector<CEventRecord> &spanning, std::vector<HourItem> &hourItems);
    bool fillAllDayEvents(RowList &rows, const std::vector<CEventRecord> &spanning);
    void fillHours(RowList &rows, std::vector<HourItem> &hourItems);
    void editTask(CAgendaRow &row, CTaskRow &task);
    void editEvent(CAgendaRow &row, CEventRecord &event);
    /// Stores what the dialog changed in record, as one undo step named
    /// stepName, and shows the result.
    template<typename Record>
    /// Saves the edits in one recorded step; writeFirst writes what the dialog left to write.
    void storeEdits(CAgendaRow &row, Record &record, const Record &before, const QString &stepName,
                    const std::function<void()> &writeFirst = {});
    /// The dialogs, each behind one call: true when closed with OK.

    /// A condition on tTache that the task queries add while set.
    QString m_onlyTasks;
    QDate m_referenceDay;
    int m_firstOffset = 0;
    int m_endOffset = 0;
};
