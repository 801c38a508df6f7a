#pragma once

#include <QString>

class CGenDatabase;

// The end of an event (tEventEnd) and the due time of a task (tTacheDue),
// kept beside their rows. An event without an end lasts its day, or no time;
// a task without a due time is due on its day.

/// Stores the end of event eventId: its last day ("yyyy-MM-dd") and, for a
/// timed event, the time it ends on that day ("hh:mm", empty for an all-day
/// event). An empty lastDay removes the end. Run it inside a transaction
/// with the event's own write.
bool writeEventEnd(CGenDatabase &db, int eventId, const QString &lastDay, const QString &endTime);

/// Stores the due time ("hh:mm") of task taskId; an empty time removes it.
bool writeTaskDueTime(CGenDatabase &db, int taskId, const QString &time);

/// The text "hh:mm" of a time text that holds a valid time of day, empty
/// otherwise.
QString checkedTimeText(const QString &text);

/// The span of an event as the lists show it: "10:00–11:30" for a timed
/// event ending on its day, "10:00–2027-01-08 11:30" for one ending on a
/// later day, "2027-01-04–2027-01-08" for an all-day event of several days,
/// the start time alone (or nothing) for an event without an end.
QString eventSpanText(const QString &day, const QString &time, const QString &lastDay, const QString &endTime);

/// The end as the list of all events shows it: the end time for an event
/// ending on its day, else the last day and the end time; empty without an
/// end.
QString eventEndText(const QString &day, const QString &lastDay, const QString &endTime);
