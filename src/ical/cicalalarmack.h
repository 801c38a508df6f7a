#pragma once

#include "cicalcomponent.h"

#include <QDateTime>

struct CAlarmAck;

/// The state of an alarm as calendar programs exchange it: an alarm dealt
/// with carries ACKNOWLEDGED (RFC 9074) in its VALARM and X-MOZ-LASTACK on
/// its item, one put off X-MOZ-SNOOZE-TIME on its item, all in UTC.
///
/// A put-off alarm is written with X-MOZ-SNOOZE-TIME alone, not as a second
/// VALARM related to the first by RELATED-TO;RELTYPE=SNOOZE: an item holds
/// one alarm of this program, and a program that knows neither form would
/// ring the second VALARM as an alarm of its own besides ours. Such a VALARM
/// written by another program is read as the moment the alarm was put off to.
namespace CIcalAlarmAck {

/// Adds to alarm, a VALARM of component, and to component what ack tells:
/// when the alarm was dealt with, and the moment it was put off to when
/// putOff.
void write(icalcomponent *component, icalcomponent *alarm, const CAlarmAck &ack, bool putOff);

/// What component tells of its alarm, the VALARM the mapping reads (may be
/// null), in local time; invalid where it tells nothing.
struct Told {
    /// The later of the VALARM's ACKNOWLEDGED and the item's X-MOZ-LASTACK.
    QDateTime acknowledged;
    /// X-MOZ-SNOOZE-TIME, or the trigger of a VALARM that puts alarm off.
    QDateTime snoozed;
};
Told read(icalcomponent *component, icalcomponent *alarm, icalcomponent *calendar);

/// Whether alarm is a VALARM that puts another off (RELTYPE=SNOOZE).
bool isSnooze(icalcomponent *alarm);

/// Whether ours, composed of an item's row, tells a state of its alarm.
bool tellsState(icalcomponent *ours);

/// Puts onto kept, an item of another program, and keptAlarm, its VALARM the
/// mapping reads (may be null), what ours and ourAlarm, composed of the
/// item's row, tell of the alarm's state; ours must tell one (tellsState):
/// the state is then this program's. True when kept changed.
bool merge(icalcomponent *kept, icalcomponent *keptAlarm, icalcomponent *ours, icalcomponent *ourAlarm);

} // namespace CIcalAlarmAck
