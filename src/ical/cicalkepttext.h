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

/// A project of the data file as the text of a task in it names it: its
/// row, the UID its parent link names and the category it is written with.
struct Project {
    int id = 0;
    QString uid;
    QString category;
};

/// What the mapping gives an item whose text names no user or project, and
/// the project the item's row is in now (its id and UID).
struct Defaults {
    QString nickname;
    QString projectPath;
    Project project;
    /// The users an ATTENDEE may name; none are named without it.
    const CIcalDirectory *directory = nullptr;
};

/// The CATEGORIES value a task of the project named name is written with;
/// empty when it gets none.
QString categoryOf(const QString &name);

/// text made smaller to keep, when it holds one VTODO or VEVENT. A line of
/// a property this program owns that the item's row writes back exactly as
/// it stands (no parameters, the row's own form) stands as a placeholder
/// merge() puts the row's property in; such lines of a text that counts its
/// changes (SEQUENCE) or repeats stay, and their long SUMMARY and
/// DESCRIPTION values stand as a digest, which merge() puts the row's value
/// back in while it is the same. project is the project the item's row was
/// put in, when its text names it by a parent link.
QByteArray condensed(const QByteArray &text, const Project &project = Project());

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
/// Each placeholder of condensed() holds the row's property first, in its
/// place. True when something the item's reader sees changed (SEQUENCE,
/// when the item has one, then counts up).
bool merge(icalcomponent *calendar, icalcomponent *item, icalcomponent *ours, const Defaults &defaults);
/// merge() for a project of another program: only its name and its parent
/// link are this program's.
bool mergeProject(icalcomponent *calendar, icalcomponent *item, icalcomponent *ours, const Defaults &defaults);

} // namespace CIcalKeptText
