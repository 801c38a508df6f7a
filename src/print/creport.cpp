/*
 * Turns a query into a printed document. The query given to the constructor and the Print method
 * called must belong together, because the layout builders address its columns by position and
 * expect the rows in group order. Each Print method passes its builder to printDocument(), which
 * hands the destination a painter callback. When that is called, paintDocument() opens the
 * recordset, builds the layout and prints until the layout says it is done. The progress maker is
 * shared by all reports.
 */
#include "print/creport.h"

#include "print/creportcanvas.h"
#include "print/creportlayout.h"
#include "print/creporttext.h"
#include "print/creporttrace.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace {

// Every band lives between 10 % and 90 % of the printable height.
constexpr int MarginPercent = 10;

constexpr int BodySize = 80;
constexpr int SeparatorSize = 100;
constexpr int Normal = 400;
const QColor Black(0, 0, 0);
const QColor Grey(128, 128, 128);

// left and right are percentages of the width, and a neighbour starts at right + 1.
struct Field {
    int position; // query column
    int line;
    int size;
    int left;
    int right;
    int weight;
};

QString fontDescription(int weight)
{
    return u"Arial, %1"_s.arg(weight);
}

void addFields(CReportSection &section, std::initializer_list<Field> fields)
{
    for (const Field &f : fields)
        section.SetStyle(section.AddField(f.position, f.line, f.size, Black, f.left, f.right),
                         fontDescription(f.weight));
}

void addRule(CReportBand &band, int line, int size, int left, int right, int penWidth, const QColor &colour = Black)
{
    // A rule's style string is its pen width, where a text field's is a font.
    band.SetStyle(band.AddColumn(CReportBand::Rule, line, size, colour, left, right), QString::number(penWidth));
}

void addSeparator(CReportBand &body)
{
    addRule(body, 3, SeparatorSize, 10, 95, 1, Grey);
}

// A heading with its thick rule below it.
void addHeading(CReportSection &header, int position, int left, int size, int weight, int penWidth)
{
    addFields(header, {{position, 1, size, left, 95, weight}});
    addRule(header, 2, BodySize, left, 95, penWidth);
}

constexpr int numberLeft = 35;
constexpr int numberColumn = 3;

/// The right edge of the number column: wide enough for the widest number
/// of the report on one line, at least the usual 5 %.
int numberRight(CReportLayout &layout, CGenRecordSet *recordset)
{
    int right = numberLeft + 4;
    CGenDatabase *db = layout.database();
    if (!db || !recordset || recordset->rowCount() == 0)
        return right;
    QString widest;
    // Reads before it moves, so it needs the row that the rowCount() check guarantees.
    do {
        const QString number = recordset->GetField(numberColumn);
        if (number.size() > widest.size())
            widest = number;
    } while (db->Next(recordset));
    // The scan ends after the last row, and the same recordset is printed next.
    db->MoveFirst(recordset);
    CReportText text(layout.canvas(), Black, BodySize);
    text.SetStyle(fontDescription(Normal));
    text.SetText(widest);
    const int oneLine = text.Measure(numberLeft, 95);
    // A height above oneLine means the number wrapped, so the column grows by 1 until it no longer
    // does: a number that first fits at 42 gets 35 to 42, and the task text starts at 43. At 60
    // the growth stops, and a longer number wraps.
    while (right < 60 && text.Measure(numberLeft, right) > oneLine)
        ++right;
    return right;
}

void buildTaskLayout(CReportLayout &project, CGenRecordSet *recordset)
{
    const int number = numberRight(project, recordset);
    project.SetGroup(recordset, 7, true);
    addHeading(project.header(), 7, 5, 65, 800, 6);

    CReportLayout &subProject = *project.child();
    subProject.SetGroup(recordset, 6, false);
    addHeading(subProject.header(), 6, 10, 72, 600, 3);

    CReportSection &task = subProject.body();
    task.SetStyle(task.AddColumn(CReportBand::Box, 1, BodySize, Black, 10, 10), u"4"_s);
    addFields(task,
              {
                  {1, 1, BodySize, 12, 14, Normal}, // priority mark
                  {0, 1, BodySize, 15, 26, Normal}, // date
                  {2, 1, BodySize, 27, 34, Normal}, // nickname
                  {numberColumn, 1, BodySize, numberLeft, number, Normal},
                  {4, 1, BodySize, number + 1, 95, Normal}, // task
                  {5, 2, BodySize, number + 1, 95, Normal}, // description
              });
    addSeparator(task);
}

void buildEventLayout(CReportLayout &day, CGenRecordSet *recordset)
{
    day.SetGroup(recordset, 1, false);
    addHeading(day.header(), 1, 5, 65, 800, 6);
    addFields(day.body(),
              {
                  {3, 1, BodySize, 15, 24, Normal}, // time (short: the nickname at 20 % stays clear)
                  {4, 1, BodySize, 20, 24, Normal}, // nickname
                  {5, 1, BodySize, 25, 95, Normal}, // event
                  {6, 2, BodySize, 25, 95, Normal}, // description
              });
    addSeparator(day.body());
}

void buildWeekLayout(CReportLayout &week, CGenRecordSet *recordset, const QStringList &headings, int days)
{
    // Nothing fills the group column: the headings print once, on top.
    week.SetGroup(recordset, 9, false);
    CReportSection &header = week.header();
    CReportSection &slot = week.body();
    addFields(slot, {{1, 1, BodySize, 5, 14, Normal}});
    // Whole-number division: 7 days get 11 each, the first from 15 to 25 and the last from 81 to
    // 91; 5 days get 16 each and end at 94.
    const int width = 80 / days;
    for (int i = 0; i < days; ++i) {
        const int left = 15 + i * width;
        const int right = left + width - 1;
        // Fixed text, as the headings come from the caller and not from a query column.
        const int heading = header.AddColumn(CReportBand::Text, 1, BodySize, Black, left, right);
        header.SetStyle(heading, fontDescription(Normal));
        header.SetText(heading, headings.at(i));
        addFields(slot, {{2 + i, 1, BodySize, left, right, Normal}});
    }
    addRule(header, 2, BodySize, 5, 95, 6);
    addSeparator(slot);
}

} // namespace

QString CReport::todoReportSql()
{
    // buildTaskLayout() counts on these column positions, so a new column belongs at the end.
    // Without aggregates the GROUP BY only merges rows equal in all its columns, tPrintTodo.ID
    // among them.
    return u"SELECT tTache.Quand, tPrintCst.strText, tCollaborateur.Initiales, tTache.Numero, tTache.Tache, "
           "tTache.Description, tPrintTodo.Projet, tPrintTodo.upProjet, tTache.Importance "
           "FROM tPrintTodo INNER JOIN (((tTache INNER JOIN tProjet ON tTache.Projet = tProjet.ID) "
           "INNER JOIN tPrintCst ON tTache.Importance = tPrintCst.ID) "
           "INNER JOIN tCollaborateur ON tTache.Qui = tCollaborateur.ID) ON tPrintTodo.tIndex = tTache.ID "
           "GROUP BY tPrintTodo.upProjet, tPrintTodo.Projet, tPrintTodo.ID, tTache.Numero, tTache.Tache, "
           "tTache.Quand, tPrintCst.strText, tCollaborateur.Initiales, tTache.Description, tTache.Importance "
           // SQLite does not sort by the grouping: the groups must come in order.
           "ORDER BY tPrintTodo.upProjet, tPrintTodo.Projet, tPrintTodo.ID"_s;
}

QString CReport::logReportSql()
{
    return u"SELECT DISTINCT qryPrintLog.Quand, qryPrintLog.strText, qryPrintLog.Initiales, qryPrintLog.Numero, "
           "qryPrintLog.Tache, qryPrintLog.Description, qryPrintLog.Nom, qryPrintLog.Projet FROM qryPrintLog "
           "ORDER BY qryPrintLog.Projet, qryPrintLog.Nom, qryPrintLog.Numero"_s;
}

QString CReport::eventReportSql()
{
    // With * the positions used by buildEventLayout() follow the table's own column order.
    return u"SELECT tPrintAgenda.* FROM tPrintAgenda ORDER BY tPrintAgenda.ID"_s;
}

QString CReport::weekReportSql()
{
    return u"SELECT tPrintAlarm.* FROM tPrintAlarm ORDER BY tPrintAlarm.ID"_s;
}

CReport::CReport(const QString &sql)
    : m_sql(sql)
{
}

CReport::~CReport() = default;

bool CReport::PrintTaskReport(CGenDatabase *db, const QString &title, CPrintDestination *destination)
{
    return printDocument(db, title, destination, false, buildTaskLayout);
}

bool CReport::PrintEventReport(CGenDatabase *db, const QString &title, CPrintDestination *destination)
{
    // Only this report is skipped when it has no rows; an empty task or week report still starts a
    // document.
    return printDocument(db, title, destination, true, buildEventLayout);
}

bool CReport::PrintWeekReport(CGenDatabase *db, const QString &title, const QStringList &headings, int count,
                              CPrintDestination *destination)
{
    // Keeps the division by days and headings.at() valid, and the last day column at 2 + 6 = 8,
    // short of group column 9.
    if (count < 1 || count > 7 || count > headings.size())
        return false;
    return printDocument(db, title, destination, false, [&](CReportLayout &layout, CGenRecordSet *recordset) {
        buildWeekLayout(layout, recordset, headings, count);
    });
}

namespace {

CReportProgressMaker &progressMaker()
{
    // Created at the first call; while it is empty, reports print without progress and cannot be
    // stopped through it.
    static CReportProgressMaker maker;
    return maker;
}

} // namespace

void CReport::setProgressMaker(CReportProgressMaker maker)
{
    progressMaker() = std::move(maker);
}

bool CReport::printDocument(CGenDatabase *db, const QString &title, CPrintDestination *destination, bool skipWhenEmpty,
                            const LayoutBuilder &build)
{
    if (m_trace)
        m_trace->clear();
    // May run more than once for one print(), as a preview can ask for the pages again; each run
    // opens the query and builds the layout afresh.
    const CReportPainter paint = [&](QPrinter &printer) { return paintDocument(printer, db, skipWhenEmpty, build); };
    if (destination)
        return destination->print(title, paint);
    CPrinterDestination printer(QApplication::activeWindow());
    return printer.print(title, paint);
}

CPaintResult CReport::paintDocument(QPrinter &printer, CGenDatabase *db, bool skipWhenEmpty, const LayoutBuilder &build)
{
    if (!db || !db->OpenRecordset(m_recordset, m_sql, true))
        return CPaintResult::Failed;
    // Has to come before painter.begin(), which would start a document.
    if (skipWhenEmpty && m_recordset->rowCount() == 0)
        return CPaintResult::NothingToPrint;

    CReportCanvas canvas(&printer);
    CReportLayout layout(db, &canvas, MarginPercent, MarginPercent);
    build(layout, m_recordset.get());

    QPainter painter;
    if (!painter.begin(&printer))
        return CPaintResult::Failed;
    canvas.setPainter(&painter);
    if (m_trace) {
        // Cleared again so that a repeated run does not add to the trace of the one before.
        m_trace->clear();
        canvas.setTrace(m_trace);
    }
    const std::unique_ptr<CReportProgress> progress = progressMaker() ? progressMaker()() : nullptr;
    bool stopped = false;
    if (progress) {
        CGenRecordSet *rows = m_recordset.get();
        // rows is copied because it goes out of scope with this block, while the hook is meant for
        // the loop below. The refusal is kept in stopped, since done alone does not tell a stopped
        // report from a finished one.
        layout.setRowHook([&, rows] {
            stopped = !progress->step(rows->currentRow(), rows->rowCount());
            return !stopped;
        });
    }
    int y = 0;
    bool done = false;
    while (!done)
        y = layout.PrintGroup(y, done);
    // Checked before the normal end, so that a stopped document is aborted and not reported as
    // Printed.
    if (stopped) {
        painter.end();
        printer.abort();
        return CPaintResult::Cancelled;
    }
    // end() is called here and not left to the destructor, because its result helps decide between
    // Printed and Failed.
    const bool ended = painter.end();
    return ended && !canvas.failed() ? CPaintResult::Printed : CPaintResult::Failed;
}
