#pragma once

#include "cdberror.h"

#include <QString>

#include <functional>
#include <memory>

struct sqlite3;
class CGenRecordSet;
class CStatement;
class CStatementCache;
class CUndoJournal;

/// The connection to one data file. No operation throws: a failure records a
/// code and the engine's message in the CDbError given at construction and
/// returns the failure value (0, or -1 for counts and maximums).
///
/// A connection belongs to the thread that opened it.
///
/// Error codes: 1 open, 3 add a row, 4 store a row, 5 edit, 6 edit found no
/// row, 7 connection not open, 8 open a statement, 9 delete, 10 close,
/// 11 copy a table definition.
class CGenDatabase
{
public:
    explicit CGenDatabase(CDbError *error);
    ~CGenDatabase();

    CGenDatabase(const CGenDatabase &) = delete;
    CGenDatabase &operator=(const CGenDatabase &) = delete;

    /// Closes the connection if open, then opens the file for reading and
    /// writing. A missing file, a file that is not a database, a damaged or
    /// read-only file is refused (code 1) and left as it was.
    int OpenDatabase(const QString &path);
    int CloseDatabase();
    bool IsOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    /// Replaces what rs holds by a new recordset on sql. With moveFirst the
    /// recordset stands on its first row; otherwise the first Next lands there.
    int OpenRecordset(std::unique_ptr<CGenRecordSet> &rs, const QString &sql, bool moveFirst = false);
    /// OpenRecordset, then MoveFirst: 1 when the statement returned a row.
    int OpenFirst(std::unique_ptr<CGenRecordSet> &rs, const QString &sql);
    int Exists(const QString &sql);
    /// Number of rows sql returns, -1 when it cannot be run.
    int CountRows(const QString &sql);

    /// Opens "SELECT * FROM table" and starts a new row; set its columns by
    /// position, then Update.
    int AddNewRow(std::unique_ptr<CGenRecordSet> &rs, const QString &table);
    int Edit(CGenRecordSet *rs);
    int EditWhere(std::unique_ptr<CGenRecordSet> &rs, const QString &table, const QString &condition);
    /// Stores the new or edited row.
    int Update(CGenRecordSet *rs);
    /// Deletes the rows of table that meet condition (all rows when empty).
    int DeleteWhere(const QString &table, const QString &condition);
    /// Largest value of table.[column] among the rows meeting condition, -1 when none.
    long MaxValue(const QString &table, const QString &column, const QString &condition);
    /// Creates table from its definition in another data file (columns only),
    /// replacing an existing one when replace is set.
    int CopyTableDef(const QString &otherFile, const QString &table, bool replace);
    /// Creates every table, index and trigger of another data file that this
    /// one lacks, from their definitions there (no rows): tables first.
    int CopyMissingDefs(const QString &otherFile);

    int MoveFirst(CGenRecordSet *rs);
    int Next(CGenRecordSet *rs);
    int MoveLast(CGenRecordSet *rs);

    /// Runs one statement that returns no rows (code 8 on failure).
    int Execute(const QString &sql);

    /// Changes when this or another connection has written the file since
    /// the last call with the same stamp value: cheap enough for every timer tick.
    qint64 writeStamp();

    /// True when the last failure came from another program holding the file.
    bool lastFailureWasBusy() const { return m_lastBusy; }

    CDbError *error() const { return m_error; }
    /// The journal that records the commands run on this connection, null
    /// when they are not recorded (set by the journal itself).
    CUndoJournal *undoJournal() const { return m_journal; }
    void setUndoJournal(CUndoJournal *journal) { m_journal = journal; }
    sqlite3 *handle() const { return m_db; }

    /// text as an SQL literal with every quote doubled: 'O''Brien'.
    static QString quote(const QString &text);

private:
    friend class CTransaction;
    int fail(int code, const QString &message, int engineCode = 0);
    QString engineMessage() const;
    /// Works out the shape of stmt, prepared from sql, and keeps it with it.
    void describe(CStatement &stmt, const QString &sql);
    /// Reads every row of sql into rs; again when the statement is run a
    /// second time because the tables changed under it.
    int runStatement(CGenRecordSet &rs, const QString &sql, int errorCode, bool again = false);

    sqlite3 *m_db = nullptr;
    CDbError *m_error;
    std::unique_ptr<CStatementCache> m_statements;
    QString m_path;
    bool m_lastBusy = false;
    CUndoJournal *m_journal = nullptr;
};

/// One write transaction (BEGIN IMMEDIATE), rolled back when destroyed
/// uncommitted. Inside an enclosing transaction it does nothing, so that
/// operations can be composed.
class CTransaction
{
public:
    explicit CTransaction(CGenDatabase &db);
    ~CTransaction();

    CTransaction(const CTransaction &) = delete;
    CTransaction &operator=(const CTransaction &) = delete;

    bool isActive() const { return m_active || m_nested; }
    bool isNested() const { return m_nested; }
    bool commit();
    void rollback();

private:
    CGenDatabase &m_db;
    bool m_active = false;
    bool m_nested = false;
};

/// Runs work in one write transaction: all of it is stored or none. When the
/// file was busy because another program wrote it, the whole transaction is
/// tried again a few times. work returns false on failure.
bool runInTransaction(CGenDatabase &db, const std::function<bool()> &work);
