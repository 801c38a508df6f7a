#pragma once

#include "cicalcomponent.h"

#include <QDate>
#include <QDateTime>
#include <QString>

/// Conversions between the local dates and times of the data file and
/// iCalendar time values.
namespace CIcalTime {

/// The machine's zone as libical knows it; null when times are written in
/// UTC (the zone is UTC, or one libical has no rules for).
icaltimezone *localZone();
/// The IANA name written as TZID for localZone(), empty when null.
QString localZoneName();
/// A VTIMEZONE for localZone() under its IANA name, from 1970 on.
CIcalComponentPtr localZoneComponent();
/// A VTIMEZONE of libical's zone named tzid, under that name, from 1970
/// on; null when libical has no zone of that name.
CIcalComponentPtr zoneComponent(const QByteArray &tzid);

icaltimetype fromDate(const QDate &day);
/// A local wall time, with localZone(), or in UTC when that is null.
icaltimetype fromLocal(const QDateTime &moment);
icaltimetype fromUtc(const QDateTime &moment);
/// A DATE or DATE-TIME property holding value, with TZID when the value
/// has a zone other than UTC.
void setZoneParameter(icalproperty *property, const icaltimetype &value);

/// A time value read from a component, in local time.
struct Read {
    QDateTime local;
    bool isDate = false;
    bool valid = false;
    bool zoneUnknown = false; // a TZID that neither the file nor libical knows: read as floating
};
/// Reads value (from property, whose TZID names the zone, looked up in
/// calendar's VTIMEZONEs and then in libical's zones).
Read read(const icaltimetype &value, icalproperty *property, icalcomponent *calendar);
/// The zone property's TZID names; null for UTC, floating or unknown.
icaltimezone *zoneOf(icalproperty *property, icalcomponent *calendar, bool *unknown = nullptr);
/// Whether the fields of value form a real date and time.
bool isValid(const icaltimetype &value);

} // namespace CIcalTime
