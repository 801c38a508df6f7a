/*
 * Carries one tEvent row between the database and a list row in memory. selectText() fixes the
 * column order that LoadRow() reads by index, so the two must change together; SaveRow() uses a
 * query with an order of its own. takeEdits() merges a user's changes into a record field by
 * field.
 */
#include "ceventrecord.h"

#include "store/cclock.h"
#include "store/cdatecalc.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/ctransaction.h"
#include "store/rowsaving.h"

using namespace Qt::StringLiterals;

CEventRecord::CEventRecord()
    : date(CClock::now())
{
}

// The other row must be a CEventRecord, as the cast is unchecked. The day is compared through
// dateText, and displayText is left out because LoadRow() derives it from eventText.
bool CEventRecord::Equals(const CListRow &other) const
{
    const auto &o = static_cast<const CEventRecord &>(other);
    return id == o.id && priority == o.priority && alarmId == o.alarmId && dateText == o.dateText
        && nickname == o.nickname && eventText == o.eventText && description == o.description
        && time == o.time;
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
}

bool CEventRecord::LoadRow(const CGenRecordSet &rs)
{
    id = rs.GetFieldInt(0);
    priority = rs.GetFieldInt(1);
    // Values above 3 are read as 1; lower ones pass unchanged.
    if (priority > 3)
        priority = 1;
    nickname = rs.GetField(2);
    const QString quand = rs.GetField(3);
    const QDate day = CDateCalc::dayOfText(quand);
    if (day.isValid()) {
        date = CDateCalc::localMidnight(day);
        dateText = CDateCalc::dayText(day);
    } else {
        // Only the text is cleared: date keeps the value it had before the load.
        dateText.clear();
    }
    eventText = rs.GetField(4);
    displayText = eventText;
    description = rs.GetField(5);
    alarmId = rs.GetFieldInt(6);
    time = rs.GetField(7);
    return true;
}

// A new event is first added as a bare row, then filled by the same edit that serves existing
// ones. changed tells only whether the day or the time differs from the stored row, not whether
// other fields do.
bool CEventRecord::SaveRow(CGenDatabase &db, bool &changed, bool isNew)
{
    changed = false;
    return runInTransaction(db, [&] {
        QString userId;
        // The table stores the user's ID, not the initials, so an unknown nickname stops the save
        // before anything is written.
        if (!findUserId(db, nickname, userId))
            return false;
        std::unique_ptr<CGenRecordSet> rs;

        if (isNew) {
            if (!db.AddNewRow(rs, u"tEvent"_s) || !db.Update(rs.get()))
                return false;
            // The row just added is taken to be the one with the highest ID, so this must directly
            // follow the insert.
            id = int(db.MaxValue(u"tEvent"_s, u"ID"_s, QString()));
        }
        if (!db.OpenFirst(rs, u"SELECT ID, Event, Description, Importance, Qui, Quand, Alarme, Temps FROM tEvent "
                              "WHERE tEvent.[ID] = %1"_s.arg(id))
            || !db.Edit(rs.get()))
            return false;

        const QString newDate = date.toString(u"yyyy-MM-dd"_s);
        // Must be compared before the SetField calls put the new values into the same fields.
        changed = rs->GetField(5) != newDate || rs->GetField(7) != time;
        rs->SetField(1, eventText);
        rs->SetField(2, description);
        rs->SetFieldInt(3, priority);
        rs->SetField(4, userId);
        rs->SetField(5, newDate);
        rs->SetFieldInt(6, alarmId);
        rs->SetField(7, time);
        return db.Update(rs.get()) != 0;
    });
}

// Gives false and leaves the record as it was when the query yields no row, for instance after the
// event was deleted.
bool CEventRecord::reload(CGenDatabase &db)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenFirst(rs, selectText() + u" WHERE tEvent.[ID] = ?"_s, {id}))
        return false;
    return LoadRow(*rs);
}

// The inner join leaves out events whose Qui matches no user, so reload() does not find those
// either.
QString CEventRecord::selectText()
{
    return u"SELECT tEvent.[ID], tEvent.[Importance], tCollaborateur.[Initiales], tEvent.[Quand], tEvent.[Event], "
           "tEvent.[Description], tEvent.[Alarme], tEvent.[Temps] FROM tEvent INNER JOIN tCollaborateur ON "
           "tEvent.[Qui] = tCollaborateur.[ID]"_s;
}

// Fields that the user left alone keep this record's value, even if it differs from before. If
// before and edited both say 5 March, a record now at 8 March stays there; if edited says 6 March,
// it moves to the 6th. Texts derived from a field are taken along with it.
void CEventRecord::takeEdits(const CEventRecord &edited, const CEventRecord &before)
{
    takeEdit(priority, edited.priority, before.priority);
    if (edited.date.date() != before.date.date()) {
        date = edited.date;
        dateText = edited.dateText;
    }
    takeEdit(time, edited.time, before.time);
    takeEdit(nickname, edited.nickname, before.nickname);
    if (edited.eventText != before.eventText) {
        eventText = edited.eventText;
        displayText = edited.displayText;
    }
    takeEdit(description, edited.description, before.description);
    takeEdit(alarmId, edited.alarmId, before.alarmId);
}
