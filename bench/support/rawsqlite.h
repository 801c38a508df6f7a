#pragma once

#include <QString>
#include <QStringList>

#include <map>

struct sqlite3;
struct sqlite3_stmt;

/// Steps through a prepared statement with SQLite alone, reading every
/// column of every row as text, then resets it; the number of rows.
int rawRead(sqlite3_stmt *stmt);
/// Prepares sql on db, reads it as above and finalizes it; the number of rows.
int rawRead(sqlite3 *db, const QString &sql);

/// The statement of the todo list header's open and done counts, with
/// condition (none when empty), as the list pane counts them.
QString headerCountsSql(const QString &condition = QString());

/// Runs sql on db with SQLite alone; throws std::runtime_error with the
/// engine's message when it fails.
void rawExec(sqlite3 *db, const QString &sql);

/// Replaces target (and its journal) by a copy of the data file source that
/// its owner may write; throws std::runtime_error when it cannot.
void copyDataFile(const QString &source, const QString &target);

/// Statements prepared once on a raw connection, by their text.
class RawStatements
{
public:
    explicit RawStatements(sqlite3 *db)
        : m_db(db)
    {
    }
    ~RawStatements();
    RawStatements(const RawStatements &) = delete;
    RawStatements &operator=(const RawStatements &) = delete;

    sqlite3_stmt *get(const QString &sql);
    /// Reads each statement of sql; the number of rows of all.
    int read(const QStringList &sql);

private:
    sqlite3 *m_db;
    std::map<QString, sqlite3_stmt *> m_statements;
};
