#pragma once

#include "cicalcomponent.h"

#include <QByteArray>
#include <QString>

class CIcalDirectory;

/// Writing an item of another program back: the text it came with (see
/// CIcalSources), parsed by libical, with only what this program owns and
/// the item's row now holds differently put onto it. Every other property,
/// parameter and component of the text, and their order, stay as they were.
namespace CIcalKeptText {

/// What the mapping gives an item whose text names no user or project.
struct Defaults {
    QString nickname;
    QString projectPath;
    /// The users an ATTENDEE may name; none are named without it.
    const CIcalDirectory *directory = nullptr;
};

/// text made smaller to keep, when it holds one VTODO or VEVENT: the long
/// values of its SUMMARY and DESCRIPTION, which the item's row holds, stand
/// as a digest of them; merge() puts the row's value back while it is the
/// same, so that the text is written as it came.
QByteArray condensed(const QByteArray &text);

/// kept as a VCALENDAR; a text of bare components is read as the calendar
/// of them. Null when libical cannot read it.
CIcalComponentPtr parse(const QByteArray &kept);
/// The component of kind in calendar that stands for an item: the first
/// with a RECURRENCE-ID when withRecurrence, else the first without.
icalcomponent *itemIn(icalcomponent *calendar, icalcomponent_kind kind, bool withRecurrence);

/// Adds to calendar a VTIMEZONE, from libical's zones, for each TZID its
/// components name that it holds none for.
void addMissingZones(icalcomponent *calendar);

/// Puts onto item (of calendar) what ours, the component composed of the
/// item's row, holds differently in the properties this program owns:
/// summary, description, priority, start or due, status, the project of a
/// task, the user (the ATTENDEE that named the item's user, its other
/// parameters kept; another program's other ATTENDEEs stay), the alarm the row holds, the periodic rule and this
/// program's own X-PLENVO- properties; the identity and stamp are ours.
/// True when something the item's reader sees changed (SEQUENCE, when the
/// item has one, then counts up).
bool merge(icalcomponent *calendar, icalcomponent *item, icalcomponent *ours, const Defaults &defaults);

} // namespace CIcalKeptText
