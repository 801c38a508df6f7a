// The event report and the day/week report over their work tables.
#include "reporttestdata.h"

#include "print/cpdfdestination.h"
#include "print/creport.h"

#include <QDir>
#include <QFile>
#include <QPrinter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = CReportTraceEntry::Kind;

namespace {

// The week report takes its headings as ready texts, Monday first; a report of fewer days uses the
// first ones.
const QStringList Headings = {u"Mon, 10.Jun.2024"_s, u"Tue, 11.Jun.2024"_s, u"Wed, 12.Jun.2024"_s,
                              u"Thu, 13.Jun.2024"_s, u"Fri, 14.Jun.2024"_s, u"Sat, 15.Jun.2024"_s,
                              u"Sun, 16.Jun.2024"_s};

// Feeds both reports by writing their work tables directly, with no list mode in between. The
// trace is filled only for a report that got it through setTrace(), and dialogs counts the calls
// of the callback that stands in for the print dialog.
class AgendaReports : public ::testing::Test
{
protected:
    void addEvent(int number, const QString &day, const QString &time, const QString &who, const QString &event,
                  const QString &description = {})
    {
        // The day is the heading text itself and not a date; events with the same text are printed
        // under one heading.
        data.exec(u"INSERT INTO tPrintAgenda (ID, Jour, Vide, Temps, Initiales, Event, Description) "
                  "VALUES (%1, %2, '', %3, %4, %5, %6)"_s.arg(number)
                      .arg(CGenDatabase::quote(day), CGenDatabase::quote(time), CGenDatabase::quote(who),
                           CGenDatabase::quote(event), CGenDatabase::quote(description)));
    }

    void addSlot(int number, const QString &time, const QStringList &cells)
    {
        QStringList values = {QString::number(number), CGenDatabase::quote(time)};
        // value(i) gives an empty string past the end, so a slot with a single text still fills
        // all seven day columns. The insert below names no columns and therefore needs a value for
        // each of them.
        for (int i = 0; i < 7; ++i)
            values << CGenDatabase::quote(cells.value(i));
        data.exec(u"INSERT INTO tPrintAlarm VALUES (%1, NULL)"_s.arg(values.join(u", "_s)));
    }

    /// A printer destination that writes a PDF and counts its dialogs.
    CPrinterDestination pdfPrinter()
    {
        // Returning true accepts the dialog. The callback holds this, so the destination must not
        // outlive the fixture.
        return CPrinterDestination(nullptr, [this](QPrinter &printer) {
            ++dialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(data.pdfPath());
            return true;
        });
    }

    // Cuts off instead of rounding: at a page width of 1010, 15 percent is 151.5 and gives 151.
    int x(int percent) const { return int(float(trace.pageWidth) * float(percent) * 0.01f); }

    ReportTestData data;
    CReportTrace trace;
    int dialogs = 0;
};

TEST_F(AgendaReports, EventReportPrintsEventsUnderTheirDay)
{
    addEvent(1, u"Mon, 10.Jun.2024"_s, u"09:00"_s, u"JD"_s, u"Dentist"_s, u"Bring the card"_s);
    addEvent(2, u"Mon, 10.Jun.2024"_s, u"14:30"_s, u"AB"_s, u"Architect"_s);
    addEvent(3, u"Wed, 12.Jun.2024"_s, QString(), u"JD"_s, u"Holiday"_s);
    CPrinterDestination printer = pdfPrinter();
    CReport report(CReport::eventReportSql());
    ASSERT_TRUE(report.PrintEventReport(&data.db, u"Agenda: "_s + data.path(), &printer));
    // The second event of Monday repeats no heading, a description gets its own line, and the
    // missing time of the holiday leaves no gap because pdfLines() collapses blanks.
    EXPECT_EQ(pdfLines(data.pdfPath()),
              QStringList({
                  u"Mon, 10.Jun.2024"_s,
                  u"09:00 JD Dentist"_s,
                  u"Bring the card"_s,
                  u"14:30 AB Architect"_s,
                  u"Wed, 12.Jun.2024"_s,
                  u"JD Holiday"_s,
              }));
    EXPECT_EQ(pdfTitle(data.pdfPath()), u"Agenda: "_s + data.path());
}

TEST_F(AgendaReports, EventReportOfNoEventsPrintsNothing)
{
    CPrinterDestination printer = pdfPrinter();
    CReport report(CReport::eventReportSql());
    report.setTrace(&trace);
    // Having no events is no error, so the result is true although nothing is printed.
    EXPECT_TRUE(report.PrintEventReport(&data.db, u"Agenda: "_s + data.path(), &printer));
    EXPECT_EQ(dialogs, 1); // the dialog is shown, then nothing is printed
    EXPECT_FALSE(QFile::exists(data.pdfPath()));
    EXPECT_TRUE(trace.entries.isEmpty());

    CPdfDestination pdf(data.pdfPath());
    EXPECT_TRUE(report.PrintEventReport(&data.db, u"Agenda: "_s + data.path(), &pdf));
    EXPECT_FALSE(pdf.wroteFile());
    // Hidden files are listed too, so that a temporary file left behind would show up beside the
    // data file.
    EXPECT_EQ(QDir(data.dir()).entryList(QDir::Files | QDir::Hidden), QStringList({u"test.plv"_s}));
}

TEST_F(AgendaReports, WeekReportPlacesDaysInEqualColumns)
{
    struct Case {
        int days;
        QList<std::pair<int, int>> columns;
    };
    // The edges fit a step of 80 / days, cut to a whole percent, with each column one percent
    // narrower than the step. Seven days give a step of 11, so the third column runs from 15 + 2 *
    // 11 = 37 to 47.
    const QList<Case> cases = {
        {1, {{15, 94}}},
        {5, {{15, 30}, {31, 46}, {47, 62}, {63, 78}, {79, 94}}},
        {7, {{15, 25}, {26, 36}, {37, 47}, {48, 58}, {59, 69}, {70, 80}, {81, 91}}},
    };
    const QStringList cells = {u"A1"_s, u"B1"_s, u"C1"_s, u"D1"_s, u"E1"_s, u"F1"_s, u"G1"_s};
    addSlot(1, u"09:00"_s, cells);
    // One trace serves all cases, and value(0) must find the entry of the current run. A1 ends at
    // 94 in the first case and at 30 in the second, so the trace has to start afresh with each
    // report.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days);
        CPdfDestination pdf(data.pdfPath());
        CReport report(CReport::weekReportSql());
        report.setTrace(&trace);
        ASSERT_TRUE(report.PrintWeekReport(&data.db, u"Agenda: "_s + data.path(), Headings, c.days, &pdf));
        for (int i = 0; i < c.days; ++i) {
            const auto [left, right] = c.columns[i];
            for (const QString &text : {Headings[i], cells[i]}) {
                // Without a match value(0) gives a default entry, so a missing text fails the
                // checks below instead of reading past the list.
                const CReportTraceEntry entry = entriesWithText(trace, text).value(0);
                EXPECT_EQ(entry.leftPercent, left) << text.toStdString();
                EXPECT_EQ(entry.rightPercent, right) << text.toStdString();
                EXPECT_EQ(entry.rect.x(), x(left));
                // The width is the difference of two cut edges. At a page width of 1010 the column
                // from 15 to 30 is 303 - 151 = 152 wide, while 15 percent alone would give 151.
                EXPECT_EQ(entry.rect.width(), x(right) - x(left));
            }
        }
        // Only the shown days are printed, after the time slot.
        QStringList expectedRow = {u"09:00"_s};
        for (int i = 0; i < c.days; ++i)
            expectedRow << cells[i];
        // contains() compares whole lines, so the text of a day beyond c.days would make this
        // fail.
        EXPECT_TRUE(pdfLines(data.pdfPath()).contains(expectedRow.join(u' ')));
        EXPECT_EQ(entriesWithText(trace, u"09:00"_s).value(0).leftPercent, 5);
    }
}

TEST_F(AgendaReports, WeekReportPrintsHeadingsOnceOverManyPages)
{
    // A slot is a quarter of an hour: 95 gives 95 / 4 = 23 and 95 % 4 * 15 = 45, hence "23:45".
    for (int slot = 0; slot < 96; ++slot)
        addSlot(slot + 1, u"%1:%2"_s.arg(slot / 4, 2, 10, QChar(u'0')).arg(slot % 4 * 15, 2, 10, QChar(u'0')),
                {u"Call %1"_s.arg(slot)});
    CPdfDestination pdf(data.pdfPath());
    CReport report(CReport::weekReportSql());
    report.setTrace(&trace);
    ASSERT_TRUE(report.PrintWeekReport(&data.db, u"Agenda: "_s + data.path(), Headings, 5, &pdf));
    EXPECT_GT(trace.pages, 1);
    // A size of 1 means that the headings are not repeated at the top of later pages.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(entriesWithText(trace, Headings[i]).size(), 1);
    EXPECT_EQ(entriesWithText(trace, u"Call 95"_s).value(0).page, trace.pages);
    EXPECT_EQ(pdfPages(data.pdfPath()), trace.pages);
}

TEST_F(AgendaReports, EmptyWeekPrintsHeadingsAndOneEmptyRow)
{
    CPdfDestination pdf(data.pdfPath());
    CReport report(CReport::weekReportSql());
    report.setTrace(&trace);
    ASSERT_TRUE(report.PrintWeekReport(&data.db, u"Agenda: "_s + data.path(), Headings, 5, &pdf));
    EXPECT_EQ(trace.pages, 1);
    EXPECT_EQ(drawnTexts(trace), Headings.mid(0, 5));
    const QList<CReportTraceEntry> rules = entriesOf(trace, Kind::Rule);
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].leftPercent, 5);  // below the headings
    EXPECT_EQ(rules[1].leftPercent, 10); // the grey rule of the one empty row
    EXPECT_EQ(pdfLines(data.pdfPath()), QStringList{Headings.mid(0, 5).join(u' ')});
}

TEST_F(AgendaReports, WeekReportRefusesDayCountsItCannotLayOut)
{
    // One to seven days can be laid out; these values lie just outside and below.
    for (const int days : {0, -1, 8}) {
        CPrinterDestination printer = pdfPrinter();
        CReport report(CReport::weekReportSql());
        EXPECT_FALSE(report.PrintWeekReport(&data.db, u"Agenda"_s, Headings, days, &printer)) << days;
    }
    CPrinterDestination printer = pdfPrinter();
    CReport report(CReport::weekReportSql());
    // Five days with only three headings are refused as well.
    EXPECT_FALSE(report.PrintWeekReport(&data.db, u"Agenda"_s, Headings.mid(0, 3), 5, &printer));
    // The checks come before the dialog, so nobody is asked for the settings of a report that
    // cannot be printed.
    EXPECT_EQ(dialogs, 0);
}

} // namespace
