#pragma once

#include <QDateTime>
#include <QString>

class CGenDatabase;

/// Claims of due alarms in the data file (tAlarmClaim), so that however many
/// programs on however many machines have the file open, each due alarm has
/// its alarm program started by one of them only. The claim is taken in one
/// write transaction with a fresh look at the alarm: only the program whose
/// transaction stored the claim starts the alarm program.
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

    /// Claims alarmId at the moment alarmTime (its DateAlarme text) at now.
    /// True when this program may start the alarm program: the claim is
    /// stored, or the file has no claims table (a file written by an older
    /// program, which cannot share alarms either). False when another
    /// program holds a fresh claim, the alarm changed or is no longer
    /// linked to an open task or an event, or the file cannot be written.
    bool claim(int alarmId, const QString &alarmTime, const QDateTime &now);

    /// Gives up this program's claim of alarmId, when its alarm program
    /// could not be started.
    void release(int alarmId);

    /// "host:pid" of this program.
    static QString defaultClaimant();

private:
    bool hasClaimsTable();
    /// A claim by anyone that is fresh at now for this moment of the alarm.
    int freshClaim(int alarmId, const QString &alarmTime, const QDateTime &now);

    CGenDatabase &m_db;
    QString m_claimant;
};
