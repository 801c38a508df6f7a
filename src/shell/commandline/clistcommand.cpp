/*
 * Writes one list of the data file as text, CSV or JSON. checkArguments turns the options into
 * members and fills in the default days; execute then loads the project paths and alarms, builds
 * the WHERE conditions and hands them to the writer of the chosen list. The writers read their
 * rows one at a time and pass each field to a CListOutput, which does the formatting. Paths and
 * alarms are looked up in hashes kept in members, so they must be loaded before a writer runs.
 */
#include "clistcommand.h"

#include "appstate/listmodes.h"
#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/ceventrecord.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprojectpaths.h"
#include "store/ctaskrow.h"
#include "store/headlessopen.h"
#include "store/rowsaving.h"

using namespace Qt::StringLiterals;

namespace {

// Longest span of days a list may ask for: ten years.
constexpr int mostDays = 3660;

// The rows are read with the statements the lists of the window read their
// row objects with, the columns by their positions there; the order is the
// command's own.
const QString taskOrder = u" ORDER BY tTache.[UpProjet], tTache.[Projet], tTache.[Status], tTache.[Importance], "
                          "tTache.[Quand], tTache.[Numero], tTache.[ID]"_s;
// writeAgenda merges tasks and events by day, so both this order and eventOrder must start with
// the day.
const QString agendaTaskOrder =
    u" ORDER BY tTache.[Quand], tTache.[Importance], tTache.[UpProjet], tTache.[Numero], tTache.[ID]"_s;
const QString eventOrder = u" ORDER BY tEvent.[Quand], tEvent.[Temps], tEvent.[Importance], tEvent.[Event], "
                           "tEvent.[ID]"_s;
const QString logOrder = u" ORDER BY tLogTache.[Quand], tLogTache.[UpProjet], tLogTache.[Projet], "
                         "tLogTache.[Numero], tLogTache.[ID]"_s;

using Task = CTaskRow::Column;
using Event = CEventRecord::Column;

// A day as the data file writes it: the first ten characters.
QByteArrayView dayOf(QByteArrayView text)
{
    // A text too short to hold a day gives a null view, which ends up as null in JSON and as a
    // dash in the text layout.
    if (text.size() < 10)
        return QByteArrayView();
    return text.first(10);
}

// A moment to the minute: "YYYY-MM-DD HH:MM".
QByteArrayView minuteOf(QByteArrayView text)
{
    // Without a full time the day alone is kept: a text of ten characters comes back whole, a
    // shorter one as null.
    if (text.size() < 16)
        return dayOf(text);
    return text.first(16);
}

// Values outside 1 to 3 count as priority 1, so a stored 0 and a stored 7 both give 1.
int priorityOf(int stored)
{
    return stored < 1 || stored > 3 ? 1 : stored;
}

// Every status other than 2 and 3 reads as open, not only 1.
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

// An empty view need not be null, and CListOutput tells the two apart in JSON: a null view is
// written as null, an empty one as an empty string. Fields that should read as absent go through
// here.
QByteArrayView orNull(QByteArrayView text)
{
    return text.isEmpty() ? QByteArrayView() : text;
}

/// An event's end: "YYYY-MM-DD HH:MM", the last day alone for an all-day
/// event, null without an end.
QByteArray eventEnd(const CGenRecordSet &rs)
{
    // The day decides whether there is an end at all: an end time without a day is ignored.
    const QByteArrayView day = dayOf(rs.GetFieldUtf8(Event::EndDayColumn));
    if (day.isEmpty())
        return QByteArray();
    const QByteArrayView time = rs.GetFieldUtf8(Event::EndTimeColumn);
    return time.isEmpty() ? day.toByteArray() : day.toByteArray() + ' ' + time.toByteArray();
}

} // namespace

// The first condition opens the clause with WHERE and later ones join with AND. The values are
// appended in the same order as the question marks, which is what binds them to the right places.
// A condition containing OR would need its own parentheses.
void CListCommand::Conditions::add(const QString &condition, const QVariantList &conditionValues)
{
    sql += sql.isEmpty() ? u" WHERE "_s : u" AND "_s;
    sql += condition;
    values += conditionValues;
}

CListCommand::CListCommand()
    : CCommand(u"--list", u"the list to write",
               {{u"from", true}, {u"days", true}, {u"user", true}, {u"project", true}, {u"format", true}})
{
}

QString CListCommand::checkArguments()
{
    // The list is settled first, since the defaults for the days and the check of --project below
    // depend on its mode.
    const std::optional<ListCommandList> list = findListCommandList(subject());
    if (!list)
        return u"unknown list %1: choose one of %2"_s.arg(quotedForMessage(subject()),
                                                          listCommandNames().join(u", "_s));
    m_mode = list->mode;
    m_everyStatus = list->name->everyStatus;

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
    // The defaults come after both options are read. An m_days of 0 can only mean that --days was
    // not given, because the option accepts nothing below 1. The agenda needs a bounded span, so
    // it gets today and one day for whatever is missing. In the other lists --days alone counts
    // from today, while --from alone stays open at the end.
    if (m_mode == ListModeId::Agenda) {
        if (!m_from.isValid())
            m_from = CClock::today();
        if (m_days == 0)
            m_days = 1;
    } else if (m_days != 0 && !m_from.isValid()) {
        m_from = CClock::today();
    }
    if (m_mode == ListModeId::AllEvents && has(u"project"))
        return u"--project does not apply to events, which belong to no project"_s;
    return QString();
}

// The range includes its first day and stops before the day after its last: from 2024-05-01 for 3
// days gives >= 2024-05-01 and < 2024-05-04. The exclusive end also keeps a value with a time on
// the last day, as 2024-05-03 10:00 sorts before 2024-05-04. Comparing text works because year,
// month and day stand in that order with fixed widths.
void CListCommand::addDays(Conditions &conditions, const QString &column) const
{
    if (!m_from.isValid())
        return;
    conditions.add(column + u" >= ?"_s, {m_from.toString(u"yyyy-MM-dd"_s)});
    if (m_days > 0)
        conditions.add(column + u" < ?"_s, {m_from.addDays(m_days).toString(u"yyyy-MM-dd"_s)});
}

// An ID without an alarm gives null. The view points into m_alarms, so the hash must not change
// while the view is in use.
QByteArrayView CListCommand::alarmMinute(int alarmId) const
{
    const auto alarm = m_alarms.constFind(alarmId);
    return alarm == m_alarms.cend() ? QByteArrayView() : orNull(minuteOf(*alarm));
}

// The path is built and converted on the first request for a project, then served from
// m_pathTexts. The view points at the bytes kept there, so it stays good after the call. m_paths
// must be set before.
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
    // This points at a local of execute, so projectPath may be called only while execute runs.
    m_paths = &paths;

    if (!readAlarms(db))
        return fail(u"Cannot read the alarms of %1: %2"_s.arg(dataFile, db.error()->message()));

    // All three sets are filled whatever the list is; the switch below picks the ones its writer
    // needs.
    Conditions taskConditions;
    Conditions eventConditions;
    Conditions logConditions;
    if (has(u"user")) {
        QString userId;
        if (!findUserId(db, value(u"user"), userId))
            return fail(u"No user of %1 has the nickname %2."_s.arg(dataFile, quotedForMessage(value(u"user"))));
        taskConditions.add(u"tTache.[Qui] = ?"_s, {userId.toInt()});
        eventConditions.add(u"tEvent.[Qui] = ?"_s, {userId.toInt()});
        logConditions.add(u"tLogTache.[Qui] = ?"_s, {userId.toInt()});
    }
    // Only tasks and log entries are narrowed by project. An agenda with --project therefore still
    // shows the events of its days.
    if (has(u"project")) {
        const int project = findProject(paths, value(u"project"), dataFile);
        if (project == 0)
            return Failed;
        QVariantList ids;
        for (const int id : paths.withSubProjects(project))
            ids.append(id);
        // One question mark per project ID: a project with two sub-projects gives IN (?,?,?), with
        // the three IDs bound in the same order.
        QStringList marks(ids.size(), u"?"_s);
        const QString in = u" IN (%1)"_s.arg(marks.join(u','));
        taskConditions.add(u"tTache.[Projet]"_s + in, ids);
        logConditions.add(u"tLogTache.[Projet]"_s + in, ids);
    }
    if (!m_everyStatus)
        taskConditions.add(u"tTache.[Status] = 1"_s);
    addDays(taskConditions, u"tTache.[Quand]"_s);
    // An event overlaps the span when it starts before the end of the span and its later day,
    // start or end, is not before the first day. For two days from 2024-05-10 the bounds are <
    // 2024-05-12 and >= 2024-05-10, so an event from the 8th to the 10th is included. A missing
    // end becomes an empty text, which sorts before every date and leaves the start day to decide.
    if (m_mode == ListModeId::Agenda) {
        // The agenda's days show every event that covers one of them.
        eventConditions.add(u"tEvent.[Quand] < ? AND MAX(tEvent.[Quand], IFNULL(tEventEnd.[Jour], '')) >= ?"_s,
                            {m_from.addDays(m_days).toString(u"yyyy-MM-dd"_s), m_from.toString(u"yyyy-MM-dd"_s)});
    } else {
        addDays(eventConditions, u"tEvent.[Quand]"_s);
    }
    addDays(logConditions, u"tLogTache.[Quand]"_s);

    CListOutput out(m_format, m_out);
    bool read = false;
    switch (m_mode) {
    case ListModeId::Todo:
        read = writeTasks(db, taskConditions, out);
        break;
    case ListModeId::AllEvents:
        read = writeEvents(db, eventConditions, out);
        break;
    case ListModeId::Log:
        read = writeLog(db, logConditions, out);
        break;
    case ListModeId::Agenda:
        read = writeAgenda(db, taskConditions, eventConditions, out);
        break;
    case ListModeId::Periodic:
    case ListModeId::None:
        break;
    }
    if (!read)
        return fail(u"Cannot read the %1 list of %2: %3"_s.arg(subject(), dataFile, db.error()->message()));
    // The last part of the output, and for the text layout all of it, is written only by finish,
    // so success is not known before it returns.
    if (!out.finish())
        return fail(u"Cannot write the list: the output is closed or full."_s);
    return Done;
}

// The alarms are read once into a hash, so that the writers need no query per row. The text is
// copied, as the hash must own its bytes beyond the current row.
bool CListCommand::readAlarms(CGenDatabase &db)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, u"SELECT tAlarme.[ID], tAlarme.[DateAlarme] FROM tAlarme"_s))
        return false;
    while (db.Next(rs.get()))
        m_alarms.insert(rs->GetFieldInt(0), rs->GetFieldUtf8(1).toByteArray());
    return true;
}

// The result is false only when the query cannot be opened; an empty result is a valid list
// without records.
bool CListCommand::writeTasks(CGenDatabase &db, const Conditions &conditions, CListOutput &out)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, CTaskRow::selectText() + conditions.sql + taskOrder, conditions.values))
        return false;
    while (db.Next(rs.get())) {
        out.beginRecord();
        // The false leaves a field out of the text layout, where it would widen each line; CSV and
        // JSON still get it.
        out.addText("type", "task", false);
        out.addText("project", projectPath(rs->GetFieldInt(Task::ProjectColumn)));
        out.addNumber("number", rs->GetFieldInt(Task::NumberColumn));
        out.addText("status", statusText(rs->GetFieldInt(Task::StatusColumn)));
        out.addNumber("priority", priorityOf(rs->GetFieldInt(Task::PriorityColumn)));
        out.addText("due", dayOf(rs->GetFieldUtf8(Task::DueColumn)));
        out.addText("user", rs->GetFieldUtf8(Task::NicknameColumn));
        out.addText("alarm", alarmMinute(rs->GetFieldInt(Task::AlarmColumn)));
        out.addText("text", rs->GetFieldUtf8(Task::TextColumn));
        out.addText("created", dayOf(rs->GetFieldUtf8(Task::CreatedColumn)), false);
        out.addText("description", rs->GetFieldUtf8(Task::DescriptionColumn), false);
        // Fields added this way appear in JSON alone, so the CSV columns stay as they are.
        out.addJsonText("due_time", orNull(rs->GetFieldUtf8(Task::DueTimeColumn)));
        out.endRecord();
    }
    return true;
}

bool CListCommand::writeEvents(CGenDatabase &db, const Conditions &conditions, CListOutput &out)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, CEventRecord::selectText() + conditions.sql + eventOrder, conditions.values))
        return false;
    while (db.Next(rs.get())) {
        out.beginRecord();
        out.addText("type", "event", false);
        out.addText("date", dayOf(rs->GetFieldUtf8(Event::DayColumn)));
        out.addText("time", orNull(rs->GetFieldUtf8(Event::TimeColumn)));
        out.addNumber("priority", priorityOf(rs->GetFieldInt(Event::PriorityColumn)));
        out.addText("user", rs->GetFieldUtf8(Event::NicknameColumn));
        out.addText("alarm", alarmMinute(rs->GetFieldInt(Event::AlarmColumn)));
        out.addText("text", rs->GetFieldUtf8(Event::TextColumn));
        out.addText("description", rs->GetFieldUtf8(Event::DescriptionColumn), false);
        // eventEnd returns a temporary that the view points into. It lives until the end of this
        // statement, by which time the bytes have been copied into the output.
        out.addJsonText("end", orNull(eventEnd(*rs)));
        out.endRecord();
    }
    return true;
}

bool CListCommand::writeLog(CGenDatabase &db, const Conditions &conditions, CListOutput &out)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, CTaskRow::logSelectText(true) + conditions.sql + logOrder, conditions.values))
        return false;
    while (db.Next(rs.get())) {
        out.beginRecord();
        out.addText("type", "log", false);
        // Log rows are read by the column positions of a task row; the position of the due day
        // supplies the day written as done.
        out.addText("done", dayOf(rs->GetFieldUtf8(Task::DueColumn)));
        out.addText("project", projectPath(rs->GetFieldInt(Task::ProjectColumn)));
        out.addNumber("number", rs->GetFieldInt(Task::NumberColumn));
        out.addNumber("priority", priorityOf(rs->GetFieldInt(Task::PriorityColumn)));
        out.addText("user", rs->GetFieldUtf8(Task::NicknameColumn));
        out.addText("text", rs->GetFieldUtf8(Task::TextColumn));
        out.addText("description", rs->GetFieldUtf8(Task::DescriptionColumn), false);
        out.endRecord();
    }
    return true;
}

// Merges two sorted results into one list by holding the current row of each and writing the one
// that comes first. Nothing is gathered in memory here, but both queries must be sorted by day for
// the merge to be right.
bool CListCommand::writeAgenda(CGenDatabase &db, const Conditions &taskConditions, const Conditions &eventConditions,
                               CListOutput &out)
{
    std::unique_ptr<CGenRecordSet> tasks;
    std::unique_ptr<CGenRecordSet> events;
    if (!db.OpenRecordset(tasks, CTaskRow::selectText() + taskConditions.sql + agendaTaskOrder, taskConditions.values)
        || !db.OpenRecordset(events, CEventRecord::selectText() + eventConditions.sql + eventOrder,
                             eventConditions.values))
        return false;
    bool task = db.Next(tasks.get());
    bool event = db.Next(events.get());
    while (task || event) {
        // Each day: its all-day events, its tasks, then its events by time.
        bool taskFirst = !event;
        // The days are compared only while both results have a row; once one runs out, the other
        // is written to its end. With a task on the 2nd and events on the 1st at 09:00, on the 2nd
        // without a time and on the 2nd at 14:00, the order is: event of the 1st, untimed event,
        // task, event of 14:00.
        if (task && event) {
            const QByteArrayView taskDay = dayOf(tasks->GetFieldUtf8(Task::DueColumn));
            const QByteArrayView eventDay = dayOf(events->GetFieldUtf8(Event::DayColumn));
            taskFirst =
                taskDay < eventDay || (taskDay == eventDay && !events->GetFieldUtf8(Event::TimeColumn).isEmpty());
        }
        out.beginRecord();
        if (taskFirst) {
            out.addText("type", "task");
            out.addText("date", dayOf(tasks->GetFieldUtf8(Task::DueColumn)));
            // Both branches must add the same fields in the same order, since the CSV header comes
            // from the first record and text columns go by position. What a kind of item lacks is
            // added as null.
            out.addText("time", QByteArrayView());
            out.addNumber("priority", priorityOf(tasks->GetFieldInt(Task::PriorityColumn)));
            out.addText("user", tasks->GetFieldUtf8(Task::NicknameColumn));
            out.addText("alarm", alarmMinute(tasks->GetFieldInt(Task::AlarmColumn)));
            out.addText("text", tasks->GetFieldUtf8(Task::TextColumn));
            out.addText("project", projectPath(tasks->GetFieldInt(Task::ProjectColumn)));
            out.addNumber("number", tasks->GetFieldInt(Task::NumberColumn));
            out.addText("description", tasks->GetFieldUtf8(Task::DescriptionColumn), false);
            out.addJsonText("end", QByteArrayView());
            out.addJsonText("due_time", orNull(tasks->GetFieldUtf8(Task::DueTimeColumn)));
            // Only the result just written moves on, and only after its last field has been read.
            task = db.Next(tasks.get());
        } else {
            out.addText("type", "event");
            out.addText("date", dayOf(events->GetFieldUtf8(Event::DayColumn)));
            out.addText("time", orNull(events->GetFieldUtf8(Event::TimeColumn)));
            out.addNumber("priority", priorityOf(events->GetFieldInt(Event::PriorityColumn)));
            out.addText("user", events->GetFieldUtf8(Event::NicknameColumn));
            out.addText("alarm", alarmMinute(events->GetFieldInt(Event::AlarmColumn)));
            out.addText("text", events->GetFieldUtf8(Event::TextColumn));
            out.addText("project", QByteArrayView());
            // addNumber has no way to write a missing value, so the empty number goes through
            // addText.
            out.addText("number", QByteArrayView());
            out.addText("description", events->GetFieldUtf8(Event::DescriptionColumn), false);
            out.addJsonText("end", orNull(eventEnd(*events)));
            out.addJsonText("due_time", QByteArrayView());
            event = db.Next(events.get());
        }
        out.endRecord();
    }
    return true;
}
