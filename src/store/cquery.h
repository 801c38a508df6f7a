#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class CGenDatabase;
struct sqlite3_stmt;

/// One prepared statement with bound parameters, for work that runs the
/// same statement many times (imports, exports): values never pass through
/// the statement's text. A failure is recorded in the database's CDbError
/// (code 8) like the other operations of the access layer.
///
///     CQuery insert(db, "INSERT INTO tEvent (Event, Quand) VALUES (?, ?)");
///     insert.bind(1, title); insert.bind(2, day);
///     if (!insert.exec()) ...
class CQuery
{
public:
    CQuery(CGenDatabase &db, const char *sql);
    ~CQuery();

    CQuery(const CQuery &) = delete;
    CQuery &operator=(const CQuery &) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    /// Parameters count from 1. A null QString binds NULL.
    void bind(int index, const QString &value);
    void bind(int index, qint64 value);
    void bind(int index, int value) { bind(index, qint64(value)); }
    void bindNull(int index);

    /// Steps to the next row: true while there is one. The first call after
    /// binding runs the statement; false at the end or on failure (failed()).
    bool next();
    /// Runs a statement that returns no rows; resets it for the next run.
    bool exec();
    /// Makes the statement ready to run again with new values.
    void reset();
    bool failed() const { return m_failed; }

    /// Columns of the current row, from 0. Texts as the data file holds them;
    /// a NULL reads as an empty text, a number as its decimal text.
    QString text(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

    /// The rowid of the row the last INSERT of this connection added.
    qint64 lastInsertId() const;

private:
    void failWith(const QString &what);

    CGenDatabase &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QByteArray m_sql;
    bool m_failed = false;
    bool m_pendingReset = false;
};

/// The prepared statements of one piece of work, kept by their SQL text so
/// that a statement run for every row is prepared once. A statement handed
/// out is reset; resetAll() ends what the last ones read, so that no read
/// lock stays on the file between two pieces of work.
class CQueryCache
{
public:
    explicit CQueryCache(CGenDatabase &db);
    ~CQueryCache();

    CQueryCache(const CQueryCache &) = delete;
    CQueryCache &operator=(const CQueryCache &) = delete;

    CQuery &operator()(const QByteArray &sql);
    void resetAll();

private:
    CGenDatabase &m_db;
    QHash<QByteArray, CQuery *> m_queries;
};
