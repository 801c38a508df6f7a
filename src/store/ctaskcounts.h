#pragma once

#include <QString>

class CGenDatabase;

/// The open and done task counts of the todo list's header, read in one
/// pass and kept until the data file is written or asked about with
/// another condition.
class CTaskCounts
{
public:
    /// The counts of the tasks meeting condition (all tasks when empty), as
    /// the todo list joins them with their user and project. False when they
    /// could not be read.
    bool read(CGenDatabase &db, const QString &condition, int &open, int &done);
    /// Forgets the counts kept: the next read reads.
    void clear() { m_valid = false; }

private:
    bool m_valid = false;
    const CGenDatabase *m_db = nullptr;
    QString m_path;
    QString m_condition;
    qint64 m_stamp = 0;
    int m_open = 0;
    int m_done = 0;
};
