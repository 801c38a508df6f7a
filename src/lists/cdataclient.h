#pragma once

#include <QString>

#include <memory>

class CGenDatabase;
class CGenRecordSet;
class CListHeader;
class CListHost;

/// Something that shows the result of a query: a list mode, the project
/// tree, a user combo box, the description pane. Clients form a chain: a
/// client tells its next client about its current row through Notify.
class CDataClient
{
public:
    CDataClient();
    virtual ~CDataClient();

    CDataClient(const CDataClient &) = delete;
    CDataClient &operator=(const CDataClient &) = delete;

    /// Loads the client's rows for filter.
    virtual bool LoadWithFilter(const QString &filter) = 0;

    /// Places argument into the query format, lets the owner update its
    /// header for this client's kind, and loads with the result. Fails
    /// without a database.
    bool Notify(const QString &argument);

    /// The header this client updates before it loads, if any.
    CListHeader *owner() const { return m_owner; }
    void setOwner(CListHeader *owner) { m_owner = owner; }
    CListHost *host() const { return m_host; }
    void setHost(CListHost *host) { m_host = host; }
    /// Header routine of the owner: 1 todo, 2 log, 3 day and week agenda, 4 all events, 5 periodic.
    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    QString queryFormat() const { return m_queryFormat; }
    void setQueryFormat(const QString &format) { m_queryFormat = format; }
    CGenDatabase *database() const { return m_db; }
    virtual void setDatabase(CGenDatabase *db) { m_db = db; }
    CDataClient *nextClient() const { return m_next; }
    void setNextClient(CDataClient *next) { m_next = next; }

protected:
    std::unique_ptr<CGenRecordSet> m_rs;

private:
    CListHeader *m_owner = nullptr;
    CListHost *m_host = nullptr;
    int m_kind = 0;
    QString m_queryFormat = QStringLiteral("%s");
    CGenDatabase *m_db = nullptr;
    CDataClient *m_next = nullptr;
};
