#pragma once

#include <QHash>
#include <QList>
#include <QString>

class CGenDatabase;

/// The open and done task counts of the todo list's header, read in one
/// pass and kept until the data file is written or asked about with
/// another condition. After writes of this connection alone, to tasks
/// noted before they were written, the counts kept are adjusted by what
/// those tasks counted before and count now instead of being read again.
class CTaskCounts
{
public:
    /// What the last read that succeeded did.
    enum class Read { Kept, Adjusted, Counted };

    /// The counts of the tasks meeting condition (all tasks when empty), as
    /// the todo list joins them with their user and project. False when they
    /// could not be read.
    bool read(CGenDatabase &db, const QString &condition, int &open, int &done);
    /// Before this connection writes tasks: what they count now under the
    /// condition of the counts kept, so that the next read after the write
    /// adjusts the counts. Nothing is noted without counts kept, or when a
    /// task was written since they were read.
    void noteBeforeWrite(CGenDatabase &db, const QList<int> &taskIds);
    /// Forgets the counts kept: the next read reads.
    void clear();
    Read lastRead() const { return m_lastRead; }

private:
    /// Of the tasks ids, the status of each that counts under condition (1
    /// open, 2 done); false when they could not be read.
    static bool countedStatus(CGenDatabase &db, const QString &condition, const QList<int> &ids,
                              QHash<int, int> &status);
    /// Adjusts the counts kept by the tasks written since they were read;
    /// false when they must be read again.
    bool adjust(CGenDatabase &db);

    bool m_valid = false;
    const CGenDatabase *m_db = nullptr;
    QString m_path;
    QString m_condition;
    qint64 m_stamp = 0;
    // The last entry of the journal of task writes when the counts were read.
    qint64 m_mark = -1;
    int m_open = 0;
    int m_done = 0;
    // Per task noted before its write: its status when it counts, 0 when it does not.
    QHash<int, int> m_noted;
    Read m_lastRead = Read::Counted;
};
