#include "cicalkepttext.h"

#include "cicalalarmack.h"
#include "cicaldraftreader.h"
#include "cicalattendee.h"
#include "cicaldirectory.h"
#include "cicalprepared.h"
#include "core/cclock.h"

#include <QCryptographicHash>
#include <QDate>
#include <QHash>
#include <QSet>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace CIcalKeptText {

namespace {

using Draft = CIcalPrepared::Draft;

icalproperty *firstOf(icalcomponent *component, icalproperty_kind kind)
{
    return icalcomponent_get_first_property(component, kind);
}

icalproperty *firstX(icalcomponent *component, const char *name)
{
    return icalXProperty(component, name);
}

/// Removes the properties of kind from component, but keep.
void removeOthers(icalcomponent *component, icalproperty_kind kind, icalproperty *keep)
{
    icalproperty *property = firstOf(component, kind);
    while (property) {
        icalproperty *next = icalcomponent_get_next_property(component, kind);
        if (property != keep) {
            icalcomponent_remove_property(component, property);
            icalproperty_free(property);
        }
        property = next;
    }
}

/// Makes kept's property of kind hold what ours' holds: the value with its
/// zone and form replace the old one in its place, the other parameters
/// stay; a property ours lacks goes, one kept lacks is added at the end.
void setLike(icalcomponent *kept, icalcomponent *ours, icalproperty_kind kind)
{
    icalproperty *mine = firstOf(ours, kind);
    icalproperty *theirs = firstOf(kept, kind);
    if (!mine) {
        removeOthers(kept, kind, nullptr);
        return;
    }
    if (!theirs) {
        icalcomponent_add_property(kept, icalproperty_new_clone(mine));
        return;
    }
    icalproperty_set_value(theirs, icalvalue_new_clone(icalproperty_get_value(mine)));
    for (const icalparameter_kind parameter : {ICAL_TZID_PARAMETER, ICAL_VALUE_PARAMETER}) {
        icalproperty_remove_parameter_by_kind(theirs, parameter);
        if (icalparameter *given = icalproperty_get_first_parameter(mine, parameter))
            icalproperty_add_parameter(theirs, icalparameter_new_clone(given));
    }
    removeOthers(kept, kind, theirs);
}

/// The parent links of kept replaced by those of ours; the other
/// RELATED-TO (CHILD, SIBLING, ...) stay.
void setParentLinks(icalcomponent *kept, icalcomponent *ours)
{
    for (icalcomponent *from : {kept, ours}) {
        icalproperty *link = icalcomponent_get_first_property(from, ICAL_RELATEDTO_PROPERTY);
        while (link) {
            icalproperty *next = icalcomponent_get_next_property(from, ICAL_RELATEDTO_PROPERTY);
            if (CIcalDraftReader::isParentLink(link) && from == kept) {
                icalcomponent_remove_property(kept, link);
                icalproperty_free(link);
            } else if (CIcalDraftReader::isParentLink(link)) {
                icalcomponent_add_property(kept, icalproperty_new_clone(link));
            }
            link = next;
        }
    }
}

/// setLike for the X- property name; a property kept lacks is added only
/// when addMissing.
void setX(icalcomponent *kept, icalcomponent *ours, const char *name, bool addMissing)
{
    icalproperty *mine = firstX(ours, name);
    icalproperty *theirs = firstX(kept, name);
    if (!mine) {
        if (theirs) {
            icalcomponent_remove_property(kept, theirs);
            icalproperty_free(theirs);
        }
        return;
    }
    if (!theirs) {
        if (addMissing)
            icalcomponent_add_property(kept, icalproperty_new_clone(mine));
        return;
    }
    const char *value = icalproperty_get_x(mine);
    if (qstrcmp(value, icalproperty_get_x(theirs)) != 0)
        icalproperty_set_x(theirs, value ? value : "");
}

/// Puts ours' user onto kept when the row holds another one than the
/// text names, as the applier reads it: the first ATTENDEE that names a
/// user, else the nickname, else the default.
bool mergeUser(icalcomponent *kept, const Draft &theirs, icalcomponent *ours, const Draft &mine,
               const Defaults &defaults)
{
    int index = -1;
    const int named = defaults.directory ? defaults.directory->userOfAttendees(theirs.attendees, &index) : 0;
    const QString nickname = named   ? defaults.directory->nickname(named)
        : !theirs.nickname.isEmpty() ? theirs.nickname
                                     : defaults.nickname;
    if (nickname.compare(mine.nickname, Qt::CaseInsensitive) == 0)
        return false;
    setX(kept, ours, "X-PLENVO-USER", true);
    setX(kept, ours, "X-PLENVO-USER-NAME", true);
    // The attendee that stood for the old user now stands for the new one,
    // its answer and role kept; without one, ours is added.
    if (icalproperty *attendee = firstOf(ours, ICAL_ATTENDEE_PROPERTY)) {
        if (icalproperty *standing = CIcalAttendees::nth(kept, index))
            CIcalAttendees::takeOver(standing, attendee);
        else
            icalcomponent_add_property(kept, icalproperty_new_clone(attendee));
    }
    return true;
}

bool sameTime(const CIcalTime::Read &a, const CIcalTime::Read &b)
{
    if (a.valid != b.valid)
        return false;
    if (!a.valid)
        return true;
    if (a.isDate || b.isDate)
        return a.isDate == b.isDate && a.local.date() == b.local.date();
    return a.local == b.local;
}

/// The moment alarm falls due for an item that starts and is due as draft says.
QDateTime alarmMoment(icalcomponent *alarm, const Draft &draft, icalcomponent *calendar)
{
    icalproperty *trigger = firstOf(alarm, ICAL_TRIGGER_PROPERTY);
    if (!trigger)
        return QDateTime();
    const icaltriggertype when = icalproperty_get_trigger(trigger);
    if (!icaltime_is_null_time(when.time))
        return CIcalTime::read(when.time, trigger, calendar).local;
    icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
    const bool fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
    const CIcalTime::Read &base = (fromEnd && draft.due.valid) || !draft.start.valid ? draft.due : draft.start;
    if (!base.valid)
        return QDateTime();
    return base.local.addSecs(icaldurationtype_as_int(when.duration));
}

/// The alarm of component the mapping reads (the earliest), and its moment.
icalcomponent *readAlarm(icalcomponent *component, const Draft &draft, icalcomponent *calendar, QDateTime *moment)
{
    icalcomponent *chosen = nullptr;
    for (icalcomponent *alarm = icalcomponent_get_first_component(component, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(component, ICAL_VALARM_COMPONENT)) {
        if (!firstOf(alarm, ICAL_TRIGGER_PROPERTY) || CIcalAlarmAck::isSnooze(alarm))
            continue;
        const QDateTime at = alarmMoment(alarm, draft, calendar);
        const bool earlier = at.isValid() && (!moment->isValid() || at < *moment);
        if (chosen && !earlier)
            continue;
        chosen = alarm;
        *moment = at;
    }
    return chosen;
}

/// Puts ours' alarm in place of the one the mapping read of kept when the
/// row holds another.
bool mergeAlarm(icalcomponent *kept, icalcomponent *calendar, const Draft &theirs, icalcomponent *ours,
                const Draft &mine)
{
    QDateTime keptMoment;
    icalcomponent *keptAlarm = readAlarm(kept, theirs, calendar, &keptMoment);
    QDateTime ourMoment;
    icalcomponent *ourAlarm = readAlarm(ours, mine, nullptr, &ourMoment);
    // A periodic rule's row holds whether its occurrences have an alarm,
    // not when: the kept one stays while it has one.
    if (firstOf(ours, ICAL_RRULE_PROPERTY)) {
        if ((keptAlarm != nullptr) == (ourAlarm != nullptr))
            return false;
        if (keptAlarm) {
            icalcomponent_remove_component(kept, keptAlarm);
            icalcomponent_free(keptAlarm);
        } else {
            icalcomponent_add_component(kept, icalcomponent_new_clone(ourAlarm));
        }
        return true;
    }
    const bool isTask = !mine.isEvent;
    // What the row was given of the kept alarm: none once it had passed,
    // nor for a task that was done.
    const bool held =
        keptAlarm && keptMoment.isValid() && keptMoment >= CClock::now() && (!isTask || theirs.status == 1);
    // A task that is done holds no alarm: the other program's stays.
    if (!ourAlarm && isTask && mine.status != 1)
        return false;
    if (held ? ourAlarm && ourMoment == keptMoment : !ourAlarm)
        return false;
    // The row rings at the moment the text does: the text's alarm stays.
    if (keptAlarm && ourAlarm && keptMoment.isValid() && keptMoment == ourMoment)
        return false;
    if (keptAlarm && (held || !ourAlarm)) {
        icalcomponent_remove_component(kept, keptAlarm);
        icalcomponent_free(keptAlarm);
    }
    if (ourAlarm)
        icalcomponent_add_component(kept, icalcomponent_new_clone(ourAlarm));
    return true;
}

/// The start, due and end of kept after the row's change of them.
bool mergeTimes(icalcomponent *kept, icalcomponent *calendar, const Draft &theirs, icalcomponent *ours,
                const Draft &mine)
{
    bool changed = false;
    if (firstOf(ours, ICAL_RRULE_PROPERTY)) {
        // A periodic rule: its start is the next occurrence the periodic
        // copy makes, which moves on; the rule and the time of day are the
        // row's.
        const bool sameRule = CIcalDraftReader::ruleOf(kept, calendar) == CIcalDraftReader::ruleOf(ours, nullptr);
        const bool sameClock = theirs.start.isDate == mine.start.isDate
            && (mine.start.isDate || theirs.start.local.time() == mine.start.local.time());
        if (sameRule && sameClock)
            return false;
        for (const icalproperty_kind kind :
             {ICAL_DTSTART_PROPERTY, ICAL_RRULE_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DUE_PROPERTY})
            if (firstOf(ours, kind) || kind == ICAL_RRULE_PROPERTY)
                setLike(kept, ours, kind);
        return true;
    }
    if (mine.isEvent) {
        // An end changed here is written as a DTEND of the text's own form:
        // its start and the row's length.
        if (theirs.length != mine.length) {
            setLike(kept, ours, ICAL_DURATION_PROPERTY);
            icalproperty *start = firstOf(kept, ICAL_DTSTART_PROPERTY);
            if (start && mine.length > 0) {
                const icaltimetype end =
                    icaltime_add(icalproperty_get_dtstart(start), icaldurationtype_from_int(int(mine.length)));
                icalproperty *dtend = firstOf(kept, ICAL_DTEND_PROPERTY);
                if (!dtend) {
                    dtend = icalproperty_new_dtend(end);
                    if (icalparameter *zone = icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER))
                        icalproperty_add_parameter(dtend, icalparameter_new_clone(zone));
                    icalcomponent_add_property(kept, dtend);
                } else {
                    icalproperty_set_dtend(dtend, end);
                }
            } else {
                setLike(kept, ours, ICAL_DTEND_PROPERTY);
            }
            changed = true;
        }
        if (sameTime(theirs.start, mine.start))
            return changed;
        setLike(kept, ours, ICAL_DTSTART_PROPERTY);
        changed = true;
        // The end moves with the start; a day and a time are no longer of
        // one form: the row's end then stands.
        if (icalproperty *end = firstOf(kept, ICAL_DTEND_PROPERTY)) {
            if (theirs.start.valid && mine.start.valid && theirs.start.isDate == mine.start.isDate) {
                icaltimetype value = icalproperty_get_dtend(end);
                const qint64 seconds = theirs.start.isDate ? theirs.start.local.daysTo(mine.start.local) * 86400
                                                           : theirs.start.local.secsTo(mine.start.local);
                value = icaltime_add(value, icaldurationtype_from_int(int(seconds)));
                icalproperty_set_dtend(end, value);
            } else {
                setLike(kept, ours, ICAL_DTEND_PROPERTY);
            }
        }
        return changed;
    }
    const bool sameDue = theirs.due.valid == mine.due.valid
        && (!mine.due.valid
            || (theirs.due.local.date() == mine.due.local.date()
                && (mine.due.isDate || theirs.due.isDate || theirs.due.local == mine.due.local)));
    if (sameDue)
        return false;
    setLike(kept, ours, ICAL_DUE_PROPERTY);
    return true;
}

void collectZones(icalcomponent *component, QSet<QByteArray> *named)
{
    for (icalproperty *property = firstOf(component, ICAL_ANY_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY))
        if (icalparameter *tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER))
            named->insert(QByteArray(icalparameter_get_tzid(tzid)));
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        collectZones(child, named);
}

bool holdsErrors(icalcomponent *component)
{
    if (firstOf(component, ICAL_XLICERROR_PROPERTY))
        return true;
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        if (holdsErrors(child))
            return true;
    return false;
}

/// Whether libical leaves out or changes the content line line (unfolded):
/// an empty value, a property or parameter it does not know.
bool libicalDrops(const QByteArray &line)
{
    const QByteArray text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + line + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    CIcalComponentPtr parsed(icalparser_parse_string(text.constData()));
    return !parsed || holdsErrors(parsed.get());
}

/// text with each line libical would leave out or change held in an
/// X-PLENVO-KEPT-LINE property as it stands (folding included), which
/// icalText() writes back as it was.
QByteArray protectLines(const QByteArray &text)
{
    QList<QByteArray> physical = text.split('\n');
    for (QByteArray &line : physical)
        if (line.endsWith('\r'))
            line.chop(1);
    QByteArray protectedText;
    protectedText.reserve(text.size());
    for (qsizetype i = 0; i < physical.size();) {
        qsizetype next = i + 1;
        QByteArray unfolded = physical[i];
        while (next < physical.size() && (physical[next].startsWith(' ') || physical[next].startsWith('\t')))
            unfolded += physical[next++].mid(1);
        const QByteArray raw = physical.mid(i, next - i).join("\r\n");
        if (!unfolded.isEmpty() && !unfolded.startsWith("BEGIN:") && !unfolded.startsWith("END:")
            && libicalDrops(unfolded))
            protectedText += "X-PLENVO-KEPT-LINE:" + raw.toHex() + "\r\n";
        else if (!raw.isEmpty())
            protectedText += raw + "\r\n";
        i = next;
    }
    return protectedText;
}

constexpr QByteArrayView digestMark = "@@plenvo-digest:";
// Values shorter than this stay: their digest would be no smaller.
constexpr qsizetype shortestCondensed = 32;

QByteArray digestOf(const QByteArray &value)
{
    return digestMark.toByteArray() + QCryptographicHash::hash(value, QCryptographicHash::Sha1).toHex().left(16);
}

/// The property of kind of item holds the row's value again where it
/// holds the digest of ours' value.
void restoreDigest(icalcomponent *item, icalcomponent *ours, icalproperty_kind kind)
{
    icalproperty *theirs = firstOf(item, kind);
    const char *kept = theirs ? icalproperty_get_value_as_string(theirs) : nullptr;
    if (!kept || !QByteArrayView(kept).startsWith(digestMark))
        return;
    icalproperty *mine = firstOf(ours, kind);
    icalvalue *value = mine ? icalproperty_get_value(mine) : nullptr;
    if (value && icalvalue_isa(value) == ICAL_TEXT_VALUE && digestOf(QByteArray(icalvalue_get_text(value))) == kept)
        icalproperty_set_value(theirs, icalvalue_new_clone(value));
}

// SEQUENCE, when the item has one, counts a change its reader sees.
void countSequence(icalcomponent *item)
{
    if (icalproperty *sequence = firstOf(item, ICAL_SEQUENCE_PROPERTY))
        icalproperty_set_sequence(sequence, icalproperty_get_sequence(sequence) + 1);
}

/// A content line of a kept text, unfolded, and the physical lines
/// [first, next) it spans; inItem when it is a property of the VEVENT or
/// VTODO itself.
struct Line {
    qsizetype first = 0;
    qsizetype next = 0;
    QByteArray unfolded;
    bool inItem = false;
};

/// The name of the property of a content line, in capitals.
QByteArray nameOf(const QByteArray &line)
{
    qsizetype end = 0;
    while (end < line.size() && line.at(end) != ':' && line.at(end) != ';')
        ++end;
    return line.left(end).toUpper();
}

/// line (unfolded) with the long value of its SUMMARY or DESCRIPTION
/// standing as the digest of the value as libical reads it; empty when it
/// is no such line.
QByteArray digestLine(const QByteArray &line)
{
    if (!line.startsWith("SUMMARY") && !line.startsWith("DESCRIPTION"))
        return QByteArray();
    // The value starts after the first colon outside quotes.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype c = 0; c < line.size(); ++c) {
        if (line.at(c) == '"') {
            quoted = !quoted;
        } else if (line.at(c) == ':' && !quoted) {
            colon = c;
            break;
        }
    }
    if (colon <= 0 || line.size() - colon - 1 < shortestCondensed)
        return QByteArray();
    const QByteArray text = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\n" + line + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    CIcalComponentPtr parsed(icalparser_parse_string(text.constData()));
    icalcomponent *todo = parsed ? icalcomponent_get_first_component(parsed.get(), ICAL_VTODO_COMPONENT) : nullptr;
    icalproperty *property = todo ? icalcomponent_get_first_property(todo, ICAL_ANY_PROPERTY) : nullptr;
    icalvalue *value = property ? icalproperty_get_value(property) : nullptr;
    if (!value || icalvalue_isa(value) != ICAL_TEXT_VALUE || holdsErrors(todo))
        return QByteArray();
    return line.left(colon + 1) + digestOf(QByteArray(icalvalue_get_text(value)));
}

/// The name of the placeholder property of condensed(); its value names
/// what it stands for.
constexpr QByteArrayView rowMark = "X-PLENVO-ROW";

bool isPlaceholder(icalproperty *property)
{
    const char *name = icalproperty_isa(property) == ICAL_X_PROPERTY ? icalproperty_get_x_name(property) : nullptr;
    return name && rowMark == QByteArrayView(name);
}

/// The properties ours (the row's) writes in the place of the placeholder
/// what: none when the row holds none. A parent link stands for the link
/// to the project the task was in ("RELATED-TO <id>"): ours holds it, or,
/// where this writing links no projects, the UID of that project while the
/// task is still in it.
QList<icalproperty *> rowProperties(icalcomponent *ours, const QByteArray &what, const Defaults &defaults)
{
    static const QHash<QByteArray, icalproperty_kind> kinds{
        {"DTSTAMP", ICAL_DTSTAMP_PROPERTY},
        {"SUMMARY", ICAL_SUMMARY_PROPERTY},
        {"DESCRIPTION", ICAL_DESCRIPTION_PROPERTY},
        {"PRIORITY", ICAL_PRIORITY_PROPERTY},
        {"DUE", ICAL_DUE_PROPERTY},
        {"CATEGORIES", ICAL_CATEGORIES_PROPERTY},
    };
    QList<icalproperty *> made;
    const auto kind = kinds.constFind(what);
    if (kind != kinds.cend()) {
        if (icalproperty *mine = firstOf(ours, *kind))
            made.append(icalproperty_new_clone(mine));
        return made;
    }
    if (!what.startsWith("RELATED-TO "))
        return made;
    for (icalproperty *link = firstOf(ours, ICAL_RELATEDTO_PROPERTY); link;
         link = icalcomponent_get_next_property(ours, ICAL_RELATEDTO_PROPERTY))
        if (CIcalDraftReader::isParentLink(link))
            made.append(icalproperty_new_clone(link));
    bool isNumber = false;
    const int projectId = what.mid(11).toInt(&isNumber);
    if (made.isEmpty() && isNumber && projectId == defaults.project.id && !defaults.project.uid.isEmpty()) {
        icalproperty *link = icalproperty_new_relatedto(defaults.project.uid.toUtf8().constData());
        icalproperty_add_parameter(link, icalparameter_new_reltype(ICAL_RELTYPE_PARENT));
        made.append(link);
    }
    return made;
}

/// Puts the row's properties in the place of each placeholder of item.
void fillPlaceholders(icalcomponent *item, icalcomponent *ours, const Defaults &defaults)
{
    QList<icalproperty *> properties;
    bool holdsPlaceholder = false;
    for (icalproperty *property = firstOf(item, ICAL_ANY_PROPERTY); property;
         property = icalcomponent_get_next_property(item, ICAL_ANY_PROPERTY)) {
        properties.append(property);
        holdsPlaceholder = holdsPlaceholder || isPlaceholder(property);
    }
    if (!holdsPlaceholder)
        return;
    // libical adds at the end only: the properties go in again in order.
    for (icalproperty *property : std::as_const(properties))
        icalcomponent_remove_property(item, property);
    for (icalproperty *property : std::as_const(properties)) {
        if (!isPlaceholder(property)) {
            icalcomponent_add_property(item, property);
            continue;
        }
        const char *what = icalproperty_get_x(property);
        for (icalproperty *made : rowProperties(ours, QByteArray(what ? what : ""), defaults))
            icalcomponent_add_property(item, made);
        icalproperty_free(property);
    }
}

} // namespace

QString categoryOf(const QString &name)
{
    // CATEGORIES is a list separated by commas, which libical does not
    // escape; the project path keeps the name exactly.
    QString category = name;
    category.replace(u',', u' ').replace(u';', u' ');
    return category.trimmed().isEmpty() ? QString() : category;
}

QByteArray condensed(const QByteArray &text, const Project &project)
{
    if (text.count("BEGIN:VEVENT") + text.count("BEGIN:VTODO") != 1)
        return text;
    const QList<QByteArray> physical = text.split('\n');
    QList<Line> lines;
    QHash<QByteArray, int> counts; // of the item's own properties
    bool isTodo = false;
    bool relativeAlarm = false;
    QList<QByteArray> open;
    for (qsizetype i = 0; i < physical.size();) {
        Line line{i, i + 1, QByteArray(), false};
        while (line.next < physical.size()
               && (physical[line.next].startsWith(' ') || physical[line.next].startsWith('\t')))
            ++line.next;
        for (qsizetype j = i; j < line.next; ++j) {
            QByteArray part = physical[j];
            if (part.endsWith('\r'))
                part.chop(1);
            line.unfolded += j == i ? part : part.mid(1);
        }
        const QByteArray &unfolded = line.unfolded;
        if (unfolded.startsWith("BEGIN:"))
            open.append(unfolded.mid(6));
        else if (unfolded.startsWith("END:") && !open.isEmpty())
            open.removeLast();
        line.inItem = !open.isEmpty() && (open.last() == "VEVENT" || open.last() == "VTODO");
        isTodo = isTodo || (line.inItem && open.last() == "VTODO");
        const QByteArray name = nameOf(unfolded);
        if (line.inItem)
            ++counts[name];
        else if (!open.isEmpty() && open.last() == "VALARM" && name == "TRIGGER")
            relativeAlarm = relativeAlarm || !unfolded.startsWith("TRIGGER;VALUE=DATE-TIME:");
        lines.append(line);
        i = line.next;
    }

    // A text that counts its changes or repeats reads back what it kept:
    // placeholders stand in no such text.
    const bool rowWrites = !counts.contains("SEQUENCE") && !counts.contains("RRULE") && !counts.contains("RDATE")
        && !counts.contains("EXDATE") && !counts.contains("RECURRENCE-ID");
    const auto once = [&](const char *name) { return counts.value(name) == 1; };
    // The category and the parent link of the project the task was put in
    // go together: the row moves both.
    const QByteArray category = "CATEGORIES:" + project.category.toUtf8();
    const QByteArray parentLink = "RELATED-TO;RELTYPE=PARENT:" + project.uid.toUtf8();
    bool namesProject = rowWrites && isTodo && project.id > 0 && !project.uid.isEmpty() && !project.category.isEmpty()
        && !project.category.contains(u'\\') && once("CATEGORIES") && once("RELATED-TO");
    if (namesProject) {
        int found = 0;
        for (const Line &line : std::as_const(lines))
            found += line.inItem && (line.unfolded == category || line.unfolded == parentLink);
        namesProject = found == 2;
    }
    const auto placeholderOf = [&](const Line &line) -> QByteArray {
        const QByteArray &unfolded = line.unfolded;
        if (!rowWrites || !line.inItem)
            return QByteArray();
        if (unfolded.startsWith("DTSTAMP:") && once("DTSTAMP"))
            return "DTSTAMP";
        // A value libical leaves out (an empty one) is kept as it came.
        for (const char *name : {"SUMMARY", "DESCRIPTION"}) {
            const qsizetype length = qstrlen(name);
            if (unfolded.startsWith(name) && unfolded.size() > length + 1 && unfolded.at(length) == ':' && once(name))
                return name;
        }
        if ((unfolded == "PRIORITY:1" || unfolded == "PRIORITY:5" || unfolded == "PRIORITY:9") && once("PRIORITY"))
            return "PRIORITY";
        // A due day; an alarm counted from it reads the day it was kept with.
        if (isTodo && !relativeAlarm && once("DUE") && unfolded.startsWith("DUE;VALUE=DATE:")
            && QDate::fromString(QString::fromLatin1(unfolded.mid(15)), u"yyyyMMdd"_s).isValid())
            return "DUE";
        if (namesProject && unfolded == category)
            return "CATEGORIES";
        if (namesProject && unfolded == parentLink)
            return "RELATED-TO " + QByteArray::number(project.id);
        return QByteArray();
    };

    QByteArray result;
    result.reserve(text.size());
    for (const Line &line : std::as_const(lines)) {
        const QByteArray placeholder = placeholderOf(line);
        if (!placeholder.isEmpty()) {
            result += rowMark.toByteArray() + ':' + placeholder + "\r\n";
            continue;
        }
        if (line.inItem) {
            const QByteArray digest = digestLine(line.unfolded);
            if (!digest.isEmpty()) {
                result += digest + "\r\n";
                continue;
            }
        }
        for (qsizetype j = line.first; j < line.next; ++j)
            result += physical[j] + (j + 1 < physical.size() ? "\n" : "");
    }
    return result;
}

void addMissingZones(icalcomponent *calendar)
{
    QSet<QByteArray> named;
    QSet<QByteArray> held;
    for (icalcomponent *child = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
        if (icalcomponent_isa(child) == ICAL_VTIMEZONE_COMPONENT) {
            if (icalproperty *tzid = firstOf(child, ICAL_TZID_PROPERTY))
                held.insert(QByteArray(icalproperty_get_tzid(tzid)));
        } else {
            collectZones(child, &named);
        }
    }
    for (const QByteArray &tzid : std::as_const(named)) {
        if (held.contains(tzid))
            continue;
        CIcalComponentPtr zone = CIcalTime::zoneComponent(tzid);
        if (zone)
            icalcomponent_add_component(calendar, zone.release());
    }
}

CIcalComponentPtr parse(const QByteArray &kept)
{
    if (kept.isEmpty())
        return nullptr;
    const QByteArray text =
        kept.startsWith("BEGIN:VCALENDAR") ? kept : QByteArray("BEGIN:VCALENDAR\r\n" + kept + "END:VCALENDAR\r\n");
    CIcalComponentPtr parsed(icalparser_parse_string(text.constData()));
    // Lines libical cannot hold as they stand are kept as text (rare: read
    // again only then).
    if (parsed && holdsErrors(parsed.get()))
        parsed.reset(icalparser_parse_string(protectLines(text).constData()));
    if (!parsed || icalcomponent_isa(parsed.get()) != ICAL_VCALENDAR_COMPONENT)
        return nullptr;
    return parsed;
}

icalcomponent *itemIn(icalcomponent *calendar, icalcomponent_kind kind, bool withRecurrence)
{
    for (icalcomponent *child = icalcomponent_get_first_component(calendar, kind); child;
         child = icalcomponent_get_next_component(calendar, kind))
        if ((firstOf(child, ICAL_RECURRENCEID_PROPERTY) != nullptr) == withRecurrence)
            return child;
    return nullptr;
}

bool merge(icalcomponent *calendar, icalcomponent *item, icalcomponent *ours, const Defaults &defaults)
{
    fillPlaceholders(item, ours, defaults);
    restoreDigest(item, ours, ICAL_SUMMARY_PROPERTY);
    restoreDigest(item, ours, ICAL_DESCRIPTION_PROPERTY);
    const Draft theirs = CIcalDraftReader::readDraft(item, calendar);
    const Draft mine = CIcalDraftReader::readDraft(ours, nullptr);
    bool changed = false;
    const auto replace = [&](bool same, std::initializer_list<icalproperty_kind> kinds) {
        if (same)
            return;
        for (const icalproperty_kind kind : kinds)
            setLike(item, ours, kind);
        changed = true;
    };
    setLike(item, ours, ICAL_UID_PROPERTY);
    setLike(item, ours, ICAL_DTSTAMP_PROPERTY);
    replace(theirs.summary == mine.summary, {ICAL_SUMMARY_PROPERTY});
    replace(theirs.description == mine.description, {ICAL_DESCRIPTION_PROPERTY});
    replace(theirs.priority == mine.priority, {ICAL_PRIORITY_PROPERTY});
    changed = mergeTimes(item, calendar, theirs, ours, mine) || changed;

    if (!mine.isEvent) {
        const bool sameStatus = theirs.status == mine.status;
        replace(sameStatus, {ICAL_STATUS_PROPERTY, ICAL_COMPLETED_PROPERTY, ICAL_PERCENTCOMPLETE_PROPERTY});
        if (!sameStatus)
            setX(item, ours, "X-PLENVO-STATUS", true);
        const QString project = theirs.projectPath.isEmpty() ? defaults.projectPath : theirs.projectPath;
        // The item moved when neither its project's path nor its parent
        // link is the one its text names.
        const bool sameProject =
            project == mine.projectPath || (!theirs.parentUid.isEmpty() && theirs.parentUid == mine.parentUid);
        if (!sameProject) {
            setParentLinks(item, ours);
            icalproperty *category = firstOf(item, ICAL_CATEGORIES_PROPERTY);
            icalproperty *ourCategory = firstOf(ours, ICAL_CATEGORIES_PROPERTY);
            // The first category names the project; the others stay.
            if (category && ourCategory) {
                icalproperty_set_categories(category, icalproperty_get_categories(ourCategory));
            } else if (category) {
                icalcomponent_remove_property(item, category);
                icalproperty_free(category);
            } else if (ourCategory) {
                icalcomponent_add_property(item, icalproperty_new_clone(ourCategory));
            }
            setX(item, ours, "X-PLENVO-PROJECT", true);
            changed = true;
        } else {
            setX(item, ours, "X-PLENVO-PROJECT", false);
        }
    }
    changed = mergeUser(item, theirs, ours, mine, defaults) || changed;
    changed = mergeAlarm(item, calendar, theirs, ours, mine) || changed;
    // Without a state told by the row, the other program's stands as it is.
    if (CIcalAlarmAck::tellsState(ours)) {
        QDateTime keptMoment;
        QDateTime ourMoment;
        changed = CIcalAlarmAck::merge(item, readAlarm(item, theirs, calendar, &keptMoment), ours,
                                       readAlarm(ours, mine, nullptr, &ourMoment))
            || changed;
    }
    // This program's bookkeeping follows the row where the text holds it.
    for (const char *name : {"X-PLENVO-NUMBER", "X-PLENVO-CHANGED", "X-PLENVO-DAYS-BEFORE", "X-PLENVO-LAST-COPY"})
        setX(item, ours, name, false);
    setX(item, ours, "X-PLENVO-LOG", true);
    setX(item, ours, "X-PLENVO-REPEAT", true);

    if (changed)
        countSequence(item);
    return changed;
}

bool mergeProject(icalcomponent *calendar, icalcomponent *item, icalcomponent *ours, const Defaults &defaults)
{
    fillPlaceholders(item, ours, defaults);
    restoreDigest(item, ours, ICAL_SUMMARY_PROPERTY);
    const Draft theirs = CIcalDraftReader::readDraft(item, calendar);
    const Draft mine = CIcalDraftReader::readDraft(ours, nullptr);
    setLike(item, ours, ICAL_UID_PROPERTY);
    setLike(item, ours, ICAL_DTSTAMP_PROPERTY);
    bool changed = false;
    if (theirs.summary != mine.summary) {
        setLike(item, ours, ICAL_SUMMARY_PROPERTY);
        changed = true;
    }
    // A project here without a parent never had one here: a link of theirs
    // names an item this file does not know, and stays.
    if (!mine.parentUid.isEmpty() && theirs.parentUid != mine.parentUid) {
        setParentLinks(item, ours);
        changed = true;
    }
    setX(item, ours, "X-PLENVO-PROJECT", false);
    if (changed)
        countSequence(item);
    return changed;
}

} // namespace CIcalKeptText
