/*
 * Turns periodic rules into rows of tTache or tEvent through prepared statements kept for the life
 * of the object. For each occurrence, write looks up the user, inserts the alarm if the rule has
 * one, then inserts the task or event that carries the alarm's ID. Users and task numbers are held
 * in memory after their first read, so the new MaxTaches reaches tProjet only when finish is
 * called, after the last write and inside the same transaction. A failing step records its message
 * through fail and returns false, leaving earlier inserts for the caller to roll back.
 */
#include "coccurrencewriter.h"

#include "core/cclock.h"
#include "cdberror.h"
#include "cgendatabase.h"
#include "cgenrecordset.h"
#include "cperiodicrecord.h"
#include "core/strftime.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

void bindText(sqlite3_stmt *stmt, int slot, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when this
    // function returns. A null QString is bound as empty text, not as NULL.
    sqlite3_bind_text(stmt, slot, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

COccurrenceWriter::COccurrenceWriter(CGenDatabase &db)
    : m_db(db)
    , m_today(CClock::today().toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s)
{
}

COccurrenceWriter::~COccurrenceWriter()
{
    // Statements that were never prepared are still null, and sqlite3_finalize ignores null.
    for (sqlite3_stmt *stmt :
         {m_findUser, m_readMaxTaches, m_writeMaxTaches, m_addAlarm, m_addTask, m_addEvent, m_storeRule})
        sqlite3_finalize(stmt);
}

bool COccurrenceWriter::fail(const QString &message)
{
    if (m_db.error())
        m_db.error()->set(DbErrorCode::StoreRow, message);
    return false;
}

// Prepares on first use only; later calls find stmt set and return at once. After a failure stmt
// stays null, so the next call tries again.
bool COccurrenceWriter::prepare(sqlite3_stmt *&stmt, const char *sql)
{
    if (stmt)
        return true;
    if (!m_db.handle())
        return fail(u"the data file is not open"_s);
    if (sqlite3_prepare_v3(m_db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        stmt = nullptr;
        return fail(QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
    }
    return true;
}

bool COccurrenceWriter::run(sqlite3_stmt *stmt)
{
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    // Bindings survive a reset, so they are cleared here: a slot the next row leaves unbound is
    // then NULL instead of the previous row's value.
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE || fail(QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
}

bool COccurrenceWriter::userId(const QString &nickname, qint64 &id)
{
    const auto known = m_users.constFind(nickname);
    if (known != m_users.cend()) {
        id = known.value();
        return true;
    }
    if (!prepare(m_findUser, "SELECT tCollaborateur.[ID] FROM tCollaborateur WHERE tCollaborateur.[Initiales] = ?"))
        return false;
    bindText(m_findUser, 1, nickname);
    const int rc = sqlite3_step(m_findUser);
    const bool found = rc == SQLITE_ROW;
    if (found)
        id = sqlite3_column_int64(m_findUser, 0);
    // The ID has to be read before this reset, which ends the row. Without the reset the read
    // would stay open on the data file.
    sqlite3_reset(m_findUser);
    if (!found)
        return fail(rc == SQLITE_DONE ? u"no user has the nickname "_s + nickname
                                      : QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
    // Only found users are remembered, so an unknown nickname is looked up again each time.
    m_users.insert(nickname, id);
    return true;
}

// Reads MaxTaches once per top project and counts on in memory. With 41 stored, the first task
// gets 42 and the next 43, and finish then writes 43 once. A NULL MaxTaches reads as 0, so
// numbering starts at 1.
bool COccurrenceWriter::nextNumber(int topProjectId, qint64 &number)
{
    auto known = m_maxTaches.find(topProjectId);
    if (known == m_maxTaches.end()) {
        if (!prepare(m_readMaxTaches, "SELECT tProjet.[MaxTaches] FROM tProjet WHERE tProjet.[ID] = ?"))
            return false;
        sqlite3_bind_int(m_readMaxTaches, 1, topProjectId);
        const int rc = sqlite3_step(m_readMaxTaches);
        const qint64 max = rc == SQLITE_ROW ? sqlite3_column_int64(m_readMaxTaches, 0) : 0;
        sqlite3_reset(m_readMaxTaches);
        if (rc != SQLITE_ROW)
            return fail(rc == SQLITE_DONE ? u"no top project %1"_s.arg(topProjectId)
                                          : QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
        known = m_maxTaches.insert(topProjectId, max);
    }
    number = known.value() + 1;
    known.value() = number;
    m_changedTops.insert(topProjectId);
    return true;
}

bool COccurrenceWriter::finish()
{
    if (m_changedTops.isEmpty())
        return true;
    if (!prepare(m_writeMaxTaches, "UPDATE tProjet SET MaxTaches = ? WHERE ID = ?"))
        return false;
    for (const int topProjectId : std::as_const(m_changedTops)) {
        sqlite3_bind_int64(m_writeMaxTaches, 1, m_maxTaches.value(topProjectId));
        sqlite3_bind_int(m_writeMaxTaches, 2, topProjectId);
        if (!run(m_writeMaxTaches))
            return false;
    }
    // Reached only when every project was written; after a failure the set stays whole and another
    // call writes them all again.
    m_changedTops.clear();
    return true;
}

bool COccurrenceWriter::addAlarm(const QDateTime &moment, qint64 &id)
{
    if (!prepare(m_addAlarm, "INSERT INTO tAlarme (DateAlarme, Periode, Parametre) VALUES (?, 0, 0)"))
        return false;
    bindText(m_addAlarm, 1, strftimeText(u"%Y-%m-%d %H:%M:%S"_s, moment));
    if (!run(m_addAlarm))
        return false;
    // Must be read before any other insert on this connection, which would replace the value.
    id = sqlite3_last_insert_rowid(m_db.handle());
    return true;
}

bool COccurrenceWriter::write(const CPeriodicRecord &rule, const QDateTime &dueDate, int topProjectId)
{
    qint64 user = 0;
    if (!userId(rule.nickname, user))
        return false;
    const QDate day = dueDate.date();
    const QString dayText = day.toString(u"yyyy-MM-dd"_s);

    if (rule.kind == CPeriodicRecord::Todo) {
        // An alarm ID of 0 stands for no alarm. The alarm row goes in first because the task row
        // stores its ID.
        qint64 alarm = 0;
        if (rule.alarmFlag && !addAlarm(QDateTime(day, QTime(0, 0)), alarm))
            return false;
        // A task under no top project gets no number.
        qint64 number = 0;
        if (topProjectId != 0 && !nextNumber(topProjectId, number))
            return false;
        if (!prepare(m_addTask,
                     "INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, "
                     "Quand, Status, UpProjet, Alarme) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"))
            return false;
        // Left unbound, slot 1 stores NULL in Numero; this relies on run having cleared the number
        // of the task before.
        if (topProjectId != 0)
            sqlite3_bind_int64(m_addTask, 1, number);
        bindText(m_addTask, 2, rule.text);
        bindText(m_addTask, 3, rule.description);
        sqlite3_bind_int(m_addTask, 4, rule.projectId);
        sqlite3_bind_int(m_addTask, 5, rule.priority);
        sqlite3_bind_int64(m_addTask, 6, user);
        bindText(m_addTask, 7, m_today);
        bindText(m_addTask, 8, dayText);
        sqlite3_bind_int(m_addTask, 9, topProjectId);
        sqlite3_bind_int64(m_addTask, 10, alarm);
        return run(m_addTask);
    }

    qint64 alarm = 0;
    if (rule.alarmFlag) {
        // An event's alarm rings at its time, an all-day event's at 8:00.
        QTime at(8, 0);
        if (rule.time.size() >= 5) {
            // Takes the hour from characters 0 and 1 and the minute from 3 and 4: "14:30" rings at
            // 14:30. "25:00" is no valid time and keeps 8:00, while text without digits gives 0
            // and 0, a valid midnight.
            const QTime given(CGenRecordSet::toInt(rule.time.mid(0, 2)), CGenRecordSet::toInt(rule.time.mid(3, 2)));
            if (given.isValid())
                at = given;
        }
        if (!addAlarm(QDateTime(day, at), alarm))
            return false;
    }
    if (!prepare(m_addEvent,
                 "INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)"))
        return false;
    bindText(m_addEvent, 1, rule.text);
    bindText(m_addEvent, 2, rule.description);
    sqlite3_bind_int(m_addEvent, 3, rule.priority);
    sqlite3_bind_int64(m_addEvent, 4, user);
    bindText(m_addEvent, 5, dayText);
    sqlite3_bind_int64(m_addEvent, 6, alarm);
    // The rule's time is stored as it stands, even when the alarm fell back to 8:00.
    bindText(m_addEvent, 7, rule.time);
    return run(m_addEvent);
}

bool COccurrenceWriter::storeRule(const CPeriodicRecord &rule)
{
    qint64 user = 0;
    if (!userId(rule.nickname, user))
        return false;
    if (!prepare(m_storeRule,
                 "UPDATE tPeriodique SET Type = ?, ProjetID = ?, Prio = ?, Tache = ?, Description = ?, "
                 "Qui = ?, Alarme = ?, Periodicite = ?, Param1 = ?, Param2 = ?, Heure = ?, "
                 "JourAvantCopie = ?, DateDerniereCopie = ? WHERE ID = ?"))
        return false;
    sqlite3_bind_int(m_storeRule, 1, rule.kind);
    sqlite3_bind_int(m_storeRule, 2, rule.projectId);
    sqlite3_bind_int(m_storeRule, 3, rule.priority);
    bindText(m_storeRule, 4, rule.text);
    bindText(m_storeRule, 5, rule.description);
    sqlite3_bind_int64(m_storeRule, 6, user);
    sqlite3_bind_int(m_storeRule, 7, rule.alarmFlag);
    sqlite3_bind_int(m_storeRule, 8, rule.periodicity);
    sqlite3_bind_int(m_storeRule, 9, rule.param1);
    sqlite3_bind_int(m_storeRule, 10, rule.param2);
    bindText(m_storeRule, 11, rule.time);
    sqlite3_bind_int(m_storeRule, 12, rule.daysBefore);
    bindText(m_storeRule, 13, rule.lastCopyDate.date().toString(u"yyyy-MM-dd"_s));
    sqlite3_bind_int(m_storeRule, 14, rule.id);
    if (!run(m_storeRule))
        return false;
    // The rule may have been deleted after it was read, by this or another program.
    return sqlite3_changes(m_db.handle()) == 1 || fail(u"the row no longer exists: it was deleted after it was read"_s);
}
