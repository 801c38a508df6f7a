/*
 * Reads and writes what the sync remembers in the data file: the account, the chosen collections,
 * and the state of each synced item, tied to its collection by CollectionID. Item states are
 * deleted before their collection, and collections before the account. Several methods run more
 * than one statement and begin no transaction themselves, so a caller that needs all or nothing
 * must hold one around the call.
 */
#include "csyncstate.h"

#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"

#include <memory>

using namespace Qt::StringLiterals;

CSyncState::CSyncState(CGenDatabase &db)
    : m_db(db)
{
}

// An account with an empty server counts as none: the result is false although the fields are
// already filled in.
bool CSyncState::readAccount(CSyncAccountRow *account)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (m_db.OpenFirst(rs, u"SELECT Server, UserName, Certificate FROM tSyncAccount ORDER BY ID DESC LIMIT 1"_s) != 1)
        return false;
    account->server = rs->GetField(0);
    account->userName = rs->GetField(1);
    // The certificate is kept as hexadecimal text; writeAccount() does the reverse.
    account->certificate = QByteArray::fromHex(rs->GetField(2).toLatin1());
    return !account->server.isEmpty();
}

bool CSyncState::writeAccount(const CSyncAccountRow &account)
{
    CSyncAccountRow old;
    const bool had = readAccount(&old);
    const bool sameAccount = had && old.server == account.server && old.userName == account.userName;
    if (!sameAccount && !clearAccount())
        return false;
    // Also needed when the account is the same: the insert below would otherwise add a second row.
    if (!m_db.DeleteAll(u"tSyncAccount"_s))
        return false;
    return m_db.Execute(u"INSERT INTO tSyncAccount (Server, UserName, Certificate) VALUES (?, ?, ?)"_s,
                        {account.server, account.userName, QString::fromLatin1(account.certificate.toHex())});
}

bool CSyncState::clearAccount()
{
    return m_db.DeleteAll(u"tSyncItem"_s) && m_db.DeleteAll(u"tSyncCollection"_s) && m_db.DeleteAll(u"tSyncAccount"_s);
}

bool CSyncState::readCollections(std::vector<CSyncCollectionRow> *collections)
{
    collections->clear();
    std::unique_ptr<CGenRecordSet> rs;
    if (!m_db.OpenRecordset(rs,
                            u"SELECT ID, Component, Url, DisplayName, Color, SyncToken, LastSync "
                            "FROM tSyncCollection ORDER BY ID"_s))
        return false;
    while (m_db.Next(rs.get())) {
        // Values are matched by position, so the SELECT list and the members of the row must keep
        // the same order.
        collections->push_back({rs->GetField(0).toLongLong(), rs->GetField(1), rs->GetField(2), rs->GetField(3),
                                rs->GetField(4), rs->GetField(5), rs->GetField(6)});
    }
    return true;
}

// Keeps one collection for each component. Choosing the same address again updates only its name
// and colour, so token and item states survive; with another address, the old row and its states
// go and the new one starts with an empty token. Moving VTODO from /a/ to /b/ leaves the VEVENT
// collection untouched.
bool CSyncState::setCollection(const CSyncCollectionRow &collection)
{
    std::vector<CSyncCollectionRow> existing;
    if (!readCollections(&existing))
        return false;
    for (const CSyncCollectionRow &row : existing) {
        if (row.component != collection.component)
            continue;
        if (row.url == collection.url) {
            return m_db.Execute(u"UPDATE tSyncCollection SET DisplayName = ?, Color = ? WHERE ID = ?"_s,
                                {collection.displayName, collection.color, row.id});
        }
        // States first: if the second delete fails, no state is left pointing to a collection that
        // is gone.
        if (!m_db.DeleteWhere(u"tSyncItem"_s, u"CollectionID"_s, row.id)
            || !m_db.DeleteWhere(u"tSyncCollection"_s, u"ID"_s, row.id))
            return false;
    }
    return m_db.Execute(u"INSERT INTO tSyncCollection (Component, Url, DisplayName, Color, SyncToken, LastSync) "
                        "VALUES (?, ?, ?, ?, '', '')"_s,
                        {collection.component, collection.url, collection.displayName, collection.color});
}

// Token and time change in one statement, so neither can be stored without the other.
bool CSyncState::writeToken(qint64 collectionId, const QString &token, const QString &lastSync)
{
    return m_db.Execute(u"UPDATE tSyncCollection SET SyncToken = ?, LastSync = ? WHERE ID = ?"_s,
                        {token, lastSync, collectionId});
}

bool CSyncState::readItems(qint64 collectionId, std::vector<CSyncItemRow> *items)
{
    items->clear();
    std::unique_ptr<CGenRecordSet> rs;
    if (!m_db.OpenRecordset(rs,
                            u"SELECT ID, CollectionID, Href, ETag, Uid, LocalTable, LocalID, Fingerprint, "
                            "LocalSeen FROM tSyncItem WHERE CollectionID = ?"_s,
                            QVariantList{collectionId}))
        return false;
    items->reserve(rs->rowCount());
    while (m_db.Next(rs.get())) {
        items->push_back({rs->GetField(0).toLongLong(), rs->GetField(1).toLongLong(), rs->GetField(2), rs->GetField(3),
                          rs->GetField(4), rs->GetField(5), rs->GetField(6).toLongLong(), rs->GetField(7),
                          rs->GetField(8)});
    }
    return true;
}

// A row with an ID is rewritten under that ID; one with ID 0 is inserted, and the caller's item
// then receives its new ID, so that writing it again rewrites the same row.
bool CSyncState::writeItem(CSyncItemRow *item)
{
    const QVariantList values = {item->collectionId, item->href,    item->etag,        item->uid,
                                 item->localTable,   item->localId, item->fingerprint, item->localSeen};
    if (item->id != 0) {
        return m_db.Execute(u"REPLACE INTO tSyncItem (ID, CollectionID, Href, ETag, Uid, LocalTable, LocalID, "
                            "Fingerprint, LocalSeen) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                            QVariantList{item->id} + values);
    }
    // An item at the same address replaces what was known of it.
    if (!m_db.Execute(u"REPLACE INTO tSyncItem (CollectionID, Href, ETag, Uid, LocalTable, LocalID, Fingerprint, "
                      "LocalSeen) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                      values))
        return false;
    // Relies on a new row getting the highest ID of the table: after rows 1 to 4, the new one is
    // read back as 5. Another insert must not come between the two statements.
    item->id = m_db.MaxValue(u"tSyncItem"_s, u"ID"_s);
    return item->id > 0;
}

bool CSyncState::removeItem(qint64 id)
{
    return m_db.DeleteWhere(u"tSyncItem"_s, u"ID"_s, id);
}
