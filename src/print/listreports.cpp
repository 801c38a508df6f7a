/*
 * Prints the lists as reports. The four report functions share one path: name the work-table
 * columns, give a function that turns a list row into their values, let the preparation fill the
 * table, then print it with the matching query and layout. printList picks among them by report
 * kind. A failed fill ends a report before anything is printed.
 */
#include "print/listreports.h"

#include "appstate/cappstate.h"
#include "lists/cprojecttree.h"
#include "lists/creportrowsource.h"
#include "print/creport.h"
#include "print/creportpreparation.h"
#include "store/cagendarow.h"
#include "store/ceventrecord.h"
#include "store/ctaskrow.h"
#include "core/strftime.h"

#include <QDateTime>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString dayFormat = u"%a, %d.%b.%Y"_s;

// Midnight only completes the date, as the format shows no time. In English, 1 January 2024 reads
// "Mon, 01.Jan.2024".
QString dayText(const QDate &day)
{
    return strftimeText(dayFormat, QDateTime(day, QTime(0, 0)));
}

// Without a tree the name is empty and the row is still printed.
QString projectName(const CProjectTree *tree, int id)
{
    return tree ? tree->ProjectName(id) : QString();
}

QString pathText(const CProjectTree *tree, int id)
{
    return tree ? tree->PathText(id) : QString();
}

// The task of a todo or log row when it is printed.
const CTaskRow *printedTask(const CListRow &row)
{
    const auto &task = static_cast<const CTaskRow &>(row);
    return CReportPreparation::printsPriority(task.priority) ? &task : nullptr;
}

} // namespace

bool printTodoReport(CReportRowSource &tasks, const QString &filter, CProjectTree *tree, CPrintDestination *destination)
{
    // The values below must follow the order of these columns, since they are bound by position.
    CReportPreparation preparation(tasks, u"tPrintTodo"_s, {u"tIndex"_s, u"Projet"_s, u"upProjet"_s});
    const auto values = [tree](const CListRow &row, int) {
        const CTaskRow *task = printedTask(row);
        // An empty list makes the preparation leave the row out.
        if (!task)
            return QStringList();
        return QStringList{QString::number(task->id), pathText(tree, task->projectId),
                           projectName(tree, task->topProjectId)};
    };
    // The extra condition narrows the rows to tasks with status 1, whatever the filter selects.
    if (!preparation.fill(filter, values, u"tTache.[Status] = 1"_s))
        return false;
    CReport report(CReport::todoReportSql());
    // The result is not passed on: it is also false when the user cancels, which callers must not
    // take for a failure.
    report.PrintTaskReport(tasks.reportDatabase(), CReportPreparation::title(u"ToDo: "_s), destination);
    return true;
}

bool printLogReport(CReportRowSource &log, const QString &filter, CProjectTree *tree, CPrintDestination *destination)
{
    CReportPreparation preparation(log, u"tPrint"_s, {u"LogID"_s, u"Projet"_s});
    const auto values = [tree](const CListRow &row, int) {
        const CTaskRow *task = printedTask(row);
        return task ? QStringList{QString::number(task->id), projectName(tree, task->topProjectId)} : QStringList();
    };
    if (!preparation.fill(filter, values))
        return false;
    CReport report(CReport::logReportSql());
    report.PrintTaskReport(log.reportDatabase(), CReportPreparation::title(u"Log: "_s), destination);
    return true;
}

bool printEventReport(CReportRowSource &events, const QString &filter, CPrintDestination *destination)
{
    // The order matches the positions PrintEventReport draws from: day 1, time 3, nickname 4,
    // event 5, description 6. Vide fills position 2 and gets an empty text.
    CReportPreparation preparation(events, u"tPrintAgenda"_s,
                                   {u"ID"_s, u"Jour"_s, u"Vide"_s, u"Temps"_s, u"Initiales"_s, u"Event"_s,
                                    u"Description"_s});
    const auto values = [](const CListRow &row, int number) {
        // Unchecked cast: the source must deliver event records.
        const auto &event = static_cast<const CEventRecord &>(row);
        // An event without a readable date is printed without one, not
        // under the date a new record starts with.
        const QString day = event.dateText.isEmpty() ? QString() : dayText(event.date.date());
        // The end follows the event's text, where the line has room for it.
        const QString end = event.endText();
        // An event "Meeting" that ends at 10:30 is printed as "Meeting (until 10:30)".
        return QStringList{QString::number(number),
                           day,
                           QString(),
                           event.time,
                           event.nickname,
                           end.isEmpty() ? event.eventText : event.eventText + u" (until "_s + end + u')',
                           event.description};
    };
    if (!preparation.fill(filter, values))
        return false;
    CReport report(CReport::eventReportSql());
    report.PrintEventReport(events.reportDatabase(), CReportPreparation::title(u"Agenda: "_s), destination);
    return true;
}

bool printAgendaReport(CReportRowSource &agenda, const QString &filter, CPrintDestination *destination)
{
    // Fetched once, so that columns, headings and cells all follow the same set of days.
    const QList<QDate> shownDays = agenda.reportDays();
    const int days = int(shownDays.size());
    QStringList columns{u"ID"_s, u"Heure"_s};
    QStringList headings;
    for (int day = 0; day < days; ++day) {
        // Two days give the columns ID, Heure, Jour1 and Jour2. Day columns beyond those shown are
        // not named in the insert.
        columns.append(u"Jour%1"_s.arg(day + 1));
        headings.append(dayText(shownDays.at(day)));
    }
    CReportPreparation preparation(agenda, u"tPrintAlarm"_s, columns);
    const auto values = [days](const CListRow &row, int number) {
        const auto &slot = static_cast<const CAgendaRow &>(row);
        // The cell of a day lands at position day + 2, after the number and the time slot.
        QStringList cells{QString::number(number), slot.timeText};
        for (int day = 0; day < days; ++day)
            cells.append(slot.printText(day));
        return cells;
    };
    if (!preparation.fill(filter, values))
        return false;
    CReport report(CReport::weekReportSql());
    report.PrintWeekReport(agenda.reportDatabase(), CReportPreparation::title(u"Agenda: "_s), headings, days,
                           destination);
    return true;
}

bool printList(ListReport report, CListMode &mode, CProjectTree *tree, CPrintDestination *destination)
{
    // Tested before the cast below, so a list that is no row source still succeeds when it has no
    // report.
    if (report == ListReport::None)
        return true; // a list without a report prints nothing
    auto *source = dynamic_cast<CReportRowSource *>(&mode);
    if (!source)
        return false;
    // The report must belong to the mode given: each function casts the rows to its own row type
    // without a check.
    switch (report) {
    case ListReport::Todo:
        return printTodoReport(*source, QString(), tree, destination);
    case ListReport::Log:
        return printLogReport(*source, QString(), tree, destination);
    case ListReport::Events:
        return printEventReport(*source, QString(), destination);
    case ListReport::Agenda:
        return printAgendaReport(*source, QString(), destination);
    // Already handled above; listed so that the switch names this value too.
    case ListReport::None:
        break;
    }
    return true;
}

QString pdfPathProblem(const QString &path)
{
    const QFileInfo target(path);
    const QFileInfo dataFile(appState().dataFilePath);
    // Canonical paths resolve links and relative parts, so another spelling of the data file's
    // path is recognised. Both files must exist first, because the canonical path of a missing
    // file is empty and two missing files would compare equal.
    if (target.exists() && dataFile.exists() && target.canonicalFilePath() == dataFile.canonicalFilePath())
        return u"The PDF file cannot replace the data file %1."_s.arg(dataFile.filePath());
    return QString();
}
