#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

class CGenDatabase;

/// Claims of due alarms in the data file (tAlarmClaim), so that however many
/// programs on however many machines have the file open, each due alarm has
/// its alarm program started by one of them only. The claims of one check are
/// taken in one write transaction with a fresh look at each alarm: only the
/// program whose transaction stored a claim starts that alarm's program.
///
/// A claim is for one moment of the alarm: an alarm moved to a later moment
/// (snoozed, or the next of a periodic alarm) is due again for everyone. A
/// claim older than staleSeconds whose alarm is still linked and due was not
/// taken by its alarm program (it failed, or its program ended): another
/// program may take it over.
class CAlarmClaims
{
public:
    /// db is not owned and must outlive the claims. claimant names this
    /// program in the claims it stores (machine and process), for people
    /// reading the file.
    CAlarmClaims(CGenDatabase &db, const QString &claimant);

    static constexpr int staleSeconds = 60;

    /// One moment of an alarm: its id and its DateAlarme text.
    struct Moment {
        int alarmId = 0;
        QString alarmTime;
    };

    /// Claims every one of alarms at now in one write transaction, so that
    /// thousands of due alarms cost one commit. The result has one entry per
    /// alarm, in order: true when this program may start its alarm program,
    /// as claim says. When the file is busy or cannot be written none is
    /// claimed.
    QList<bool> claimAll(const QList<Moment> &alarms, const QDateTime &now);

    /// Claims alarmId at the moment alarmTime (its DateAlarme text) at now.
    /// True when this program may start the alarm program: the claim is
    /// stored, or the file has no claims table (a file written by an older
    /// program, which cannot share alarms either). False when another
    /// program holds a fresh claim, the alarm changed or is no longer
    /// linked to an open task or an event, or the file cannot be written.
    bool claim(int alarmId, const QString &alarmTime, const QDateTime &now);

    /// Gives up this program's claims of alarmIds, in one write, when their
    /// alarm programs could not be started.
    void release(const QList<int> &alarmIds);

    /// "host:pid" of this program.
    static QString defaultClaimant();

private:
    bool hasClaimsTable();
    /// The claims by anyone that are fresh at now: the claimed moment by
    /// alarm id. False when they cannot be read.
    bool readFreshClaims(const QDateTime &now, QHash<int, QString> &fresh);
    /// Whether the alarm is still at alarmTime and linked to an open task or
    /// an event.
    bool stillDue(const Moment &alarm);

    CGenDatabase &m_db;
    QString m_claimant;
};
