/*
 * Keeps the acknowledgement and snooze of an alarm in iCalendar components. write() stores them as
 * X- properties in UTC, with an ACKNOWLEDGED in the alarm; read() gathers them again as local
 * times, also from snooze VALARMs; merge() brings a kept component into line with ours and tells
 * whether anything changed. In the helpers an invalid QDateTime or a null property stands for "not
 * there".
 */
#include "cicalalarmack.h"

#include "cicaltime.h"
#include "store/calarmack.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace CIcalAlarmAck {

namespace {

constexpr const char *lastAck = "X-MOZ-LASTACK";
constexpr const char *snoozeTime = "X-MOZ-SNOOZE-TIME";

// The Z is literal text, so the conversion to UTC has to come first: 09:30 two hours ahead of UTC
// ends in T073000Z.
QByteArray utcText(const QDateTime &moment)
{
    return moment.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s).toLatin1();
}

/// A UTC value "yyyyMMddTHHmmssZ" in local time; invalid when it is none.
QDateTime fromUtcText(const QString &text)
{
    QDateTime moment = QDateTime::fromString(text.trimmed(), u"yyyyMMdd'T'HHmmss'Z'"_s);
    if (!moment.isValid())
        return QDateTime();
    // The quoted Z is only matched, not understood, so the digits were parsed as local time. This
    // relabels them as UTC without moving the clock, and must precede toLocalTime().
    moment.setTimeZone(QTimeZone::utc());
    return moment.toLocalTime();
}

void setX(icalcomponent *component, const char *name, const QByteArray &value)
{
    icalproperty *property = icalXProperty(component, name);
    if (!property) {
        // libical creates the property from its value alone, so the name is set separately. Once
        // added, the property belongs to the component.
        property = icalproperty_new_x(value.constData());
        icalproperty_set_x_name(property, name);
        icalcomponent_add_property(component, property);
    } else {
        icalproperty_set_x(property, value.constData());
    }
}

// The later of two moments, where an invalid one counts as missing: the result is invalid only
// when both are.
QDateTime later(const QDateTime &a, const QDateTime &b)
{
    if (!a.isValid())
        return b;
    return b.isValid() && b > a ? b : a;
}

QDateTime acknowledgedOf(icalcomponent *alarm, icalcomponent *calendar)
{
    icalproperty *property = alarm ? icalcomponent_get_first_property(alarm, ICAL_ACKNOWLEDGED_PROPERTY) : nullptr;
    if (!property)
        return QDateTime();
    const CIcalTime::Read read = CIcalTime::read(icalproperty_get_acknowledged(property), property, calendar);
    // A bare date names no moment, so it counts as no acknowledgement.
    return read.valid && !read.isDate ? read.local : QDateTime();
}

/// Makes kept's X- property name hold ours' value; one ours lacks goes.
bool sameX(icalcomponent *kept, icalcomponent *ours, const char *name)
{
    icalproperty *mine = icalXProperty(ours, name);
    icalproperty *theirs = icalXProperty(kept, name);
    if (!mine) {
        if (!theirs)
            return false;
        // Removing only detaches the property from its component; freeing it is then up to us.
        icalcomponent_remove_property(kept, theirs);
        icalproperty_free(theirs);
        return true;
    }
    const QByteArray value = icalproperty_get_x(mine);
    // An equal value is no change, so that merging the same state again reports false.
    if (theirs && value == icalproperty_get_x(theirs))
        return false;
    setX(kept, name, value);
    return true;
}

/// Makes alarm's ACKNOWLEDGED that of mine (none when mine is null).
bool setAcknowledged(icalcomponent *alarm, icalproperty *mine)
{
    icalproperty *theirs = icalcomponent_get_first_property(alarm, ICAL_ACKNOWLEDGED_PROPERTY);
    if (!mine) {
        if (!theirs)
            return false;
        icalcomponent_remove_property(alarm, theirs);
        icalproperty_free(theirs);
        return true;
    }
    const icaltimetype value = icalproperty_get_acknowledged(mine);
    if (theirs && icaltime_compare(icalproperty_get_acknowledged(theirs), value) == 0)
        return false;
    // Ours keeps its own property: kept receives the value, or a clone when it has none to
    // overwrite.
    if (theirs)
        icalproperty_set_acknowledged(theirs, value);
    else
        icalcomponent_add_property(alarm, icalproperty_new_clone(mine));
    return true;
}

} // namespace

void write(icalcomponent *component, icalcomponent *alarm, const CAlarmAck &ack, bool putOff)
{
    // Without an acknowledgement nothing is written, not even a valid snooze time.
    if (!ack.acknowledged.isValid())
        return;
    if (alarm)
        icalcomponent_add_property(alarm, icalproperty_new_acknowledged(CIcalTime::fromUtc(ack.acknowledged)));
    setX(component, lastAck, utcText(ack.acknowledged));
    // When putOff is false, a snooze time already in the component is left as it is.
    if (putOff && ack.snoozed.isValid())
        setX(component, snoozeTime, utcText(ack.snoozed));
}

bool isSnooze(icalcomponent *alarm)
{
    for (icalproperty *link = icalcomponent_get_first_property(alarm, ICAL_RELATEDTO_PROPERTY); link;
         link = icalcomponent_get_next_property(alarm, ICAL_RELATEDTO_PROPERTY)) {
        // A value libical has no name for: compared as it is written.
        icalparameter *type = icalproperty_get_first_parameter(link, ICAL_RELTYPE_PARAMETER);
        // The text holds the parameter's name as well as its value, hence the prefix; case does
        // not matter.
        if (type && qstricmp(icalparameter_as_ical_string(type), "RELTYPE=SNOOZE") == 0)
            return true;
    }
    return false;
}

Told read(icalcomponent *component, icalcomponent *alarm, icalcomponent *calendar)
{
    Told told;
    icalproperty *ack = icalXProperty(component, lastAck);
    // The standard property and the X- property may disagree or be missing; the later one counts.
    told.acknowledged = later(acknowledgedOf(alarm, calendar),
                              ack ? fromUtcText(QString::fromUtf8(icalproperty_get_x(ack))) : QDateTime());
    if (icalproperty *snooze = icalXProperty(component, snoozeTime))
        told.snoozed = fromUtcText(QString::fromUtf8(icalproperty_get_x(snooze)));
    // The X- property takes precedence: snooze VALARMs are consulted only when it gives no valid
    // time.
    if (told.snoozed.isValid())
        return told;
    // A snooze VALARM at a moment of its own; the latest, when there are several.
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_VALARM_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_VALARM_COMPONENT)) {
        icalproperty *trigger = icalcomponent_get_first_property(child, ICAL_TRIGGER_PROPERTY);
        // An acknowledged snooze is over and no longer puts the alarm off.
        if (!trigger || !isSnooze(child) || acknowledgedOf(child, calendar).isValid())
            continue;
        const icaltriggertype when = icalproperty_get_trigger(trigger);
        // A null time means that the trigger is a duration, which gives no moment by itself.
        if (icaltime_is_null_time(when.time))
            continue;
        const CIcalTime::Read read = CIcalTime::read(when.time, trigger, calendar);
        // Snoozes at 10:05 and 10:15 leave 10:15, in whichever order they come.
        if (read.valid)
            told.snoozed = later(told.snoozed, read.local);
    }
    return told;
}

bool tellsState(icalcomponent *ours)
{
    // write() sets this property whenever it writes anything, so it alone decides; a snooze time
    // by itself does not count.
    return icalXProperty(ours, lastAck) != nullptr;
}

bool merge(icalcomponent *kept, icalcomponent *keptAlarm, icalcomponent *ours, icalcomponent *ourAlarm)
{
    bool changed = sameX(kept, ours, lastAck);
    // The call stands left of the ||, here and below, because it would be skipped on the right
    // once changed is true.
    changed = sameX(kept, ours, snoozeTime) || changed;
    // Null when ours has no alarm or no acknowledgement; setAcknowledged() then removes the one in
    // keptAlarm.
    icalproperty *mine = ourAlarm ? icalcomponent_get_first_property(ourAlarm, ICAL_ACKNOWLEDGED_PROPERTY) : nullptr;
    if (keptAlarm)
        changed = setAcknowledged(keptAlarm, mine) || changed;
    // Dealt with here, the alarm is no longer put off by another program's
    // snooze VALARM either.
    if (!mine || icalXProperty(ours, snoozeTime))
        return changed;
    // Reached only when ours is acknowledged and has no snooze time. The ACKNOWLEDGED set on each
    // snooze VALARM makes read() pass over it, while the VALARM itself stays in place.
    for (icalcomponent *child = icalcomponent_get_first_component(kept, ICAL_VALARM_COMPONENT); child;
         child = icalcomponent_get_next_component(kept, ICAL_VALARM_COMPONENT))
        if (isSnooze(child))
            changed = setAcknowledged(child, mine) || changed;
    return changed;
}

} // namespace CIcalAlarmAck
