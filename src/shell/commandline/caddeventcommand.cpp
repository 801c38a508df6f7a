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

// An alarm at most four weeks before its event, as the event dialog offers.
constexpr int mostMinutesBefore = 4 * 7 * 24 * 60;
// The unit the event dialog stores with an alarm given in minutes.
constexpr int minutesUnit = 0;

} // namespace

CAddEventCommand::CAddEventCommand()
    : CCommand(u"--add-event", u"the event's text",
               {{u"at", true}, {u"all-day", false}, {u"alarm-before", true}, {u"priority", true}, {u"user", true},
                {u"description", true}})
{
}

QString CAddEventCommand::checkArguments()
{
    if (subject().trimmed().isEmpty())
        return u"the event's text is empty"_s;
    if (!has(u"at"))
        return u"--at is missing: the day and time of the event"_s;
    if (const auto start = parseDateTime(value(u"at")))
        m_start = *start;
    else if (const auto day = parseDate(value(u"at")); day && has(u"all-day"))
        m_start = QDateTime(*day, QTime(0, 0));
    else
        return u"--at takes a date and time as \"YYYY-MM-DD HH:MM\" (a date alone with --all-day), not %1"_s
            .arg(quotedForMessage(value(u"at")));
    if (has(u"all-day"))
        m_start.setTime(QTime(0, 0));
    const auto priority = chosenPriority();
    if (!priority)
        return u"--priority takes 1 (high), 2 (normal) or 3 (low), not %1"_s.arg(quotedForMessage(value(u"priority")));
    m_priority = *priority;
    if (has(u"alarm-before")) {
        m_alarmBefore = parseNumber(value(u"alarm-before"), 0, mostMinutesBefore);
        if (!m_alarmBefore)
            return u"--alarm-before takes a number of minutes from 0 to %1, not %2"_s.arg(mostMinutesBefore)
                .arg(quotedForMessage(value(u"alarm-before")));
    }
    return QString();
}

int CAddEventCommand::execute(CGenDatabase &db, const QString &dataFile)
{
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

    CAlarmScheduler scheduler(&db);
    const bool saved = runInTransaction(db, [&] {
        event.id = 0;
        event.alarmId = 0;
        if (m_alarmBefore) {
            event.alarmId = scheduler.SaveAlarm(0, m_start.addSecs(-60 * qint64(*m_alarmBefore)), minutesUnit,
                                                *m_alarmBefore);
            if (event.alarmId == 0)
                return false;
        }
        bool changed = false;
        return event.SaveRow(db, changed, true);
    });
    if (!saved)
        return fail(u"Cannot add the event to %1: %2"_s.arg(dataFile, db.error()->message()));
    const QString when = event.time.isEmpty() ? event.dateText : event.dateText + u' ' + event.time;
    std::printf("%s\n", when.toUtf8().constData());
    return Done;
}
