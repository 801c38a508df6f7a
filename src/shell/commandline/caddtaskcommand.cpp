/*
 * Adds one open task from command line options. checkArguments() settles the due day, due time,
 * priority and alarm moment before the data file is opened. execute() then finds the project and
 * the user, and saves the alarm and the task in one transaction. The number it prints is the one
 * the saved row holds afterwards.
 */
#include "caddtaskcommand.h"

#include "alarms/calarmscheduler.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cprojectpaths.h"
#include "store/ctaskrow.h"
#include "store/ctransaction.h"
#include "store/headlessopen.h"

#include <QRegularExpression>

#include <cstdio>

using namespace Qt::StringLiterals;

CAddTaskCommand::CAddTaskCommand()
    : CCommand(u"--add-task", u"the task's text",
               {{u"project", true},
                {u"due", true},
                {u"priority", true},
                {u"user", true},
                {u"alarm", true},
                {u"alarm-before", true},
                {u"description", true}})
{
}

QString CAddTaskCommand::checkArguments()
{
    if (subject().trimmed().isEmpty())
        return u"the task's text is empty"_s;
    if (has(u"due")) {
        // A day (YYYY-MM-DD, today or tomorrow), then perhaps a time of day.
        const QString given = value(u"due").trimmed();
        // Splits at the first space or T: "tomorrow 9:30" gives the day "tomorrow" and the time
        // 9:30. Without a gap the time stays invalid, which means no due time; a gap followed by
        // an unreadable time refuses the whole value.
        const qsizetype gap = given.indexOf(QRegularExpression(u"[ T]"_s));
        const auto due = parseDate(gap < 0 ? given : given.left(gap));
        const QTime time = gap < 0 ? QTime() : QTime::fromString(given.mid(gap + 1).trimmed(), u"H:mm"_s);
        if (!due || (gap >= 0 && !time.isValid()))
            return u"--due takes a date as YYYY-MM-DD, today or tomorrow, and perhaps a time HH:MM after it, not %1"_s
                .arg(quotedForMessage(value(u"due")));
        m_due = *due;
        m_dueTime = time;
    }
    const auto priority = chosenPriority();
    if (!priority)
        return u"--priority takes 1 (high), 2 (normal) or 3 (low), not %1"_s.arg(quotedForMessage(value(u"priority")));
    m_priority = *priority;
    if (has(u"alarm")) {
        const auto alarm = parseDateTime(value(u"alarm"));
        if (!alarm)
            return u"--alarm takes a date and time as \"YYYY-MM-DD HH:MM\", not %1"_s.arg(
                quotedForMessage(value(u"alarm")));
        m_alarm = *alarm;
    }
    // Both alarm options end up in m_alarm, hence only one may be given. This step also relies on
    // m_due and m_dueTime having been read above.
    if (has(u"alarm-before")) {
        if (has(u"alarm"))
            return u"give the alarm either with --alarm or with --alarm-before, not with both"_s;
        if (!m_due.isValid())
            return u"--alarm-before counts from the due time: give it with --due"_s;
        // With a due time of 9:00, 60 minutes give 8:00; with a due day alone, they give 23:00 of
        // the day before.
        const auto minutes = parseNumber(value(u"alarm-before"), 0, mostMinutesBefore);
        if (!minutes)
            return u"--alarm-before takes a number of minutes from 0 to %1, not %2"_s.arg(mostMinutesBefore)
                .arg(quotedForMessage(value(u"alarm-before")));
        // From the due time, or from the start of the due day without one.
        m_alarm = QDateTime(m_due, m_dueTime.isValid() ? m_dueTime : QTime(0, 0)).addSecs(-60 * qint64(*minutes));
    }
    return QString();
}

int CAddTaskCommand::execute(CGenDatabase &db, const QString &dataFile)
{
    CProjectPaths paths;
    if (!paths.load(db))
        return fail(u"Cannot read the projects of %1: %2"_s.arg(dataFile, db.error()->message()));
    // Zero means that the file has no project. It matters only without --project, as a named
    // project replaces it.
    int project = paths.firstTopProject();
    if (has(u"project")) {
        // findProject() prints why it found none or several, so a plain Failed is enough.
        project = findProject(paths, value(u"project"), dataFile);
        if (project == 0)
            return Failed;
    } else if (project == 0) {
        return fail(u"%1 has no project: add one in Plenvo first."_s.arg(dataFile));
    }
    const QString user = chosenUser(db, dataFile);
    if (user.isEmpty())
        return Failed;

    // The row needs both the project itself and the top project above it, from whose count the
    // task number is taken.
    CTaskRow task(project, paths.topProject(project));
    task.taskText = subject();
    task.description = value(u"description");
    task.priority = m_priority;
    task.nickname = user;
    if (m_due.isValid()) {
        task.dueDate = QDateTime(m_due, QTime(0, 0));
        task.dueDateText = m_due.toString(u"yyyy-MM-dd"_s);
        if (m_dueTime.isValid())
            task.dueTime = m_dueTime.toString(u"HH:mm"_s);
    } else {
        // Without --due the row must hold no due day text, whatever it was constructed with.
        task.dueDateText.clear();
    }
    CAlarmScheduler scheduler(&db);
    // The alarm and the task are stored together or not at all.
    const bool saved = runInTransaction(db, [&] {
        task.id = 0;
        task.alarmId = 0;
        // The row starts without an id, an alarm or a number on each pass. SaveRow() has to supply
        // the number, which is read back for the output below.
        task.number.clear();
        if (m_alarm.isValid()) {
            // Only the finished moment is stored, with zero minutes, even when it came from
            // --alarm-before. The alarm goes first since the task row refers to it by id.
            task.alarmId = scheduler.SaveAlarm(0, m_alarm, 0, 0);
            if (task.alarmId == 0)
                return false;
        }
        bool changed = false;
        return task.SaveRow(db, changed, true);
    });
    if (!saved)
        return fail(u"Cannot add the task to %1: %2"_s.arg(dataFile, db.error()->message()));
    std::printf("%s:%s\n", paths.path(project).toUtf8().constData(), task.number.toUtf8().constData());
    return Done;
}
