#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

class CAlarmLauncher;
class CGenDatabase;
class CGenRecordSet;

/// Writes and deletes the alarm rows (tAlarme) of tasks and events, and
/// starts the alarm program for each alarm that has fallen due.
class CAlarmScheduler
{
public:
    /// db is not owned and must outlive the scheduler.
    explicit CAlarmScheduler(CGenDatabase *db);
    virtual ~CAlarmScheduler();

    CAlarmScheduler(const CAlarmScheduler &) = delete;
    CAlarmScheduler &operator=(const CAlarmScheduler &) = delete;

    /// Reads the moment of alarm id into out: 1 when the alarm exists and its
    /// time can be read, otherwise 0 (out is left alone).
    int GetAlarmTime(int id, QDateTime &out);
    /// Writes alarm id (0 for a new one) with its moment, period and
    /// parameter. Returns the alarm's id, or 0 on failure.
    int SaveAlarm(int id, const QDateTime &when, int period, int parameter);
    /// Deletes alarm id; 1 on success, 0 on failure.
    int DeleteAlarm(int id);
    /// 1 when alarmTime is not later than now.
    static int IsDue(const QDateTime &alarmTime, const QDateTime &now);

    /// Starts the alarm program for every due alarm of an open task or of an
    /// event (except the alarm being edited in a dialog), then unlinks the
    /// alarms of finished tasks.
    void CheckAlarms();

    /// Replaces the launcher that starts the alarm program (not owned; null
    /// returns to the real one).
    void setLauncher(CAlarmLauncher *launcher);

private:
    /// Starts the program for the due alarms of one pass; false when the
    /// pass's statement could not be run.
    bool startDueAlarms(const QString &sql, const QDateTime &now, int &started);
    void startAlarmProgram(const QString &alarmIdText, int position);
    void unlinkFinishedTasks();

    CGenDatabase *m_db;
    std::unique_ptr<CGenRecordSet> m_rs;
    std::unique_ptr<CAlarmLauncher> m_processLauncher;
    CAlarmLauncher *m_launcher;
    bool m_checking = false;
};
