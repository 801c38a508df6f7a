/*
 * Writes what CIcalDraftReader reads from a calendar component into the program's tables as tasks,
 * log tasks, events, periodic rules and projects. apply() prepares a component and passes it to
 * write(), which sets the options the helpers read, lets writeItems() choose the writer for the
 * kind, and then keeps or forgets the component's source text. The row writers look up the item by
 * UID and recurrence key, then update its row or insert one and bind the UID to it. An alarm is
 * written before its item, whose row stores the alarm's ID; end, due time and acknowledgement
 * follow, as they need the item's ID. False means a step failed, possibly after other rows were
 * written, as no transaction is opened here; an item skipped on purpose gives true and is counted
 * in the report.
 */
#include "cicalapplier.h"

#include "cicalalarmack.h"
#include "cicalattendee.h"
#include "cicaldirectory.h"
#include "cicalkepttext.h"
#include "cicalsources.h"
#include "core/cclock.h"
#include "store/calarmack.h"
#include "store/cgendatabase.h"
#include "store/cperiodicrecord.h"
#include "store/cquery.h"

#include <QByteArrayList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/// Numbers of fixed widths joined by separator ("2027-01-05", "09:30").
/// Written by hand: these run for every item.
QString joinedDigits(std::initializer_list<std::pair<int, int>> fields, char16_t separator)
{
    // Room for the longest text made here, a day of 10 characters, without growing.
    QString text;
    text.reserve(16);
    for (const auto &[value, width] : fields) {
        if (!text.isEmpty())
            text.append(QChar(separator));
        // Digits are appended lowest first and the last width characters then turned round: 5 at
        // width 2 gives "50", then "05". Digits beyond the width are dropped, and values must not
        // be negative.
        for (int i = width - 1, rest = value; i >= 0; --i, rest /= 10)
            text.append(QChar(u'0' + rest % 10));
        std::reverse(text.end() - width, text.end());
    }
    return text;
}

// "YYYY-MM-DD" of a day. An invalid day gives "0000-00-00" and not an empty text, so a day that
// may be missing has to be tested before the call.
QString dayText(const QDate &day)
{
    return joinedDigits({{day.year(), 4}, {day.month(), 2}, {day.day(), 2}}, u'-');
}

/// "HH:mm" of a time.
QString clockText(const QTime &time)
{
    return joinedDigits({{time.hour(), 2}, {time.minute(), 2}}, u':');
}

/// Whether text begins with a valid day "YYYY-MM-DD".
bool startsWithDay(const QString &text)
{
    // The length is tested first so that positions 4 and 7 exist. What follows the tenth character
    // is not looked at: "2027-01-05 00:00:00" passes.
    if (text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return false;
    // Year, month and day are read from positions 0, 5 and 8: "2027-01-05" gives 2027, 1 and 5.
    int fields[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8};
    const int count[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f) {
        for (int i = from[f]; i < from[f] + count[f]; ++i) {
            const char16_t c = text.at(i).unicode();
            // Just the ASCII digits count; QChar::isDigit() would also take those of other
            // scripts, for which c - '0' is no digit value.
            if (c < u'0' || c > u'9')
                return false;
            fields[f] = fields[f] * 10 + (c - u'0');
        }
    }
    // Well-formed digits may still name no day: "2027-02-30" is refused here.
    return QDate::isValid(fields[0], fields[1], fields[2]);
}

// Whether text is a valid day and nothing more. The length test refuses a day with a time behind
// it, which startsWithDay() accepts.
bool isDayText(const QString &text)
{
    return text.size() == 10 && startsWithDay(text);
}

} // namespace

/// The two statements that write the columns of one table, bound from 1 in
/// the order named; an update binds the row's ID after them.
struct CIcalApplier::RowSql {
    // Builds both statements from one list, so that their parameters cannot get out of step. For a
    // table T with columns A and B they are "UPDATE T SET A = ?, B = ? WHERE ID = ?" and "INSERT
    // INTO T (A, B) VALUES (?, ?)". The names go into the SQL as they stand, so they have to be
    // constants like those below.
    RowSql(const char *table, std::initializer_list<const char *> names)
        : columns(int(names.size()))
    {
        QByteArrayList sets;
        QByteArrayList marks;
        for (const char *name : names) {
            sets.append(QByteArray(name) + " = ?");
            marks.append("?");
        }
        update = "UPDATE " + QByteArray(table) + " SET " + sets.join(", ") + " WHERE ID = ?";
        insert = "INSERT INTO " + QByteArray(table) + " (" + QByteArrayList(names.begin(), names.end()).join(", ")
            + ") VALUES (" + marks.join(", ") + ')';
    }

    QByteArray update;
    QByteArray insert;
    // Number of named columns; the row's ID in the update is parameter columns + 1.
    int columns;
};

// The order of the names is a contract with writeTask(), which binds by position: Numero is 1,
// Alarme is 11. A column added or moved here needs the same change in the binding there; the other
// three lists are tied to their writers in the same way.
const CIcalApplier::RowSql CIcalApplier::taskRow("tTache",
                                                 {"Numero", "Tache", "Description", "Projet", "Importance", "Qui",
                                                  "DateCreate", "Quand", "Status", "UpProjet", "Alarme"});
// The columns of a task without Alarme: a logged task does not ring.
const CIcalApplier::RowSql CIcalApplier::logRow("tLogTache",
                                                {"Numero", "Tache", "Description", "Projet", "Importance", "Qui",
                                                 "DateCreate", "Quand", "Status", "UpProjet"});
const CIcalApplier::RowSql
    CIcalApplier::eventRow("tEvent", {"Event", "Description", "Importance", "Qui", "Quand", "Alarme", "Temps"});
const CIcalApplier::RowSql CIcalApplier::ruleRow("tPeriodique",
                                                 {"Type", "ProjetID", "Prio", "Tache", "Description", "Qui", "Alarme",
                                                  "Periodicite", "Param1", "Param2", "Heure", "JourAvantCopie",
                                                  "DateDerniereCopie"});

CIcalApplier::CIcalApplier(CGenDatabase &db, CIcalDirectory &directory, CIcalUids &uids, CIcalSources &sources)
    : m_queries(db)
    , m_directory(directory)
    , m_uids(uids)
    , m_sources(sources)
{
}

// Returns false so that a caller can store the message and leave in one expression.
bool CIcalApplier::fail(const QString &message)
{
    m_errorText = message;
    return false;
}

// Tells what a component would become and whether it is here already, without calling a writer. A
// skipped component returns before its UID is read, and one without a UID keeps the default of
// present, since there is nothing to look it up by.
CIcalPreview CIcalApplier::preview(icalcomponent *component, icalcomponent *calendar, const Options &options)
{
    CIcalPreview result;
    result.what = CIcalDraftReader::classify(component, calendar, options, nullptr);
    if (result.what == CIcalPreview::Skipped)
        return result;
    const QString uid = icalPropertyText(component, ICAL_UID_PROPERTY);
    icalproperty *recurrenceId = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
    result.recurrenceOverride = recurrenceId != nullptr;
    if (uid.isEmpty())
        return result;
    // The lookup follows the keys the writers use. A changed occurrence is looked for under its
    // own recurrence key. A series written as single occurrences has rows under the key of each,
    // so one row under the UID is enough. Other items are bound without a key.
    if (recurrenceId)
        result.present = m_uids
                             .find(uid,
                                   CIcalDraftReader::recurrenceKey(icalproperty_get_recurrenceid(recurrenceId),
                                                                   recurrenceId, calendar))
                             .has_value();
    else if (result.what == CIcalPreview::Occurrences)
        result.present = !m_uids.findAll(uid).isEmpty();
    else
        result.present = m_uids.find(uid).has_value();
    return result;
}

// Chooses the user: an attendee known here, else the nickname, else the default of the options.
// The writers take 0 as failure and stop.
int CIcalApplier::userOf(const Draft &draft)
{
    // An attendee names the user of another program's choosing; the
    // nickname may be what an older writing left.
    if (const int attendee = m_directory.userOfAttendees(draft.attendees))
        return attendee;
    if (!draft.nickname.isEmpty())
        return m_directory.userFor(draft.nickname, draft.userName);
    return m_directory.defaultUser(m_options.defaultNickname);
}

// The project the draft's parent link leads to, or 0 when there is no link, its UID is unknown, it
// names something other than a project, or the directory has no such project.
int CIcalApplier::linkedProject(const Draft &draft)
{
    // The directory knows which projects exist.
    const std::optional<CIcalItem> parent =
        draft.parentUid.isEmpty() ? std::nullopt : m_uids.findAnyRow(draft.parentUid);
    return parent && parent->kind == CIcalKind::Project && m_directory.hasProject(parent->id) ? parent->id : 0;
}

// The parent link wins over the path written in the item; without either, the default project of
// the options is used, and "Imported" when that is empty too. The writers take 0 as failure.
int CIcalApplier::projectOf(const Draft &draft)
{
    if (const int linked = linkedProject(draft))
        return linked;
    const QString path = draft.projectPath.isEmpty() ? m_options.defaultProject : draft.projectPath;
    return m_directory.projectForPath(path.isEmpty() ? u"Imported"_s : path);
}

// The moment the alarm is set for, before acknowledgement or snooze are looked at. A relative
// alarm adds its offset in seconds: start 09:00 and offset -900 give 08:45. The result is invalid
// without an alarm or without a moment to count from.
QDateTime CIcalApplier::triggerOf(const Draft &draft, const QDateTime &start, const QDateTime &end)
{
    if (!draft.hasAlarm)
        return QDateTime();
    if (draft.alarmAbsolute)
        return draft.alarmMoment;
    // The end is the base when the alarm asks for it and there is one; otherwise the start is, and
    // the end again when there is no start.
    const QDateTime base = draft.alarmFromEnd && end.isValid() ? end : start.isValid() ? start : end;
    return base.isValid() ? base.addSecs(draft.alarmOffset) : QDateTime();
}

// The moment to store in the alarm row, or an invalid one for no alarm. held is the moment the row
// has now. With a trigger at 09:00, an acknowledgement at 09:05 silences the alarm, while one at
// 08:00 leaves it, as it came before the alarm fell due. A snooze is tested first and wins over an
// acknowledgement.
QDateTime CIcalApplier::alarmFor(const Draft &draft, const QDateTime &trigger, const QDateTime &held,
                                 CIcalApplyReport &report)
{
    // Without a trigger there is no alarm, even if the draft tells of a snooze.
    QDateTime moment = trigger;
    if (!moment.isValid())
        return QDateTime();
    // Put off on another device, it rings then; dealt with there since it
    // fell due, it rings no more.
    if (draft.alarmSnoozed.isValid())
        moment = draft.alarmSnoozed;
    else if (draft.alarmAcknowledged.isValid() && draft.alarmAcknowledged >= moment)
        return QDateTime();
    // A moment that passed while the item's alarm row waited for it (this
    // program was not running) still rings: it was missed, not dealt with.
    if (moment < CClock::now() && moment != held) {
        // Counts just the alarms dropped for their age; one acknowledged elsewhere has returned
        // above without being counted.
        ++report.alarmsInPast;
        return QDateTime();
    }
    return moment;
}

// Brings the stored alarm state in line with the draft. A draft that tells none removes the row of
// a present item, so that an old state does not outlive the text that told it. The trigger is
// stored, not the moment alarmFor() chose, so that the state stays tied to the alarm as it was
// set.
bool CIcalApplier::writeAck(CIcalKind kind, int itemId, bool present, const Draft &draft, const QDateTime &trigger)
{
    const bool tells = draft.alarmAcknowledged.isValid() || draft.alarmSnoozed.isValid();
    // A new item has no row to remove.
    if (!tells && !present)
        return true;
    // Anything but a task is stored as an event, so this may be called for these two kinds alone,
    // as writeTask() and writeEvent() do.
    const int ackKind = kind == CIcalKind::Task ? CAlarmAck::Task : CAlarmAck::Event;
    if (!tells) {
        CQuery &remove = m_queries("DELETE FROM tAlarmAck WHERE Kind = ? AND Item = ?");
        remove.bind(1, ackKind);
        remove.bind(2, itemId);
        return remove.exec();
    }
    CQuery &write = m_queries("INSERT OR REPLACE INTO tAlarmAck (Kind, Item, Alarm, Acknowledged, Snoozed) VALUES "
                              "(?, ?, ?, ?, ?)");
    write.bind(1, ackKind);
    write.bind(2, itemId);
    write.bind(3, CAlarmAck::momentText(trigger));
    write.bind(4, CAlarmAck::momentText(draft.alarmAcknowledged));
    write.bind(5, CAlarmAck::momentText(draft.alarmSnoozed));
    return write.exec();
}

// Updates, inserts or deletes an alarm row to match moment and returns its ID through id, 0 when
// there is none. existing is taken by value because callers pass the same variable for both:
// clearing *id at the start must not lose the old ID.
bool CIcalApplier::writeAlarm(int existing, const QDateTime &moment, int unit, int amount, int *id)
{
    *id = 0;
    // An invalid moment means no alarm: an old row goes, and the 0 in *id makes the item's row
    // stop naming it.
    if (!moment.isValid()) {
        if (!existing)
            return true;
        CQuery &remove = m_queries("DELETE FROM tAlarme WHERE ID = ?");
        remove.bind(1, existing);
        return remove.exec();
    }
    const QString when = moment.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    if (existing) {
        CQuery &update = m_queries("UPDATE tAlarme SET DateAlarme = ?, Periode = ?, Parametre = ? WHERE ID = ?");
        update.bind(1, when);
        update.bind(2, unit);
        update.bind(3, amount);
        update.bind(4, existing);
        if (!update.exec())
            return false;
        // An UPDATE that meets no row still succeeds, so the row is looked for. If the item named
        // an alarm that is gone, control falls through to the insert and the item gets a new one.
        CQuery &stillThere = m_queries("SELECT 1 FROM tAlarme WHERE ID = ?");
        stillThere.bind(1, existing);
        if (stillThere.next()) {
            *id = existing;
            return true;
        }
        // Having no row and failing to read look the same to next(); only the first may go on to
        // the insert.
        if (stillThere.failed())
            return false;
    }
    CQuery &insert = m_queries("INSERT INTO tAlarme (DateAlarme, Periode, Parametre) VALUES (?, ?, ?)");
    insert.bind(1, when);
    insert.bind(2, unit);
    insert.bind(3, amount);
    if (!insert.exec())
        return false;
    *id = int(insert.lastInsertId());
    return true;
}

// The step shared by the writers of tasks, log tasks, events and rules. presentId other than 0
// updates that row, and 0 inserts one and binds the UID to it. bindColumns has to bind 1 to
// sql.columns in the order of the RowSql. rowId may be null when the caller needs no ID.
template<typename Bind>
bool CIcalApplier::writeRow(const RowSql &sql, CIcalKind kind, int presentId, const Draft &draft,
                            const QString &recurrence, CIcalApplyReport &report, Bind bindColumns, int *rowId)
{
    // One binding serves both statements since they name the columns in the same order; the update
    // takes the row's ID one place further, 12 for taskRow.
    CQuery &write = m_queries(presentId ? sql.update : sql.insert);
    bindColumns(write);
    if (presentId)
        write.bind(sql.columns + 1, presentId);
    if (!write.exec())
        return false;
    if (presentId) {
        ++report.updated;
        if (rowId)
            *rowId = presentId;
        return true;
    }
    ++report.added;
    // Read at once, since a later INSERT on the same connection would change the last ID.
    const int added = int(write.lastInsertId());
    if (rowId)
        *rowId = added;
    // An item without a UID gets a new one. It is remembered in the member so that write() can
    // file the source text under the same UID.
    m_writtenUid = draft.uid.isEmpty() ? CIcalUids::newUid() : draft.uid;
    return m_uids.bind({kind, added}, m_writtenUid, recurrence);
}

// Stores the last day and end time of an event in their own table. An empty lastDay removes the
// row, so an event shortened elsewhere loses its old end here.
bool CIcalApplier::writeEventEnd(int eventId, const QString &lastDay, const QString &endTime)
{
    // Updated rather than replaced, so that undo sees the row it changed.
    CQuery &write =
        m_queries(lastDay.isEmpty() ? "DELETE FROM tEventEnd WHERE Event = ?"_ba
                                    : "INSERT INTO tEventEnd (Event, Jour, Temps) VALUES (?, ?, ?) ON CONFLICT (Event) "
                                      "DO UPDATE SET Jour = excluded.Jour, Temps = excluded.Temps"_ba);
    // The event is the first parameter of both statements; the other two exist in the insert
    // alone.
    write.bind(1, eventId);
    if (!lastDay.isEmpty()) {
        write.bind(2, lastDay);
        write.bind(3, endTime.isNull() ? u""_s : endTime);
    }
    return write.exec();
}

// The task's own row holds just the due day; the time lives in tTacheDue. An empty time removes
// it, so a due date changed from a moment to a whole day does not keep the old time.
bool CIcalApplier::writeDueTime(int taskId, const QString &time)
{
    CQuery &write = m_queries(time.isEmpty() ? "DELETE FROM tTacheDue WHERE Tache = ?"_ba
                                             : "INSERT INTO tTacheDue (Tache, Temps) VALUES (?, ?) ON CONFLICT (Tache) "
                                               "DO UPDATE SET Temps = excluded.Temps"_ba);
    write.bind(1, taskId);
    if (!time.isEmpty())
        write.bind(2, time);
    return write.exec();
}

// Writes one task, new or present. due is passed beside the draft because an occurrence of a
// series has a due day of its own, while the time of day still comes from draft.due.
bool CIcalApplier::writeTask(const Draft &draft, const QString &recurrence, const QDate &due,
                             const std::optional<CIcalItem> &held, CIcalApplyReport &report)
{
    const int user = userOf(draft);
    const int project = projectOf(draft);
    if (!user || !project)
        return false;
    const int top = m_directory.topProjectOf(project);
    const int id = presentAs(held, CIcalKind::Task);
    int alarmId = 0;
    int number = 0;
    QDateTime heldAlarm;
    if (id) {
        // The LEFT JOIN gives a row even when the task has no alarm, so a missing result means
        // that the task is gone or the query failed. The alarm's moment is needed by alarmFor() to
        // tell a missed alarm from an old one.
        CQuery &current =
            m_queries("SELECT tTache.Alarme, UpProjet, Numero, tAlarme.DateAlarme FROM tTache LEFT JOIN "
                      "tAlarme ON tAlarme.ID = tTache.Alarme AND tTache.Alarme <> 0 WHERE tTache.ID = ?"_ba);
        current.bind(1, id);
        if (!current.next())
            return false;
        alarmId = int(current.integer(0));
        // Numbers are counted per top project: a task that stays under its top project keeps its
        // number, one moved to another is numbered again.
        if (int(current.integer(1)) == top)
            number = int(current.integer(2));
        heldAlarm = CAlarmAck::momentOf(current.text(3));
    }
    // 0 stands for no number yet.
    if (!number) {
        number = m_directory.numberTask(top, draft.number, id);
        if (!number)
            return false;
    }
    const QDateTime start = draft.start.valid ? draft.start.local : QDateTime();
    const QDateTime end = due.isValid()
        ? QDateTime(due, draft.due.isDate || !draft.due.valid ? QTime(0, 0) : draft.due.local.time())
        : QDateTime();
    const QDateTime trigger = triggerOf(draft, start.isValid() ? start : end, end);
    // Just an open task (status 1) rings. For another status the invalid moment makes writeAlarm()
    // delete the row the task had.
    const QDateTime alarm = draft.status == 1 ? alarmFor(draft, trigger, heldAlarm, report) : QDateTime();
    if (!writeAlarm(alarmId, alarm, 0, 0, &alarmId))
        return false;

    // A text that does not begin with a valid day is replaced by today at midnight, so that
    // DateCreate starts with a day.
    QString changed = draft.changed;
    if (!startsWithDay(changed))
        changed = dayText(CClock::today()) + u" 00:00:00"_s;
    const QString quand = due.isValid() ? dayText(due) : u""_s;
    // A due time is kept in the zone of the machine, like every time here.
    const QString dueTime =
        due.isValid() && draft.due.valid && !draft.due.isDate ? clockText(draft.due.local.time()) : QString();
    // Filled by writeRow(). The || chain keeps the order: due time and acknowledgement are written
    // after the row, under its ID, and not at all if it failed.
    int rowId = 0;
    if (!writeRow(
            taskRow, CIcalKind::Task, id, draft, recurrence, report,
            [&](CQuery &query) {
                query.bind(1, number);
                query.bind(2, draft.summary);
                query.bind(3, draft.description);
                query.bind(4, project);
                query.bind(5, draft.priority);
                query.bind(6, user);
                query.bind(7, changed);
                query.bind(8, quand);
                query.bind(9, draft.status);
                query.bind(10, top);
                query.bind(11, alarmId);
            },
            &rowId)
        || !writeDueTime(rowId, dueTime) || !writeAck(CIcalKind::Task, rowId, id != 0, draft, trigger))
        return false;
    ++report.tasks;
    return true;
}

// Writes a task of the log. Unlike writeTask() it takes the draft's number as it is and writes no
// alarm, due time or acknowledgement.
bool CIcalApplier::writeLogTask(const Draft &draft, const std::optional<CIcalItem> &held, CIcalApplyReport &report)
{
    const int user = userOf(draft);
    const int project = projectOf(draft);
    if (!user || !project)
        return false;
    const int top = m_directory.topProjectOf(project);
    // The day of the log is the one the draft gives, else the day of completion, else today.
    QString logged = draft.logDay;
    if (!isDayText(logged))
        logged = dayText(draft.completed.isValid() ? draft.completed.date() : CClock::today());
    // Status 3 is kept and any other becomes 2, so an open status does not get into the log.
    const int status = draft.status == 3 ? 3 : 2;
    if (!writeRow(logRow, CIcalKind::LogTask, presentAs(held, CIcalKind::LogTask), draft, QString(), report,
                  [&](CQuery &query) {
                      query.bind(1, draft.number);
                      query.bind(2, draft.summary);
                      query.bind(3, draft.description);
                      query.bind(4, project);
                      query.bind(5, draft.priority);
                      query.bind(6, user);
                      query.bind(7, draft.changed.isNull() ? u""_s : draft.changed);
                      query.bind(8, logged);
                      query.bind(9, status);
                      query.bind(10, top);
                  }))
        return false;
    ++report.logTasks;
    return true;
}

// Writes one event. start has to be valid, which the callers check or get from the prepared
// occurrences; timed is false for an all-day event, of whose start only the day is used.
bool CIcalApplier::writeEvent(const Draft &draft, const QString &recurrence, const QDateTime &start, bool timed,
                              const std::optional<CIcalItem> &held, CIcalApplyReport &report)
{
    const int user = userOf(draft);
    if (!user)
        return false;
    const int id = presentAs(held, CIcalKind::Event);
    int alarmId = 0;
    QDateTime heldAlarm;
    if (id) {
        CQuery &current = m_queries("SELECT tEvent.Alarme, tAlarme.DateAlarme FROM tEvent LEFT JOIN tAlarme ON "
                                    "tAlarme.ID = tEvent.Alarme AND tEvent.Alarme <> 0 WHERE tEvent.ID = ?"_ba);
        current.bind(1, id);
        if (!current.next())
            return false;
        alarmId = int(current.integer(0));
        heldAlarm = CAlarmAck::momentOf(current.text(1));
    }
    // An all-day event counts its alarm from midnight: an offset of -3600 rings at 23:00 the day
    // before.
    const QDateTime begin = timed ? start : QDateTime(start.date(), QTime(0, 0));
    int unit = 0;
    int amount = 0;
    // Unit and amount are kept only for an alarm counted from the start of a timed event;
    // otherwise both stay 0.
    if (draft.hasAlarm && !draft.alarmAbsolute && !draft.alarmFromEnd && timed) {
        unit = draft.alarmUnit;
        amount = draft.alarmAmount;
    }
    const QDateTime trigger = triggerOf(draft, begin, QDateTime());
    const QDateTime alarm = alarmFor(draft, trigger, heldAlarm, report);
    if (!writeAlarm(alarmId, alarm, alarm.isValid() ? unit : 0, alarm.isValid() ? amount : 0, &alarmId))
        return false;
    // A timed event ends its length after its start; an all-day event lasts
    // whole days, its DTEND being the day after its last.
    QString lastDay;
    QString endTime;
    // The end may fall on another day: a start at 23:30 with a length of 5400 seconds gives the
    // next day and "01:00". A length of 0 leaves lastDay empty, which removes the stored end.
    if (timed && draft.length > 0) {
        const QDateTime end = begin.addSecs(draft.length);
        lastDay = dayText(end.date());
        endTime = clockText(end.time());
    } else if (!timed) {
        // Half a day is added before dividing, so the length is rounded to whole days and an hour
        // lost or gained at a clock change does not matter: 47 hours give 2 days, and the last day
        // is the start plus one. A single day needs no end row.
        const qint64 days = (draft.length + 12 * 3600) / (24 * 3600);
        if (days > 1)
            lastDay = dayText(start.date().addDays(days - 1));
    }
    int rowId = 0;
    if (!writeRow(
            eventRow, CIcalKind::Event, id, draft, recurrence, report,
            [&](CQuery &query) {
                query.bind(1, draft.summary);
                query.bind(2, draft.description);
                query.bind(3, draft.priority);
                query.bind(4, user);
                query.bind(5, dayText(start.date()));
                query.bind(6, alarmId);
                query.bind(7, timed ? clockText(start.time()) : u""_s);
            },
            &rowId)
        || !writeEventEnd(rowId, lastDay, endTime) || !writeAck(CIcalKind::Event, rowId, id != 0, draft, trigger))
        return false;
    ++report.events;
    return true;
}

// Writes a periodic rule. What takes care is DateDerniereCopie: too early a day would copy
// occurrences again, too late a day would pass some over.
bool CIcalApplier::writeRule(const Draft &draft, const Rule &rule, const std::optional<CIcalItem> &held,
                             CIcalApplyReport &report)
{
    const int user = userOf(draft);
    if (!user)
        return false;
    int project = 0;
    if (!draft.isEvent || !draft.projectPath.isEmpty()) {
        project = projectOf(draft);
        if (!project)
            return false;
    }
    const QDate first = draft.start.local.date();
    QString lastCopy = draft.lastCopy;
    // Without a usable day the last copy is set to the day before the first occurrence wanted: a
    // start of 10 January read on 15 January gives the 14th, a start of 1 February gives 31
    // January.
    if (!isDayText(lastCopy)) {
        // Occurrences before today are history: the periodic copy starts
        // with the first one from today on.
        lastCopy = dayText(qMax(first, CClock::today()).addDays(-1));
    } else if (const int ruleId = presentAs(held, CIcalKind::Periodic)) {
        // The start of a rule is the next occurrence the periodic copy makes.
        // A phone app that completes the occurrence of a recurring todo
        // moves its DTSTART and DUE on to the next occurrence in place
        // (Tasks.org and jtx Board do): the occurrences the start passed
        // over are done.
        const QDate written = CPeriodicRecord::nextDueDay(rule.periodicity, rule.param1, rule.param2,
                                                          QDate::fromString(lastCopy, Qt::ISODate));
        const QDate until = !draft.isEvent && written.isValid() && first > written ? first : written;
        // This has to run before the rule's row is written: completeOccurrences() finds the copied
        // tasks by the text and project the row holds now, which the draft may be about to change.
        QDate copied;
        if (!completeOccurrences(ruleId, written, until, &copied))
            return false;
        // What was copied here is never copied again.
        lastCopy = dayText(qMax(copied, QDate::fromString(lastCopy, Qt::ISODate)));
    }
    bool daysOk = false;
    int daysBefore = draft.daysBefore.toInt(&daysOk);
    // Text that is no number and negative numbers become 1 day; 0 is a valid value and stays.
    if (!daysOk || daysBefore < 0)
        daysBefore = 1;
    const bool timed = draft.isEvent && !draft.start.isDate;
    const QString time = timed ? clockText(draft.start.local.time()) : u""_s;
    int ruleId = 0;
    if (!writeRow(
            ruleRow, CIcalKind::Periodic, presentAs(held, CIcalKind::Periodic), draft, QString(), report,
            [&](CQuery &query) {
                query.bind(1, draft.isEvent ? 1 : 0);
                query.bind(2, project);
                query.bind(3, draft.priority);
                query.bind(4, draft.summary);
                query.bind(5, draft.description);
                query.bind(6, user);
                // A rule stores only whether there is an alarm, not its moment or state.
                query.bind(7, draft.hasAlarm ? 1 : 0);
                query.bind(8, rule.periodicity);
                query.bind(9, rule.param1);
                query.bind(10, rule.param2);
                query.bind(11, time);
                query.bind(12, daysBefore);
                query.bind(13, lastCopy);
            },
            &ruleId))
        return false;
    // How a todo repeats: from its due dates (no row) or from completion.
    CQuery &plain = m_queries("DELETE FROM tPeriodiqueRepeat WHERE Periodique = ?");
    // The mode is cleared first in either case, so a rule that went back to repeating from its due
    // dates loses its old row, and the insert below does not meet one.
    plain.bind(1, ruleId);
    if (!plain.exec())
        return false;
    if (!draft.isEvent && draft.repeat.compare(u"COMPLETION"_s, Qt::CaseInsensitive) == 0) {
        CQuery &repeat = m_queries("INSERT INTO tPeriodiqueRepeat (Periodique, Mode) VALUES (?, ?)");
        repeat.bind(1, ruleId);
        repeat.bind(2, CPeriodicRecord::repeatFromCompletion);
        if (!repeat.exec())
            return false;
    }
    if (draft.isEvent)
        ++report.periodicEvents;
    else
        ++report.periodicTodos;
    return true;
}

// Writes a recurring component that fits no periodic rule as single items, one for each prepared
// occurrence. Reading the same series again updates the rows found by their keys; rows of
// occurrences no longer prepared are left alone.
bool CIcalApplier::writeOccurrences(const CIcalPrepared &prepared, CIcalApplyReport &report)
{
    const Draft &draft = prepared.draft;
    // Skipping is not a failure: true lets an import go on with its next component.
    if (!prepared.hasStart) {
        report.notes.append(u"\"%1\": a recurring item without a start was skipped"_s.arg(draft.summary.left(60)));
        ++report.skippedComponents;
        return true;
    }
    // A todo's due day keeps its distance from the start in every occurrence.
    const qint64 dueOffset = draft.due.valid ? draft.start.local.daysTo(draft.due.local) : 0;
    ++report.expandedComponents;
    for (const CIcalPrepared::Occurrence &each : prepared.occurrences) {
        Draft occurrence = draft;
        occurrence.start = each.start;
        const std::optional<CIcalItem> held = stored(draft.uid, each.key);
        // With a due date 2 days after the start, the occurrence starting on 12 January is due on
        // the 14th. Without a due date the offset is 0 and the start day becomes the due day.
        const bool ok = draft.isEvent
            ? writeEvent(occurrence, each.key, each.start.local, !each.start.isDate, held, report)
            : writeTask(occurrence, each.key, each.start.local.date().addDays(dueOffset), held, report);
        if (!ok)
            return false;
        ++report.occurrences;
    }
    // windowUntil is the first day outside the window, so the note names the day before it.
    report.notes.append(u"\"%1\": imported as %2 occurrences from %3 to %4%5"_s.arg(
        draft.summary.left(60), QString::number(prepared.occurrences.size()), dayText(m_options.windowFrom),
        dayText(m_options.windowUntil.addDays(-1)),
        prepared.occurrencesCut ? u" (cut at %1)"_s.arg(CIcalDraftReader::mostOccurrences) : QString()));
    return true;
}

// Marks done the open tasks copied from the rule and due from from up to, but not including,
// until. *lastCopy gets the day the rule may count as copied to: its stored one or the day before
// until, whichever is later. The rule's row is not changed; storing that day is left to the
// caller.
bool CIcalApplier::completeOccurrences(int ruleId, const QDate &from, const QDate &until, QDate *lastCopy)
{
    CQuery &rule = m_queries("SELECT Tache, ProjetID, DateDerniereCopie FROM tPeriodique WHERE ID = ?");
    rule.bind(1, ruleId);
    const bool found = rule.next();
    const QString text = found ? rule.text(0) : QString();
    const qint64 project = found ? rule.integer(1) : 0;
    const QDate copied = found ? QDate::fromString(rule.text(2).left(10), Qt::ISODate) : QDate();
    // The values are copied out above, so the read can be ended before the next statement writes.
    rule.reset();
    // Both cases return false. A failed query has an error of its own; a message is set only when
    // the rule is missing or its last copy day cannot be read.
    if (!found || !copied.isValid())
        return !rule.failed() && fail(u"The periodic rule %1 cannot be read."_s.arg(ruleId));
    *lastCopy = copied;
    // An empty range is no error: *lastCopy already holds the stored day.
    if (!from.isValid() || until <= from)
        return true;
    // The copies of the rule's occurrences: its text in its project, due on their days.
    CQuery &done = m_queries("UPDATE tTache SET Status = 2 WHERE Status = 1 AND Tache = ? AND Projet = ? "
                             "AND Quand >= ? AND Quand < ? AND Quand <= ?");
    // Days written "YYYY-MM-DD" sort as text in the order of the calendar, so they can be compared
    // as they are. The last condition leaves out a task with the same text due after the last
    // copied day, as the rule has not made it.
    done.bind(1, text);
    done.bind(2, project);
    done.bind(3, dayText(from));
    done.bind(4, dayText(until));
    done.bind(5, dayText(copied));
    if (!done.exec())
        return false;
    *lastCopy = qMax(copied, until.addDays(-1));
    return true;
}

// Takes over one changed occurrence of a series kept here as a rule. Tasks come from the rule
// itself, so just the closing of an occurrence is carried over; one still open is skipped with a
// note.
bool CIcalApplier::writeRuleOccurrence(const Draft &draft, const QString &recurrence, int ruleId,
                                       CIcalApplyReport &report)
{
    // Thunderbird completes one occurrence of a recurring todo with a
    // RECURRENCE-ID todo of it, STATUS:COMPLETED.
    const QDate day = QDate::fromString(recurrence.left(8), u"yyyyMMdd"_s);
    if (draft.status == 1 || !day.isValid()) {
        report.notes.append(
            u"\"%1\": a changed occurrence of a periodic rule was skipped"_s.arg(draft.summary.left(60)));
        ++report.skippedComponents;
        return true;
    }
    // The range of day up to the next day covers this one occurrence. The returned day is not
    // needed, as the rule's own last copy is read again below.
    QDate copied;
    if (!completeOccurrences(ruleId, day, day.addDays(1), &copied))
        return false;
    CQuery &rule = m_queries("SELECT Periodicite, Param1, Param2, DateDerniereCopie FROM tPeriodique WHERE ID = ?");
    rule.bind(1, ruleId);
    const bool found = rule.next();
    const QDate last = found ? QDate::fromString(rule.text(3).left(10), Qt::ISODate) : QDate();
    // The occurrence the periodic copy would make next, computed from the last day copied.
    const QDate next = found
        ? CPeriodicRecord::nextDueDay(int(rule.integer(0)), int(rule.integer(1)), int(rule.integer(2)), last)
        : QDate();
    rule.reset();
    // An occurrence not copied yet is not copied when it is the next one.
    if (next == day) {
        // Moving the last copy day onto this occurrence makes the copy go on with the one after
        // it. This works for the next occurrence alone: moving the day to a later one would pass
        // over those in between.
        CQuery &skip = m_queries("UPDATE tPeriodique SET DateDerniereCopie = ? WHERE ID = ?");
        skip.bind(1, dayText(day));
        skip.bind(2, ruleId);
        if (!skip.exec())
            return false;
    }
    ++report.updated;
    ++report.tasks;
    return true;
}

// Reads and writes in one go; a caller that already has a prepared component can call write()
// directly.
bool CIcalApplier::apply(icalcomponent *component, icalcomponent *calendar, const Options &options,
                         CIcalApplyReport &report)
{
    return write(CIcalDraftReader::prepare(component, calendar, options), options, report);
}

bool CIcalApplier::write(const CIcalPrepared &prepared, const Options &options, CIcalApplyReport &report)
{
    // The state of one component: userOf(), projectOf() and writeOccurrences() read the options
    // from the member, and the error and UID of an earlier component must not show through.
    m_options = options;
    m_errorText.clear();
    m_writtenUid.clear();
    // The items come first: a UID made for an item without one is known only afterwards, and the
    // source text is filed under it.
    if (!writeItems(prepared, report))
        return false;
    if (prepared.source.isEmpty() || prepared.what == CIcalPreview::Skipped)
        return true;
    // A project of this program's own is written from its row alone; one
    // of another program keeps its text, as its other items do.
    if (prepared.what == CIcalPreview::Project) {
        if (prepared.draft.markedProject || prepared.draft.uid.isEmpty())
            return true;
        return m_sources.keep(prepared.draft.uid, QString(), CIcalKeptText::condensed(prepared.source));
    }
    // The occurrences of a recurring component keep its text under its
    // UID; any other item under the UID it was written with.
    const bool occurrences = prepared.what == CIcalPreview::Occurrences && !prepared.changedOccurrence;
    const QString uid = occurrences || !prepared.draft.uid.isEmpty() ? prepared.draft.uid : m_writtenUid;
    const QString recurrence = prepared.changedOccurrence ? prepared.recurrence : QString();
    // This program's own writing, as it wrote it, is written again from the
    // row alone: nothing to keep, and no older text to start from.
    const CIcalApplyReport &counted = prepared.counted;
    // A nickname marks the program's own writing. A skipped property, component or alarm means
    // that the text holds something the row does not, so such text is kept in spite of the mark.
    const bool ownWriting = !prepared.draft.nickname.isEmpty() && !occurrences && counted.skippedProperties == 0
        && counted.skippedComponents == 0 && counted.skippedAlarms == 0;
    if (ownWriting)
        return m_sources.forget(uid, recurrence);
    // The text of a series is written as it came, with nothing of a row
    // put back into it: it is kept whole.
    if (occurrences)
        return m_sources.keep(uid, recurrence, prepared.source);
    // The project a task was put in by the parent link its text names.
    CIcalKeptText::Project project;
    // 0 for an event or a task without a usable parent link; the text is then condensed with an
    // empty project.
    project.id = prepared.draft.isEvent ? 0 : linkedProject(prepared.draft);
    if (project.id) {
        project.uid = prepared.draft.parentUid;
        project.category = CIcalKeptText::categoryOf(m_directory.projectName(project.id));
    }
    return m_sources.keep(uid, recurrence, CIcalKeptText::condensed(prepared.source, project));
}

// Adds the counts made while reading to the report and sends the draft to the writer of its kind.
// The order matters: changed occurrences and whole series are handled before the switch, which
// deals with single items.
bool CIcalApplier::writeItems(const CIcalPrepared &prepared, CIcalApplyReport &report)
{
    const CIcalPreview::What what = prepared.what;
    const CIcalApplyReport &counted = prepared.counted;
    // Names are added up before the return for a skipped component, so they are reported even
    // then; the other counts and the notes are added only after it.
    for (auto it = counted.skippedNames.cbegin(); it != counted.skippedNames.cend(); ++it)
        report.skippedNames[it.key()] += it.value();
    if (what == CIcalPreview::Skipped) {
        ++report.skippedComponents;
        return true;
    }
    report.skippedComponents += counted.skippedComponents;
    report.skippedAlarms += counted.skippedAlarms;
    report.skippedProperties += counted.skippedProperties;
    report.notes += counted.notes;
    const Draft &draft = prepared.draft;

    if (prepared.changedOccurrence) {
        // One changed occurrence of a recurring component: it replaces the
        // item made of that occurrence, or stands alone.
        const QString &key = prepared.recurrence;
        // The series is looked up without a recurrence key. If it is kept as a rule, the
        // occurrence has no item of its own to replace.
        const std::optional<CIcalItem> master = stored(draft.uid);
        if (master && master->kind == CIcalKind::Periodic)
            return writeRuleOccurrence(draft, key, master->id, report);
        const std::optional<CIcalItem> held = stored(draft.uid, key);
        // The comma expression counts the event without a start as skipped and yields true, so the
        // import goes on.
        if (draft.isEvent)
            return draft.start.valid ? writeEvent(draft, key, draft.start.local, !draft.start.isDate, held, report)
                                     : (++report.skippedComponents, true);
        return writeTask(draft, key, draft.due.valid ? draft.due.local.date() : QDate(), held, report);
    }

    if (what == CIcalPreview::Occurrences)
        return writeOccurrences(prepared, report);
    const std::optional<CIcalItem> held = stored(draft.uid);
    switch (what) {
    case CIcalPreview::PeriodicTodo:
    case CIcalPreview::PeriodicEvent:
        return writeRule(draft, prepared.rule, held, report);
    case CIcalPreview::Project:
        return writeProject(draft, held, report);
    case CIcalPreview::Event:
        if (!draft.start.valid) {
            report.notes.append(u"\"%1\": an event without a start was skipped"_s.arg(draft.summary.left(60)));
            ++report.skippedComponents;
            return true;
        }
        return writeEvent(draft, QString(), draft.start.local, !draft.start.isDate, held, report);
    default:
        break;
    }
    // A todo updates the task or the log row its UID names, whichever it
    // is here: a task logged elsewhere stays a task, done, until this
    // file's own copy to the log takes it.
    const bool toLog = held && (held->kind == CIcalKind::Task || held->kind == CIcalKind::LogTask)
        ? held->kind == CIcalKind::LogTask
        : what == CIcalPreview::LogTask;
    if (toLog)
        return writeLogTask(draft, held, report);
    const QDate due = draft.due.valid ? draft.due.local.date() : QDate();
    // A log entry gets here only when its UID belongs to a task. Being in the log means it is
    // done, so an open status is written as 2, which also takes away the task's alarm.
    if (what == CIcalPreview::LogTask && draft.status == 1) {
        Draft done = draft;
        done.status = 2;
        return writeTask(done, QString(), due, held, report);
    }
    if (!held && draft.status == 2) {
        bool taken = false;
        if (!takeDoneCopy(draft, &taken, report))
            return false;
        if (taken)
            return true;
    }
    return writeTask(draft, QString(), due, held, report);
}

// The result tells whether the queries worked, *taken whether a task was found; *taken is not
// touched without a match, so the caller sets it to false first. The copy's UID is not bound to
// the task found: reading the copy again runs the same search.
bool CIcalApplier::takeDoneCopy(const Draft &draft, bool *taken, CIcalApplyReport &report)
{
    // Tasks.org completes the occurrence of a recurring todo by a done copy
    // of it, with a UID of its own, beside moving the series on: the task
    // copied here of that occurrence (the rule's text in its project, due
    // on the copy's start or due day) is it.
    const QDate start = draft.start.valid ? draft.start.local.date() : QDate();
    const QDate due = draft.due.valid ? draft.due.local.date() : QDate();
    if (!start.isValid() && !due.isValid())
        return true;
    CQuery &copy = m_queries("SELECT t.ID FROM tTache t JOIN tPeriodique p ON p.Type = 0 AND p.Tache = t.Tache "
                             "AND p.ProjetID = t.Projet WHERE t.Tache = ? AND t.Quand IN (?, ?) ORDER BY t.Quand "
                             "LIMIT 1");
    copy.bind(1, draft.summary);
    // A missing day is replaced by the other, so the query gets two valid days: a start alone is
    // looked for twice.
    copy.bind(2, start.isValid() ? dayText(start) : dayText(due));
    copy.bind(3, due.isValid() ? dayText(due) : dayText(start));
    const bool found = copy.next();
    const qint64 id = found ? copy.integer(0) : 0;
    copy.reset();
    if (!found)
        return !copy.failed();
    // Only an open task changes. One closed already keeps its status, yet counts as taken, so the
    // copy does not become a second task.
    CQuery &done = m_queries("UPDATE tTache SET Status = 2 WHERE ID = ? AND Status = 1");
    done.bind(1, id);
    if (!done.exec())
        return false;
    *taken = true;
    ++report.tasks;
    ++report.updated;
    report.notes.append(
        u"\"%1\": a done copy of an occurrence of a periodic todo marks the task copied of it done"_s.arg(
            draft.summary.left(60)));
    return true;
}

// Writes a project and, for an open one of another program, a task of the same content inside it.
// A project already here is at most renamed or moved, and returns before the part that makes the
// task.
bool CIcalApplier::writeProject(const Draft &draft, const std::optional<CIcalItem> &held, CIcalApplyReport &report)
{
    const QString name = draft.summary.trimmed().isEmpty() ? u"Imported"_s : draft.summary.trimmed();
    int parent = linkedProject(draft);
    if (!parent && draft.parentUid.isEmpty() && draft.markedProject) {
        // Without its link the project's own path tells where it goes.
        QStringList names = CIcalDirectory::splitPath(draft.projectPath);
        // The last name is the project itself, the others are those above it: for the names A, B
        // and C, A is looked for at the top, B under A, and B becomes the parent.
        names.removeLast();
        for (const QString &above : std::as_const(names))
            if (!(parent = m_directory.projectUnder(parent, above)))
                return false;
    }
    const int id = presentAs(held, CIcalKind::Project);
    if (id) {
        // Name and parent are compared first, so reading an unchanged project again moves nothing.
        if ((m_directory.projectName(id) != name || m_directory.parentOf(id) != parent)
            && !m_directory.moveProject(id, name, parent))
            return false;
        ++report.updated;
        ++report.projects;
        return true;
    }
    const int made = m_directory.projectUnder(parent, name);
    if (!made || (!draft.uid.isEmpty() && !m_uids.bind({CIcalKind::Project, made}, draft.uid)))
        return false;
    ++report.added;
    ++report.projects;
    // A task imported before its children came is the project's task now.
    const bool wasTask = held && held->kind == CIcalKind::Task;
    // No task is made for a project of this program, nor for one already closed, unless it was
    // held as a task here: that row must not be left without a UID.
    if (draft.markedProject || (draft.status != 1 && !wasTask))
        return true;
    // Another program's parent still to be done is also a task of its own,
    // in the project, made once, with the project. Its UID is made of the
    // parent's, so that every data file taking the parent in (through one
    // calendar server) makes the same task rather than one each.
    Draft task = draft;
    // A project with the UID "abc" gets the task "abc#task", the same one at every reading.
    task.uid = draft.uid.isEmpty() ? CIcalUids::newUid() : draft.uid + u"#task"_s;
    // The project was bound to this UID above, so linkedProject() finds it and the task lands in
    // it.
    task.parentUid = draft.uid;
    // The project has taken over the old UID, so the task row is bound to the new one before it is
    // updated in place.
    if (wasTask && !m_uids.bind(*held, task.uid))
        return false;
    return writeTask(task, QString(), draft.due.valid ? draft.due.local.date() : QDate(),
                     wasTask ? held : stored(task.uid), report);
}

// An empty UID finds nothing, so items without one are written as new each time they are read.
std::optional<CIcalItem> CIcalApplier::stored(const QString &uid, const QString &recurrence)
{
    if (uid.isEmpty())
        return std::nullopt;
    return m_uids.find(uid, recurrence);
}

int CIcalApplier::presentAs(const std::optional<CIcalItem> &held, CIcalKind kind)
{
    // An item of another kind under the UID is another item: the new row
    // takes the UID from it.
    return held && held->kind == kind ? held->id : 0;
}

// Removes the rows bound to uid, single occurrences included, together with the kept source text.
// removed may be null; it is set only on success and does not count projects, which stay.
bool CIcalApplier::removeByUid(const QString &uid, int *removed)
{
    int count = 0;
    const QList<CIcalItem> items = m_uids.findAll(uid);
    for (const CIcalItem &item : items) {
        // A project removed elsewhere may still hold tasks here: it stays,
        // only its UID goes.
        if (item.kind == CIcalKind::Project) {
            if (!m_uids.forget(item))
                return false;
            continue;
        }
        // A table name cannot be bound as a parameter, so it is put into the SQL from the item's
        // kind.
        const QString table = CIcalUids::tableOf(item.kind);
        if (item.kind == CIcalKind::Task || item.kind == CIcalKind::Event) {
            // The alarm goes before its item, because the subquery reads the alarm's ID from the
            // item's row.
            const QByteArray sql = "DELETE FROM tAlarme WHERE ID IN (SELECT Alarme FROM " + table.toLatin1()
                + " WHERE ID = ? AND Alarme <> 0)";
            CQuery &alarm = m_queries(sql);
            alarm.bind(1, item.id);
            if (!alarm.exec())
                return false;
        }
        const QByteArray sql = "DELETE FROM " + table.toLatin1() + " WHERE ID = ?";
        CQuery &remove = m_queries(sql);
        remove.bind(1, item.id);
        if (!remove.exec() || !m_uids.forget(item))
            return false;
        ++count;
    }
    // Done once for the UID and also when no item was found, so that no text is left behind
    // without its item.
    if (!m_sources.forget(uid))
        return false;
    if (removed)
        *removed = count;
    return true;
}
