#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

struct CSyncItemRow;

/// A row of the data file as the sync sees it.
struct CLocalItem {
    /// tTache, tLogTache, tEvent or tPeriodique.
    QString table;
    qint64 id = 0;
    QString uid;
    /// Changes whenever a value the server receives changes.
    QString fingerprint;

    QString key() const { return table + u':' + QString::number(id); }
};

/// An item from the server, read without storing it.
struct CParsedRemote {
    bool valid = false;
    QString uid;
    /// LAST-MODIFIED (or DTSTAMP) of the item; invalid when it has none.
    QDateTime lastModified;
    /// The item's content without its stamps, comparable with
    /// CSyncLocalItems::contentFingerprint.
    QString fingerprint;
    /// The UID of the item it names as its parent: stored after that one.
    QString parentUid;
    /// The item of the file (CLocalItem::key) it stands for when its UID
    /// names none there, such as a project of the same name and place that
    /// has no UID yet; empty when none.
    QString localKey;
};

/// The data file's side of the sync for one kind of component (VTODO for
/// the tasks, VEVENT for the events), on the iCalendar mapping. Writes
/// belong in the caller's transaction.
class CSyncLocalItems
{
public:
    virtual ~CSyncLocalItems() = default;

    /// Every item of this kind in the file (tasks: the todo list and the
    /// periodic todos; events: the agenda and the periodic events), each with
    /// its UID, empty when it has none yet.
    virtual bool list(std::vector<CLocalItem> *items) = 0;
    /// Gives item the UID item.uid for good.
    virtual bool assignUid(const CLocalItem &item) = 0;
    /// The current fingerprint of a row; false when the row is gone.
    virtual bool fingerprint(const CLocalItem &item, QString *fingerprint) = 0;
    /// What the server would receive of item, in the form of
    /// CParsedRemote::fingerprint, to tell whether both hold the same.
    virtual QString contentFingerprint(const CLocalItem &item) = 0;
    /// The log row of a synced item that is no longer in its table because
    /// it was copied to the log; the log row itself when the state already
    /// names one.
    virtual bool movedToLog(const CSyncItemRow &state, CLocalItem *logItem) = 0;
    /// The item as a calendar object (VCALENDAR with one component).
    virtual QByteArray render(const CLocalItem &item) = 0;
    virtual CParsedRemote parse(const QByteArray &data) = 0;
    /// Stores data in the row of item (a new row when item->id is 0); item
    /// gets the row's table, id, uid and fingerprint.
    virtual bool store(const QByteArray &data, CLocalItem *item) = 0;
    virtual bool remove(const CLocalItem &item) = 0;
    /// Whether item still holds others in the file (a project its tasks):
    /// then it is not removed when the server's copy is, but sent again.
    virtual bool holdsOthers(const CLocalItem &) { return false; }
    /// The removals of one round run in increasing rank: an item that may
    /// hold others ranks after what it holds.
    virtual int removalRank(const CLocalItem &) { return 0; }
    /// A new row holding a copy of item, under a new UID, with note at the
    /// head of its description.
    virtual bool copyWithNote(const CLocalItem &item, const QString &note, CLocalItem *copy) = 0;
    /// A new row holding data under a new UID, with note at the head of its
    /// description.
    virtual bool storeCopyWithNote(const QByteArray &data, const QString &note, CLocalItem *copy) = 0;
    /// Forgets what was read of the file: a transaction is tried again.
    virtual void discardCaches() {}
    /// Whether storing remote, the server's version, in item keeps what
    /// changed here since the sync that left item with syncedFingerprint, so
    /// that a change on both sides is merged (and sent after) rather than
    /// kept as two versions.
    virtual bool mergesOwnChanges(const CLocalItem &item, const QString &syncedFingerprint, const QByteArray &remote)
    {
        Q_UNUSED(item);
        Q_UNUSED(syncedFingerprint);
        Q_UNUSED(remote);
        return false;
    }
    /// The server took data as item.
    virtual bool sent(const CLocalItem &item, const QByteArray &data)
    {
        Q_UNUSED(item);
        Q_UNUSED(data);
        return true;
    }
};
