// The task report of the todo list and of the log, read back from the PDF.
#include "reporttestdata.h"

#include "print/cpdfdestination.h"
#include "print/creport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Sets up two users and a small project tree, then checks the text that can be read back from the
// PDF, where the engine's tests look at positions in the trace.
class TaskReport : public ::testing::Test
{
protected:
    // Garden is placed under Home, so it must be added after Home, whose id it needs. The ids are
    // kept for the tests to build their tasks with.
    TaskReport()
    {
        jd = data.addUser(u"JD"_s);
        ab = data.addUser(u"AB"_s);
        home = data.addProject(u"Home"_s);
        garden = data.addProject(u"Garden"_s, home);
        work = data.addProject(u"Work"_s);
    }

    // Prints the given query and returns the lines of the PDF. The checks are non-fatal, so after
    // a failed print the lines are still read and compared.
    QStringList print(const QString &sql, const QString &title)
    {
        CPdfDestination pdf(data.pdfPath());
        CReport report(sql);
        EXPECT_TRUE(report.PrintTaskReport(&data.db, title, &pdf)) << pdf.errorText().toStdString();
        EXPECT_TRUE(pdf.wroteFile());
        EXPECT_EQ(pdfTitle(data.pdfPath()), title);
        return pdfLines(data.pdfPath());
    }

    ReportTestData data;
    int jd = 0;
    int ab = 0;
    int home = 0;
    int garden = 0;
    int work = 0;
};

TEST_F(TaskReport, TodoPrintsTasksUnderTopProjectAndPath)
{
    // Rows of the work table in list order; the report sorts them by group.
    const int tap = data.addTask(home, 1, u"Fix the tap"_s, u"Kitchen, left side"_s, 1, jd, u"2024-06-10"_s);
    const int invoice = data.addTask(work, 3, u"Send the invoice"_s, {}, 2, jd, u"2024-06-11"_s);
    const int lawn = data.addTask(garden, 2, u"Mow the lawn"_s, {}, 3, ab, u"2024-06-12"_s);
    data.addTodoRow(invoice, u"Work"_s, u"Work"_s);
    data.addTodoRow(tap, u"Home"_s, u"Home"_s);
    data.addTodoRow(lawn, u"Home\\Garden"_s, u"Home"_s);

    const QString title = u"ToDo: "_s + data.path();
    // Home comes twice, first as the top project and then as the path of the tap task. Before the
    // date stands the priority mark: ++ for 1, nothing for 2, - for 3. Work was added to the list
    // first but is printed last.
    EXPECT_EQ(print(CReport::todoReportSql(), title),
              QStringList({
                  u"Home"_s,
                  u"Home"_s,
                  u"++ 2024-06-10 JD 1 Fix the tap"_s,
                  u"Kitchen, left side"_s,
                  u"Home\\Garden"_s,
                  u"- 2024-06-12 AB 2 Mow the lawn"_s,
                  u"Work"_s,
                  u"Work"_s,
                  u"2024-06-11 JD 3 Send the invoice"_s,
              }));
}

// The log has a single visible heading for each project, its bare name: Garden and not
// Home\Garden. Work is inserted first and the hedge before the roses, so the expected lines also
// show that the report does its own sorting.
TEST_F(TaskReport, LogPrintsDoneTasksByProjectName)
{
    const QList<std::tuple<int, int, QString, int, int, QString>> logRows = {
        // number, project, task, priority, user, done date
        {7, work, u"Close the books"_s, 1, jd, u"2024-05-02"_s},
        {4, garden, u"Cut the hedge"_s, 2, ab, u"2024-05-03"_s},
        {2, garden, u"Plant the roses"_s, 3, jd, u"2024-05-01"_s},
    };
    for (const auto &[number, project, task, priority, user, done] : logRows) {
        // Each arg call fills the lowest marker still left, so the calls must keep the order of %1
        // to %6. A task text with a marker such as %3 in it would be filled by a later call.
        data.exec(u"INSERT INTO tLogTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
                  "Status, UpProjet) VALUES (%1, %2, '', %3, %4, %5, '2024-01-01', %6, 2, 0)"_s.arg(number)
                      .arg(CGenDatabase::quote(task))
                      .arg(project)
                      .arg(priority)
                      .arg(user)
                      .arg(CGenDatabase::quote(done)));
        // The highest ID is that of the log row just inserted, so this has to run before the next
        // insert.
        data.exec(u"INSERT INTO tPrint (LogID, Projet) VALUES (%1, '')"_s.arg(
            data.intValue(u"SELECT max(ID) FROM tLogTache"_s)));
    }

    // The log lists no top project: one empty outer heading, one per project name.
    EXPECT_EQ(print(CReport::logReportSql(), u"Log: "_s + data.path()),
              QStringList({
                  u"Garden"_s,
                  u"- 2024-05-01 JD 2 Plant the roses"_s,
                  u"2024-05-03 AB 4 Cut the hedge"_s,
                  u"Work"_s,
                  u"++ 2024-05-02 JD 7 Close the books"_s,
              }));
}

TEST_F(TaskReport, ManyTasksRunOverPagesWithEveryTaskOnce)
{
    QStringList expected;
    for (int i = 1; i <= 150; ++i) {
        const int project = i <= 100 ? garden : work;
        data.addTodoRow(data.addTask(project, i, u"Task%1"_s.arg(i), {}, 2, jd, u"2024-06-10"_s),
                        project == garden ? u"Home\\Garden"_s : u"Work"_s, project == garden ? u"Home"_s : u"Work"_s);
        expected << u"Task%1"_s.arg(i);
    }
    const QStringList lines = print(CReport::todoReportSql(), u"ToDo: "_s + data.path());
    QStringList tasks;
    for (const QString &line : lines) {
        // Priority 2 prints no mark, so a task line starts with its date, and headings are
        // skipped. The last word is the name: "2024-06-10 JD 5 Task5" gives Task5.
        if (line.startsWith(u"2024-06-10 JD"_s))
            tasks << line.section(u' ', -1);
    }
    // Comparing whole lists catches a task lost or doubled at a page break, and also sorting by
    // text, which would put Task10 before Task2.
    EXPECT_EQ(tasks, expected);
    EXPECT_GE(pdfPages(data.pdfPath()), 3);
    // One outer and one inner heading, although the group has 50 tasks.
    EXPECT_EQ(lines.count(u"Work"_s), 2);
}

} // namespace
