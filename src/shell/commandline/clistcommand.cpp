#include "clistcommand.h"

#include "store/rowsaving.h"
#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprojectpaths.h"
#include "store/headlessopen.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct ListName {
    const char16_t *name;
    int list;
};

constexpr std::array<ListName, 5> listNameTable = {{
    {u"todo", 0},
    {u"todo-all", 1},
    {u"agenda", 2},
    {u"events", 3},
    {u"log", 4},
}};

// Longest span of days a list may ask for: ten years.
constexpr int mostDays = 3660;

const QString taskSelect =
    u"SELECT tTache.[ID], tTache.[Numero], tTache.[Status], tTache.[Importance], tCollaborateur.[Initiales], "
    "tTache.[Quand], tTache.[Tache], tTache.[Projet], tTache.[Description], tTache.[DateCreate], "
    "tAlarme.[DateAlarme], tTacheDue.[Temps] FROM tTache INNER JOIN tCollaborateur ON tTache.[Qui] = "
    "tCollaborateur.[ID] INNER JOIN tProjet ON tTache.[Projet] = tProjet.[ID] LEFT JOIN tAlarme ON tTache.[Alarme] = "
    "tAlarme.[ID] LEFT JOIN tTacheDue ON tTacheDue.[Tache] = tTache.[ID]"_s;
const QString taskOrder = u" ORDER BY tTache.[UpProjet], tTache.[Projet], tTache.[Status], tTache.[Importance], "
                          "tTache.[Quand], tTache.[Numero], tTache.[ID]"_s;
enum TaskColumn {
    TaskNumber = 1,
    TaskStatus,
    TaskPriority,
    TaskUser,
    TaskDue,
    TaskText,
    TaskProject,
    TaskDescription,
    TaskCreated,
    TaskAlarm,
    TaskDueTime
};

const QString eventSelect =
    u"SELECT tEvent.[ID], tEvent.[Importance], tCollaborateur.[Initiales], tEvent.[Quand], tEvent.[Event], "
    "tEvent.[Description], tAlarme.[DateAlarme], tEvent.[Temps], tEventEnd.[Jour], tEventEnd.[Temps] FROM tEvent "
    "INNER JOIN tCollaborateur ON tEvent.[Qui] = tCollaborateur.[ID] LEFT JOIN tAlarme ON tEvent.[Alarme] = "
    "tAlarme.[ID] LEFT JOIN tEventEnd ON tEventEnd.[Event] = tEvent.[ID]"_s;
const QString eventOrder = u" ORDER BY tEvent.[Quand], tEvent.[Temps], tEvent.[Importance], tEvent.[Event], "
                           "tEvent.[ID]"_s;
enum EventColumn {
    EventPriority = 1,
    EventUser,
    EventDate,
    EventText,
    EventDescription,
    EventAlarm,
    EventTime,
    EventEndDay,
    EventEndTime
};

const QString logSelect =
    u"SELECT tLogTache.[ID], tLogTache.[Numero], tLogTache.[Status], tLogTache.[Importance], "
    "tCollaborateur.[Initiales], tLogTache.[Quand], tLogTache.[Tache], tLogTache.[Projet], "
    "tLogTache.[Description] FROM tLogTache INNER JOIN tCollaborateur ON tLogTache.[Qui] = tCollaborateur.[ID] "
    "INNER JOIN tProjet ON tLogTache.[Projet] = tProjet.[ID]"_s;
const QString logOrder = u" ORDER BY tLogTache.[Quand], tLogTache.[UpProjet], tLogTache.[Projet], "
                         "tLogTache.[Numero], tLogTache.[ID]"_s;

QString where(const QStringList &conditions)
{
    return conditions.isEmpty() ? QString() : u" WHERE "_s + conditions.join(u" AND "_s);
}

// A day as the data file writes it: the first ten characters.
QByteArrayView dayOf(QByteArrayView text)
{
    if (text.size() < 10)
        return QByteArrayView();
    return text.first(10);
}

// A moment to the minute: "YYYY-MM-DD HH:MM".
QByteArrayView minuteOf(QByteArrayView text)
{
    if (text.size() < 16)
        return dayOf(text);
    return text.first(16);
}

int priorityOf(int stored)
{
    return stored < 1 || stored > 3 ? 1 : stored;
}

QByteArrayView statusText(int status)
{
    switch (status) {
    case 2:
        return "done";
    case 3:
        return "marked";
    default:
        return "open";
    }
}

QByteArrayView orNull(QByteArrayView text)
{
    return text.isEmpty() ? QByteArrayView() : text;
}

/// An event's end: "YYYY-MM-DD HH:MM", the last day alone for an all-day
/// event, null without an end.
QByteArray eventEnd(const CGenRecordSet &rs)
{
    const QByteArrayView day = dayOf(rs.GetFieldUtf8(EventEndDay));
    if (day.isEmpty())
        return QByteArray();
    const QByteArrayView time = rs.GetFieldUtf8(EventEndTime);
    return time.isEmpty() ? day.toByteArray() : day.toByteArray() + ' ' + time.toByteArray();
}

} // namespace

CListCommand::CListCommand()
    : CCommand(u"--list", u"the list to write",
               {{u"from", true}, {u"days", true}, {u"user", true}, {u"project", true}, {u"format", true}})
{
}

QStringList CListCommand::listNames()
{
    QStringList names;
    for (const ListName &name : listNameTable)
        names.append(QString::fromUtf16(name.name));
    return names;
}

QString CListCommand::checkArguments()
{
    const QStringList names = listNames();
    const qsizetype list = names.indexOf(subject());
    if (list < 0)
        return u"unknown list %1: choose one of %2"_s.arg(quotedForMessage(subject()), names.join(u", "_s));
    m_list = List(listNameTable[std::size_t(list)].list);

    if (has(u"format")) {
        const auto format = CListOutput::formatNamed(value(u"format").toUtf8());
        if (!format)
            return u"unknown format %1: choose one of text, csv, json"_s.arg(quotedForMessage(value(u"format")));
        m_format = *format;
    }
    if (has(u"from")) {
        const auto from = parseDate(value(u"from"));
        if (!from)
            return u"--from takes a date as YYYY-MM-DD, today or tomorrow, not %1"_s.arg(
                quotedForMessage(value(u"from")));
        m_from = *from;
    }
    if (has(u"days")) {
        const auto days = parseNumber(value(u"days"), 1, mostDays);
        if (!days)
            return u"--days takes a number of days from 1 to %1, not %2"_s.arg(mostDays).arg(
                quotedForMessage(value(u"days")));
        m_days = *days;
    }
    if (m_list == List::Agenda) {
        if (!m_from.isValid())
            m_from = CClock::today();
        if (m_days == 0)
            m_days = 1;
    } else if (m_days != 0 && !m_from.isValid()) {
        m_from = CClock::today();
    }
    if (m_list == List::Events && has(u"project"))
        return u"--project does not apply to events, which belong to no project"_s;
    return QString();
}

QString CListCommand::dayCondition(const QString &column) const
{
    if (!m_from.isValid())
        return QString();
    QString condition = u"%1 >= '%2'"_s.arg(column, m_from.toString(u"yyyy-MM-dd"_s));
    if (m_days > 0)
        condition += u" AND %1 < '%2'"_s.arg(column, m_from.addDays(m_days).toString(u"yyyy-MM-dd"_s));
    return condition;
}

QByteArrayView CListCommand::projectPath(int id)
{
    auto known = m_pathTexts.find(id);
    if (known == m_pathTexts.end())
        known = m_pathTexts.insert(id, m_paths->path(id).toUtf8());
    return *known;
}

int CListCommand::execute(CGenDatabase &db, const QString &dataFile)
{
    CProjectPaths paths;
    if (!paths.load(db))
        return fail(u"Cannot read the projects of %1: %2"_s.arg(dataFile, db.error()->message()));
    m_paths = &paths;

    QStringList taskConditions;
    QStringList eventConditions;
    QStringList logConditions;
    if (has(u"user")) {
        QString userId;
        if (!findUserId(db, value(u"user"), userId))
            return fail(u"No user of %1 has the nickname %2."_s.arg(dataFile, quotedForMessage(value(u"user"))));
        taskConditions.append(u"tTache.[Qui] = %1"_s.arg(userId));
        eventConditions.append(u"tEvent.[Qui] = %1"_s.arg(userId));
        logConditions.append(u"tLogTache.[Qui] = %1"_s.arg(userId));
    }
    if (has(u"project")) {
        const int project = findProject(paths, value(u"project"), dataFile);
        if (project == 0)
            return Failed;
        QStringList ids;
        for (const int id : paths.withSubProjects(project))
            ids.append(QString::number(id));
        taskConditions.append(u"tTache.[Projet] IN (%1)"_s.arg(ids.join(u',')));
        logConditions.append(u"tLogTache.[Projet] IN (%1)"_s.arg(ids.join(u',')));
    }
    if (m_list == List::Todo || m_list == List::Agenda)
        taskConditions.append(u"tTache.[Status] = 1"_s);
    if (const QString days = dayCondition(u"tTache.[Quand]"_s); !days.isEmpty())
        taskConditions.append(days);
    if (m_list == List::Agenda) {
        // The agenda's days show every event that covers one of them.
        eventConditions.append(
            u"tEvent.[Quand] < '%1' AND MAX(tEvent.[Quand], IFNULL(tEventEnd.[Jour], '')) >= '%2'"_s
                .arg(m_from.addDays(m_days).toString(u"yyyy-MM-dd"_s), m_from.toString(u"yyyy-MM-dd"_s)));
    } else if (const QString days = dayCondition(u"tEvent.[Quand]"_s); !days.isEmpty()) {
        eventConditions.append(days);
    }
    if (const QString days = dayCondition(u"tLogTache.[Quand]"_s); !days.isEmpty())
        logConditions.append(days);

    CListOutput out(m_format, m_out);
    bool read = false;
    switch (m_list) {
    case List::Todo:
    case List::TodoAll:
        read = writeTasks(db, where(taskConditions), out);
        break;
    case List::Events:
        read = writeEvents(db, where(eventConditions), out);
        break;
    case List::Log:
        read = writeLog(db, where(logConditions), out);
        break;
    case List::Agenda:
        read = writeAgenda(db, where(taskConditions), where(eventConditions), out);
        break;
    }
    if (!read)
        return fail(u"Cannot read the %1 list of %2: %3"_s.arg(subject(), dataFile, db.error()->message()));
    if (!out.finish())
        return fail(u"Cannot write the list: the output is closed or full."_s);
    return Done;
}

bool CListCommand::writeTasks(CGenDatabase &db, const QString &conditions, CListOutput &out)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, taskSelect + conditions + taskOrder))
        return false;
    while (db.Next(rs.get())) {
        out.beginRecord();
        out.addText("type", "task", false);
        out.addText("project", projectPath(rs->GetFieldInt(TaskProject)));
        out.addNumber("number", rs->GetFieldInt(TaskNumber));
        out.addText("status", statusText(rs->GetFieldInt(TaskStatus)));
        out.addNumber("priority", priorityOf(rs->GetFieldInt(TaskPriority)));
        out.addText("due", dayOf(rs->GetFieldUtf8(TaskDue)));
        out.addText("user", rs->GetFieldUtf8(TaskUser));
        out.addText("alarm", orNull(minuteOf(rs->GetFieldUtf8(TaskAlarm))));
        out.addText("text", rs->GetFieldUtf8(TaskText));
        out.addText("created", dayOf(rs->GetFieldUtf8(TaskCreated)), false);
        out.addText("description", rs->GetFieldUtf8(TaskDescription), false);
        out.addJsonText("due_time", orNull(rs->GetFieldUtf8(TaskDueTime)));
        out.endRecord();
    }
    return true;
}

bool CListCommand::writeEvents(CGenDatabase &db, const QString &conditions, CListOutput &out)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, eventSelect + conditions + eventOrder))
        return false;
    while (db.Next(rs.get())) {
        out.beginRecord();
        out.addText("type", "event", false);
        out.addText("date", dayOf(rs->GetFieldUtf8(EventDate)));
        out.addText("time", orNull(rs->GetFieldUtf8(EventTime)));
        out.addNumber("priority", priorityOf(rs->GetFieldInt(EventPriority)));
        out.addText("user", rs->GetFieldUtf8(EventUser));
        out.addText("alarm", orNull(minuteOf(rs->GetFieldUtf8(EventAlarm))));
        out.addText("text", rs->GetFieldUtf8(EventText));
        out.addText("description", rs->GetFieldUtf8(EventDescription), false);
        out.addJsonText("end", orNull(eventEnd(*rs)));
        out.endRecord();
    }
    return true;
}

bool CListCommand::writeLog(CGenDatabase &db, const QString &conditions, CListOutput &out)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, logSelect + conditions + logOrder))
        return false;
    while (db.Next(rs.get())) {
        out.beginRecord();
        out.addText("type", "log", false);
        out.addText("done", dayOf(rs->GetFieldUtf8(TaskDue)));
        out.addText("project", projectPath(rs->GetFieldInt(TaskProject)));
        out.addNumber("number", rs->GetFieldInt(TaskNumber));
        out.addNumber("priority", priorityOf(rs->GetFieldInt(TaskPriority)));
        out.addText("user", rs->GetFieldUtf8(TaskUser));
        out.addText("text", rs->GetFieldUtf8(TaskText));
        out.addText("description", rs->GetFieldUtf8(TaskDescription), false);
        out.endRecord();
    }
    return true;
}

bool CListCommand::writeAgenda(CGenDatabase &db, const QString &taskConditions, const QString &eventConditions,
                               CListOutput &out)
{
    std::unique_ptr<CGenRecordSet> tasks;
    std::unique_ptr<CGenRecordSet> events;
    if (!db.OpenRecordset(tasks,
                          taskSelect + taskConditions
                              + u" ORDER BY tTache.[Quand], tTache.[Importance], "
                                "tTache.[UpProjet], tTache.[Numero], tTache.[ID]"_s)
        || !db.OpenRecordset(events, eventSelect + eventConditions + eventOrder))
        return false;
    bool task = db.Next(tasks.get());
    bool event = db.Next(events.get());
    while (task || event) {
        // Each day: its all-day events, its tasks, then its events by time.
        bool taskFirst = !event;
        if (task && event) {
            const QByteArrayView taskDay = dayOf(tasks->GetFieldUtf8(TaskDue));
            const QByteArrayView eventDay = dayOf(events->GetFieldUtf8(EventDate));
            taskFirst = taskDay < eventDay || (taskDay == eventDay && !events->GetFieldUtf8(EventTime).isEmpty());
        }
        out.beginRecord();
        if (taskFirst) {
            out.addText("type", "task");
            out.addText("date", dayOf(tasks->GetFieldUtf8(TaskDue)));
            out.addText("time", QByteArrayView());
            out.addNumber("priority", priorityOf(tasks->GetFieldInt(TaskPriority)));
            out.addText("user", tasks->GetFieldUtf8(TaskUser));
            out.addText("alarm", orNull(minuteOf(tasks->GetFieldUtf8(TaskAlarm))));
            out.addText("text", tasks->GetFieldUtf8(TaskText));
            out.addText("project", projectPath(tasks->GetFieldInt(TaskProject)));
            out.addNumber("number", tasks->GetFieldInt(TaskNumber));
            out.addText("description", tasks->GetFieldUtf8(TaskDescription), false);
            out.addJsonText("end", QByteArrayView());
            out.addJsonText("due_time", orNull(tasks->GetFieldUtf8(TaskDueTime)));
            task = db.Next(tasks.get());
        } else {
            out.addText("type", "event");
            out.addText("date", dayOf(events->GetFieldUtf8(EventDate)));
            out.addText("time", orNull(events->GetFieldUtf8(EventTime)));
            out.addNumber("priority", priorityOf(events->GetFieldInt(EventPriority)));
            out.addText("user", events->GetFieldUtf8(EventUser));
            out.addText("alarm", orNull(minuteOf(events->GetFieldUtf8(EventAlarm))));
            out.addText("text", events->GetFieldUtf8(EventText));
            out.addText("project", QByteArrayView());
            out.addText("number", QByteArrayView());
            out.addText("description", events->GetFieldUtf8(EventDescription), false);
            out.addJsonText("end", orNull(eventEnd(*events)));
            out.addJsonText("due_time", QByteArrayView());
            event = db.Next(events.get());
        }
        out.endRecord();
    }
    return true;
}
