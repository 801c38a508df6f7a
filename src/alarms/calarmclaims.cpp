#include "calarmclaims.h"

#include "store/cgendatabase.h"
#include "store/ctransaction.h"

#include <QCoreApplication>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace {

// Claims this old are of alarms long gone: they are swept with the next claim.
constexpr qint64 forgottenAfterSeconds = 7 * 24 * 3600;
// The clocks of two machines sharing a file differ by less than this.
constexpr qint64 clockSkewSeconds = 3600;

} // namespace

CAlarmClaims::CAlarmClaims(CGenDatabase &db, const QString &claimant)
    : m_db(db)
    , m_claimant(claimant)
{
}

QString CAlarmClaims::defaultClaimant()
{
    return QSysInfo::machineHostName() + u':' + QString::number(QCoreApplication::applicationPid());
}

bool CAlarmClaims::hasClaimsTable()
{
    return m_db.Exists(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tAlarmClaim'"_s) == 1;
}

int CAlarmClaims::freshClaim(int alarmId, const QString &alarmTime, const QDateTime &now)
{
    // A claim a little ahead of now comes from a machine whose clock is ahead.
    return m_db.Exists(u"SELECT 1 FROM tAlarmClaim WHERE Alarme = %1 AND DateAlarme = %2 AND ClaimedAt > %3 "
                       "AND ClaimedAt < %4"_s.arg(alarmId)
                           .arg(CGenDatabase::quote(alarmTime))
                           .arg(now.toSecsSinceEpoch() - staleSeconds)
                           .arg(now.toSecsSinceEpoch() + clockSkewSeconds));
}

bool CAlarmClaims::claim(int alarmId, const QString &alarmTime, const QDateTime &now)
{
    if (!hasClaimsTable())
        return true;
    // Most checks find the alarm claimed by the program that started it:
    // that needs no write lock.
    if (freshClaim(alarmId, alarmTime, now) != 0)
        return false;

    bool claimed = false;
    const bool stored = runInTransaction(m_db, [&] {
        claimed = false;
        // Looked at again under the write lock: another program may have
        // claimed it, or its alarm program taken it, since it was read.
        if (freshClaim(alarmId, alarmTime, now) != 0)
            return true;
        const int due = m_db.Exists(u"SELECT 1 FROM tAlarme WHERE tAlarme.ID = %1 AND tAlarme.DateAlarme = %2 AND "
                                    "(EXISTS (SELECT 1 FROM tTache WHERE tTache.Alarme = tAlarme.ID AND "
                                    "tTache.Status = 1) OR EXISTS (SELECT 1 FROM tEvent WHERE tEvent.Alarme = "
                                    "tAlarme.ID))"_s.arg(alarmId)
                                        .arg(CGenDatabase::quote(alarmTime)));
        if (due != 1)
            return true;
        const qint64 seconds = now.toSecsSinceEpoch();
        claimed = m_db.Execute(u"DELETE FROM tAlarmClaim WHERE ClaimedAt < %1 OR ClaimedAt > %2; "
                               "INSERT OR REPLACE INTO tAlarmClaim (Alarme, DateAlarme, ClaimedAt, Claimant) "
                               "VALUES (%3, %4, %5, %6)"_s.arg(seconds - forgottenAfterSeconds)
                                   .arg(seconds + forgottenAfterSeconds)
                                   .arg(alarmId)
                                   .arg(CGenDatabase::quote(alarmTime))
                                   .arg(seconds)
                                   .arg(CGenDatabase::quote(m_claimant)))
            != 0;
        return claimed;
    });
    // A claim whose transaction did not commit was never made.
    return stored && claimed;
}

void CAlarmClaims::release(int alarmId)
{
    // A claim left behind is forgotten once it is old; a failure is in the
    // database's error report.
    if (hasClaimsTable())
        static_cast<void>(m_db.DeleteWhere(u"tAlarmClaim"_s, u"Alarme = %1 AND Claimant = %2"_s.arg(alarmId).arg(CGenDatabase::quote(m_claimant))));
}
