#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>

/// The kinds of part a quick entry line is made of, for highlighting.
enum class QuickEntryPart { Date, Time, Project, User, Priority, Alarm, Repeat };

/// Where one recognised part stands in the line (characters from start).
struct QuickEntrySpan {
    int start = 0;
    int length = 0;
    QuickEntryPart part = QuickEntryPart::Date;

    bool operator==(const QuickEntrySpan &) const = default;
};

/// The item a quick entry line describes, before it is stored.
struct QuickEntryDraft {
    enum Kind { Task, Event, PeriodicTodo, PeriodicEvent };

    Kind kind = Task;
    QString text;
    /// The task's due day, the event's day, or the day a periodic rule
    /// starts from; invalid for a task without due date and a rule that
    /// starts after today.
    QDate date;
    /// The task's due time or the event's start; invalid for none.
    QTime time;
    /// How long an event lasts, in minutes; 0 when the line does not say.
    int lengthMinutes = 0;
    /// The project of a task or periodic todo: its id, or 0 for the new
    /// project of newProjectPath, created when the entry is stored.
    int projectId = 0;
    QString projectPath;
    bool newProject = false;
    QString nickname;
    int priority = 2; // 1 high, 2 normal, 3 low
    /// The moment of a task's or event's alarm; invalid for none. An
    /// event's alarm is stored as minutes before its start.
    QDateTime alarm;
    /// Whether every occurrence of a periodic rule gets an alarm.
    bool periodicAlarm = false;
    /// The rule of a periodic item, as CPeriodicRecord holds it.
    int periodicity = 0;
    int param1 = 0;
    int param2 = 0;

    bool isPeriodic() const { return kind == PeriodicTodo || kind == PeriodicEvent; }
    bool isEvent() const { return kind == Event || kind == PeriodicEvent; }
    /// The day and time an event with a length ends, counted on the wall
    /// clock (in UTC, so that no change of summer time moves it).
    QDateTime end() const { return QDateTime(date, time, QTimeZone::utc()).addSecs(60 * qint64(lengthMinutes)); }
};

/// What a line was read as: a draft with its one-line summary, or the
/// reason why it cannot be stored. The spans are there in both cases.
struct QuickEntryParse {
    bool ok() const { return refusal.isEmpty(); }

    QuickEntryDraft draft;
    QString summary;
    QString refusal;
    QList<QuickEntrySpan> spans;
};
