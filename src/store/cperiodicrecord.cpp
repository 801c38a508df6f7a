/*
 * Loads, saves and merges one recurring rule, and turns its due occurrences into tasks or events.
 * Due dates are counted from lastCopyDate: nextDueDay finds the first matching day after it,
 * NextOccurrence compares that day with today, and CopyOccurrence writes the new row and moves
 * lastCopyDate on, so repeated calls step through a backlog one occurrence at a time. The moved
 * date exists only in memory until SaveRow stores it. LoadRow reads columns by position, so a
 * change to the list in selectText must be matched there.
 */
#include "cperiodicrecord.h"

#include "store/alarmrow.h"
#include "core/cclock.h"
#include "store/cdatecalc.h"
#include "store/ceventrecord.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cquery.h"
#include "store/ctaskrow.h"
#include "store/ctransaction.h"
#include "store/rowsaving.h"

#include <array>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A day of the month that a month lacks is looked for this many months
// (day 31) or years (29 February) ahead before the rule counts as never due.
constexpr int monthsToSearch = 12;
// Nine years cover the longest gap between two leap days: after 29 February 2096 the next is in
// 2104, because 2100 is not a leap year.
constexpr int yearsToSearch = 9;

QString dateText(const QDate &day)
{
    return day.toString(u"yyyy-MM-dd"_s);
}

} // namespace

CPeriodicRecord::CPeriodicRecord(int ruleKind, int project)
    : kind(ruleKind)
    , projectId(project)
    , lastCopyDate(CClock::now())
{
}

// other must be a CPeriodicRecord, as the cast is unchecked. Only the day of lastCopyDate counts,
// because only the day is stored: a rule created at 14:30 equals the same rule read back with
// 00:00.
bool CPeriodicRecord::Equals(const CListRow &other) const
{
    const auto &o = static_cast<const CPeriodicRecord &>(other);
    return id == o.id && projectId == o.projectId && priority == o.priority && kind == o.kind
        && periodicity == o.periodicity && param1 == o.param1 && param2 == o.param2 && time == o.time && text == o.text
        && description == o.description && projectName == o.projectName && nickname == o.nickname
        && alarmFlag == o.alarmFlag && daysBefore == o.daysBefore && lastCopyDate.date() == o.lastCopyDate.date()
        && fromCompletion == o.fromCompletion;
}

void CPeriodicRecord::CopyFrom(const CListRow &other)
{
    const auto &o = static_cast<const CPeriodicRecord &>(other);
    id = o.id;
    kind = o.kind;
    projectId = o.projectId;
    priority = o.priority;
    text = o.text;
    description = o.description;
    nickname = o.nickname;
    alarmFlag = o.alarmFlag;
    periodicity = o.periodicity;
    param1 = o.param1;
    param2 = o.param2;
    time = o.time;
    daysBefore = o.daysBefore;
    lastCopyDate = o.lastCopyDate;
    fromCompletion = o.fromCompletion;
    projectName = o.projectName;
    displayText = o.displayText;
    periodicityDisplay = o.periodicityDisplay;
}

bool CPeriodicRecord::LoadRow(const CGenRecordSet &rs)
{
    outOfRange = false;
    // Each stored number is read through the range its dialog enforces: a
    // file written by other means may hold anything.
    auto inRange = [this](int value, int first, int last) {
        if (value >= first && value <= last)
            return value;
        outOfRange = true;
        return std::clamp(value, first, last);
    };
    id = rs.GetFieldInt(0);
    kind = rs.GetFieldInt(1);
    projectId = rs.GetFieldInt(2);
    priority = rs.GetFieldInt(3);
    if (priority > 3 || priority < 1)
        priority = 1;
    text = rs.GetField(4);
    description = rs.GetField(5);
    nickname = rs.GetField(6);
    alarmFlag = rs.GetFieldInt(7);
    periodicity = rs.GetFieldInt(8);
    param1 = rs.GetFieldInt(9);
    param2 = rs.GetFieldInt(10);
    // The range of param1 depends on the periodicity: a stored 0 is Monday in a weekly rule but
    // becomes day 1 in a monthly one. Parameters of daily and unknown periodicities stay as
    // stored.
    switch (periodicity) {
    case Weekly:
        param1 = inRange(param1, 0, 6);
        break;
    case Monthly:
        param1 = inRange(param1, 1, mostDayNumber);
        break;
    case Yearly:
        param1 = inRange(param1, 1, mostDayNumber);
        param2 = inRange(param2, 0, 11);
        break;
    default:
        break;
    }
    time = rs.GetField(11);
    daysBefore = inRange(rs.GetFieldInt(12), 0, mostDaysBefore);
    const QString copied = rs.GetField(13);
    // Text that gives no day leaves lastCopyDate as it was; in a newly built record that is the
    // time of its construction, so occurrences are then counted from there.
    const QDate day = CDateCalc::dayOfText(copied);
    if (copied.size() >= 10 && day.isValid())
        lastCopyDate = QDateTime(day, QTime(0, 0));
    projectName = rs.GetField(14);
    fromCompletion = kind == Todo && rs.GetFieldInt(15) == repeatFromCompletion;
    updateTexts();
    return true;
}

bool CPeriodicRecord::SaveRow(CGenDatabase &db, bool &changed, bool isNew)
{
    changed = false;
    // Adding a row changes id inside the transaction. The old value is put back on failure, so
    // that the record does not claim a row that was not kept.
    const int oldId = id;
    const bool saved = runInTransaction(db, [&] {
        id = oldId;
        QString userId;
        // The record holds a nickname but the table a user ID. Looking it up before the insert
        // means that an unknown nickname adds no row.
        if (!findUserId(db, nickname, userId))
            return false;
        if (isNew) {
            id = addEmptyRow(db, u"tPeriodique"_s);
            if (!id)
                return false;
        }

        std::unique_ptr<CGenRecordSet> rs;
        if (!db.OpenFirst(rs,
                          u"SELECT ID, Type, ProjetID, Prio, Tache, Description, Qui, Alarme, Periodicite, "
                          "Param1, Param2, Heure, JourAvantCopie, DateDerniereCopie FROM tPeriodique "
                          "WHERE tPeriodique.[ID] = ?"_s,
                          {id})
            || !db.Edit(rs.get()))
            return false;
        rs->SetFieldInt(1, kind);
        rs->SetFieldInt(2, projectId);
        rs->SetFieldInt(3, priority);
        rs->SetField(4, text);
        rs->SetField(5, description);
        rs->SetField(6, userId);
        rs->SetFieldInt(7, alarmFlag);
        rs->SetFieldInt(8, periodicity);
        rs->SetFieldInt(9, param1);
        rs->SetFieldInt(10, param2);
        rs->SetField(11, time);
        rs->SetFieldInt(12, daysBefore);
        rs->SetField(13, dateText(lastCopyDate.date()));
        return db.Update(rs.get()) != 0 && saveRepeat(db);
    });
    if (!saved)
        id = oldId;
    return saved;
}

bool CPeriodicRecord::saveRepeat(CGenDatabase &db) const
{
    // A rule that repeats from its due dates has no row.
    CQuery remove(db, "DELETE FROM tPeriodiqueRepeat WHERE Periodique = ?");
    remove.bind(1, id);
    if (!remove.exec())
        return false;
    if (kind != Todo || !fromCompletion)
        return true;
    CQuery insert(db, "INSERT INTO tPeriodiqueRepeat (Periodique, Mode) VALUES (?, ?)");
    insert.bind(1, id);
    insert.bind(2, repeatFromCompletion);
    return insert.exec();
}

bool CPeriodicRecord::reload(CGenDatabase &db)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenFirst(rs, selectText(kind) + u" WHERE tPeriodique.[ID] = ?"_s, {id}))
        return false;
    return LoadRow(*rs);
}

// Changes only what the edit changed, so this record may hold newer values than before does: if
// before and edited both have priority 2 and this record has 3, the 3 stays.
void CPeriodicRecord::takeEdits(const CPeriodicRecord &edited, const CPeriodicRecord &before)
{
    takeEdit(kind, edited.kind, before.kind);
    if (edited.projectId != before.projectId) {
        projectId = edited.projectId;
        projectName = edited.projectName;
    }
    takeEdit(priority, edited.priority, before.priority);
    takeEdit(text, edited.text, before.text);
    takeEdit(description, edited.description, before.description);
    takeEdit(nickname, edited.nickname, before.nickname);
    takeEdit(alarmFlag, edited.alarmFlag, before.alarmFlag);
    // The periodicity and its parameters make one choice.
    if (edited.periodicity != before.periodicity || edited.param1 != before.param1 || edited.param2 != before.param2) {
        // Taking one alone could mix two rules: day 20 of a monthly rule is no weekday for a
        // record that has meanwhile become weekly.
        periodicity = edited.periodicity;
        param1 = edited.param1;
        param2 = edited.param2;
    }
    takeEdit(time, edited.time, before.time);
    takeEdit(daysBefore, edited.daysBefore, before.daysBefore);
    takeEdit(fromCompletion, edited.fromCompletion, before.fromCompletion);
    if (edited.lastCopyDate.date() != before.lastCopyDate.date())
        lastCopyDate = edited.lastCopyDate;
    updateTexts();
}

void CPeriodicRecord::updateTexts()
{
    displayText = text;
    periodicityDisplay = periodicityText(periodicity, param1, param2);
}

QDate CPeriodicRecord::nextDueDay() const
{
    return nextDueDay(periodicity, param1, param2, lastCopyDate.date());
}

// A valid result is later than last, never equal to it, so a caller that passes each due day back
// as last keeps moving forward.
QDate CPeriodicRecord::nextDueDay(int periodicity, int param1, int param2, const QDate &last)
{
    if (!last.isValid())
        return QDate();
    switch (periodicity) {
    case Daily:
        return last.addDays(1);
    case Weekly: {
        const int weekday = last.dayOfWeek() - 1;
        // A remainder in C++ can be negative, hence the added 7: from Friday (4) to Monday (0), -4
        // % 7 is -4, which becomes 3 days.
        int days = ((param1 - weekday) % 7 + 7) % 7;
        // The same weekday gives 0, which would return last itself; its next occurrence is a week
        // later.
        if (days == 0)
            days = 7;
        return last.addDays(days);
    }
    case Monthly: {
        QDate month(last.year(), last.month(), 1);
        // Starts with the month of last, as the day may still lie ahead in it: for day 31, 10
        // January gives 31 January, and 31 January gives 31 March because February has no such
        // day. month stays on the 1st, which exists in every month.
        for (int i = 0; i <= monthsToSearch; ++i, month = month.addMonths(1)) {
            const QDate day(month.year(), month.month(), param1);
            if (day.isValid() && day > last)
                return day;
        }
        return QDate();
    }
    case Yearly:
        for (int year = last.year(); year <= last.year() + yearsToSearch; ++year) {
            const QDate day(year, param2 + 1, param1);
            if (day.isValid() && day > last)
                return day;
        }
        return QDate();
    default:
        return QDate();
    }
}

bool CPeriodicRecord::NextOccurrence(QDateTime &dueDate) const
{
    return NextOccurrence(CClock::today(), dueDate);
}

bool CPeriodicRecord::NextOccurrence(const QDate &today, QDateTime &dueDate) const
{
    const QDate due = nextDueDay();
    if (!due.isValid())
        return false;
    // dueDate is filled in even when the occurrence is still too far ahead and the result is
    // false; it is left alone only when there is no due day.
    dueDate = QDateTime(due, QTime(0, 0));
    return m_dates.DaysBetween(due, today) <= daysBefore;
}

bool CPeriodicRecord::CopyOccurrence(CGenDatabase &db, const QDateTime &dueDate, int topProjectId)
{
    const bool copied = kind == Todo ? copyTask(db, dueDate, topProjectId) : copyEvent(db, dueDate);
    // Moves only after success, so that an occurrence that could not be written remains the next
    // one due.
    if (copied)
        lastCopyDate = dueDate;
    return copied;
}

bool CPeriodicRecord::copyTask(CGenDatabase &db, const QDateTime &dueDate, int topProjectId) const
{
    CTaskRow task(projectId, topProjectId);
    task.priority = priority;
    task.dueDate = QDateTime(dueDate.date(), QTime(0, 0));
    task.dueDateText = dateText(dueDate.date());
    task.nickname = nickname;
    task.taskText = text;
    task.displayText = text;
    task.description = description;
    if (alarmFlag) {
        task.alarmId = addAlarmRow(db, task.dueDate);
        if (!task.alarmId)
            return false;
    }
    bool changed = false;
    return task.SaveRow(db, changed, true);
}

bool CPeriodicRecord::copyEvent(CGenDatabase &db, const QDateTime &dueDate) const
{
    CEventRecord event;
    event.priority = priority;
    event.date = QDateTime(dueDate.date(), QTime(0, 0));
    event.dateText = dateText(dueDate.date());
    event.nickname = nickname;
    event.eventText = text;
    event.displayText = text;
    event.description = description;
    event.time = time;
    // An all-day event, or one whose time is too short or invalid, keeps 08:00. "14:30" is split
    // into 14 and 30, while "25:00" makes no valid QTime and falls back.
    if (alarmFlag) {
        QTime at(8, 0);
        if (time.size() >= 5) {
            const QTime given(CGenRecordSet::toInt(time.mid(0, 2)), CGenRecordSet::toInt(time.mid(3, 2)));
            if (given.isValid())
                at = given;
        }
        event.alarmId = addAlarmRow(db, QDateTime(dueDate.date(), at));
        if (!event.alarmId)
            return false;
    }
    bool changed = false;
    return event.SaveRow(db, changed, true);
}

QString CPeriodicRecord::selectText(int kind)
{
    static const QString columns = u"SELECT tPeriodique.ID, tPeriodique.Type, tPeriodique.ProjetID, tPeriodique.Prio, "
                                   "tPeriodique.Tache, tPeriodique.Description, tCollaborateur.Initiales, "
                                   "tPeriodique.Alarme, tPeriodique.Periodicite, tPeriodique.Param1, "
                                   "tPeriodique.Param2, tPeriodique.Heure, tPeriodique.JourAvantCopie, "
                                   "tPeriodique.DateDerniereCopie"_s;
    if (kind == Todo)
        return columns
            + u", tProjet.Nom, tPeriodiqueRepeat.Mode FROM ((tPeriodique INNER JOIN tCollaborateur ON "
              "tPeriodique.Qui = tCollaborateur.ID) INNER JOIN tProjet ON tPeriodique.ProjetID = tProjet.ID) "
              "LEFT JOIN tPeriodiqueRepeat ON tPeriodiqueRepeat.Periodique = tPeriodique.ID"_s;
    return columns + u" FROM tPeriodique INNER JOIN tCollaborateur ON tPeriodique.Qui = tCollaborateur.ID"_s;
}

const QStringList &CPeriodicRecord::weekdayNames()
{
    static const QStringList names{u"Monday"_s, u"Tuesday"_s,  u"Wednesday"_s, u"Thurday"_s,
                                   u"Friday"_s, u"Saturday"_s, u"Sunday"_s};
    return names;
}

const QStringList &CPeriodicRecord::monthNames()
{
    static const QStringList names{u"January"_s,   u"February"_s, u"March"_s,    u"April"_s,
                                   u"May"_s,       u"June"_s,     u"July"_s,     u"August"_s,
                                   u"September"_s, u"October"_s,  u"November"_s, u"December"_s};
    return names;
}

int CPeriodicRecord::defaultDaysBefore(int periodicity)
{
    static constexpr std::array<int, 4> days = {1, 6, 7, 60};
    return periodicity >= 0 && periodicity < int(days.size()) ? days[std::size_t(periodicity)] : 1;
}

QString CPeriodicRecord::periodicityText(int periodicity, int param1, int param2)
{
    switch (periodicity) {
    case Daily:
        return u"Daily"_s;
    case Weekly:
        return u"Weekly: %1"_s.arg(weekdayNames().value(param1));
    case Monthly:
        return u"Monthly: day %1"_s.arg(param1);
    case Yearly:
        return u"Yearly: %1, %2"_s.arg(param1).arg(monthNames().value(param2));
    default:
        return QString();
    }
}
