#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>

class CAlarmClaims;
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
    /// alarms of finished tasks. Each alarm is claimed in the file before its
    /// program is started (CAlarmClaims), so that of several programs with
    /// the file open one only starts it. At most mostStartsPerCheck programs are
    /// started by one check; the other due alarms wait for the next check.
    /// An alarm started less than restartDelaySeconds ago is not started
    /// again while its moment is unchanged: its program has not yet taken it.
    void CheckAlarms();

    static constexpr int mostStartsPerCheck = 10;
    static constexpr int restartDelaySeconds = 60;

    /// Replaces the launcher that starts the alarm program (not owned; null
    /// returns to the real one).
    void setLauncher(CAlarmLauncher *launcher);

private:
    /// Starts the program for the due alarms of one pass; false when the
    /// pass's statement could not be run.
    bool startDueAlarms(const QString &sql, const QDateTime &now, int &started);
    /// Starts the program for one alarm; false when the start failed.
    bool startAlarmProgram(const QString &alarmIdText, int position);
    QString startKey(const QString &alarmIdText) const;
    void forgetOldStarts(const QDateTime &now);
    void unlinkFinishedTasks();

    CGenDatabase *m_db;
    std::unique_ptr<CAlarmClaims> m_claims;
    std::unique_ptr<CGenRecordSet> m_rs;
    std::unique_ptr<CAlarmLauncher> m_processLauncher;
    CAlarmLauncher *m_launcher;
    bool m_checking = false;

    /// The alarms started lately, by file and alarm id: the alarm's moment
    /// text and when its program was started.
    struct Start {
        QString alarmTime;
        QDateTime startedAt;
    };
    QHash<QString, Start> m_recentStarts;
};
