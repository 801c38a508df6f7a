#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "store/cquery.h"

#include <optional>

class CGenDatabase;

/// The kinds of rows of the data file that become iCalendar components.
/// The values are stored in tIcalUid.Kind.
enum class CIcalKind { Task = 0, Event = 1, Periodic = 2, LogTask = 3, Project = 4 };

/// One row of the data file: a tTache, tEvent, tPeriodique, tLogTache or tProjet ID.
struct CIcalItem {
    CIcalKind kind = CIcalKind::Task;
    int id = 0;

    bool operator==(const CIcalItem &) const = default;
};

size_t qHash(const CIcalItem &item, size_t seed = 0);

/// The UIDs of the items of one data file (table tIcalUid). An item keeps
/// its UID from one export to the next; an imported item keeps the UID it
/// came with, so that importing the same calendar again updates it.
///
/// An item made from one occurrence of a recurring component is stored
/// under the component's UID and that occurrence's RECURRENCE-ID text; every
/// other item has an empty recurrence.
///
/// Every operation that writes belongs in the caller's transaction.
class CIcalUids
{
public:
    /// db is not owned and must stay open while this object is used.
    explicit CIcalUids(CGenDatabase &db);

    /// The UID of item, and its recurrence in *recurrence when given. When
    /// the item has none and create is set, a new one ("<uuid>@plenvo") is
    /// stored. Empty when the item has none (and create is off) or on failure.
    QString uidOf(const CIcalItem &item, bool create = true, QString *recurrence = nullptr);
    /// The item stored under uid and recurrence whose row still exists.
    std::optional<CIcalItem> find(const QString &uid, const QString &recurrence = QString());
    /// The item stored under uid (no recurrence), whether or not its row
    /// still exists: for a caller that knows the rows itself.
    std::optional<CIcalItem> findAnyRow(const QString &uid);
    /// Every item stored under uid, whatever its recurrence, whose row
    /// still exists.
    QList<CIcalItem> findAll(const QString &uid);
    /// Stores uid (with recurrence) for item, taking it from any other item
    /// that held it and replacing what item held.
    bool bind(const CIcalItem &item, const QString &uid, const QString &recurrence = QString());
    /// Forgets the UID of item.
    bool forget(const CIcalItem &item);

    /// Gives every row of kind's table that has no UID a new one, in one
    /// statement: for an export of all the rows, before preload().
    bool createMissing(CIcalKind kind);

    /// Reads every stored UID at once, for the export or import of many
    /// items: later uidOf and find calls are answered from memory (and kept
    /// up to date).
    bool preload();

    /// A new UID, unique in practice: "<uuid>@plenvo".
    static QString newUid();
    /// The table of an item kind ("tTache", "tEvent", ...).
    static QString tableOf(CIcalKind kind);

    /// Ends what the kept statements read (see CQueryCache).
    void resetStatements() { m_queries.resetAll(); }

private:
    bool rowExists(const CIcalItem &item);
    std::optional<CIcalItem> stored(const QString &uid, const QString &recurrence);

    struct Stored {
        QString uid;
        QString recurrence;

        bool operator==(const Stored &) const = default;
        friend size_t qHash(const Stored &stored, size_t seed = 0)
        {
            return qHashMulti(seed, stored.uid, stored.recurrence);
        }
    };
    CGenDatabase &m_db;
    CQueryCache m_queries;
    bool m_preloaded = false;
    QHash<CIcalItem, Stored> m_byItem;
    QHash<Stored, CIcalItem> m_byUid; // sharing the texts of m_byItem
};
