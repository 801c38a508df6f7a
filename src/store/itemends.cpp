/*
 * Stores the optional end of an event and due time of a task in side tables, and builds the texts
 * that show an event's span. No row stands for no end or no due time, so an empty value deletes.
 */
#include "itemends.h"

#include "store/cquery.h"

#include <QTime>

using namespace Qt::StringLiterals;

namespace {

const QString dash = u"\u2013"_s;

} // namespace

bool writeEventEnd(CGenDatabase &db, int eventId, const QString &lastDay, const QString &endTime)
{
    if (lastDay.isEmpty()) {
        CQuery remove(db, "DELETE FROM tEventEnd WHERE Event = ?");
        remove.bind(1, eventId);
        return remove.exec();
    }
    // An update, not a replacement, so that undo sees the row it changed.
    CQuery store(db,
                 "INSERT INTO tEventEnd (Event, Jour, Temps) VALUES (?, ?, ?) "
                 "ON CONFLICT (Event) DO UPDATE SET Jour = excluded.Jour, Temps = excluded.Temps");
    store.bind(1, eventId);
    store.bind(2, lastDay);
    // A null text is turned into an empty one, so that both are stored alike for an all-day event.
    store.bind(3, endTime.isNull() ? u""_s : endTime);
    return store.exec();
}

bool writeTaskDueTime(CGenDatabase &db, int taskId, const QString &time)
{
    if (time.isEmpty()) {
        CQuery remove(db, "DELETE FROM tTacheDue WHERE Tache = ?");
        remove.bind(1, taskId);
        return remove.exec();
    }
    CQuery store(db,
                 "INSERT INTO tTacheDue (Tache, Temps) VALUES (?, ?) "
                 "ON CONFLICT (Tache) DO UPDATE SET Temps = excluded.Temps");
    store.bind(1, taskId);
    store.bind(2, time);
    return store.exec();
}

QString checkedTimeText(const QString &text)
{
    // Takes an hour of one digit, so "9:05" becomes "09:05"; "24:00" is no time of day and gives
    // an empty text.
    const QTime time = QTime::fromString(text.trimmed(), u"H:mm"_s);
    return time.isValid() ? time.toString(u"hh:mm"_s) : QString();
}

QString eventEndText(const QString &day, const QString &lastDay, const QString &endTime)
{
    if (lastDay.isEmpty())
        return QString();
    // An all-day event ending on its own day shows no end, so eventSpanText gives its start alone.
    if (endTime.isEmpty())
        return lastDay == day ? QString() : lastDay;
    return lastDay == day ? endTime : lastDay + u' ' + endTime;
}

QString eventSpanText(const QString &day, const QString &time, const QString &lastDay, const QString &endTime)
{
    const QString end = eventEndText(day, lastDay, endTime);
    if (end.isEmpty())
        return time;
    // Without a start time the day itself opens the span.
    return (time.isEmpty() ? day : time) + dash + end;
}
