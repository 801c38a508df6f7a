#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

/// A row of the data file as the sync sees it.
struct CLocalItem {
    /// tTache, tLogTache or tEvent.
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
    /// The fingerprint the local row would have once the item is stored.
    QString fingerprint;
};

/// The data file's side of the sync for one kind of component (VTODO for
/// the tasks, VEVENT for the events), on the iCalendar mapping. Writes
/// belong in the caller's transaction.
class CSyncLocalItems
{
public:
    virtual ~CSyncLocalItems() = default;

    /// Every item of this kind in the file (tasks: the todo list; events:
    /// the agenda), each with its UID, empty when it has none yet.
    virtual bool list(std::vector<CLocalItem> *items) = 0;
    /// Gives item the UID item.uid for good.
    virtual bool assignUid(const CLocalItem &item) = 0;
    /// The current fingerprint of a row; false when the row is gone.
    virtual bool fingerprint(const CLocalItem &item, QString *fingerprint) = 0;
    /// The log row a synced task went to when it was copied to the log,
    /// when there is one; also the log row itself when table is tLogTache.
    virtual bool movedToLog(const QString &table, qint64 id, const QString &uid, CLocalItem *logItem) = 0;
    /// The item as a calendar object (VCALENDAR with one component).
    virtual QByteArray render(const CLocalItem &item) = 0;
    virtual CParsedRemote parse(const QByteArray &data) = 0;
    /// Stores data in the row of item (a new row when item->id is 0); item
    /// gets the row's table, id, uid and fingerprint.
    virtual bool store(const QByteArray &data, CLocalItem *item) = 0;
    virtual bool remove(const CLocalItem &item) = 0;
    /// A new row holding a copy of item, under a new UID, with note at the
    /// head of its description.
    virtual bool copyWithNote(const CLocalItem &item, const QString &note, CLocalItem *copy) = 0;
    /// A new row holding data under a new UID, with note at the head of its
    /// description.
    virtual bool storeCopyWithNote(const QByteArray &data, const QString &note, CLocalItem *copy) = 0;
};
