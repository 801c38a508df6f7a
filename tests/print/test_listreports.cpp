// The reports of the four lists, printed from the list modes into PDF files
// and read back, with the work tables they are printed from.
#include "listreportfixture.h"

#include "agenda/cagendamode.h"
#include "lists/clistmode.h"
#include "print/cprintdestination.h"
#include "print/listreports.h"
#include "localnames.h"

#include <QPrinter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Home (with Garden below it) and Work, with open, done and marked tasks.
class TaskReports : public ListReports
{
protected:
    // The IDs are kept because the tests compare them with the work tables. The lawn is the one
    // open task without a due date and the one that belongs to AB, which sets it apart in both
    // order and text.
    TaskReports()
    {
        home = addProject(u"Home"_s);
        garden = addProject(u"Garden"_s, home);
        work = addProject(u"Work"_s);
        tap = addTask(home, 1, u"Fix the tap"_s, 1, 1, u"2024-06-10"_s, u"Kitchen, left side"_s);
        lawn = addTask(garden, 2, u"Mow the lawn"_s, 2, 1, {}, {}, ab);
        invoice = addTask(work, 1, u"Send the invoice"_s, 2, 1, u"2024-06-11"_s);
        addTask(work, 2, u"Old report"_s, 2, 2);
        addTask(home, 3, u"Broken chair"_s, 2, 3);
    }

    int home = 0;
    int garden = 0;
    int work = 0;
    int tap = 0;
    int lawn = 0;
    int invoice = 0;
};

TEST_F(TaskReports, TodoReportPrintsOpenTasksOfEveryProjectWhileTheListShowsOne)
{
    open();
    ASSERT_TRUE(pane.ShowMode(ListModeId::Todo, 0));
    // Selecting Garden narrows the list to the lawn, while the report below must still cover the
    // tasks of Home and Work.
    ASSERT_TRUE(tree.SelectProject(garden));
    const QStringList shownBefore = shownLines();
    ASSERT_EQ(shownBefore.size(), 1);

    ASSERT_TRUE(printShown());
    // The outer heading is the top project and the inner one the path of the project, so Home and
    // Work appear twice. Garden shares the outer heading of Home and adds only its own path.
    // Priority 1 is printed as "++" and priority 2 without a mark.
    EXPECT_EQ(pdfLines(pdfPath()),
              QStringList({
                  u"Home"_s,
                  u"Home"_s,
                  u"++ 2024-06-10 JD 1 Fix the tap"_s,
                  u"Kitchen, left side"_s,
                  u"Home\\Garden"_s,
                  u"AB 2 Mow the lawn"_s,
                  u"Work"_s,
                  u"Work"_s,
                  u"2024-06-11 JD 1 Send the invoice"_s,
              }));
    EXPECT_EQ(pdfTitle(pdfPath()), u"ToDo: "_s + data.path());
    // One row per open task in the order of the list while printing: by
    // project, the tasks with a due date first.
    EXPECT_EQ(data.value(u"SELECT group_concat(tIndex || '/' || Projet || '/' || upProjet, ';') FROM "
                         "(SELECT * FROM tPrintTodo ORDER BY ID)"_s),
              u"%1/Home/Home;%2/Work/Work;%3/Home\\Garden/Home"_s.arg(tap).arg(invoice).arg(lawn));
    // Printing reads more rows than the narrowed list showed, so this checks that the one row of
    // Garden is back afterwards.
    EXPECT_EQ(shownLines(), shownBefore);
}

TEST_F(TaskReports, LowestPriorityIsPrintedOnlyWithPrintLow)
{
    // One row of priority 3 for each of the two lists. The rows beside them have other priorities
    // and must be printed with either setting.
    addTask(garden, 4, u"Weed the path"_s, 3);
    addLogRow(work, 7, u"Filed the taxes"_s, 1, u"2024-05-02"_s);
    addLogRow(garden, 5, u"Raked the leaves"_s, 3, u"2024-05-03"_s);
    open();
    struct Case {
        ListModeId mode;
        int printLow;
        const char16_t *lowLine; // the task of priority 3, printed with its mark
        const char16_t *table;
        int rows;
    };
    const Case cases[] = {
        {ListModeId::Todo, 1, u"- JD 4 Weed the path", u"tPrintTodo", 4},
        {ListModeId::Todo, 0, u"- JD 4 Weed the path", u"tPrintTodo", 3},
        {ListModeId::Log, 1, u"- 2024-05-03 JD 5 Raked the leaves", u"tPrint", 2},
        {ListModeId::Log, 0, u"- 2024-05-03 JD 5 Raked the leaves", u"tPrint", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", PrintLow " << c.printLow);
        appState().options.printLow = c.printLow;
        ASSERT_TRUE(print(c.mode));
        EXPECT_EQ(pdfLines(pdfPath()).contains(QString::fromUtf16(c.lowLine)), c.printLow == 1);
        // The count shows that a row of low priority never reaches the work table, and is not
        // merely passed over while drawing.
        EXPECT_EQ(data.intValue(u"SELECT count(*) FROM "_s + QString::fromUtf16(c.table)), c.rows);
    }
}

TEST_F(TaskReports, LogReportPrintsDoneTasksByProject)
{
    addLogRow(work, 7, u"Filed the taxes"_s, 1, u"2024-05-02"_s);
    addLogRow(garden, 5, u"Raked the leaves"_s, 2, u"2024-05-03"_s, ab);
    addLogRow(garden, 4, u"Cut the hedge"_s, 2, u"2024-05-01"_s);
    open();
    ASSERT_TRUE(print(ListModeId::Log));
    // The log list reads no top project: the outer heading stays empty.
    EXPECT_EQ(pdfLines(pdfPath()),
              QStringList({
                  u"Garden"_s,
                  u"2024-05-01 JD 4 Cut the hedge"_s,
                  u"2024-05-03 AB 5 Raked the leaves"_s,
                  u"Work"_s,
                  u"++ 2024-05-02 JD 7 Filed the taxes"_s,
              }));
    EXPECT_EQ(pdfTitle(pdfPath()), u"Log: "_s + data.path());
}

TEST_F(ListReports, LongProjectPathPrintsItsEndFromASeparator)
{
    // 20 + 1 + 21 + 1 + 17 = 60 characters.
    const int top = addProject(u"Household admin 2024"_s);
    const int middle = addProject(u"Garden and greenhouse"_s, top);
    const int leaf = addProject(u"Vegetable beds 20"_s, middle);
    addTask(leaf, 1, u"Sow the carrots"_s);
    open();
    ASSERT_TRUE(print(ListModeId::Todo));
    // The first name is dropped whole instead of being cut in the middle, which leaves 3 + 1 + 21
    // + 1 + 17 = 43 characters. The separator after the dots shows that something stood before it.
    const QString end = u"...\\Garden and greenhouse\\Vegetable beds 20"_s;
    // The path is already shortened in the work table, so the report only draws what it finds
    // there.
    EXPECT_EQ(data.value(u"SELECT Projet FROM tPrintTodo"_s), end);
    // The outer heading comes from the top project and still carries its full name, so the dropped
    // part can be read one line above.
    EXPECT_EQ(pdfLines(pdfPath()).mid(0, 2), QStringList({u"Household admin 2024"_s, end}));
}

TEST_F(ListReports, EventReportPrintsEventsUnderTheirDay)
{
    // The later event of the day is added first, so a report in the order of the inserts would
    // fail.
    addEvent(u"2024-06-10"_s, u"14:30"_s, u"Architect"_s, {}, ab);
    addEvent(u"2024-06-10"_s, u"09:00"_s, u"Dentist"_s, u"Bring the card"_s);
    addEvent(u"2024-06-12"_s, QString(), u"Holiday"_s);
    open();
    ASSERT_TRUE(print(ListModeId::AllEvents));
    EXPECT_EQ(pdfLines(pdfPath()),
              QStringList({
                  localNames(u"Mon, 10.Jun.2024"_s),
                  u"09:00 JD Dentist"_s,
                  u"Bring the card"_s,
                  u"14:30 AB Architect"_s,
                  localNames(u"Wed, 12.Jun.2024"_s),
                  u"JD Holiday"_s,
              }));
    EXPECT_EQ(pdfTitle(pdfPath()), u"Agenda: "_s + data.path());
    // The IDs of the work table count from 1 in list order and are not those of tEvent: the
    // dentist was stored second and gets 1. The holiday has no time, hence the two slashes in a
    // row.
    EXPECT_EQ(data.value(u"SELECT group_concat(ID || '/' || Jour || '/' || Temps || '/' || Event, ';') FROM "
                         "(SELECT * FROM tPrintAgenda ORDER BY ID)"_s),
              localNames(u"1/Mon, 10.Jun.2024/09:00/Dentist;2/Mon, 10.Jun.2024/14:30/Architect;"
                         "3/Wed, 12.Jun.2024//Holiday"_s));
}

TEST_F(ListReports, EventReportsPrintTheEndOfAnEvent)
{
    const int meeting = addEvent(u"2024-06-10"_s, u"10:00"_s, u"Meeting"_s);
    const int conference = addEvent(u"2024-06-11"_s, QString(), u"Conference"_s);
    // The meeting ends on its own day at a given time, the conference two days later without one.
    // The list report therefore writes a time after "until" for the first and a date for the
    // second.
    data.exec(u"INSERT INTO tEventEnd (Event, Jour, Temps) VALUES (%1, '2024-06-10', '11:30'), "
              "(%2, '2024-06-13', '')"_s.arg(meeting)
                  .arg(conference));
    open();
    ASSERT_TRUE(print(ListModeId::AllEvents));
    EXPECT_EQ(pdfLines(pdfPath()),
              QStringList({
                  localNames(u"Mon, 10.Jun.2024"_s),
                  u"10:00 JD Meeting (until 11:30)"_s,
                  localNames(u"Tue, 11.Jun.2024"_s),
                  u"JD Conference (until 2024-06-13)"_s,
              }));
    // The agenda prints the span and each day of the conference.
    ASSERT_TRUE(print(ListModeId::Agenda, 1));
    const QString words = pdfWords(pdfPath());
    // The conference runs from 11 to 13 June and fills three cells: the arrow follows the text on
    // the first day, stands on both sides on the second and comes before the text on the last.
    for (const QString &cell : {u"(10:00\u201311:30) Meeting"_s, u"Conference \u2192"_s, u"\u2192 Conference \u2192"_s,
                                u"\u2192 Conference"_s})
        EXPECT_TRUE(words.contains(cell)) << cell.toStdString() << words.toStdString();
}

TEST_F(ListReports, EventWithoutReadableDateIsPrintedWithoutOne)
{
    addEvent(u"2024-06-12"_s, QString(), u"Holiday"_s);
    addEvent(u"soon"_s, QString(), u"Someday"_s);
    open();
    ASSERT_TRUE(print(ListModeId::AllEvents));
    // A null and an empty QString compare equal, so this holds for either form of an empty day.
    EXPECT_EQ(data.value(u"SELECT Jour FROM tPrintAgenda WHERE Event = 'Someday'"_s), QString());
    // The event is not dropped for its unreadable day: it is printed last, and no heading is drawn
    // for it.
    EXPECT_EQ(pdfLines(pdfPath()), QStringList({localNames(u"Wed, 12.Jun.2024"_s), u"JD Holiday"_s, u"JD Someday"_s}));
}

TEST_F(ListReports, AgendaWithoutEventsPrintsNothingAfterTheDialog)
{
    const int event = addEvent(u"2024-06-10"_s, u"09:00"_s, u"Dentist"_s);
    open();
    // This first print leaves a row in the work table, so the second one must clear it and cannot
    // pass merely because the table was empty from the start.
    ASSERT_TRUE(print(ListModeId::AllEvents));
    ASSERT_EQ(data.intValue(u"SELECT count(*) FROM tPrintAgenda"_s), 1);
    data.exec(u"DELETE FROM tEvent WHERE ID = %1"_s.arg(event));
    // Without this the PDF of the first print would still be there, and pdfWritten() would say
    // nothing about the second.
    QFile::remove(pdfPath());

    int dialogs = 0;
    // The printer destination is used because it has a dialog to count.
    CPrinterDestination printer(nullptr, [&](QPrinter &target) {
        ++dialogs;
        target.setOutputFormat(QPrinter::PdfFormat);
        target.setOutputFileName(pdfPath());
        return true;
    });
    // The test does not reload the list after the delete, so the print itself has to read the
    // events again to find none.
    EXPECT_TRUE(printList(pane.currentRow()->report, shown(), &tree, &printer));
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(pdfWritten());
    EXPECT_EQ(data.intValue(u"SELECT count(*) FROM tPrintAgenda"_s), 0);
}

TEST_F(ListReports, AgendaReportPrintsTheShownDaysUnderTheirDates)
{
    const int home = addProject(u"Home"_s);
    // A task with a due date appears in the agenda too, with its project in brackets.
    addTask(home, 1, u"Pay the rent"_s, 2, 1, u"2024-06-12"_s);
    addEvent(u"2024-06-12"_s, u"10:15"_s, u"Dentist"_s);
    addEvent(u"2024-06-14"_s, QString(), u"Holiday"_s);
    addEvent(u"2024-06-16"_s, u"08:00"_s, u"Run"_s);
    open();
    struct Case {
        int index;
        QStringList headings;
        QStringList cells;  // printed
        QStringList absent; // on days not shown
    };
    // Index 0 shows the one day of the clock, 1 Monday to Friday and 2 the whole week. The holiday
    // on Friday is therefore absent from the first case and the run on Sunday from the first two,
    // though only the second case checks the run.
    const Case cases[] = {
        {0, {localNames(u"Wed, 12.Jun.2024"_s)}, {u"Pay the rent (Home)"_s, u"(10:15) Dentist"_s}, {u"Holiday"_s}},
        {1,
         {localNames(u"Mon, 10.Jun.2024"_s), localNames(u"Tue, 11.Jun.2024"_s), localNames(u"Wed, 12.Jun.2024"_s),
          localNames(u"Thu, 13.Jun.2024"_s), localNames(u"Fri, 14.Jun.2024"_s)},
         {u"Pay the rent (Home)"_s, u"(10:15) Dentist"_s, u"Holiday"_s},
         {u"Run"_s}},
        {2,
         {localNames(u"Mon, 10.Jun.2024"_s), localNames(u"Tue, 11.Jun.2024"_s), localNames(u"Wed, 12.Jun.2024"_s),
          localNames(u"Thu, 13.Jun.2024"_s), localNames(u"Fri, 14.Jun.2024"_s), localNames(u"Sat, 15.Jun.2024"_s),
          localNames(u"Sun, 16.Jun.2024"_s)},
         {u"Pay the rent (Home)"_s, u"(10:15) Dentist"_s, u"Holiday"_s, u"(08:00) Run"_s},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(print(ListModeId::Agenda, c.index));
        // Seven headings are too wide for one line each: their years wrap.
        const QString words = pdfWords(pdfPath());
        // For seven days the search stops before the year: "Mon, 10.Jun.2024" without its last
        // four characters is "Mon, 10.Jun.".
        for (const QString &heading : c.headings)
            EXPECT_TRUE(words.contains(c.headings.size() < 7 ? heading : heading.chopped(4))) << heading.toStdString();
        for (const QString &cell : c.cells)
            EXPECT_TRUE(words.contains(cell)) << cell.toStdString();
        for (const QString &cell : c.absent)
            EXPECT_FALSE(words.contains(cell)) << cell.toStdString();
        // One work-table row per agenda row, numbered from 1, with its time slot.
        auto &agenda = static_cast<CAgendaMode &>(shown());
        EXPECT_EQ(data.intValue(u"SELECT count(*) FROM tPrintAlarm"_s), int(agenda.rows().size()));
        EXPECT_EQ(data.intValue(u"SELECT max(ID) FROM tPrintAlarm"_s), int(agenda.rows().size()));
        // 12 June is the first column of the day view, Jour1, but the third of a week that starts
        // on Monday: 1 + 2 gives Jour3. The event at 10:15 falls into the row of 10:00.
        EXPECT_EQ(data.value(
                      u"SELECT Heure FROM tPrintAlarm WHERE Jour%1 = '(10:15) Dentist'"_s.arg(1 + (c.index ? 2 : 0))),
                  u"10:00"_s);
    }
}

TEST_F(ListReports, FiveDayWeekPlacesItsDaysInEqualColumns)
{
    const QStringList cells = {u"Monday"_s, u"Tuesday"_s, u"Wednesday"_s, u"Thursday"_s, u"Friday"_s};
    // Day 0 is Monday 10 June, so each event text names the weekday it lies on.
    for (int day = 0; day < 5; ++day)
        addEvent(u"2024-06-%1"_s.arg(10 + day), QString(), cells[day]);
    open();
    ASSERT_TRUE(print(ListModeId::Agenda, 1));
    const QList<PdfWord> words = pdfWordsOfFirstPage(pdfPath());
    // These are the edges in percent that the week report has for five days, measured here on the
    // finished PDF instead of a trace.
    const QList<std::pair<int, int>> columns = {{15, 30}, {31, 46}, {47, 62}, {63, 78}, {79, 94}};
    // pdftotext splits at blanks, so a heading such as "Mon, 10.Jun.2024" arrives as two words and
    // only the date is looked up.
    const QStringList headings = {localNames(u"10.Jun.2024"_s), localNames(u"11.Jun.2024"_s),
                                  localNames(u"12.Jun.2024"_s), localNames(u"13.Jun.2024"_s),
                                  localNames(u"14.Jun.2024"_s)};
    for (int day = 0; day < 5; ++day) {
        const auto [left, right] = columns[day];
        for (const QString &text : {cells[day], headings[day]}) {
            SCOPED_TRACE(text.toStdString());
            const auto found =
                std::find_if(words.begin(), words.end(), [&](const PdfWord &w) { return w.text == text; });
            // An ASSERT is needed because found is dereferenced below.
            ASSERT_NE(found, words.end());
            // The day's heading starts with the weekday: its date stands further right.
            if (text == cells[day]) {
                EXPECT_NEAR(found->left, left, 0.5);
            }
            // Half a percent of play keeps neighbours apart: the first column may reach 30.5 and
            // the second begins there, at 31 - 0.5.
            EXPECT_GT(found->left, left - 0.5);
            EXPECT_LT(found->right, right + 0.5);
        }
    }
}

TEST_F(ListReports, EveryListIsShownAgainAsItWas)
{
    const int home = addProject(u"Home"_s);
    addTask(home, 1, u"Fix the tap"_s, 1, 1, u"2024-06-12"_s);
    addTask(home, 2, u"Paint the door"_s);
    addTask(home, 3, u"Old chore"_s, 2, 2);
    addLogRow(home, 4, u"Cleaned up"_s, 2, u"2024-05-02"_s);
    addEvent(u"2024-06-12"_s, u"10:00"_s, u"Dentist"_s);
    open();
    struct Case {
        ListModeId mode;
        int index;
        const char16_t *findText;
    };
    // The find result comes first because it is the hardest to bring back: the find text must
    // survive the print along with the rows.
    const Case cases[] = {
        {ListModeId::Todo, 0, u"tap"}, // a find result
        {ListModeId::Todo, 0, u""},      {ListModeId::Log, 0, u""},
        {ListModeId::AllEvents, 0, u""}, {ListModeId::Agenda, 1, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
        ASSERT_TRUE(pane.ShowMode(c.mode, c.index));
        const QString find = QString::fromUtf16(c.findText);
        // An empty find text loads the list with the filter it already has; otherwise Search()
        // narrows it to the tasks found.
        ASSERT_TRUE(find.isEmpty() ? shown().LoadWithFilter(shown().filter()) : shown().Search(find));
        const QStringList lines = shownLines();
        const QString filter = shown().filter();
        // With no rows the comparison after the print would hold for any list that came back
        // empty.
        ASSERT_FALSE(lines.isEmpty());

        ASSERT_TRUE(printShown());
        EXPECT_EQ(shownLines(), lines);
        EXPECT_EQ(shown().filter(), filter);
        EXPECT_EQ(shown().findText(), find);
        // A condition set only for the print must not stay behind on the mode.
        EXPECT_EQ(shown().extraCondition(), QString());
        // The control and the mode hold their rows separately, so both are checked.
        EXPECT_EQ(int(shown().rows().size()), lines.size());
    }
}

TEST_F(TaskReports, FailedStepPrintsNothingAndShowsTheListAgain)
{
    // Together with the tasks of the fixture, these two rows give each of the four lists something
    // to show.
    addLogRow(work, 7, u"Filed the taxes"_s, 1, u"2024-05-02"_s);
    addEvent(u"2024-06-12"_s, u"10:00"_s, u"Dentist"_s);
    open();
    struct Case {
        ListModeId mode;
        int index;
        const char16_t *workTable;
    };
    const Case cases[] = {
        {ListModeId::Todo, 0, u"tPrintTodo"},
        {ListModeId::Log, 0, u"tPrint"},
        {ListModeId::AllEvents, 0, u"tPrintAgenda"},
        {ListModeId::Agenda, 2, u"tPrintAlarm"},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromUtf16(c.workTable);
        SCOPED_TRACE(table.toStdString());
        ASSERT_TRUE(pane.ShowMode(c.mode, c.index));
        const QStringList lines = shownLines();
        // With its work table renamed, the print fails when it tries to fill the table, after the
        // list was shown without trouble.
        data.exec(u"ALTER TABLE %1 RENAME TO tAway"_s.arg(table));
        // Cleared after the rename, so that an error code found below comes from the print.
        data.error.clear();

        EXPECT_FALSE(printShown());
        // No case may write the file, as it would still be there for the cases that follow.
        EXPECT_FALSE(pdfWritten());
        EXPECT_NE(data.error.code(), 0);
        EXPECT_EQ(shownLines(), lines);
        EXPECT_EQ(int(shown().rows().size()), lines.size());
        // The table gets its name back, which also frees tAway for the next case.
        data.exec(u"ALTER TABLE tAway RENAME TO %1"_s.arg(table));
    }
}

TEST_F(TaskReports, WorkTableIsFilledWholeOrNotAtAll)
{
    open();
    ASSERT_TRUE(print(ListModeId::Todo));
    const QString before = data.value(u"SELECT group_concat(ID || '/' || tIndex, ';') FROM tPrintTodo"_s);
    // Two separators mean three rows, one for each open task.
    ASSERT_EQ(before.count(u';'), 2);
    QFile::remove(pdfPath());
    // The row of the second task cannot be stored.
    data.exec(u"CREATE TRIGGER tNoLawn BEFORE INSERT ON tPrintTodo WHEN NEW.tIndex = %1 "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s.arg(lawn));

    // The lawn is last in list order, so the print fails on a row that has others before it.
    EXPECT_FALSE(printShown());
    EXPECT_FALSE(pdfWritten());
    // The rows of the first print are still there, so clearing and filling the table must take
    // effect together or not at all.
    EXPECT_EQ(data.value(u"SELECT group_concat(ID || '/' || tIndex, ';') FROM tPrintTodo"_s), before);
}

TEST_F(ListReports, WorkTablesHoldEveryPrintedRowOnceInListOrder)
{
    // More rows than one insert statement takes, and some that are not printed.
    appState().options.printLow = 0;
    const int home = addProject(u"Home"_s);
    QStringList printedTasks;
    QStringList events;
    for (int i = 1; i <= 150; ++i) {
        // Every tenth task gets priority 3, which leaves 150 - 15 = 135 to be printed.
        const int priority = i % 10 == 0 ? 3 : 2;
        const int task = addTask(home, i, u"Task %1"_s.arg(i), priority);
        if (priority != 3)
            printedTasks.append(QString::number(task));
        // The times are five minutes apart and stay within the day: i = 150 gives 750 minutes,
        // 12:30. Sorting by time thus keeps the order of i, which the expected IDs rely on.
        const QString time = QTime(0, 0).addSecs(i * 300).toString(u"hh:mm"_s);
        addEvent(u"2024-06-12"_s, time, u"Event %1"_s.arg(i));
        events.append(u"%1/%2/Event %1"_s.arg(i).arg(time));
    }
    open();

    ASSERT_TRUE(print(ListModeId::Todo));
    // Comparing the whole list of IDs finds a row that is lost, doubled or out of place where one
    // insert ends and the next begins.
    EXPECT_EQ(data.value(u"SELECT group_concat(tIndex, ',') FROM (SELECT tIndex FROM tPrintTodo ORDER BY ID)"_s),
              printedTasks.join(u','));
    EXPECT_EQ(data.intValue(u"SELECT count(*) FROM tPrintTodo WHERE Projet = 'Home' AND upProjet = 'Home'"_s),
              printedTasks.size());

    ASSERT_TRUE(print(ListModeId::AllEvents));
    EXPECT_EQ(data.value(u"SELECT group_concat(ID || '/' || Temps || '/' || Event, ';') FROM "
                         "(SELECT * FROM tPrintAgenda ORDER BY ID)"_s),
              events.join(u';'));
    // The column no list value fills holds empty texts, as every other text.
    EXPECT_EQ(data.intValue(u"SELECT count(*) FROM tPrintAgenda WHERE Vide IS NULL"_s), 0);
    EXPECT_EQ(data.intValue(u"SELECT count(*) FROM tPrintAgenda WHERE Vide = ''"_s), 150);
}

TEST_F(ListReports, EmptyListsPrintOnePageOfEmptyHeadings)
{
    open();
    // The day agenda always has its hour rows from 08:00 to 18:00.
    QStringList day = {localNames(u"Wed, 12.Jun.2024"_s)};
    for (int hour = 8; hour <= 18; ++hour)
        day.append(u"%1:00"_s.arg(hour, 2, 10, QChar(u'0')));
    // The event report is not among these modes, because without events it writes no PDF at all.
    for (const ListModeId mode : {ListModeId::Todo, ListModeId::Log, ListModeId::Agenda}) {
        SCOPED_TRACE(int(mode));
        ASSERT_TRUE(print(mode, 0));
        EXPECT_EQ(pdfPages(pdfPath()), 1);
        EXPECT_EQ(pdfLines(pdfPath()), mode == ListModeId::Agenda ? day : QStringList());
    }
}

} // namespace
