// The rules of the banded report engine, seen through the task report on a
// real data file: groups, headers, page breaks and the arithmetic of sizes.
#include "reporttestdata.h"

#include "print/cpdfdestination.h"
#include "print/creport.h"
#include "print/creportband.h"
#include "print/creportsection.h"
#include "print/creporttext.h"
#include "store/cgenrecordset.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QPrinter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = CReportTraceEntry::Kind;

namespace {

struct TodoRow {
    QString top;
    QString path;
    QString task;
    QString description = {};
};

// googletest builds a new fixture for each test, so rows never pass from one test to another. A
// test that prints more than once keeps the same data file and trace, and has to empty tPrintTodo
// itself before it adds the next rows.
class ReportEngine : public ::testing::Test
{
protected:
    void addRows(const QList<TodoRow> &rows)
    {
        const int user = data.addUser(u"JD"_s);
        const int project = data.addProject(u"Project"_s);
        int number = 0;
        for (const TodoRow &row : rows)
            data.addTodoRow(data.addTask(project, ++number, row.task, row.description, 2, user), row.path, row.top);
    }

    // Prints to the fixture's PDF path unless a destination is passed; the local PDF destination
    // then takes no part and its error text is expected to stay empty. The result is returned
    // instead of asserted here, because the fatal assertions of googletest need a function that
    // returns void.
    bool printTodo(CPrintDestination *destination = nullptr)
    {
        CPdfDestination pdf(data.pdfPath());
        CReport report(CReport::todoReportSql());
        report.setTrace(&trace);
        const bool printed =
            report.PrintTaskReport(&data.db, u"ToDo: "_s + data.path(), destination ? destination : &pdf);
        EXPECT_TRUE(pdf.errorText().isEmpty()) << pdf.errorText().toStdString();
        return printed;
    }

    ReportTestData data;
    CReportTrace trace;
};

// The counts follow from the bands: one rule for each outer header, inner header and record, and
// one box for each record. An outer change with two records gives 2 + 2 + 2 = 6 rules and 2 boxes;
// an empty query still prints each band once, so 3 rules and 1 box.
struct GroupCase {
    const char *name;
    QList<TodoRow> rows;
    QStringList printed; // headings and tasks in the order printed
    int rules;
    int boxes;
};

TEST_F(ReportEngine, PrintsGroupHeadersWhereGroupsChange)
{
    const QList<GroupCase> cases = {
        {"an empty query prints every band once, with empty texts", {}, {}, 3, 1},
        {"two records of one group print one header each level",
         {{u"Home"_s, u"Home\\Garden"_s, u"Mow"_s}, {u"Home"_s, u"Home\\Garden"_s, u"Rake"_s}},
         {u"Home"_s, u"Home\\Garden"_s, u"Mow"_s, u"Rake"_s},
         4,
         2},
        {"an inner change prints the inner header only",
         {{u"Home"_s, u"Home\\Garden"_s, u"Mow"_s}, {u"Home"_s, u"Home\\Roof"_s, u"Patch"_s}},
         {u"Home"_s, u"Home\\Garden"_s, u"Mow"_s, u"Home\\Roof"_s, u"Patch"_s},
         5,
         2},
        {"an outer change prints the inner header again",
         {{u"Home"_s, u"Shared"_s, u"Mow"_s}, {u"Work"_s, u"Shared"_s, u"File"_s}},
         {u"Home"_s, u"Shared"_s, u"Mow"_s, u"Work"_s, u"Shared"_s, u"File"_s},
         6,
         2},
    };
    for (const GroupCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the list is emptied first; otherwise the rows of the
        // case before would be printed again and the counts would grow.
        data.exec(u"DELETE FROM tPrintTodo"_s);
        addRows(c.rows);
        ASSERT_TRUE(printTodo());

        // The trace also holds task numbers and user names. Only texts that occur in the case's
        // rows are kept, so the comparison is about headings and tasks and their order. With no
        // rows the vocabulary is empty, and so is the expected list.
        QStringList vocabulary;
        for (const TodoRow &row : c.rows)
            vocabulary << row.top << row.path << row.task;
        QStringList drawn;
        for (const QString &text : drawnTexts(trace)) {
            if (vocabulary.contains(text))
                drawn << text;
        }
        EXPECT_EQ(drawn, c.printed);
        EXPECT_EQ(entriesOf(trace, Kind::Rule).size(), c.rules);
        EXPECT_EQ(entriesOf(trace, Kind::Box).size(), c.boxes);
        EXPECT_EQ(trace.pages, 1);
        EXPECT_EQ(pdfPages(data.pdfPath()), 1);

        // The same check on the finished PDF. Splitting at spaces works because each heading and
        // task in the cases is a single word; a case with a space in a name would break into words
        // the vocabulary doesn't hold.
        QStringList words;
        for (const QString &word : pdfWords(data.pdfPath()).split(u' ', Qt::SkipEmptyParts)) {
            if (vocabulary.contains(word))
                words << word;
        }
        EXPECT_EQ(words, c.printed);
    }
}

TEST_F(ReportEngine, EmptyQueryPrintsRulesOfEveryBand)
{
    ASSERT_TRUE(printTodo());
    const QList<CReportTraceEntry> rules = entriesOf(trace, Kind::Rule);
    // This has to be fatal, since the three rules are read by index below.
    ASSERT_EQ(rules.size(), 3);
    // Top project rule, project rule, then the grey rule below the one body.
    EXPECT_EQ(rules[0].leftPercent, 5);
    EXPECT_EQ(rules[1].leftPercent, 10);
    EXPECT_EQ(rules[2].leftPercent, 10);
    EXPECT_LT(rules[0].rect.y(), rules[1].rect.y());
    // value(0) gives a default entry when there is no box, so a missing box ends in failed
    // comparisons and not in a read past the end of the list.
    const CReportTraceEntry box = entriesOf(trace, Kind::Box).value(0);
    EXPECT_LT(rules[1].rect.y(), box.rect.y());
    EXPECT_LT(box.rect.y(), rules[2].rect.y());
    EXPECT_TRUE(drawnTexts(trace).isEmpty());
    EXPECT_TRUE(pdfWords(data.pdfPath()).isEmpty());
}

TEST_F(ReportEngine, HeaderMovesToNextPageWithItsFirstRecord)
{
    // One group of one record, then a second group, to read the band heights.
    addRows({{u"Home"_s, u"First"_s, u"Lead"_s}, {u"Home"_s, u"Second"_s, u"Next"_s}});
    ASSERT_TRUE(printTodo());
    // The bands run from 10 to 90 percent of the page height, in whole device units, so a page
    // height of 6615 gives 661 and 5953.
    const int top = trace.pageHeight * 10 / 100;
    const int bottom = trace.pageHeight * 90 / 100;
    const QList<CReportTraceEntry> boxes = entriesOf(trace, Kind::Box);
    ASSERT_EQ(boxes.size(), 2);
    const int secondHeader = entriesWithText(trace, u"Second"_s).value(0).rect.y();
    // The measured record is taken to begin an eighth of the box height above its box. From that
    // point the three heights follow: both headers down from the top margin, one record up to the
    // second header, and the inner header alone.
    const int firstHead = boxes[0].rect.y() - boxes[0].rect.height() / 8 - top; // both headers
    const int record = secondHeader - (boxes[0].rect.y() - boxes[0].rect.height() / 8);
    const int innerHead = boxes[1].rect.y() - boxes[1].rect.height() / 8 - secondHeader;
    // The record height is a divisor below, so zero must stop the test here.
    ASSERT_GT(record, 0);
    ASSERT_GT(innerHead, 0);

    // Enough records in the first group that the second header would still
    // fit on the first page but its first record would not.
    const int records = (bottom - top - firstHead - innerHead) / record;
    // With top 100, bottom 900, both headers 60, the inner header 30 and a record 40, (800 - 90) /
    // 40 gives 17 records. The first group then ends at 840, the second header would end at 870
    // and still fit, but its record would end at 910. The two assertions below confirm this for
    // the real sizes.
    const int firstGroupEnd = top + firstHead + records * record;
    ASSERT_LE(firstGroupEnd + innerHead, bottom);
    ASSERT_GT(firstGroupEnd + innerHead + record, bottom);

    data.exec(u"DELETE FROM tPrintTodo"_s);
    QList<TodoRow> rows;
    // The names are short and have no description, like the measured record, so each of these
    // records should take the same height. A wrapping name would upset the sum above.
    for (int i = 0; i < records; ++i)
        rows.append({u"Home"_s, u"First"_s, u"Task%1"_s.arg(i)});
    rows.append({u"Home"_s, u"Second"_s, u"Moved"_s});
    addRows(rows);
    ASSERT_TRUE(printTodo());

    const CReportTraceEntry lastOfFirst = entriesWithText(trace, u"Task%1"_s.arg(records - 1)).value(0);
    const CReportTraceEntry header = entriesWithText(trace, u"Second"_s).value(0);
    const CReportTraceEntry moved = entriesWithText(trace, u"Moved"_s).value(0);
    EXPECT_EQ(lastOfFirst.page, 1);
    EXPECT_EQ(header.page, 2);
    // A header exactly at the top margin means that the new page opens with it: the outer heading
    // Home is not printed again above it, as its group has not changed.
    EXPECT_EQ(header.rect.y(), top);
    EXPECT_EQ(moved.page, 2);
    EXPECT_EQ(trace.pages, 2);
    EXPECT_EQ(pdfPages(data.pdfPath()), 2);
}

TEST_F(ReportEngine, WrappingTextMakesItsLineTaller)
{
    const QString longTask = u"Call the insurance about the broken window in the attic and ask whether the "
                             "damage from the storm last winter is covered by the policy we took out"_s;
    addRows({{u"Home"_s, u"Home"_s, u"Short"_s, u"below"_s}, {u"Home"_s, u"Home"_s, longTask, u"under"_s}});
    ASSERT_TRUE(printTodo());

    const CReportTraceEntry shortTask = entriesWithText(trace, u"Short"_s).value(0);
    const CReportTraceEntry wrapped = entriesWithText(trace, longTask).value(0);
    EXPECT_GE(wrapped.rect.height(), 2 * shortTask.rect.height());
    // The other columns of the line keep their y; the next line starts below the tall one.
    const QList<CReportTraceEntry> numbers = entriesWithText(trace, u"2"_s);
    // The second row has number 2 and also priority 2, so a single match shows that the priority
    // is not printed as a digit.
    ASSERT_EQ(numbers.size(), 1);
    EXPECT_EQ(numbers[0].rect.y(), wrapped.rect.y());
    EXPECT_EQ(entriesWithText(trace, u"JD"_s).value(1).rect.y(), wrapped.rect.y());
    EXPECT_EQ(entriesWithText(trace, u"under"_s).value(0).rect.y(), wrapped.rect.y() + wrapped.rect.height());
    EXPECT_EQ(entriesWithText(trace, u"below"_s).value(0).rect.y(), shortTask.rect.y() + shortTask.rect.height());
    // Every word is printed, nothing is cut at the right edge.
    EXPECT_TRUE(pdfWords(data.pdfPath()).contains(u"covered by the policy we took out"_s));
    const int right = int(float(trace.pageWidth) * 95.f * 0.01f);
    EXPECT_LE(wrapped.rect.right(), right);
}

TEST_F(ReportEngine, BandTallerThanPageStartsOnTheFirstPage)
{
    // A heading of 2000 words fits on no page. Moving such a band to a new page gains nothing and
    // would leave a blank page behind, so it must begin on page 1 at the top margin, and each page
    // must hold at least one entry.
    QStringList words;
    for (int i = 0; i < 2000; ++i)
        words << u"Top%1"_s.arg(i);
    addRows({{words.join(u' '), u"Home"_s, u"Task"_s}});
    ASSERT_TRUE(printTodo());
    const QList<CReportTraceEntry> texts = entriesOf(trace, Kind::Text);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first().page, 1);
    EXPECT_EQ(texts.first().rect.y(), trace.pageHeight * 10 / 100);
    for (int page = 1; page <= trace.pages; ++page) {
        EXPECT_TRUE(std::any_of(trace.entries.cbegin(), trace.entries.cend(),
                                [page](const CReportTraceEntry &e) { return e.page == page; }))
            << "page " << page << " is blank";
    }
}

// Sizes follow the printable height, so the same report breaks its pages
// at the same records on any resolution.
TEST_F(ReportEngine, SameReportFillsPagesAlikeOnAnyResolution)
{
    QList<TodoRow> rows;
    // The path changes at record 45, so the comparison covers a header in the middle of the run as
    // well as plain records.
    for (int i = 0; i < 90; ++i)
        rows.append({u"Home"_s, i < 45 ? u"Garden"_s : u"Roof"_s, u"Task%1"_s.arg(i)});
    addRows(rows);

    QList<QList<int>> pagesByResolution;
    for (const int dpi : {300, 600, 1200}) {
        SCOPED_TRACE(dpi);
        // The destination gets its QPrinter set up through this callback, which picks PDF output
        // and the resolution of this pass. The callback holds references to locals, so it must not
        // outlive the pass.
        CPrinterDestination printer(nullptr, [&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(data.pdfPath());
            p.setResolution(dpi);
            return true;
        });
        ASSERT_TRUE(printTodo(&printer));
        QList<int> pages;
        for (int i = 0; i < 90; ++i)
            pages.append(entriesWithText(trace, u"Task%1"_s.arg(i)).value(0).page);
        pagesByResolution.append(pages);
        // If all records fitted on one page, the lists would be equal whatever the resolution, and
        // the comparison below would prove nothing.
        EXPECT_GT(pages.last(), 1);
        // Rules and boxes take their share of the page height, not pixels.
        const CReportTraceEntry box = entriesOf(trace, Kind::Box).value(0);
        // The order of the integer divisions matters: a page height of 6615 gives 6615 / 80 = 82,
        // then 82 * 3 / 4 = 61, while 6615 * 3 / 320 would give 62.
        EXPECT_EQ(box.rect.height(), (trace.pageHeight / 80) * 3 / 4);
    }
    EXPECT_EQ(pagesByResolution[0], pagesByResolution[1]);
    EXPECT_EQ(pagesByResolution[1], pagesByResolution[2]);
}

// The band interface on its own, on a PDF device that is never printed.
class ReportBand : public ::testing::Test
{
protected:
    // Hands the writer back so that the resolution can be set inside the initializer of canvas,
    // before the canvas is built on the writer.
    static QPdfWriter *at600Dpi(QPdfWriter *writer)
    {
        writer->setResolution(600);
        return writer;
    }

    // Members are built in the order declared, and each one here needs the one before it: the
    // writer takes the buffer, the canvas takes the writer. Reordering them would pass on objects
    // that don't exist yet.
    QBuffer buffer;
    QPdfWriter writer{&buffer};
    CReportCanvas canvas{at600Dpi(&writer)};
};

// Ids count from 1 in the order columns are accepted, and 0 means refused. A refused call uses up
// no id: after three accepted columns and five refused ones, the next good column gets 4. The
// cases therefore depend on their order.
TEST_F(ReportBand, AddColumnAcceptsTheThreeKindsOnly)
{
    CReportBand band(&canvas, 10, 10);
    struct Case {
        int kind;
        int line;
        int size;
        int id;
    };
    const QList<Case> cases = {
        {1, 1, 80, 1}, {2, 2, 80, 2},  {3, 1, 80, 3}, {4, 1, 80, 0},
        {0, 1, 80, 0}, {-1, 1, 80, 0}, {1, 0, 80, 0}, {1, 1, 0, 0}, // no line 0, no size 0 (a division by zero)
        {1, 3, 65, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " line " << c.line << " size " << c.size);
        EXPECT_EQ(band.AddColumn(c.kind, c.line, c.size, Qt::black, 10, 90), c.id);
    }
    EXPECT_EQ(band.columnCount(), 4);
    // Style and text of an unknown id change nothing.
    band.SetText(2, u"ignored by a rule"_s);
    band.SetText(0, u"x"_s);
    band.SetText(9, u"x"_s);
    band.SetStyle(9, u"Arial, 800"_s);
    // The cast is unchecked and holds because id 1 was added with kind 1, a text column.
    EXPECT_EQ(static_cast<CReportText *>(band.item(1))->text(), QString());
    EXPECT_EQ(band.item(9), nullptr);
}

TEST_F(ReportBand, AddFieldBindsPositionsBelowFifty)
{
    TestDataFile data;
    QStringList columns;
    // The query has 52 columns, so positions 50 and 51 exist in the row and are still refused: the
    // limit is the fixed bound of 50, not the width of the row.
    for (int i = 0; i < 52; ++i)
        columns << u"'v%1' AS c%1"_s.arg(i);
    std::unique_ptr<CGenRecordSet> row;
    ASSERT_EQ(data.db.OpenRecordset(row, u"SELECT "_s + columns.join(u", "_s), true), 1);

    CReportSection section(&canvas, 10, 10);
    struct Case {
        int position;
        bool bound;
    };
    const QList<Case> cases = {{0, true}, {7, true}, {49, true}, {50, false}, {51, false}, {-1, false}};
    QList<int> ids;
    for (const Case &c : cases) {
        const int id = section.AddField(c.position, 1, 80, Qt::black, 0, 100);
        EXPECT_EQ(id != 0, c.bound) << "position " << c.position;
        // Refused positions are stored too, as 0, so that ids and cases keep the same index.
        ids.append(id);
    }
    EXPECT_EQ(section.columnCount(), 3);
    section.SetRow(row.get());
    for (int i = 0; i < cases.size(); ++i) {
        if (cases[i].bound) {
            EXPECT_EQ(static_cast<CReportText *>(section.item(ids[i]))->text(), u"v%1"_s.arg(cases[i].position));
        }
    }
    // Taking the row away must empty the bound texts; otherwise a band would go on showing the
    // values of the last record.
    section.SetRow(nullptr);
    EXPECT_EQ(static_cast<CReportText *>(section.item(ids[0]))->text(), QString());
}

TEST_F(ReportBand, FontDescriptionNamesFaceAndWeight)
{
    struct Case {
        QString style;
        bool hasFont;
        QString family;
        int weight;
    };
    const QList<Case> cases = {
        {u"Arial, 800"_s, true, u"Arial"_s, 800},
        {u"  Arial  ,  600  "_s, true, u"Arial"_s, 600},
        {u"Arial, 400, italic"_s, true, u"Arial"_s, 400},
        {u"Liberation Serif,700"_s, true, u"Liberation Serif"_s, 700},
        {u"Arial, heavy"_s, true, u"Arial"_s, 400}, // no digits: the default weight
        {u"Arial"_s, false, {}, 0},
        {QString(), false, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style.toStdString());
        CReportText text(&canvas, Qt::black, 80);
        // A valid font is set first, so a description without a comma has to clear it. Starting
        // without a font, the test could not tell clearing from ignoring.
        text.SetStyle(u"Arial, 800"_s);
        text.SetStyle(c.style);
        ASSERT_EQ(text.font().has_value(), c.hasFont);
        if (!c.hasFont)
            continue;
        EXPECT_EQ(text.font()->family(), c.family);
        EXPECT_EQ(text.font()->weight(), c.weight);
        // The line height is the item's share of the page, on the device's metrics.
        EXPECT_NEAR(QFontMetricsF(*text.font(), &writer).height(), canvas.pageHeight() / 80, 1.0);
    }
}

TEST_F(ReportBand, MeasureAddsTheTallestColumnOfEachLine)
{
    CReportBand band(&canvas, 10, 10);
    const int h = canvas.pageHeight();
    band.SetStyle(band.AddColumn(CReportBand::Rule, 1, 80, Qt::black, 5, 95), u"6"_s);
    band.SetStyle(band.AddColumn(CReportBand::Box, 1, 40, Qt::black, 5, 5), u"1"_s);
    band.SetStyle(band.AddColumn(CReportBand::Rule, 3, 100, Qt::black, 5, 95), u"1"_s);
    const int text = band.AddColumn(CReportBand::Text, 4, 80, Qt::black, 5, 95);
    band.SetStyle(text, u"Arial, 400"_s);
    // Line 2 has no column and adds nothing; an empty text takes no height.
    EXPECT_EQ(band.Measure(), h / 40 + h / 100);
    band.SetText(text, u"Line one\nLine two"_s);
    // The tolerance allows one device unit for each of the two text lines, as a real font may not
    // hit its share of the page exactly.
    EXPECT_NEAR(band.Measure(), h / 40 + h / 100 + 2 * (h / 80), 2);
}

} // namespace

namespace {

TEST_F(ReportEngine, TheNumberColumnFitsTheWidestNumberOnOneLine)
{
    const int user = data.addUser(u"JD"_s);
    const int project = data.addProject(u"Project"_s);
    for (const int number : {7, 70490, 123456789}) {
        SCOPED_TRACE(number);
        // The tasks go as well as the list, so each pass has just its two tasks. The first has
        // number 3, which is none of the tested numbers, so a search by number can't match its
        // row.
        data.exec(u"DELETE FROM tPrintTodo; DELETE FROM tTache"_s);
        data.addTodoRow(data.addTask(project, 3, u"Short one"_s, QString(), 2, user), u"Home"_s, u"Home"_s);
        data.addTodoRow(data.addTask(project, number, u"Wide one"_s, QString(), 2, user), u"Home"_s, u"Home"_s);
        trace.clear();
        ASSERT_TRUE(printTodo());
        const QList<CReportTraceEntry> printed = entriesWithText(trace, QString::number(number));
        ASSERT_FALSE(printed.isEmpty());
        const CReportTraceEntry widest = printed.last();
        const CReportTraceEntry task = entriesWithText(trace, u"Wide one"_s).value(0);
        // A number that wrapped would make its entry taller than the one-line task beside it, so
        // equal heights show that it stayed on one line.
        EXPECT_EQ(widest.rect.height(), task.rect.height()) << "one line, as the task beside it";
        EXPECT_LT(widest.rect.right(), task.rect.left()) << "clear of the task";
        EXPECT_EQ(entriesWithText(trace, u"Short one"_s).value(0).rect.left(), task.rect.left())
            << "every row has the same columns";
    }
}

} // namespace
