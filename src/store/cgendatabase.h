#pragma once

#include "cdberror.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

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
/// The codes of the failures are those of DbErrorCode. Operations that
/// return 1 for success and 0 for failure must have their result looked at.
class CGenDatabase
{
public:
    explicit CGenDatabase(CDbError *error);
    ~CGenDatabase();

    CGenDatabase(const CGenDatabase &) = delete;
    CGenDatabase &operator=(const CGenDatabase &) = delete;

    enum class Access { ReadWrite, ReadOnly };
    /// Closes the connection if open, then opens the file for reading and
    /// writing, or for reading only. A missing file, a file that is not a
    /// database, a damaged file, or a read-only file opened for writing is
    /// refused (code 1) and left as it was.
    [[nodiscard]] int OpenDatabase(const QString &path, Access access = Access::ReadWrite);
    int CloseDatabase();
    bool IsOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    /// Replaces what rs holds by a new recordset on sql. With moveFirst the
    /// recordset stands on its first row; otherwise the first Next lands there.
    [[nodiscard]] int OpenRecordset(std::unique_ptr<CGenRecordSet> &rs, const QString &sql, bool moveFirst = false);
    /// OpenRecordset with the values bound to the "?" parameters of sql, in
    /// order (a null QVariant binds NULL): the statement is prepared once
    /// and kept for the next values.
    [[nodiscard]] int OpenRecordset(std::unique_ptr<CGenRecordSet> &rs, const QString &sql, const QVariantList &values,
                                    bool moveFirst = false);
    /// OpenRecordset, then MoveFirst: 1 when the statement returned a row.
    int OpenFirst(std::unique_ptr<CGenRecordSet> &rs, const QString &sql);
    int OpenFirst(std::unique_ptr<CGenRecordSet> &rs, const QString &sql, const QVariantList &values);
    int Exists(const QString &sql);
    int Exists(const QString &sql, const QVariantList &values);
    /// Number of rows sql returns, -1 when it cannot be run.
    int CountRows(const QString &sql);

    /// Opens "SELECT * FROM table" and starts a new row; set its columns by
    /// position, then Update.
    [[nodiscard]] int AddNewRow(std::unique_ptr<CGenRecordSet> &rs, const QString &table);
    [[nodiscard]] int Edit(CGenRecordSet *rs);
    /// Opens the row of table whose column holds value and starts editing it
    /// (code 10 when there is none).
    [[nodiscard]] int EditWhere(std::unique_ptr<CGenRecordSet> &rs, const QString &table, const QString &column,
                                const QVariant &value);
    /// Stores the new or edited row.
    [[nodiscard]] int Update(CGenRecordSet *rs);
    /// Deletes the rows of table whose column holds value.
    [[nodiscard]] int DeleteWhere(const QString &table, const QString &column, const QVariant &value);
    /// Deletes every row of table.
    [[nodiscard]] int DeleteAll(const QString &table);
    /// Largest value of table.[column], -1 when the table has no row.
    long MaxValue(const QString &table, const QString &column);
    /// Creates table from its definition in another data file (no indexes),
    /// replacing an existing one when replace is set: the rows of the one
    /// replaced are kept, in the columns both definitions have.
    [[nodiscard]] int CopyTableDef(const QString &otherFile, const QString &table, bool replace);
    /// Creates every table, index and trigger of another data file that this
    /// one lacks, from their definitions there (no rows): tables first.
    [[nodiscard]] int CopyMissingDefs(const QString &otherFile);

    /// The column names of table in this file, in order; empty when it has no
    /// such table or it cannot be read.
    QStringList TableColumns(const QString &table);
    /// The same for table in another data file, opened for reading only.
    static QStringList TableColumnsIn(const QString &otherFile, const QString &table);
    /// The names of the tables of another data file, opened for reading only.
    static QStringList TableNamesIn(const QString &otherFile);

    int MoveFirst(CGenRecordSet *rs);
    int Next(CGenRecordSet *rs);
    int MoveLast(CGenRecordSet *rs);

    /// Runs one statement that returns no rows (code 8 on failure).
    [[nodiscard]] int Execute(const QString &sql);
    /// Runs one statement that returns no rows with the values bound to its
    /// "?" parameters, in order, as OpenRecordset does (code 8 on failure).
    [[nodiscard]] int Execute(const QString &sql, const QVariantList &values);

    /// count "?" parameters joined by commas, for an "IN (...)" list of
    /// bound values.
    static QString placeholders(qsizetype count);
    /// ids as values to bind, in order.
    static QVariantList idValues(const QList<int> &ids);

    /// Changes when this or another connection has written the file since
    /// the last call with the same stamp value: cheap enough for every timer tick.
    qint64 writeStamp();

    /// True when the last failure came from another program holding the file.
    bool lastFailureWasBusy() const { return m_lastBusy; }
    /// When the last OpenDatabase refused the file because the engine found
    /// it damaged: the first line of what it found; empty otherwise.
    QString lastDamage() const { return m_lastDamage; }
    /// How long a statement waits for a file another program holds before
    /// it fails (busyTimeoutMs unless set), for this and later connections.
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return m_busyTimeout; }

    CDbError *error() const { return m_error; }
    /// The journal that records the commands run on this connection, null
    /// when they are not recorded (set by the journal itself).
    CUndoJournal *undoJournal() const { return m_journal; }
    void setUndoJournal(CUndoJournal *journal) { m_journal = journal; }
    sqlite3 *handle() const { return m_db.get(); }

    /// text as an SQL literal with every quote doubled: 'O''Brien'.
    static QString quote(const QString &text);

    /// How long an operation waits for another program that holds the file.
    static constexpr int busyTimeoutMs = 5000;

private:
    friend class CTransaction;
    int fail(DbErrorCode code, const QString &message, int engineCode = 0);
    /// Remembers the open file as sound unless the engine found damage in it.
    void rememberIfSound() const;
    /// Prepares (or takes from the cache), binds and steps a statement that
    /// returns no rows.
    int runWithoutRows(const QString &sql, const QVariantList &values, DbErrorCode errorCode);
    /// Runs script, which starts with SAVEPOINT savepoint and ends by
    /// releasing it; on failure everything it did is rolled back (code 11).
    int runDefinitionScript(const QByteArray &script, const char *savepoint);
    QString engineMessage() const;
    /// Works out the shape of stmt, prepared from sql, and keeps it with it.
    void describe(CStatement &stmt, const QString &sql);
    /// Reads every row of sql into rs; again when the statement is run a
    /// second time because the tables changed under it.
    int runStatement(CGenRecordSet &rs, const QString &sql, DbErrorCode errorCode, const QVariantList &values = {},
                     bool again = false);

    struct ConnectionCloser {
        void operator()(sqlite3 *db) const;
    };

    std::unique_ptr<sqlite3, ConnectionCloser> m_db;
    CDbError *m_error;
    std::unique_ptr<CStatementCache> m_statements;
    QString m_path;
    bool m_lastBusy = false;
    // The engine found damage since the file was opened: it is not
    // remembered as sound when closed.
    bool m_sawDamage = false;
    QString m_lastDamage;
    int m_busyTimeout = busyTimeoutMs;
    CUndoJournal *m_journal = nullptr;
};
