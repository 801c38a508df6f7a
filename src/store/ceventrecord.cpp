/*
 * Holds one event and moves it between memory and the tables tEvent and tEventEnd. selectText()
 * and LoadRow() belong together through the Column positions, and reload() uses both for a single
 * ID. SaveRow() writes the event and its end inside one transaction and tells whether the event
 * moved in time. The remaining methods merge edits and compute the event's length and last day
 * from date, time, endDay and endTime, where an empty time means an all-day event.
 */
#include "ceventrecord.h"

#include "core/cclock.h"
#include "store/cdatecalc.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cquery.h"
#include "store/ctransaction.h"
#include "store/itemends.h"
#include "store/rowsaving.h"

using namespace Qt::StringLiterals;

CEventRecord::CEventRecord()
    : date(CClock::now())
{
}

bool CEventRecord::Equals(const CListRow &other) const
{
    // The cast is unchecked, so other must be a CEventRecord. The day is compared through
    // dateText; date and displayText take no part.
    const auto &o = static_cast<const CEventRecord &>(other);
    return id == o.id && priority == o.priority && alarmId == o.alarmId && dateText == o.dateText
        && nickname == o.nickname && eventText == o.eventText && description == o.description && time == o.time
        && endDay == o.endDay && endTime == o.endTime;
}

void CEventRecord::CopyFrom(const CListRow &other)
{
    const auto &o = static_cast<const CEventRecord &>(other);
    id = o.id;
    priority = o.priority;
    alarmId = o.alarmId;
    date = o.date;
    dateText = o.dateText;
    nickname = o.nickname;
    eventText = o.eventText;
    displayText = o.displayText;
    description = o.description;
    time = o.time;
    endDay = o.endDay;
    endTime = o.endTime;
}

bool CEventRecord::LoadRow(const CGenRecordSet &rs)
{
    id = rs.GetFieldInt(IdColumn);
    priority = rs.GetFieldInt(PriorityColumn);
    // A stored priority above 3 is read as 1, so 7 becomes 1 while 3 stays 3.
    if (priority > 3)
        priority = 1;
    nickname = rs.GetField(NicknameColumn);
    const QString quand = rs.GetField(DayColumn);
    const QDate day = CDateCalc::dayOfText(quand);
    // When the stored day cannot be read, date keeps the value it had, and the empty dateText is
    // the sign of it.
    if (day.isValid()) {
        date = CDateCalc::localMidnight(day);
        dateText = CDateCalc::dayText(day);
    } else {
        dateText.clear();
    }
    eventText = rs.GetField(TextColumn);
    displayText = eventText;
    description = rs.GetField(DescriptionColumn);
    alarmId = rs.GetFieldInt(AlarmColumn);
    time = rs.GetField(TimeColumn);
    endDay = rs.GetField(EndDayColumn);
    endTime = rs.GetField(EndTimeColumn);
    return true;
}

bool CEventRecord::SaveRow(CGenDatabase &db, bool &changed, bool isNew)
{
    changed = false;
    return runInTransaction(db, [&] {
        QString userId;
        if (!findUserId(db, nickname, userId))
            return false;
        std::unique_ptr<CGenRecordSet> rs;

        // A new event is first stored as an empty row and its ID read back as the highest one,
        // within the same transaction. From there on, new and existing events share the editing
        // code below.
        if (isNew) {
            if (!db.AddNewRow(rs, u"tEvent"_s) || !db.Update(rs.get()))
                return false;
            id = int(db.MaxValue(u"tEvent"_s, u"ID"_s));
        }
        if (!db.OpenFirst(rs,
                          u"SELECT ID, Event, Description, Importance, Qui, Quand, Alarme, Temps FROM tEvent "
                          "WHERE tEvent.[ID] = ?"_s,
                          {id})
            || !db.Edit(rs.get()))
            return false;

        const QString newDate = date.toString(u"yyyy-MM-dd"_s);
        // The positions here are those of the select just above, not those of Column. The stored
        // values must be compared before SetField replaces them.
        changed = rs->GetField(5) != newDate || rs->GetField(7) != time;
        if (!isNew) {
            CQuery stored(db, "SELECT Jour, Temps FROM tEventEnd WHERE Event = ?");
            stored.bind(1, id);
            const bool hadEnd = stored.next();
            // next() returns false both at the end and on an error, so the error has to be ruled
            // out before a missing row is taken as "no end".
            if (stored.failed())
                return false;
            changed = changed || (hadEnd ? stored.text(0) != endDay || stored.text(1) != endTime : !endDay.isEmpty());
        }
        rs->SetField(1, eventText);
        rs->SetField(2, description);
        rs->SetFieldInt(3, priority);
        rs->SetField(4, userId);
        rs->SetField(5, newDate);
        rs->SetFieldInt(6, alarmId);
        rs->SetField(7, time);
        return db.Update(rs.get()) != 0 && writeEventEnd(db, id, endDay, endTime);
    });
}

bool CEventRecord::reload(CGenDatabase &db)
{
    std::unique_ptr<CGenRecordSet> rs;
    // The inner join in selectText() yields no row when the event's user is missing, so that case
    // ends here as well.
    if (!db.OpenFirst(rs, selectText() + u" WHERE tEvent.[ID] = ?"_s, {id}))
        return false;
    return LoadRow(*rs);
}

QString CEventRecord::selectText()
{
    // The order of the columns must stay that of Column. The LEFT JOIN keeps events that have no
    // end; their last two columns are NULL.
    return u"SELECT tEvent.[ID], tEvent.[Importance], tCollaborateur.[Initiales], tEvent.[Quand], tEvent.[Event], "
           "tEvent.[Description], tEvent.[Alarme], tEvent.[Temps], tEventEnd.[Jour], tEventEnd.[Temps] FROM "
           "(tEvent INNER JOIN tCollaborateur ON tEvent.[Qui] = tCollaborateur.[ID]) LEFT JOIN tEventEnd ON "
           "tEventEnd.[Event] = tEvent.[ID]"_s;
}

void CEventRecord::takeEdits(const CEventRecord &edited, const CEventRecord &before)
{
    takeEdit(priority, edited.priority, before.priority);
    // Only the day counts, because a new record's date also carries the current time. Values that
    // belong together, such as endDay and endTime, are taken as a pair so that halves of two
    // different edits never mix.
    if (edited.date.date() != before.date.date()) {
        date = edited.date;
        dateText = edited.dateText;
    }
    takeEdit(time, edited.time, before.time);
    if (edited.endDay != before.endDay || edited.endTime != before.endTime) {
        endDay = edited.endDay;
        endTime = edited.endTime;
    }
    takeEdit(nickname, edited.nickname, before.nickname);
    if (edited.eventText != before.eventText) {
        eventText = edited.eventText;
        displayText = edited.displayText;
    }
    takeEdit(description, edited.description, before.description);
    takeEdit(alarmId, edited.alarmId, before.alarmId);
}

QDate CEventRecord::lastDay() const
{
    const QDate day = date.date();
    QDate end = CDateCalc::dayOfText(endDay);
    // A timed event ending at midnight ends with the day before.
    if (!time.isEmpty() && endTime == u"00:00"_s)
        end = end.addDays(-1);
    // An event from 22:00 to 00:00 of the next day has its end moved back to its own day, which is
    // not later, so the start day is returned.
    return end.isValid() && end > day ? end : day;
}

qint64 CEventRecord::lengthInMinutes() const
{
    const QDate end = CDateCalc::dayOfText(endDay);
    if (!end.isValid())
        return 0;
    const QTime startTime = QTime::fromString(time, u"hh:mm"_s);
    const QTime endAt = QTime::fromString(endTime, u"hh:mm"_s);
    const qint64 days = date.date().daysTo(end);
    if (!startTime.isValid() || !endAt.isValid())
        return std::max<qint64>(0, days * 24 * 60);
    // The clock difference may be negative and is made up by the days: from 22:00 to 01:30 on the
    // next day is 1440 - 1230 = 210 minutes.
    return std::max<qint64>(0, days * 24 * 60 + startTime.secsTo(endAt) / 60);
}

void CEventRecord::setLength(qint64 minutes)
{
    endDay.clear();
    endTime.clear();
    if (minutes <= 0)
        return;
    const QTime startTime = QTime::fromString(time, u"hh:mm"_s);
    if (!startTime.isValid()) {
        endDay = CDateCalc::dayText(date.date().addDays(minutes / (24 * 60)));
        // Less than a full day moves nothing, and an end on the event's own day is stored as no
        // end.
        if (endDay == CDateCalc::dayText(date.date()))
            endDay.clear();
        return;
    }
    // Counted on the clock face, so that a change of summer time leaves
    // the end where the user put it.
    const qint64 endMinute = startTime.hour() * 60 + startTime.minute() + minutes;
    // With a start at 23:15 and 90 minutes, endMinute is 1395 + 90 = 1485: one day later, with 45
    // minutes left over, so 00:45.
    endDay = CDateCalc::dayText(date.date().addDays(endMinute / (24 * 60)));
    endTime = QTime(0, 0).addSecs(int(endMinute % (24 * 60)) * 60).toString(u"hh:mm"_s);
}

QString CEventRecord::spanText() const
{
    return eventSpanText(CDateCalc::dayText(date.date()), time, endDay, endTime);
}

QString CEventRecord::endText() const
{
    return eventEndText(CDateCalc::dayText(date.date()), endDay, endTime);
}
