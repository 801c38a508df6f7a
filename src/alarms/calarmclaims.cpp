#include "calarmclaims.h"

#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/ctransaction.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <algorithm>
#include <memory>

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

bool CAlarmClaims::readFreshClaims(const QDateTime &now, QHash<int, QString> &fresh)
{
    fresh.clear();
    std::unique_ptr<CGenRecordSet> rs;
    // A claim a little ahead of now comes from a machine whose clock is ahead.
    if (!m_db.OpenRecordset(rs, u"SELECT Alarme, DateAlarme FROM tAlarmClaim WHERE ClaimedAt > ? AND ClaimedAt < ?"_s,
                            {now.toSecsSinceEpoch() - staleSeconds, now.toSecsSinceEpoch() + clockSkewSeconds}))
        return false;
    while (m_db.Next(rs.get()))
        fresh.insert(rs->GetFieldInt(0), rs->GetField(1));
    return true;
}

bool CAlarmClaims::stillDue(const Moment &alarm)
{
    std::unique_ptr<CGenRecordSet> rs;
    return m_db.OpenFirst(rs,
                          u"SELECT 1 FROM tAlarme WHERE tAlarme.ID = ? AND tAlarme.DateAlarme = ? AND "
                          "(EXISTS (SELECT 1 FROM tTache WHERE tTache.Alarme = tAlarme.ID AND tTache.Status = 1) "
                          "OR EXISTS (SELECT 1 FROM tEvent WHERE tEvent.Alarme = tAlarme.ID))"_s,
                          {alarm.alarmId, alarm.alarmTime})
        == 1;
}

QList<bool> CAlarmClaims::claimAll(const QList<Moment> &alarms, const QDateTime &now)
{
    QList<bool> claimed(alarms.size(), false);
    if (alarms.isEmpty())
        return claimed;
    if (!hasClaimsTable()) {
        claimed.fill(true);
        return claimed;
    }
    const auto freshFor = [](const QHash<int, QString> &fresh, const Moment &alarm) {
        const auto found = fresh.constFind(alarm.alarmId);
        return found != fresh.cend() && found->compare(alarm.alarmTime, Qt::CaseInsensitive) == 0;
    };
    // Most checks find their alarms claimed by the program that started
    // them: that needs no write lock.
    QHash<int, QString> fresh;
    if (!readFreshClaims(now, fresh))
        return claimed;
    if (std::all_of(alarms.cbegin(), alarms.cend(), [&](const Moment &alarm) { return freshFor(fresh, alarm); }))
        return claimed;

    const qint64 seconds = now.toSecsSinceEpoch();
    const bool stored = runInTransaction(m_db, [&] {
        claimed.fill(false);
        // Looked at again under the write lock: another program may have
        // claimed them, or their alarm programs taken them, since they were read.
        if (!readFreshClaims(now, fresh))
            return false;
        if (!m_db.Execute(u"DELETE FROM tAlarmClaim WHERE ClaimedAt < ? OR ClaimedAt > ?"_s,
                          {seconds - forgottenAfterSeconds, seconds + forgottenAfterSeconds}))
            return false;
        std::unique_ptr<CGenRecordSet> rs;
        for (qsizetype i = 0; i < alarms.size(); ++i) {
            const Moment &alarm = alarms.at(i);
            if (freshFor(fresh, alarm) || !stillDue(alarm))
                continue;
            // Bound, so that one prepared statement stores every claim.
            if (!m_db.OpenRecordset(rs,
                                    u"INSERT OR REPLACE INTO tAlarmClaim (Alarme, DateAlarme, ClaimedAt, Claimant) "
                                    "VALUES (?, ?, ?, ?)"_s,
                                    {alarm.alarmId, alarm.alarmTime, seconds, m_claimant}))
                return false;
            // An alarm listed twice is claimed once.
            fresh.insert(alarm.alarmId, alarm.alarmTime);
            claimed[i] = true;
        }
        return true;
    });
    // Claims whose transaction did not commit were never made.
    if (!stored)
        claimed.fill(false);
    return claimed;
}

bool CAlarmClaims::claim(int alarmId, const QString &alarmTime, const QDateTime &now)
{
    return claimAll({{alarmId, alarmTime}}, now).constFirst();
}

void CAlarmClaims::release(const QList<int> &alarmIds)
{
    if (alarmIds.isEmpty() || !hasClaimsTable())
        return;
    QVariantList values = CGenDatabase::idValues(alarmIds);
    values.append(m_claimant);
    // A claim left behind is forgotten once it is old; a failure is in the
    // database's error report.
    static_cast<void>(m_db.Execute(u"DELETE FROM tAlarmClaim WHERE Alarme IN ("_s
                                       + CGenDatabase::placeholders(alarmIds.size()) + u") AND Claimant = ?"_s,
                                   values));
}
