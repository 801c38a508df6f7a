// Items that cover more than one cell of the agenda grid: timed events over
// the hours they cover, side by side where they overlap, events of several
// days on each of their days, and tasks due at a time of day in its hour.
#include "agendafixture.h"

#include "qstringprinter.h"
#include "store/cagendarow.h"
#include "store/ceventrecord.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

class AgendaSpanTest : public AgendaTest
{
protected:
    void addEnd(int event, const QDate &lastDay, const QString &endTime)
    {
        file.exec(u"INSERT INTO tEventEnd (Event, Jour, Temps) VALUES (%1, '%2', '%3')"_s.arg(event)
                      .arg(lastDay.toString(u"yyyy-MM-dd"_s), endTime));
    }

    void addDueTime(int task, const QString &time)
    {
        file.exec(u"INSERT INTO tTacheDue (Tache, Temps) VALUES (%1, '%2')"_s.arg(task).arg(time));
    }

    /// Where item id is in day column day: "time text:part" for each row
    /// that holds it, the time text of a later row of an hour empty.
    QStringList cellsOf(int id, int day) const
    {
        QStringList cells;
        for (int row = 0; row < list.rowCount(); ++row) {
            const CAgendaRow *line = mode.agendaRow(row);
            if (line && line->itemId(day) == id)
                cells.append(u"%1:%2"_s.arg(line->rowKind == CAgendaRow::AllDayRow ? u"all day"_s : line->timeText)
                                 .arg(line->cellPart(day)));
        }
        return cells;
    }

    int rowOf(const QString &time) const { return int(timeTexts().indexOf(time)); }
};

constexpr int whole = CAgendaRow::WholeItem;
constexpr int first = CAgendaRow::FirstPart;
constexpr int middle = CAgendaRow::MiddlePart;
constexpr int last = CAgendaRow::LastPart;

} // namespace

TEST_F(AgendaSpanTest, ATimedEventCoversItsHoursAndOverlapsTakeParallelRows)
{
    addEvent(1, wednesday, u"10:00"_s, u"Meeting"_s);
    addEnd(1, wednesday, u"11:30"_s);
    addEvent(2, wednesday, u"11:00"_s, u"Call"_s);
    addEnd(2, wednesday, u"12:00"_s);
    addEvent(3, wednesday, u"12:00"_s, u"Lunch"_s);
    addEvent(4, wednesday, u"13:00"_s, u"Workshop"_s);
    addEnd(4, wednesday, u"15:00"_s);
    addEvent(5, wednesday, u"14:30"_s, u"Break"_s);
    show(5);

    const auto row = [](int hour, int part) { return u"%1:00:%2"_s.arg(hour, 2, 10, QChar(u'0')).arg(part); };
    EXPECT_EQ(cellsOf(1, 2), (QStringList{row(10, first), row(11, last)}));
    // The call starts in the meeting's second hour: it takes the next row of it.
    EXPECT_EQ(cellsOf(2, 2), (QStringList{u":%1"_s.arg(whole)}));
    EXPECT_EQ(cellsOf(3, 2), (QStringList{row(12, whole)}));
    // An end on the hour ends in the hour before.
    EXPECT_EQ(cellsOf(4, 2), (QStringList{row(13, first), row(14, last)}));
    EXPECT_EQ(cellsOf(5, 2), (QStringList{u":%1"_s.arg(whole)}));
    const int eleven = rowOf(u"11:00"_s);
    EXPECT_EQ(timeTexts().mid(eleven, 3), (QStringList{u"11:00"_s, QString(), u"12:00"_s}));
    EXPECT_EQ(list.cellText(rowOf(u"10:00"_s), 4), u"Meeting (AS - 10:00\u201311:30)"_s);
    EXPECT_EQ(list.cellText(eleven, 4), u"\u2502 Meeting"_s);
    EXPECT_EQ(list.cellText(eleven + 1, 4), u"Call (AS - 11:00\u201312:00)"_s);
    // The later row of an hour keeps its shade.
    EXPECT_EQ(rowKinds()[std::size_t(eleven + 1)], rowKinds()[std::size_t(eleven)]);
    // The agenda report prints the span and the parts.
    EXPECT_EQ(mode.agendaRow(rowOf(u"10:00"_s))->printText(2), u"(10:00\u201311:30) Meeting"_s);
    EXPECT_EQ(mode.agendaRow(eleven)->printText(2), u"\u2502 Meeting"_s);
}

TEST_F(AgendaSpanTest, AnEventOfSeveralDaysIsDrawnOnEachDayInOneRow)
{
    const QDate monday = wednesday.addDays(-2);
    addEvent(1, monday, QString(), u"Conference"_s);
    addEnd(1, monday.addDays(4), QString());
    addEvent(2, wednesday, QString(), u"Birthday"_s);
    addEvent(3, monday.addDays(3), u"22:00"_s, u"Night shift"_s);
    addEnd(3, monday.addDays(4), u"06:00"_s);
    // Ending at midnight, an event lasts its day.
    addEvent(4, monday.addDays(1), u"20:00"_s, u"Party"_s);
    addEnd(4, monday.addDays(2), u"00:00"_s);
    show(5);

    for (int day = 0; day < 5; ++day)
        EXPECT_EQ(cellsOf(1, day),
                  QStringList{u"all day:%1"_s.arg(day == 0       ? first
                                                      : day == 4 ? last
                                                                 : middle)})
            << day;
    EXPECT_EQ(cellsOf(2, 2), QStringList{u"all day:%1"_s.arg(whole)});
    EXPECT_EQ(cellsOf(3, 3), QStringList{u"all day:%1"_s.arg(first)});
    EXPECT_EQ(cellsOf(3, 4), QStringList{u"all day:%1"_s.arg(last)});
    EXPECT_EQ(cellsOf(4, 1),
              (QStringList{u"20:00:%1"_s.arg(first), u"21:00:%1"_s.arg(middle), u"22:00:%1"_s.arg(middle),
                           u"23:00:%1"_s.arg(last)}));
    EXPECT_TRUE(cellsOf(4, 2).isEmpty());
    const QStringList mondayColumn = columnTexts(2);
    const QStringList thursdayColumn = columnTexts(5);
    const QStringList fridayColumn = columnTexts(6);
    EXPECT_EQ(mondayColumn[0], u"Conference \u2192"_s);
    EXPECT_EQ(columnTexts(4)[0], u"\u2192 Conference \u2192"_s);
    EXPECT_EQ(fridayColumn[0], u"\u2192 Conference"_s);
    EXPECT_EQ(columnTexts(4)[1], u"Birthday"_s);
    EXPECT_EQ(thursdayColumn[1], u"Night shift (AS - 22:00) \u2192"_s);
    EXPECT_EQ(fridayColumn[1], u"\u2192 Night shift (until 06:00)"_s);

    // The next week starts after the conference; a week that starts in the
    // middle of an event shows it from its first day.
    ASSERT_TRUE(mode.NextPeriod());
    for (int day = 0; day < 5; ++day)
        EXPECT_TRUE(cellsOf(1, day).isEmpty()) << day;
    setToday(monday.addDays(3));
    mode.StartAtToday(1);
    ASSERT_TRUE(mode.Activate());
    EXPECT_EQ(cellsOf(1, 0), QStringList{u"all day:%1"_s.arg(middle)});
}

TEST_F(AgendaSpanTest, ATaskDueAtATimeStandsInItsHour)
{
    addTask(1, u"2026-12-16"_s, u"Send the report"_s);
    addDueTime(1, u"17:00"_s);
    addTask(2, u"2026-12-17"_s, u"Call back"_s);
    addDueTime(2, u"09:15"_s);
    addTask(3, u"2026-12-10"_s, u"Overdue at a time"_s);
    addDueTime(3, u"08:00"_s);
    addTask(4, u"2026-12-16"_s, u"No time"_s);
    addEvent(11, wednesday, u"17:00"_s, u"Meeting"_s);
    show(5);

    EXPECT_EQ(cellsOf(1, 2), (QStringList{u":%1"_s.arg(whole)}));
    EXPECT_EQ(cellsOf(2, 3), (QStringList{u"09:00:%1"_s.arg(whole)}));
    // Overdue tasks stay with the tasks at the top of today's column.
    EXPECT_EQ(cellsOf(3, 2), (QStringList{u":%1"_s.arg(whole)}));
    EXPECT_EQ(mode.agendaRow(0)->rowKind, int(CAgendaRow::TaskRow));
    QStringList topTasks = columnTexts(4).mid(0, 2);
    topTasks.sort();
    EXPECT_EQ(topTasks, (QStringList{u"No time (AS - House)"_s, u"Overdue at a time (AS - House)"_s}));
    const int five = rowOf(u"17:00"_s);
    EXPECT_EQ(list.cellText(five, 4), u"Meeting (AS - 17:00)"_s);
    EXPECT_EQ(list.cellText(five + 1, 4), u"Send the report (AS - House)"_s);
    EXPECT_EQ(list.cellImage(five + 1, 4), 5);

    // Clicking the task's cell shows the task's description.
    description.loads.clear();
    ListHit hit{five + 1, 4, -1};
    mode.OnCellClick(hit);
    EXPECT_EQ(description.loads,
              QStringList{u"SELECT tTache.[ID], tTache.[Description] FROM tTache WHERE tTache.[ID] = 1"_s});
}

TEST_F(AgendaSpanTest, EditingAnyPartOfAnEventEditsTheEventAndRedrawsEveryPart)
{
    const QDate monday = wednesday.addDays(-2);
    addEvent(1, monday, QString(), u"Conference"_s);
    addEnd(1, monday.addDays(4), QString());
    show(5);
    const int dialogs = withDialogs(
        [&] {
            ListHit hit{0, 4, -1};
            mode.OnRowDoubleClick(hit);
        },
        [](QDialog &dialog) {
            control<QLineEdit>(dialog, u"eventText"_s)->setText(u"Summit"_s);
            control<QPushButton>(dialog, u"ok"_s)->click();
        });
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(file.value(u"SELECT Event FROM tEvent WHERE ID = 1"_s), u"Summit"_s);
    EXPECT_EQ(file.value(u"SELECT Jour FROM tEventEnd WHERE Event = 1"_s), monday.addDays(4).toString(u"yyyy-MM-dd"_s));
    EXPECT_EQ(columnTexts(2)[0], u"Summit \u2192"_s);
    EXPECT_EQ(columnTexts(6)[0], u"\u2192 Summit"_s);
}
