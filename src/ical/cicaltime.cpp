#include "cicaltime.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace CIcalTime {

namespace {

struct LocalZone {
    icaltimezone *zone = nullptr;
    QString name;
};

// Looked up on the first call and kept for the life of the process, so a later change of the
// system's zone is not noticed. Zone and name are set together or both left empty.
const LocalZone &machineZone()
{
    static const LocalZone found = [] {
        LocalZone local;
        const QByteArray id = QTimeZone::systemTimeZoneId();
        if (id.isEmpty() || id == "UTC" || id == "Etc/UTC")
            return local;
        local.zone = icaltimezone_get_builtin_timezone(id.constData());
        if (local.zone)
            local.name = QString::fromLatin1(id);
        return local;
    }();
    return found;
}

} // namespace

icaltimezone *localZone()
{
    return machineZone().zone;
}

QString localZoneName()
{
    return machineZone().name;
}

namespace {

/// The rules of zone from 1970 on, under name.
CIcalComponentPtr zoneRules(icaltimezone *zone, const QByteArray &name)
{
    icalcomponent *rules = zone ? icaltimezone_get_component(zone) : nullptr;
    if (!rules)
        return nullptr;
    CIcalComponentPtr copy(icalcomponent_new_clone(rules));
    icaltimetype start = icaltime_from_string("19700101T000000Z");
    icaltimezone_truncate_vtimezone(copy.get(), start, icaltime_null_time(), 1);
    icalproperty *tzid = icalcomponent_get_first_property(copy.get(), ICAL_TZID_PROPERTY);
    if (tzid)
        icalproperty_set_tzid(tzid, name.constData());
    return copy;
}

} // namespace

CIcalComponentPtr localZoneComponent()
{
    return zoneRules(localZone(), localZoneName().toUtf8());
}

CIcalComponentPtr zoneComponent(const QByteArray &tzid)
{
    icaltimezone *zone = icaltimezone_get_builtin_timezone(tzid.constData());
    if (!zone)
        zone = icaltimezone_get_builtin_timezone_from_tzid(tzid.constData());
    return zoneRules(zone, tzid);
}

icaltimetype fromDate(const QDate &day)
{
    // icaltime_null_date leaves the time fields at -1, which the recurrence
    // iterator takes for a time of its own.
    icaltimetype value = icaltime_null_date();
    value.hour = value.minute = value.second = 0;
    value.year = day.year();
    value.month = day.month();
    value.day = day.day();
    return value;
}

icaltimetype fromLocal(const QDateTime &moment)
{
    // Without a zone libical knows (the machine runs on UTC, or on a zone
    // missing from libical's database) the moment goes out in UTC: a
    // floating time would be read at the same hour in every zone.
    if (!localZone()) {
        const QDateTime local(moment.date(), moment.time());
        return fromUtc(local);
    }
    icaltimetype value = icaltime_null_time();
    value.year = moment.date().year();
    value.month = moment.date().month();
    value.day = moment.date().day();
    value.hour = moment.time().hour();
    value.minute = moment.time().minute();
    value.second = moment.time().second();
    value.zone = localZone();
    return value;
}

icaltimetype fromUtc(const QDateTime &moment)
{
    return icaltime_from_timet_with_zone(moment.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
}

void setZoneParameter(icalproperty *property, const icaltimetype &value)
{
    // Dates and floating times have no zone to name, and a UTC time is marked by its Z suffix
    // instead of a TZID.
    if (value.is_date || !value.zone || icaltime_is_utc(value))
        return;
    if (value.zone == localZone()) {
        icalproperty_set_parameter(property, icalparameter_new_tzid(localZoneName().toUtf8().constData()));
        return;
    }
    const char *tzid = icaltimezone_get_tzid(const_cast<icaltimezone *>(value.zone));
    if (tzid)
        icalproperty_set_parameter(property, icalparameter_new_tzid(tzid));
}

bool isValid(const icaltimetype &value)
{
    if (icaltime_is_null_time(value))
        return false;
    // The day is checked against its own month and year: 29 February passes in 2024 and fails in
    // 2023.
    if (value.year < 1 || value.year > 9999 || value.month < 1 || value.month > 12 || value.day < 1
        || value.day > icaltime_days_in_month(value.month, value.year))
        return false;
    if (value.is_date)
        return true;
    // Second 60 is let through as a leap second; read() lowers it to 59, because QTime does not
    // accept 60.
    return value.hour >= 0 && value.hour < 24 && value.minute >= 0 && value.minute < 60 && value.second >= 0
        && value.second <= 60;
}

icaltimezone *zoneOf(icalproperty *property, icalcomponent *calendar, bool *unknown)
{
    if (unknown)
        *unknown = false;
    icalparameter *parameter = property ? icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER) : nullptr;
    const char *tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
    if (!tzid || !*tzid)
        return nullptr;
    // A TZID that names a zone of the time zone database is read by that
    // zone's rules: a VTIMEZONE under such a name is only a copy of them,
    // and servers that rewrite it lose the minutes of offsets such as
    // +0530. A TZID of any other name is read by the file's VTIMEZONE.
    icaltimezone *zone = icaltimezone_get_builtin_timezone(tzid);
    if (!zone)
        zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
    if (!zone && calendar)
        zone = icalcomponent_get_timezone(calendar, tzid);
    if (!zone && unknown)
        *unknown = true;
    return zone;
}

Read read(const icaltimetype &value, icalproperty *property, icalcomponent *calendar)
{
    Read result;
    if (!isValid(value))
        return result;
    result.valid = true;
    const QDate day(value.year, value.month, value.day);
    if (value.is_date) {
        result.isDate = true;
        result.local = QDateTime(day, QTime(0, 0));
        return result;
    }
    const QTime time(value.hour, value.minute, qMin(value.second, 59));
    icaltimezone *zone = nullptr;
    if (icaltime_is_utc(value))
        zone = icaltimezone_get_utc_timezone();
    else
        zone = zoneOf(property, calendar, &result.zoneUnknown);
    // Floating times and times in an unknown zone both keep their clock reading as local time;
    // zoneUnknown tells them apart.
    if (!zone) {
        result.local = QDateTime(day, time);
        return result;
    }
    // The clock reading is stripped of its zone so that only the one passed counts. 14:00 UTC
    // becomes 16:00 on a machine two hours ahead.
    icaltimetype wall = value;
    wall.zone = nullptr;
    const time_t seconds = icaltime_as_timet_with_zone(wall, zone);
    result.local = QDateTime::fromSecsSinceEpoch(qint64(seconds)).toLocalTime();
    return result;
}

} // namespace CIcalTime
