#pragma once

#include <QDateTime>
#include <QHash>
#include <QPoint>
#include <QString>

#include <functional>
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
    /// alarms of finished tasks. The due alarms are claimed in the file, all
    /// in one transaction, before their programs are started (CAlarmClaims),
    /// so that of several programs with the file open one only starts each. Each claimed alarm gets a window of
    /// its own, unless that would make more than mostSingleWindows alarm
    /// windows open at once (the programs started that have not ended), or
    /// the window that lists this file's alarms is open, or several of them
    /// fell due while the computer slept (the last check was longer than
    /// missedAlarmSeconds ago): then one program is
    /// started with the list marker (alarmListMarker) instead of an alarm id,
    /// and its window lists every due alarm of the file.
    /// An alarm started less than restartDelaySeconds ago is not started
    /// again while its moment is unchanged: its program has not yet taken it.
    ///
    /// A check that follows one which read the alarms reads nothing while the
    /// file is unwritten and no alarm it read falls due: it costs one look at
    /// the file's write stamp.
    void CheckAlarms();

    static constexpr int mostSingleWindows = 5;
    static constexpr int restartDelaySeconds = 60;

    /// Replaces the launcher that starts the alarm program (not owned; null
    /// returns to the real one).
    void setLauncher(CAlarmLauncher *launcher);
    /// The point the first alarm window of a check is centred on (the
    /// centre of the main window's screen); the others cascade from it.
    /// Without one the cascade starts at 0, 0.
    void setCascadeCentre(std::function<QPoint()> centre) { m_cascadeCentre = std::move(centre); }

private:
    struct DueAlarm {
        QString idText;
        QString timeText;
        QDateTime moment;
    };
    /// Whether the alarms must be read again: the file was written, the
    /// edited alarm changed, or a known moment has come.
    bool mustRead(const QDateTime &now);
    /// Adds the due alarms of one statement that were not started lately to
    /// due, and moves m_nextMoment to the earliest alarm after now; false
    /// when the statement could not be run.
    bool collectDueAlarms(const QString &sql, const QDateTime &now, QList<DueAlarm> &due);
    /// Claims the alarms of due in one transaction and drops from due those
    /// this program may not start.
    void keepClaimed(QList<DueAlarm> &due, const QDateTime &now);
    /// Starts the programs of due; previousCheck: when the check before this
    /// one began (invalid for the first).
    void startWindows(const QList<DueAlarm> &due, const QDateTime &now, const QDateTime &previousCheck);
    /// Starts the program for one alarm; false when the start failed.
    bool startAlarmProgram(const QString &alarmIdText, int position);
    QString startKey(const QString &alarmIdText) const;
    /// Drops the starts older than the restart delay; true when there were.
    bool forgetOldStarts(const QDateTime &now);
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

    /// What the last reading of the alarms depended on: the file's write
    /// stamp, the edited alarm and the file, and the first moment after it at
    /// which an alarm it read falls due (or may be started again).
    bool m_readValid = false;
    qint64 m_readStamp = 0;
    int m_readEditedId = 0;
    QString m_readPath;
    QDateTime m_readAt;
    QDateTime m_nextMoment;
    std::function<QPoint()> m_cascadeCentre;
    /// When the last check began.
    QDateTime m_lastCheck;
};
