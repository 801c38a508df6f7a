/*
 * Adds one event from command line options. checkArguments() turns the options into m_start,
 * m_end, m_priority and m_alarmBefore before the data file is opened, with checkEnd() working out
 * the end. execute() then fills an event record from them and saves it together with its alarm in
 * one transaction. On success it prints when the event takes place.
 */
#include "caddeventcommand.h"

#include "alarms/calarmscheduler.h"
#include "store/cdberror.h"
#include "store/ceventrecord.h"
#include "store/cgendatabase.h"
#include "store/ctransaction.h"
#include "store/headlessopen.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The unit the event dialog stores with an alarm given in minutes.
constexpr int minutesUnit = 0;
// An event lasts at most a year.
constexpr int mostMinutesLong = 366 * 24 * 60;

} // namespace

CAddEventCommand::CAddEventCommand()
    : CCommand(u"--add-event", u"the event's text",
               {{u"at", true},
                {u"until", true},
                {u"for", true},
                {u"all-day", false},
                {u"alarm-before", true},
                {u"priority", true},
                {u"user", true},
                {u"description", true}})
{
}

QString CAddEventCommand::checkArguments()
{
    if (subject().trimmed().isEmpty())
        return u"the event's text is empty"_s;
    if (!has(u"at"))
        return u"--at is missing: the day and time of the event"_s;
    // A full date and time is tried first and is accepted with --all-day too; a day alone passes
    // only with --all-day.
    if (const auto start = parseDateTime(value(u"at")))
        m_start = *start;
    else if (const auto day = parseDate(value(u"at")); day && has(u"all-day"))
        m_start = QDateTime(*day, QTime(0, 0));
    else
        return u"--at takes a date and time as \"YYYY-MM-DD HH:MM\" (a date alone with --all-day), not %1"_s.arg(
            quotedForMessage(value(u"at")));
    // Drops a time given along with --all-day: 14:30 becomes 00:00. It has to happen before
    // checkEnd() and the alarm, which both count from m_start.
    if (has(u"all-day"))
        m_start.setTime(QTime(0, 0));
    if (const QString wrong = checkEnd(); !wrong.isEmpty())
        return wrong;
    const auto priority = chosenPriority();
    if (!priority)
        return u"--priority takes 1 (high), 2 (normal) or 3 (low), not %1"_s.arg(quotedForMessage(value(u"priority")));
    m_priority = *priority;
    if (has(u"alarm-before")) {
        // Zero is a valid choice and means an alarm at the start itself. The optional keeps it
        // apart from no alarm at all, so later tests ask whether a value is there, not whether it
        // is nonzero.
        m_alarmBefore = parseNumber(value(u"alarm-before"), 0, mostMinutesBefore);
        if (!m_alarmBefore)
            return u"--alarm-before takes a number of minutes from 0 to %1, not %2"_s.arg(mostMinutesBefore)
                .arg(quotedForMessage(value(u"alarm-before")));
    }
    return QString();
}

// Needs m_start to be set already, since the end is either computed from it or compared with it.
// With neither option, m_end stays invalid and the event has no end.
QString CAddEventCommand::checkEnd()
{
    m_end = QDateTime();
    if (has(u"until") && has(u"for"))
        return u"give the end either with --until or with --for, not with both"_s;
    if (has(u"for")) {
        if (has(u"all-day"))
            return u"--for gives a timed event's length: an all-day event ends with --until and its last day"_s;
        const auto minutes = parseNumber(value(u"for"), 1, mostMinutesLong);
        if (!minutes)
            return u"--for takes a number of minutes from 1 to %1, not \"%2\""_s.arg(mostMinutesLong)
                .arg(value(u"for"));
        // Widened to 64 bits before the seconds are added: a start at 14:30 with --for 90 ends at
        // 16:00.
        m_end = m_start.addSecs(60 * qint64(*minutes));
    } else if (has(u"until")) {
        if (has(u"all-day")) {
            const auto last = parseDate(value(u"until"));
            if (!last)
                return u"--until takes the last day of an all-day event as YYYY-MM-DD, not \"%1\""_s.arg(
                    value(u"until"));
            // The last day may equal the first one, unlike the end of a timed event, which must
            // lie strictly after its start.
            if (*last < m_start.date())
                return u"--until is the last day of the event: it cannot be before the day of --at"_s;
            m_end = QDateTime(*last, QTime(0, 0));
        } else {
            const auto end = parseDateTime(value(u"until"));
            if (!end)
                return u"--until takes a date and time as \"YYYY-MM-DD HH:MM\", not \"%1\""_s.arg(value(u"until"));
            if (*end <= m_start)
                return u"--until must be after the start given with --at"_s;
            m_end = *end;
        }
    }
    return QString();
}

int CAddEventCommand::execute(CGenDatabase &db, const QString &dataFile)
{
    // chosenUser() has already printed the reason when it returns nothing, so no second message is
    // given here.
    const QString user = chosenUser(db, dataFile);
    if (user.isEmpty())
        return Failed;
    CEventRecord event;
    event.eventText = subject();
    event.displayText = event.eventText;
    event.description = value(u"description");
    event.priority = m_priority;
    event.nickname = user;
    event.date = QDateTime(m_start.date(), QTime(0, 0));
    event.dateText = m_start.date().toString(u"yyyy-MM-dd"_s);
    event.time = has(u"all-day") ? QString() : m_start.time().toString(u"HH:mm"_s);
    // An all-day event whose last day is its first day is stored without an end, just as if
    // --until had not been given. A timed event keeps its end even on the same day.
    if (m_end.isValid() && (!has(u"all-day") || m_end.date() > m_start.date())) {
        event.endDay = m_end.date().toString(u"yyyy-MM-dd"_s);
        event.endTime = has(u"all-day") ? QString() : m_end.time().toString(u"HH:mm"_s);
    }

    CAlarmScheduler scheduler(&db);
    const bool saved = runInTransaction(db, [&] {
        // Clearing both ids at the top makes each pass through this body insert new rows, with
        // nothing left over from an earlier pass.
        event.id = 0;
        event.alarmId = 0;
        if (m_alarmBefore) {
            // The alarm is saved first because the event row carries its id. A start at 14:30 with
            // 45 minutes rings at 13:45; an all-day event with 30 minutes rings at 23:30 the day
            // before. Returning false reports the whole save as failed.
            event.alarmId =
                scheduler.SaveAlarm(0, m_start.addSecs(-60 * qint64(*m_alarmBefore)), minutesUnit, *m_alarmBefore);
            if (event.alarmId == 0)
                return false;
        }
        bool changed = false;
        return event.SaveRow(db, changed, true);
    });
    if (!saved)
        return fail(u"Cannot add the event to %1: %2"_s.arg(dataFile, db.error()->message()));
    const QString span = event.spanText();
    // A timed event prints its day, then the span. An all-day event with an end prints the span
    // alone, and one without a span prints just its day.
    const QString when = span.isEmpty() ? event.dateText : event.time.isEmpty() ? span : event.dateText + u' ' + span;
    std::printf("%s\n", when.toUtf8().constData());
    return Done;
}
