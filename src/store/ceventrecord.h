#pragma once

#include "store/clistrow.h"

#include <QDateTime>
#include <QString>

/// One tEvent row in memory, loaded from the columns of selectText():
/// ID, Importance, Initiales, Quand, Event, Description, Alarme, Temps.
class CEventRecord : public CListRow
{
public:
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

    int id = 0;
    int priority = 2;
    int alarmId = 0;
    QDateTime date;         // the day at 00:00 once loaded; now for a new record
    QString dateText;       // "%Y-%m-%d" as loaded
    QString nickname;
    QString eventText;
    QString displayText;
    QString description;
    QString time;           // "%H:%M", empty for an all-day event
};
