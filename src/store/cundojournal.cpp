/*
 * Records the database writes of a command as a SQLite changeset and applies it again, inverted
 * for undo or as it is for redo. beginStep opens a session, endStep turns what it saw into a step
 * on the undo list, and undo and redo move steps between the two lists through apply. Each step
 * also carries images of the rows it updated, taken when it was recorded or last applied; apply
 * compares them with the file before it writes. A handle and path remembered from the connection
 * tell when the lists belong to another file and must be emptied.
 */
#include "cundojournal.h"

#include "cbulkwritecache.h"

#include "cgendatabase.h"
#include "csessionapi.h"
#include "store/ctransaction.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

/// How the rows of a table are named in a refusal.
struct TableItem {
    const char16_t *table;
    const char16_t *kind;
    int nameColumn; // -1: the rows have no name
};

// The column numbers count from 0 in table order and index both changeset values and the result of
// SELECT *. A column added before the name in one of these tables must be followed here, or
// refusals name the wrong value.
constexpr TableItem tableItems[] = {
    {u"tTache", u"task", 2},     {u"tLogTache", u"log entry", 2},
    {u"tEvent", u"event", 1},    {u"tPeriodique", u"periodic item", 4},
    {u"tProjet", u"project", 1}, {u"tCollaborateur", u"user", 1},
    {u"tAlarme", u"alarm", -1},
};

const TableItem *findTableItem(const QString &table)
{
    for (const TableItem &item : tableItems) {
        if (table.compare(QString::fromUtf16(item.table), Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

QString quotedName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

// The report work tables are filled and emptied by every report: not data.
// Nor is the journal of task writes, which the triggers fill again when a
// step is undone or redone.
int recordTable(void *, const char *table)
{
    // Zero keeps a table out of the session. The first test matches every table whose name starts
    // with the six letters, in either case.
    return qstrnicmp(table, "tPrint", 6) == 0 || qstricmp(table, "tTacheChange") == 0 ? 0 : 1;
}

/// The row and kind of the first conflict met while applying a changeset.
struct Conflict {
    const CSessionApi *api = nullptr;
    // Lets apply() tell a refusal from a failure of the engine, as an aborting handler and a write
    // error both end in a result other than SQLITE_OK.
    bool seen = false;
    int type = 0;
    QString table;
    qint64 rowId = 0;
    QString name;
};

QString valueText(sqlite3_value *value)
{
    if (!value || sqlite3_value_type(value) == SQLITE_NULL)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)));
}

/// Tables whose rows a trigger deletes with the row they belong to: when a
/// step deletes both, the trigger has deleted the row before the step gets
/// to it, and it is gone as the step wants it.
bool deletedWithItsOwner(const char *table)
{
    return qstricmp(table, "tTacheDue") == 0 || qstricmp(table, "tEventEnd") == 0
        || qstricmp(table, "tCollaborateurMail") == 0 || qstricmp(table, "tAlarmAck") == 0;
}

int onConflict(void *context, int type, sqlite3_changeset_iter *iter)
{
    auto *conflict = static_cast<Conflict *>(context);
    if (conflict->seen)
        return SQLITE_CHANGESET_ABORT;
    const CSessionApi &api = *conflict->api;
    const char *table = nullptr;
    int columns = 0;
    int op = 0;
    int indirect = 0;
    if (api.op(iter, &table, &columns, &op, &indirect) != SQLITE_OK) {
        conflict->seen = true;
        return SQLITE_CHANGESET_ABORT;
    }
    // OMIT skips this one change and goes on with the rest. A missing row of another table, or a
    // missing row that was to be updated, still ends the whole step.
    if (type == SQLITE_CHANGESET_NOTFOUND && op == SQLITE_DELETE && deletedWithItsOwner(table))
        return SQLITE_CHANGESET_OMIT;
    conflict->seen = true;
    conflict->type = type;
    conflict->table = QString::fromUtf8(table);
    unsigned char *primaryKey = nullptr;
    api.pk(iter, &primaryKey, &columns);
    // An insert carries only new values; updates and deletes name their row by the old ones. For
    // an update, a column that did not change has no value here, so the name may stay empty and
    // itemText() looks it up in the file.
    const auto value = [&](int column) {
        sqlite3_value *found = nullptr;
        if (op == SQLITE_INSERT)
            api.newValue(iter, column, &found);
        else
            api.oldValue(iter, column, &found);
        return found;
    };
    // Only the first key column is read, and its value is taken as the row id.
    for (int column = 0; column < columns; ++column) {
        if (primaryKey && primaryKey[column]) {
            if (sqlite3_value *key = value(column))
                conflict->rowId = sqlite3_value_int64(key);
            break;
        }
    }
    if (const TableItem *item = findTableItem(conflict->table);
        item && item->nameColumn >= 0 && item->nameColumn < columns)
        conflict->name = valueText(value(item->nameColumn));
    return SQLITE_CHANGESET_ABORT;
}

/// Reads a varint of the changeset format at *at; false past the end.
bool readVarint(const unsigned char *data, qsizetype size, qsizetype *at, quint64 *value)
{
    *value = 0;
    // Each of the first eight bytes gives seven bits, its high bit saying that more follow; a
    // ninth gives all eight, which makes 64. The bytes 0x81 0x00 give 1, then 1 * 128 + 0 = 128.
    for (int byte = 0; byte < 9; ++byte) {
        if (*at >= size)
            return false;
        const unsigned char next = data[(*at)++];
        if (byte == 8) {
            *value = (*value << 8) | next;
            return true;
        }
        *value = (*value << 7) | (next & 0x7f);
        if (!(next & 0x80))
            return true;
    }
    return true;
}

/// Skips a record of column values at *at, giving the integer of its first
/// key column (as primaryKey marks them) to *key where there is one; false
/// when the record cannot be read.
bool skipRecord(const unsigned char *data, qsizetype size, qsizetype *at, const QByteArray &primaryKey,
                std::optional<qint64> *key)
{
    // primaryKey has one byte for each column, nonzero for a key column, so the loop reads exactly
    // one value per column.
    for (const char isKey : primaryKey) {
        if (*at >= size)
            return false;
        const unsigned char type = data[(*at)++];
        switch (type) {
        // These two consist of the type byte alone. "Undefined" stands in an update's record for a
        // column without a recorded value.
        case 0x00: // undefined
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            if (*at + 8 > size)
                return false;
            // The eight bytes are stored highest first, so ending in 0x01 0x02 after zeros they
            // give 1 * 256 + 2 = 258. With several key columns the first integer one is kept.
            if (type == SQLITE_INTEGER && isKey && key && !key->has_value()) {
                quint64 value = 0;
                for (int i = 0; i < 8; ++i)
                    value = (value << 8) | data[*at + i];
                *key = static_cast<qint64>(value);
            }
            *at += 8;
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            quint64 length = 0;
            // The length is compared with the bytes left before the position moves, so a damaged
            // length cannot carry it past the end.
            if (!readVarint(data, size, at, &length) || length > quint64(size - *at))
                return false;
            *at += static_cast<qsizetype>(length);
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

/// Walks a changeset as the session extension documents its format, without
/// decoding its values: gives each change's table and, for an update of a
/// row with an integer key, that key. false when it cannot be read.
bool scanChangeset(const QByteArray &changeset, const std::function<void(const char *, std::optional<qint64>)> &change)
{
    const auto *data = reinterpret_cast<const unsigned char *>(changeset.constData());
    const qsizetype size = changeset.size();
    qsizetype at = 0;
    QByteArray table;
    QByteArray primaryKey;
    while (at < size) {
        // A table header starts with 'T', a byte that none of the three operation codes equals.
        // Its table and key columns hold for every change up to the next header.
        if (data[at] == 'T') {
            ++at;
            quint64 columns = 0;
            if (!readVarint(data, size, &at, &columns) || columns > quint64(size - at))
                return false;
            primaryKey = QByteArray(reinterpret_cast<const char *>(data + at), static_cast<qsizetype>(columns));
            at += static_cast<qsizetype>(columns);
            const auto *end = static_cast<const unsigned char *>(std::memchr(data + at, 0, size_t(size - at)));
            if (!end)
                return false;
            table = QByteArray(reinterpret_cast<const char *>(data + at), end - (data + at));
            at = end - data + 1;
            continue;
        }
        const int op = data[at];
        if (table.isEmpty() || at + 2 > size || (op != SQLITE_INSERT && op != SQLITE_UPDATE && op != SQLITE_DELETE))
            return false;
        at += 2; // the operation and the indirect flag
        // An update's row is the one its old values name.
        std::optional<qint64> key;
        // A delete has only the old record, an insert only the new one, and an update the old
        // followed by the new. The old one must be skipped first, because each call moves the
        // position to where the next record starts.
        if ((op != SQLITE_INSERT && !skipRecord(data, size, &at, primaryKey, &key))
            || (op != SQLITE_DELETE && !skipRecord(data, size, &at, primaryKey, nullptr)))
            return false;
        change(table.constData(), op == SQLITE_UPDATE ? key : std::nullopt);
    }
    return true;
}

enum class Outcome { Applied, Refused, Failed };

} // namespace

CUndoJournal::CUndoJournal(CGenDatabase &db)
    : m_db(db)
    , m_handle(db.handle())
    , m_path(db.path())
{
    m_db.setUndoJournal(this);
}

CUndoJournal::~CUndoJournal()
{
    // A journal destroyed in the middle of a step drops what was recorded. The session has to go
    // before its connection is closed.
    if (m_session)
        CSessionApi::get().destroy(m_session);
    // Another journal may have been attached to the database since; that one stays.
    if (m_db.undoJournal() == this)
        m_db.setUndoJournal(nullptr);
}

bool CUndoJournal::isSupported()
{
    return CSessionApi::get().available();
}

QString CUndoJournal::unsupportedReason()
{
    const CSessionApi &api = CSessionApi::get();
    if (api.available())
        return QString();
    return api.reason() + u" Undo and redo are not available."_s;
}

bool CUndoJournal::canUndo() const
{
    // While a step is being recorded, undoing another would write through the same connection, and
    // the open session would record those writes as part of the new step.
    return !m_undo.empty() && !isRecording();
}

bool CUndoJournal::canRedo() const
{
    return !m_redo.empty() && !isRecording();
}

QString CUndoJournal::undoName() const
{
    return m_undo.empty() ? QString() : m_undo.back().name;
}

QString CUndoJournal::redoName() const
{
    return m_redo.empty() ? QString() : m_redo.back().name;
}

void CUndoJournal::setChangeListener(std::function<void()> listener)
{
    m_listener = std::move(listener);
}

void CUndoJournal::changed()
{
    if (m_listener)
        m_listener();
}

void CUndoJournal::clear()
{
    const bool hadSteps = !m_undo.empty() || !m_redo.empty();
    m_undo.clear();
    m_redo.clear();
    // Adopts the present connection, so that the next checkConnection() finds no difference and
    // keeps the steps recorded from now on.
    m_handle = m_db.handle();
    m_path = m_db.path();
    if (hadSteps)
        changed();
}

void CUndoJournal::checkConnection()
{
    // The handle alone would not do: a new connection can get the address of a closed one, so the
    // path is compared as well.
    if (m_db.handle() != m_handle || m_db.path() != m_path)
        clear();
}

void CUndoJournal::beginStep(const QString &name, const QString &mergeKey)
{
    // Counted before anything can fail, so that each endStep() finds its beginStep() even when no
    // session could be opened. Such a step runs as usual but leaves nothing to undo.
    if (m_depth++ > 0)
        return;
    m_name = name;
    m_mergeKey = mergeKey;
    const CSessionApi &api = CSessionApi::get();
    if (!api.available() || !m_db.IsOpen())
        return;
    checkConnection();
    if (api.create(m_db.handle(), "main", &m_session) != SQLITE_OK) {
        m_session = nullptr;
        return;
    }
    api.tableFilter(m_session, recordTable, nullptr);
    // A null table name attaches all tables, those created later included; the filter set before
    // decides which of them are recorded.
    if (api.attach(m_session, nullptr) != SQLITE_OK) {
        api.destroy(m_session);
        m_session = nullptr;
    }
}

void CUndoJournal::endStep()
{
    // With a step begun inside another, the first endStep() lowers the depth from 2 to 1 and
    // returns; the second reaches 0 and collects the changes of both.
    if (m_depth == 0 || --m_depth > 0 || !m_session)
        return;
    const CSessionApi &api = CSessionApi::get();
    sqlite3_session *session = std::exchange(m_session, nullptr);
    int size = 0;
    void *data = nullptr;
    const bool taken = !api.isEmpty(session) && api.changeset(session, &size, &data) == SQLITE_OK;
    // The changeset lies in a buffer of its own, which outlives the session and is freed
    // separately once copied.
    api.destroy(session);
    QByteArray changeset;
    if (taken && data && size > 0)
        changeset = QByteArray(static_cast<const char *>(data), size);
    sqlite3_free(data);
    // A command that failed and rolled back leaves no difference behind.
    if (changeset.isEmpty())
        return;

    // The undone steps were to be redone on rows as they stood before this step, so they are
    // dropped. A command that changed nothing has returned above and leaves them in place.
    m_redo.clear();
    Step *step = nullptr;
    // Joining makes one step of a run of like changes: if the first took a value from 3 to 4 and
    // this one takes it from 4 to 5, the joined changeset goes from 3 to 5 and one undo restores
    // 3. The step keeps its first name. An empty key never joins.
    if (!m_mergeKey.isEmpty() && !m_undo.empty() && m_undo.back().mergeKey == m_mergeKey) {
        step = &m_undo.back();
        int joinedSize = 0;
        void *joined = nullptr;
        if (api.concat(static_cast<int>(step->changeset.size()), step->changeset.data(),
                       static_cast<int>(changeset.size()), changeset.data(), &joinedSize, &joined)
            == SQLITE_OK) {
            step->changeset = QByteArray(static_cast<const char *>(joined), joinedSize);
        } else {
            // When joining fails, the earlier step is left as it was and the new changes become a
            // step of their own below.
            step = nullptr;
        }
        sqlite3_free(joined);
    }
    if (!step) {
        m_undo.push_back(Step{m_name, m_mergeKey, changeset, {}});
        step = &m_undo.back();
        // Step 101 pushes out the oldest. Removing the front of a deque leaves references to its
        // other elements valid, so step still points at the new one.
        while (static_cast<int>(m_undo.size()) > maxSteps)
            m_undo.pop_front();
    }
    // Taken only now, with the command's writes done, so the images show the rows as the step
    // leaves them. A joined step gets all of its images anew.
    takeImages(*step);
    changed();
}

bool CUndoJournal::undo(QString *message)
{
    checkConnection();
    if (!canUndo())
        return false;
    // Taken off the list first; the outcome decides where it goes. Applied, it moves to the redo
    // list. Refused, with why set, it is dropped, as its rows no longer match. When the file could
    // not be written, why is empty and it returns to its place, to be tried again.
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    QString why;
    // Filled again by takeImages() when the step is applied, so it stays empty after a refusal or
    // a failure.
    m_changedTables.clear();
    const bool applied = apply(step, true, &why);
    if (applied)
        m_redo.push_back(std::move(step));
    else if (why.isEmpty())
        m_undo.push_back(std::move(step));
    if (message)
        *message = why.isEmpty() && !applied ? m_db.error()->message() : why;
    changed();
    return applied;
}

bool CUndoJournal::redo(QString *message)
{
    checkConnection();
    if (!canRedo())
        return false;
    // The counterpart of undo(): the changeset is applied as recorded, and the images checked are
    // those taken after the step was undone.
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    QString why;
    m_changedTables.clear();
    const bool applied = apply(step, false, &why);
    if (applied)
        m_undo.push_back(std::move(step));
    else if (why.isEmpty())
        m_redo.push_back(std::move(step));
    if (message)
        *message = why.isEmpty() && !applied ? m_db.error()->message() : why;
    changed();
    return applied;
}

// Returns true when applied; false with *refused set to the refusal when
// the rows had changed, false with it empty when the file could not be written.
bool CUndoJournal::apply(Step &step, bool inverse, QString *refused)
{
    const CSessionApi &api = CSessionApi::get();
    if (!api.available() || !m_db.IsOpen())
        return false;
    // Only this copy is inverted. The step keeps its forward changeset on either list, so redo can
    // apply it directly and a later undo can invert it again.
    QByteArray changeset = step.changeset;
    if (inverse) {
        int size = 0;
        void *data = nullptr;
        if (api.invert(static_cast<int>(changeset.size()), changeset.data(), &size, &data) != SQLITE_OK) {
            sqlite3_free(data);
            m_db.error()->set(5, u"Cannot invert the changes of \"%1\"."_s.arg(step.name));
            return false;
        }
        changeset = QByteArray(static_cast<const char *>(data), size);
        sqlite3_free(data);
    }

    // Declared before the transaction and therefore destroyed after it, once a rollback by the
    // transaction's destructor is done.
    const CBulkWriteCache cache(m_db);
    CTransaction transaction(m_db);
    if (!transaction.isActive()) {
        setFailure(step, inverse, SQLITE_ERROR, m_db.error()->message());
        return false;
    }
    // An update in a changeset compares only the key and the columns it changes, so an edit by
    // another program to a different column of the row would raise no conflict. Comparing whole
    // rows catches it. Deletes carry all values of their row and need no image. The check runs
    // inside the transaction, so that no other program can write between it and the changes.
    for (const RowImage &image : step.images) {
        if (rowValues(image.table, image.rowId) != image.values) {
            *refused = refusal(step, inverse, itemText(image.table, image.rowId, QString()));
            return false;
        }
    }
    Conflict conflict;
    conflict.api = &api;
    // The step is applied inside this transaction, which is rolled back
    // whole when the step fails: a savepoint of its own would only copy
    // every page it changes into a statement journal first.
    const int result = api.apply(m_db.handle(), static_cast<int>(changeset.size()), changeset.data(), nullptr,
                                 onConflict, &conflict, nullptr, nullptr, SQLITE_CHANGESETAPPLY_NOSAVEPOINT);
    // Asked before the result code, since a handler that aborts also makes apply return an error,
    // which would otherwise be reported as a failed write and put the step back on its list.
    if (conflict.seen) {
        // Comes before itemText(), which reads the item's name from the file and should find the
        // rows as they were, not half changed.
        transaction.rollback();
        *refused = refusal(step, inverse, itemText(conflict.table, conflict.rowId, conflict.name));
        return false;
    }
    if (result != SQLITE_OK) {
        // A full disk rolls the whole transaction back, whose savepoint the
        // engine's message then names instead: the result code says what happened.
        const bool rolledBack = sqlite3_get_autocommit(m_db.handle()) != 0;
        setFailure(step, inverse, result,
                   rolledBack ? QString::fromUtf8(sqlite3_errstr(result))
                              : QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
        return false;
    }
    if (!transaction.commit()) {
        // Copied before setFailure() puts its own sentence into the same error. Only the text is
        // at hand here, so a full disk is recognised by comparing it with SQLite's own wording.
        const QString why = m_db.error()->message();
        setFailure(step, inverse, why == QString::fromUtf8(sqlite3_errstr(SQLITE_FULL)) ? SQLITE_FULL : SQLITE_ERROR,
                   why);
        return false;
    }
    // The rows now hold the values of the other direction: after undoing a change from 3 to 5 they
    // hold 3, and that is what a redo must find.
    takeImages(step);
    return true;
}

void CUndoJournal::setFailure(const Step &step, bool inverse, int code, const QString &why)
{
    const QString verb = inverse ? u"undo"_s : u"redo"_s;
    // Extended result codes keep the primary code in their low byte, so the mask finds a full disk
    // in either form.
    const QString text = (code & 0xff) == SQLITE_FULL
        ? u"Cannot %1 \"%2\": the disk is full. Nothing was %3; free some space and %1 again."_s
        : u"Cannot %1 \"%2\": %4. Nothing was %3."_s;
    // All arguments are filled in by one call, so a "%1" within a step's name is left as it is
    // instead of being replaced in turn.
    m_db.error()->set(5, text.arg(verb, step.name, inverse ? u"undone"_s : u"redone"_s, why));
}

QString CUndoJournal::refusal(const Step &step, bool inverse, const QString &item) const
{
    return u"Cannot %1 \"%2\": %3 was changed by another program since. Nothing was %4."_s
        .arg(inverse ? u"undo"_s : u"redo"_s, step.name, item, inverse ? u"undone"_s : u"redone"_s);
}

QString CUndoJournal::itemText(const QString &table, qint64 rowId, const QString &knownName) const
{
    const TableItem *item = findTableItem(table);
    if (!item)
        return u"a row of %1"_s.arg(table);
    const QString kind = QString::fromUtf16(item->kind);
    // The name from the changeset is the fallback: a row still in the file gives its present name
    // instead, while a deleted one keeps the known name.
    QString name = knownName;
    if (item->nameColumn >= 0) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = (u"SELECT * FROM %1 WHERE _rowid_ = ?"_s.arg(quotedName(table))).toUtf8();
        if (sqlite3_prepare_v2(m_db.handle(), sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, rowId);
            if (sqlite3_step(stmt) == SQLITE_ROW && item->nameColumn < sqlite3_column_count(stmt))
                name = valueText(sqlite3_column_value(stmt, item->nameColumn));
        }
        sqlite3_finalize(stmt);
    }
    if (name.isEmpty() && table.compare(u"tAlarme"_s, Qt::CaseInsensitive) == 0) {
        if (const QString owner = alarmOwner(rowId); !owner.isEmpty())
            return u"the alarm of "_s + owner;
    }
    // Picks the article by the first letter: "an event" and "an alarm", but "a task".
    if (name.isEmpty())
        return (kind.front() == u'a' || kind.front() == u'e' ? u"an "_s : u"a "_s) + kind;
    return u"the %1 \"%2\""_s.arg(kind, name);
}

QString CUndoJournal::alarmOwner(qint64 alarmId) const
{
    // An alarm is named by the task or event that rings it.
    static const char *const owners[] = {"SELECT 'task', Tache FROM tTache WHERE Alarme = ?",
                                         "SELECT 'event', Event FROM tEvent WHERE Alarme = ?"};
    QString owner;
    // Tasks are asked before events, and the first row found ends the search. The result is empty
    // when neither refers to the alarm.
    for (const char *sql : owners) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db.handle(), sql, -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, alarmId);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                owner = u"the %1 \"%2\""_s.arg(valueText(sqlite3_column_value(stmt, 0)),
                                               valueText(sqlite3_column_value(stmt, 1)));
        }
        sqlite3_finalize(stmt);
        if (!owner.isEmpty())
            break;
    }
    return owner;
}

void CUndoJournal::takeImages(Step &step)
{
    // A set, so that a row updated more than once in the changeset is read from the file once.
    std::set<std::pair<QString, qint64>> rows;
    QStringList tables;
    const bool read = scanChangeset(step.changeset, [&](const char *table, std::optional<qint64> updated) {
        // Changes of one table follow each other, so comparing with the last name avoids most
        // repeats, and back() is the table of the current change when its row is added below.
        if (tables.isEmpty() || tables.back() != QLatin1StringView(table))
            tables.append(QString::fromUtf8(table));
        if (updated)
            rows.emplace(tables.back(), *updated);
    });
    tables.removeDuplicates();
    // Without the list of tables, whoever shows the data shows all of it again.
    m_changedTables = read ? tables : QStringList();
    step.images.clear();
    step.images.reserve(rows.size());
    // The integer key serves as row id, which it is in a table with an INTEGER PRIMARY KEY. Rows
    // that were inserted or deleted get no image.
    for (const auto &[table, rowId] : rows)
        step.images.push_back(RowImage{table, rowId, rowValues(table, rowId)});
}

QByteArray CUndoJournal::rowValues(const QString &table, qint64 rowId) const
{
    // Stays empty when the row is gone or cannot be read, which differs from the image of a row
    // that was there, so apply() refuses the step.
    QByteArray values;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = (u"SELECT * FROM %1 WHERE _rowid_ = ?"_s.arg(quotedName(table))).toUtf8();
    if (sqlite3_prepare_v2(m_db.handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return values;
    }
    sqlite3_bind_int64(stmt, 1, rowId);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(stmt); ++column) {
            const int type = sqlite3_column_type(stmt, column);
            // The type goes first, so that the integer 1 and the float 1.0 or a NULL and an empty
            // text do not look alike.
            values.append(static_cast<char>(type));
            if (type == SQLITE_NULL)
                continue;
            if (type == SQLITE_INTEGER) {
                const qint64 number = sqlite3_column_int64(stmt, column);
                values.append(reinterpret_cast<const char *>(&number), sizeof number);
                continue;
            }
            if (type == SQLITE_FLOAT) {
                const double number = sqlite3_column_double(stmt, column);
                values.append(reinterpret_cast<const char *>(&number), sizeof number);
                continue;
            }
            const void *bytes = type == SQLITE_BLOB ? sqlite3_column_blob(stmt, column)
                                                    : static_cast<const void *>(sqlite3_column_text(stmt, column));
            // Asked after the text or blob was fetched, as fetching can convert the value and
            // change its size. The size is stored before the bytes, so that "ab" and "c" in two
            // columns differ from "a" and "bc".
            const int size = sqlite3_column_bytes(stmt, column);
            values.append(reinterpret_cast<const char *>(&size), sizeof size);
            values.append(static_cast<const char *>(bytes), size);
        }
    }
    sqlite3_finalize(stmt);
    return values;
}
