#pragma once

#include "store/clistrow.h"

#include <QDateTime>
#include <QString>

/// One tEvent row in memory, loaded from the columns of selectText():
/// ID, Importance, Initiales, Quand, Event, Description, Alarme, Temps, and
/// the end's day and time from tEventEnd (empty when the event has none).
class CEventRecord : public CListRow
{
public:
    /// The columns of selectText(), by position.
    enum Column {
        IdColumn,          // ID
        PriorityColumn,    // Importance
        NicknameColumn,    // the user's Initiales
        DayColumn,         // Quand
        TextColumn,        // Event
        DescriptionColumn, // Description
        AlarmColumn,       // Alarme
        TimeColumn,        // Temps
        EndDayColumn,      // the end's Jour
        EndTimeColumn,     // the end's Temps
    };

    CEventRecord();

    bool Equals(const CListRow &other) const override;
    void CopyFrom(const CListRow &other) override;
    bool LoadRow(const CGenRecordSet &rs) override;
    /// The select of the columns LoadRow reads, from tEvent with its user,
    /// without condition.
    static QString selectText();
    /// Writes the record to tEvent (appending a row when isNew); changed is
    /// set when the event moved to another day or time of day.
    bool SaveRow(CGenDatabase &db, bool &changed, bool isNew) override;
    /// Reads the event's stored values again by its ID; false when the event
    /// or its user is gone.
    bool reload(CGenDatabase &db);
    /// Takes each value in which edited differs from before (see saveEdits).
    void takeEdits(const CEventRecord &edited, const CEventRecord &before);

    /// The last day the event covers: its end's day when that lies after
    /// its day (the day before for a timed event ending at 00:00),
    /// otherwise its day.
    QDate lastDay() const;
    /// Whether the event ends on a later day than it starts.
    bool coversSeveralDays() const { return lastDay() > date.date(); }
    /// The minutes from the event's start to its end, 0 without an end.
    qint64 lengthInMinutes() const;
    /// Sets the end to the start moved by minutes (a timed event), or the
    /// last day to the day moved by minutes / 1440 days (an all-day event);
    /// 0 or less removes the end.
    void setLength(qint64 minutes);
    /// "10:00–11:30" (see eventSpanText).
    QString spanText() const;
    /// The end as the lists show it (see eventEndText).
    QString endText() const;

    int id = 0;
    int priority = 2;
    int alarmId = 0;
    QDateTime date;   // the day at 00:00 once loaded; now for a new record
    QString dateText; // "%Y-%m-%d" as loaded
    QString nickname;
    QString eventText;
    QString displayText;
    QString description;
    QString time;    // "%H:%M", empty for an all-day event
    QString endDay;  // "%Y-%m-%d" of the end, empty for an event without one
    QString endTime; // "%H:%M" of the end, empty for an all-day event
};
