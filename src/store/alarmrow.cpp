#include "alarmrow.h"

#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "core/strftime.h"

using namespace Qt::StringLiterals;

int addAlarmRow(CGenDatabase &db, const QDateTime &moment)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.AddNewRow(rs, u"tAlarme"_s))
        return 0;
    rs->SetField(1, strftimeText(u"%Y-%m-%d %H:%M:%S"_s, moment));
    rs->SetFieldInt(2, 0);
    rs->SetFieldInt(3, 0);
    if (!db.Update(rs.get()))
        return 0;
    const long id = db.MaxValue(u"tAlarme"_s, u"ID"_s);
    return id > 0 ? int(id) : 0;
}
