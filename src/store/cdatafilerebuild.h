#pragma once

#include <QList>
#include <QString>

struct sqlite3;

/// Rebuilds a data file that the engine found damaged into a new file beside
/// it: the tables of its schema are made afresh, every row that they still
/// give is copied (past unreadable pages where a table is damaged), and the
/// indexes, triggers and views are made anew from the copied rows, so that
/// damage in an index is mended whole. The new file is checked with
/// "PRAGMA integrity_check" before it may replace the data file; the damaged
/// file is kept, under a name of its own, in the folder of the backups.
class CDataFileRebuild
{
public:
    /// The rows of one table: those of the damaged file that could be read,
    /// and whether some could not.
    struct TableRows {
        QString table;
        qint64 rows = 0;
        bool partly = false;
    };

    explicit CDataFileRebuild(const QString &dataFile);
    ~CDataFileRebuild();

    CDataFileRebuild(const CDataFileRebuild &) = delete;
    CDataFileRebuild &operator=(const CDataFileRebuild &) = delete;

    /// Writes and checks the rebuilt file; false with error() set when it
    /// cannot be made or is not sound. The data file is only read.
    bool build();
    /// Keeps the damaged file as damagedCopy() and puts the rebuilt file in
    /// its place in one rename. The connections to the data file must be
    /// closed; build() must have succeeded.
    bool replace();

    QString error() const { return m_error; }
    QList<TableRows> tables() const { return m_tables; }
    /// Whether rows of some table could not be read.
    bool lostRows() const;
    QString damagedCopy() const { return m_damagedCopy; }
    /// What build() and replace() did, for the user.
    QString report() const;

private:
    bool fail(const QString &message);
    /// Copies the rows of table that source still gives into db.
    bool copyRows(sqlite3 *source, sqlite3 *db, const QString &table, TableRows &rows);

    QString m_dataFile;
    QString m_rebuilt;
    QString m_damagedCopy;
    QString m_error;
    QList<TableRows> m_tables;
    bool m_built = false;
    bool m_replaced = false;
};
