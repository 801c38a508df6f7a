#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

class CGenDatabase;
class CPeriodicRecord;
struct sqlite3_stmt;

/// Writes the occurrences of periodic rules as new tasks and events, with
/// their alarms, inside the caller's transaction: each statement is prepared
/// once and bound for each row, the users and top projects are looked up once.
/// The rows are those CTaskRow::SaveRow and CEventRecord::SaveRow store for
/// a new item.
class COccurrenceWriter
{
public:
    explicit COccurrenceWriter(CGenDatabase &db);
    ~COccurrenceWriter();

    COccurrenceWriter(const COccurrenceWriter &) = delete;
    COccurrenceWriter &operator=(const COccurrenceWriter &) = delete;

    /// Writes rule's occurrence due on dueDate (a task under topProjectId,
    /// or an event); false on failure, recorded in the connection's error:
    /// no user has the rule's nickname, the top project is gone, or a write
    /// failed.
    bool write(const CPeriodicRecord &rule, const QDateTime &dueDate, int topProjectId);
    /// Stores rule as CPeriodicRecord::SaveRow stores an edited rule, its
    /// last copy date with it; false on failure, or when the rule's row is gone.
    bool storeRule(const CPeriodicRecord &rule);
    /// Stores the task numbers given out since the last call as the top
    /// projects' MaxTaches: once per project rather than once per task. Due
    /// before the transaction ends; false on a failed write.
    bool finish();

private:
    bool prepare(sqlite3_stmt *&stmt, const char *sql);
    bool run(sqlite3_stmt *stmt);
    bool fail(const QString &message);
    bool userId(const QString &nickname, qint64 &id);
    bool nextNumber(int topProjectId, qint64 &number);
    bool addAlarm(const QDateTime &moment, qint64 &id);

    CGenDatabase &m_db;
    QString m_today;
    sqlite3_stmt *m_findUser = nullptr;
    sqlite3_stmt *m_readMaxTaches = nullptr;
    sqlite3_stmt *m_writeMaxTaches = nullptr;
    sqlite3_stmt *m_addAlarm = nullptr;
    sqlite3_stmt *m_addTask = nullptr;
    sqlite3_stmt *m_addEvent = nullptr;
    sqlite3_stmt *m_storeRule = nullptr;
    QHash<QString, qint64> m_users;
    QHash<int, qint64> m_maxTaches; // the last number given out, by top project
    QSet<int> m_changedTops;        // whose MaxTaches finish() has to store
};
