#include "print/listreports.h"

#include "agenda/cagendamode.h"
#include "agenda/callevents.h"
#include "appstate/cappstate.h"
#include "lists/cprojecttree.h"
#include "log/clogmode.h"
#include "print/creport.h"
#include "print/creportpreparation.h"
#include "store/cagendarow.h"
#include "store/ceventrecord.h"
#include "store/ctaskrow.h"
#include "store/strftime.h"
#include "todo/ctodomode.h"

#include <QDateTime>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString dayFormat = u"%a, %d.%b.%Y"_s;

QString dayText(const QDate &day)
{
    return strftimeText(dayFormat, QDateTime(day, QTime(0, 0)));
}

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

bool printTodoReport(CTodoMode &todo, const QString &filter, CProjectTree *tree)
{
    CReportPreparation preparation(todo, u"tPrintTodo"_s, 1);
    const auto values = [tree](const CListRow &row, int) {
        const CTaskRow *task = printedTask(row);
        if (!task)
            return QStringList();
        return QStringList{QString::number(task->id), pathText(tree, task->projectId),
                           projectName(tree, task->topProjectId)};
    };
    if (!preparation.fill(filter, values, u"tTache.[Status] = 1"_s,
                          [&todo](bool loading) { todo.setPrinting(loading); }))
        return false;
    CReport report(CReport::todoReportSql());
    report.PrintTaskReport(todo.database(), CReportPreparation::title(u"ToDo: "_s), todo.printDestination());
    return true;
}

bool printLogReport(CListMode &log, const QString &filter, CProjectTree *tree)
{
    CReportPreparation preparation(log, u"tPrint"_s);
    const auto values = [tree](const CListRow &row, int) {
        const CTaskRow *task = printedTask(row);
        return task ? QStringList{QString::number(task->id), projectName(tree, task->topProjectId)} : QStringList();
    };
    if (!preparation.fill(filter, values))
        return false;
    CReport report(CReport::logReportSql());
    report.PrintTaskReport(log.database(), CReportPreparation::title(u"Log: "_s), log.printDestination());
    return true;
}

bool printEventReport(CAllEventsMode &events, const QString &filter)
{
    CReportPreparation preparation(events, u"tPrintAgenda"_s);
    const auto values = [](const CListRow &row, int number) {
        const auto &event = static_cast<const CEventRecord &>(row);
        // An event without a readable date is printed without one, not
        // under the date a new record starts with.
        const QString day = event.dateText.isEmpty() ? QString() : dayText(event.date.date());
        return QStringList{QString::number(number), day, QString(), event.time, event.nickname, event.eventText,
                           event.description};
    };
    if (!preparation.fill(filter, values))
        return false;
    CReport report(CReport::eventReportSql());
    report.PrintEventReport(events.database(), CReportPreparation::title(u"Agenda: "_s), events.printDestination());
    return true;
}

bool printAgendaReport(CAgendaMode &agenda, const QString &filter)
{
    const int days = agenda.shownDays();
    CReportPreparation preparation(agenda, u"tPrintAlarm"_s);
    const auto values = [days](const CListRow &row, int number) {
        const auto &slot = static_cast<const CAgendaRow &>(row);
        QStringList columns{QString::number(number), slot.timeText};
        for (int day = 0; day < days; ++day)
            columns.append(slot.printText(day));
        return columns;
    };
    if (!preparation.fill(filter, values))
        return false;
    QStringList headings;
    for (int day = 0; day < days; ++day)
        headings.append(dayText(agenda.shownDay(day)));
    CReport report(CReport::weekReportSql());
    report.PrintWeekReport(agenda.database(), CReportPreparation::title(u"Agenda: "_s), headings, days,
                           agenda.printDestination());
    return true;
}

bool printList(ListReport report, CListMode &mode, CProjectTree *tree, CPrintDestination *destination)
{
    CPrintDestination *const earlier = mode.printDestination();
    mode.setPrintDestination(destination);
    bool printed = false;
    switch (report) {
    case ListReport::Todo:
        if (auto *todo = dynamic_cast<CTodoMode *>(&mode))
            printed = printTodoReport(*todo, QString(), tree);
        break;
    case ListReport::Log:
        printed = printLogReport(mode, QString(), tree);
        break;
    case ListReport::Events:
        if (auto *events = dynamic_cast<CAllEventsMode *>(&mode))
            printed = printEventReport(*events, QString());
        break;
    case ListReport::Agenda:
        if (auto *agenda = dynamic_cast<CAgendaMode *>(&mode))
            printed = printAgendaReport(*agenda, QString());
        break;
    case ListReport::None:
        printed = true;     // a list without a report prints nothing
        break;
    }
    mode.setPrintDestination(earlier);
    return printed;
}

QString pdfPathProblem(const QString &path)
{
    const QFileInfo target(path);
    const QFileInfo dataFile(appState().dataFilePath);
    if (target.exists() && dataFile.exists() && target.canonicalFilePath() == dataFile.canonicalFilePath())
        return u"The PDF file cannot replace the data file %1."_s.arg(dataFile.filePath());
    return QString();
}
