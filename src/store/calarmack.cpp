/*
 * Reads and writes the acknowledgement of an alarm as three moments stored as text. momentText and
 * momentOf convert between the two forms, an invalid moment standing as an empty text. record
 * reads the earlier row before it writes, because that row tells whether the ringing alarm had
 * been put off.
 */
#include "calarmack.h"

#include "store/cdatecalc.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

bool hasTable(CGenDatabase &db)
{
    // Any answer but 1 counts as no table, and record then succeeds without writing.
    return db.Exists(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tAlarmAck'"_s) == 1;
}

} // namespace

QString CAlarmAck::momentText(const QDateTime &moment)
{
    return moment.isValid() ? moment.toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString();
}

QDateTime CAlarmAck::momentOf(const QString &text)
{
    QDateTime moment;
    if (text.size() < 8 || !CDateCalc().ParseDateText(text, moment))
        return QDateTime();
    return moment;
}

std::optional<CAlarmAck> CAlarmAck::read(CGenDatabase &db, int kind, int item)
{
    if (!hasTable(db))
        return std::nullopt;
    std::unique_ptr<CGenRecordSet> rs;
    if (db.OpenFirst(rs, u"SELECT Alarm, Acknowledged, Snoozed FROM tAlarmAck WHERE Kind = ? AND Item = ?"_s,
                     {kind, item})
        != 1)
        return std::nullopt;
    return CAlarmAck{momentOf(rs->GetField(0)), momentOf(rs->GetField(1)), momentOf(rs->GetField(2))};
}

bool CAlarmAck::record(CGenDatabase &db, int kind, int item, const QString &ringing, const QDateTime &now,
                       const QDateTime &snoozedTo)
{
    if (!hasTable(db))
        return true;
    const QDateTime rang = momentOf(ringing);
    const std::optional<CAlarmAck> previous = read(db, kind, item);
    // The alarm rings at the moment it was put off to: other programs still
    // know it by the moment it first rang.
    const bool wasPutOff = previous && previous->snoozed.isValid() && previous->snoozed == rang;
    // An alarm that rang at 09:00 and was put off to 09:10 has Alarm 09:00 and Snoozed 09:10; when
    // it rings at 09:10, snoozed equals rang and Alarm stays 09:00. The validity test on snoozed
    // matters because two invalid moments compare equal.
    const QDateTime first = wasPutOff && previous->alarm.isValid() ? previous->alarm : rang;
    std::unique_ptr<CGenRecordSet> rs;
    return db.OpenRecordset(rs,
                            u"INSERT OR REPLACE INTO tAlarmAck (Kind, Item, Alarm, Acknowledged, Snoozed) "
                            "VALUES (?, ?, ?, ?, ?)"_s,
                            {kind, item, momentText(first), momentText(now), momentText(snoozedTo)})
        != 0;
}
