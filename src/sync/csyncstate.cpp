#include "csyncstate.h"

#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString q(const QString &text)
{
    return CGenDatabase::quote(text);
}

} // namespace

CSyncState::CSyncState(CGenDatabase &db)
    : m_db(db)
{
}

bool CSyncState::readAccount(CSyncAccountRow *account)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (m_db.OpenFirst(rs, u"SELECT Server, UserName, Certificate FROM tSyncAccount ORDER BY ID DESC LIMIT 1"_s) != 1)
        return false;
    account->server = rs->GetField(0);
    account->userName = rs->GetField(1);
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
    if (!m_db.DeleteWhere(u"tSyncAccount"_s, QString()))
        return false;
    return m_db.Execute(u"INSERT INTO tSyncAccount (Server, UserName, Certificate) VALUES (%1, %2, %3)"_s.arg(
        q(account.server), q(account.userName), q(QString::fromLatin1(account.certificate.toHex()))));
}

bool CSyncState::clearAccount()
{
    return m_db.DeleteWhere(u"tSyncItem"_s, QString()) && m_db.DeleteWhere(u"tSyncCollection"_s, QString())
        && m_db.DeleteWhere(u"tSyncAccount"_s, QString());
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
        collections->push_back({rs->GetField(0).toLongLong(), rs->GetField(1), rs->GetField(2), rs->GetField(3),
                                rs->GetField(4), rs->GetField(5), rs->GetField(6)});
    }
    return true;
}

bool CSyncState::setCollection(const CSyncCollectionRow &collection)
{
    std::vector<CSyncCollectionRow> existing;
    if (!readCollections(&existing))
        return false;
    for (const CSyncCollectionRow &row : existing) {
        if (row.component != collection.component)
            continue;
        if (row.url == collection.url) {
            return m_db.Execute(u"UPDATE tSyncCollection SET DisplayName = %1, Color = %2 WHERE ID = %3"_s
                                    .arg(q(collection.displayName), q(collection.color), QString::number(row.id)));
        }
        const QString id = QString::number(row.id);
        if (!m_db.DeleteWhere(u"tSyncItem"_s, u"CollectionID = "_s + id)
            || !m_db.DeleteWhere(u"tSyncCollection"_s, u"ID = "_s + id))
            return false;
    }
    return m_db.Execute(u"INSERT INTO tSyncCollection (Component, Url, DisplayName, Color, SyncToken, LastSync) "
                        "VALUES (%1, %2, %3, %4, '', '')"_s.arg(q(collection.component), q(collection.url),
                                                                q(collection.displayName), q(collection.color)));
}

bool CSyncState::writeToken(qint64 collectionId, const QString &token, const QString &lastSync)
{
    return m_db.Execute(
        u"UPDATE tSyncCollection SET SyncToken = %1, LastSync = %2 WHERE ID = %3"_s.arg(q(token), q(lastSync),
                                                                                        QString::number(collectionId)));
}

bool CSyncState::readItems(qint64 collectionId, std::vector<CSyncItemRow> *items)
{
    items->clear();
    std::unique_ptr<CGenRecordSet> rs;
    if (!m_db.OpenRecordset(rs,
                            u"SELECT ID, CollectionID, Href, ETag, Uid, LocalTable, LocalID, Fingerprint, "
                            "LocalSeen FROM tSyncItem WHERE CollectionID = %1"_s.arg(collectionId)))
        return false;
    items->reserve(rs->rowCount());
    while (m_db.Next(rs.get())) {
        items->push_back({rs->GetField(0).toLongLong(), rs->GetField(1).toLongLong(), rs->GetField(2), rs->GetField(3),
                          rs->GetField(4), rs->GetField(5), rs->GetField(6).toLongLong(), rs->GetField(7),
                          rs->GetField(8)});
    }
    return true;
}

bool CSyncState::writeItem(CSyncItemRow *item)
{
    const QString values =
        u"%1, %2, %3, %4, %5, %6, %7, %8"_s.arg(QString::number(item->collectionId), q(item->href), q(item->etag),
                                                q(item->uid), q(item->localTable), QString::number(item->localId),
                                                q(item->fingerprint), q(item->localSeen));
    if (item->id != 0) {
        return m_db.Execute(u"REPLACE INTO tSyncItem (ID, CollectionID, Href, ETag, Uid, LocalTable, LocalID, "
                            "Fingerprint, LocalSeen) VALUES (%1, %2)"_s.arg(QString::number(item->id), values));
    }
    // An item at the same address replaces what was known of it.
    if (!m_db.Execute(u"REPLACE INTO tSyncItem (CollectionID, Href, ETag, Uid, LocalTable, LocalID, Fingerprint, "
                      "LocalSeen) VALUES (%1)"_s.arg(values)))
        return false;
    item->id = m_db.MaxValue(u"tSyncItem"_s, u"ID"_s, QString());
    return item->id > 0;
}

bool CSyncState::removeItem(qint64 id)
{
    return m_db.DeleteWhere(u"tSyncItem"_s, u"ID = "_s + QString::number(id));
}
