#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

class CGenDatabase;

/// The account a data file syncs with (tSyncAccount).
struct CSyncAccountRow {
    QString server;
    QString userName;
    /// SHA-256 of an accepted self-signed certificate, empty when none.
    QByteArray certificate;
};

/// One collection kept in step (tSyncCollection).
struct CSyncCollectionRow {
    qint64 id = 0;
    /// VTODO or VEVENT.
    QString component;
    QString url;
    QString displayName;
    QString color;
    QString syncToken;
    QString lastSync;
};

/// One item as it stood at the last sync (tSyncItem).
struct CSyncItemRow {
    qint64 id = 0;
    qint64 collectionId = 0;
    QString href;
    QString etag;
    QString uid;
    QString localTable;
    qint64 localId = 0;
    QString fingerprint;
    QString localSeen;
};

/// Reads and writes the sync tables of a data file. Writes belong in the
/// caller's transaction; every method returns false when the file refused.
class CSyncState
{
public:
    explicit CSyncState(CGenDatabase &db);

    /// False when the file has no account (or cannot be read: see the
    /// database's error).
    bool readAccount(CSyncAccountRow *account);
    /// Replaces the account; the collections and items of another server or
    /// user are forgotten with it.
    bool writeAccount(const CSyncAccountRow &account);
    /// Forgets the account, its collections and items.
    bool clearAccount();

    bool readCollections(std::vector<CSyncCollectionRow> *collections);
    /// Sets the collection for component (a new URL forgets the old one's
    /// items and token).
    bool setCollection(const CSyncCollectionRow &collection);
    bool writeToken(qint64 collectionId, const QString &token, const QString &lastSync);

    bool readItems(qint64 collectionId, std::vector<CSyncItemRow> *items);
    /// Inserts item (id 0) or replaces the row of its id; a new id is set.
    bool writeItem(CSyncItemRow *item);
    bool removeItem(qint64 id);

private:
    CGenDatabase &m_db;
};
