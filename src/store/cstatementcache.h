#pragma once

#include "crecordshape.h"

#include <QString>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

/// The prepared statements of one connection, kept by their SQL text for the
/// next time the same text runs. A statement in the cache is reset, so it
/// holds no lock on the file.
class CStatementCache
{
public:
    CStatementCache() = default;
    ~CStatementCache();

    CStatementCache(const CStatementCache &) = delete;
    CStatementCache &operator=(const CStatementCache &) = delete;

    /// Takes the statement kept for sql out of the cache, with the shape
    /// kept beside it, or prepares sql (without shape); the engine's result
    /// code goes to rc. The caller owns the statement until it gives it back.
    sqlite3_stmt *take(sqlite3 *db, const QString &sql, int *rc, std::shared_ptr<const CRecordShape> *shape);
    /// Resets stmt and keeps it, and its shape, for sql; the oldest
    /// statement goes when the cache is full.
    void give(const QString &sql, sqlite3_stmt *stmt, std::shared_ptr<const CRecordShape> shape);
    /// Finalizes every statement (before the connection closes, or after its
    /// tables changed).
    void clear();

private:
    struct Entry {
        QString sql;
        sqlite3_stmt *stmt;
        std::shared_ptr<const CRecordShape> shape;
    };
    static constexpr std::size_t capacity = 32;
    std::vector<Entry> m_entries; // oldest first
};

/// One prepared statement, from a cache when one is given, handed back (or
/// finalized) when the object goes.
class CStatement
{
public:
    explicit CStatement(CStatementCache *cache = nullptr)
        : m_cache(cache)
    {
    }
    ~CStatement() { release(); }

    CStatement(const CStatement &) = delete;
    CStatement &operator=(const CStatement &) = delete;

    /// Prepares sql on db; the engine's result code.
    int prepare(sqlite3 *db, const QString &sql);
    sqlite3_stmt *get() const { return m_stmt; }
    /// Finalizes the statement instead of keeping it.
    void discard();
    /// Runs other's statement under this one's text from now on.
    void takeStatementOf(CStatement &other);

    /// The shape kept with a statement from the cache, null when none yet.
    const std::shared_ptr<const CRecordShape> &shape() const { return m_shape; }
    void setShape(std::shared_ptr<const CRecordShape> shape) { m_shape = std::move(shape); }

private:
    void release();

    CStatementCache *m_cache;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
    std::shared_ptr<const CRecordShape> m_shape;
};
