/*
 * Pairs rows of the data file with iCalendar UIDs in table tIcalUid, and mirrors that table in two
 * hashes once preload() has read it. While m_preloaded is set, single lookups are answered from
 * the hashes and a miss there counts as "not stored"; otherwise they run a kept statement. Writes
 * go to the table first and reach the hashes only after the statement succeeded. The two hashes
 * are inverses of each other, so a pair must enter or leave both together.
 */
#include "cicaluids.h"

#include "store/cgendatabase.h"
#include "store/cquery.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

// Takes in the same two fields that operator== compares, so equal items get equal hashes, as QHash
// requires of its keys.
size_t qHash(const CIcalItem &item, size_t seed)
{
    return qHashMulti(seed, int(item.kind), item.id);
}

CIcalUids::CIcalUids(CGenDatabase &db)
    : m_db(db)
    , m_queries(db)
{
}

QString CIcalUids::newUid()
{
    // Time-ordered (the layout of a version 7 UUID): the milliseconds since
    // the epoch, a 12-bit sequence and 62 random bits. The milliseconds and
    // the sequence together only grow, running ahead of the clock while more
    // than 4,096 UIDs are made in one millisecond, so that UIDs made one
    // after the other sort one after the other: storing many of them appends
    // to the index on UID instead of writing all over it.
    static std::atomic<quint64> last{0};
    // The shift leaves the low 12 bits for the sequence: 5 ms gives 5 << 12 = 20480, which is
    // sequence 0 of that millisecond.
    const quint64 now = quint64(QDateTime::currentMSecsSinceEpoch()) << 12;
    quint64 previous = last.load(std::memory_order_relaxed);
    quint64 moment = 0;
    // If the last moment was 20480 and the clock still says 20480, the result is 20481: the same
    // millisecond, sequence 1. After 24575 (sequence 4095) comes 24576 = 6 << 12, so the sequence
    // carries into the milliseconds. When another thread stored its moment first, the exchange
    // fails and loads that value into previous, and the maximum is taken again; no two calls get
    // the same moment.
    do {
        moment = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, moment, std::memory_order_relaxed));
    // Taken from moment and not from the clock, so that a carry out of the sequence reaches the
    // time part.
    const quint64 millis = moment >> 12;
    const quint64 random = QRandomGenerator::global()->generate64();
    const auto byte = [](quint64 value, int index) { return uchar(value >> (8 * index)); };
    // The upper 32 and lower 16 bits of the time come first, which makes the text sort by time.
    // 0x7000 puts version 7 above the sequence; 0x80 sets the variant and leaves room for six bits
    // of the lowest random byte.
    const QUuid uuid(uint(millis >> 16), ushort(millis), ushort(0x7000 | (moment & 0x0FFF)),
                     uchar(0x80 | (random & 0x3F)), byte(random, 1), byte(random, 2), byte(random, 3), byte(random, 4),
                     byte(random, 5), byte(random, 6), byte(random, 7));
    return uuid.toString(QUuid::WithoutBraces) + u"@plenvo"_s;
}

QString CIcalUids::tableOf(CIcalKind kind)
{
    switch (kind) {
    case CIcalKind::Task:
        return u"tTache"_s;
    case CIcalKind::Event:
        return u"tEvent"_s;
    case CIcalKind::Periodic:
        return u"tPeriodique"_s;
    case CIcalKind::LogTask:
        return u"tLogTache"_s;
    case CIcalKind::Project:
        return u"tProjet"_s;
    }
    // A Kind read from tIcalUid is cast to CIcalKind as it stands, so a number outside the
    // enumeration ends up here.
    return QString();
}

namespace {

/// SQL function plenvo_new_uid(): CIcalUids::newUid().
void sqlNewUid(sqlite3_context *context, int, sqlite3_value **)
{
    const QByteArray uid = CIcalUids::newUid().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns; uid is destroyed right
    // after it.
    sqlite3_result_text(context, uid.constData(), int(uid.size()), SQLITE_TRANSIENT);
}

} // namespace

bool CIcalUids::createMissing(CIcalKind kind)
{
    sqlite3 *handle = m_db.handle();
    // An SQL function belongs to one connection, so it is registered on the current handle before
    // a statement naming it is prepared; registering it again replaces the earlier one. It is not
    // marked deterministic, because each row needs a call of its own.
    if (!handle
        || sqlite3_create_function_v2(handle, "plenvo_new_uid", 0, SQLITE_UTF8, nullptr, sqlNewUid, nullptr, nullptr,
                                      nullptr)
            != SQLITE_OK)
        return false;
    // The table's name is one of tableOf()'s, never a caller's text.
    const QByteArray sql = "INSERT INTO tIcalUid (Kind, ItemID, UID, Recurrence) SELECT ?1, ID, plenvo_new_uid(), '' "
                           "FROM "
        + tableOf(kind).toLatin1() + " WHERE ID NOT IN (SELECT ItemID FROM tIcalUid WHERE Kind = ?1) ORDER BY ID";
    CQuery insert(m_db, sql.constData());
    // The numbered ?1 stands in the statement twice, as the Kind stored and in the subquery, so
    // one bind serves both.
    insert.bind(1, int(kind));
    const bool inserted = insert.exec();
    m_preloaded = false; // what is held in memory lacks them
    return inserted;
}

bool CIcalUids::preload()
{
    // Emptied first, so that a repeated preload does not keep pairs deleted from the table since.
    m_byItem.clear();
    m_byUid.clear();
    CQuery &all = m_queries("SELECT Kind, ItemID, UID, Recurrence FROM tIcalUid");
    while (all.next()) {
        const CIcalItem item{CIcalKind(all.integer(0)), int(all.integer(1))};
        const Stored stored{all.text(2), all.text(3)};
        m_byItem.insert(item, stored);
        m_byUid.insert(stored, item);
    }
    // The loop also ends when a read fails. Half a table must not count as preloaded, since items
    // missing from the hashes would be taken to have no UID.
    m_preloaded = !all.failed() && all.isValid();
    return m_preloaded;
}

QString CIcalUids::uidOf(const CIcalItem &item, bool create, QString *recurrence)
{
    if (m_preloaded) {
        // A miss does not ask the table: control goes straight on to the part that creates a UID.
        const auto found = m_byItem.constFind(item);
        if (found != m_byItem.cend()) {
            if (recurrence)
                *recurrence = found->recurrence;
            return found->uid;
        }
    } else {
        CQuery &query = m_queries("SELECT UID, Recurrence FROM tIcalUid WHERE Kind = ? AND ItemID = ?");
        query.bind(1, int(item.kind));
        query.bind(2, item.id);
        if (query.next()) {
            if (recurrence)
                *recurrence = query.text(1);
            // Read out before reset(), after which the statement has no current row.
            const QString uid = query.text(0);
            query.reset();
            return uid;
        }
        // A failed read must not pass for a missing row, or a second UID would be made for an item
        // that may have one.
        if (query.failed())
            return QString();
    }
    // The item is now known to have no stored UID, so the recurrence is emptied whether or not one
    // is created. After the failed read above it stays untouched.
    if (recurrence)
        recurrence->clear();
    if (!create)
        return QString();
    // A UID just made is held by no other item, and the item holds none.
    const QString uid = newUid();
    CQuery &insert = m_queries("INSERT INTO tIcalUid (Kind, ItemID, UID, Recurrence) VALUES (?, ?, ?, '')"_ba);
    insert.bind(1, int(item.kind));
    insert.bind(2, item.id);
    insert.bind(3, uid);
    if (!insert.exec())
        return QString();
    if (m_preloaded) {
        const Stored stored{uid, u""_s};
        m_byItem.insert(item, stored);
        m_byUid.insert(stored, item);
    }
    return uid;
}

bool CIcalUids::rowExists(const CIcalItem &item)
{
    // A table name cannot be a bound parameter, so each kind has its own statement text; only the
    // ID is bound.
    const QByteArray sql = "SELECT 1 FROM " + tableOf(item.kind).toLatin1() + " WHERE ID = ?";
    CQuery &query = m_queries(sql);
    query.bind(1, item.id);
    const bool exists = query.next();
    query.reset();
    return exists;
}

std::optional<CIcalItem> CIcalUids::stored(const QString &uid, const QString &recurrence)
{
    // A comparison with NULL is never true in SQL, so a null recurrence becomes the empty text
    // that items without one are stored with.
    const QString occurrence = recurrence.isNull() ? u""_s : recurrence;
    if (m_preloaded) {
        const auto found = m_byUid.constFind(Stored{uid, occurrence});
        if (found == m_byUid.cend())
            return std::nullopt;
        return *found;
    }
    CQuery &query = m_queries("SELECT Kind, ItemID FROM tIcalUid WHERE UID = ? AND Recurrence = ?"_ba);
    query.bind(1, uid);
    query.bind(2, occurrence);
    if (!query.next())
        return std::nullopt;
    const CIcalItem item{CIcalKind(query.integer(0)), int(query.integer(1))};
    query.reset();
    return item;
}

std::optional<CIcalItem> CIcalUids::find(const QString &uid, const QString &recurrence)
{
    const std::optional<CIcalItem> item = stored(uid, recurrence);
    // A stored pair can outlast the row it names, so the item's own table is asked too, even when
    // the pair came from memory.
    if (!item || !rowExists(*item))
        return std::nullopt;
    return item;
}

std::optional<CIcalItem> CIcalUids::findAnyRow(const QString &uid)
{
    return stored(uid, QString());
}

QList<CIcalItem> CIcalUids::findAll(const QString &uid)
{
    QList<CIcalItem> stored;
    {
        // Asks the table even after preload(), as m_byUid can only be searched by UID and
        // recurrence together. The order puts an item with an empty recurrence before those of
        // single occurrences.
        CQuery &query = m_queries("SELECT Kind, ItemID FROM tIcalUid WHERE UID = ? ORDER BY Recurrence");
        query.bind(1, uid);
        while (query.next())
            stored.append({CIcalKind(query.integer(0)), int(query.integer(1))});
    }
    QList<CIcalItem> items;
    // Checked only now because rowExists() runs statements of its own; the one above has been read
    // to its end.
    for (const CIcalItem &item : std::as_const(stored))
        if (rowExists(item))
            items.append(item);
    return items;
}

bool CIcalUids::bind(const CIcalItem &item, const QString &uid, const QString &recurrence)
{
    const QString occurrence = recurrence.isNull() ? u""_s : recurrence;
    // The row replaces any that held the UID or stood for the item.
    CQuery &insert =
        m_queries("INSERT OR REPLACE INTO tIcalUid (Kind, ItemID, UID, Recurrence) VALUES (?, ?, ?, ?)"_ba);
    insert.bind(1, int(item.kind));
    insert.bind(2, item.id);
    insert.bind(3, uid);
    insert.bind(4, occurrence);
    if (!insert.exec())
        return false;
    // The statement may have removed two rows, and the hashes must lose the same pairs. Say A
    // holds u1 and B holds u2: binding u2 to A drops B from m_byItem and u1 from m_byUid, then
    // stores A with u2 in both. If A held u2 already, the first step takes A out and the inserts
    // put it back.
    if (m_preloaded) {
        const Stored key{uid, occurrence};
        const auto holder = m_byUid.constFind(key);
        if (holder != m_byUid.cend())
            m_byItem.remove(*holder);
        const auto previous = m_byItem.constFind(item);
        if (previous != m_byItem.cend())
            m_byUid.remove(*previous);
        m_byItem.insert(item, key);
        m_byUid.insert(key, item);
    }
    return true;
}

bool CIcalUids::forget(const CIcalItem &item)
{
    CQuery &remove = m_queries("DELETE FROM tIcalUid WHERE Kind = ? AND ItemID = ?");
    remove.bind(1, int(item.kind));
    remove.bind(2, item.id);
    if (!remove.exec())
        return false;
    const auto previous = m_byItem.constFind(item);
    if (previous != m_byItem.cend()) {
        // This hash goes first: previous points into m_byItem and is no longer valid once the item
        // is removed there.
        m_byUid.remove(*previous);
        m_byItem.remove(item);
    }
    return true;
}
