/*
 * Turns one VTODO or VEVENT of a parsed calendar into a prepared import record: the kind of item
 * it becomes, a draft of its values, its repetition and the counts of what was left out. prepare()
 * drives this: classify() picks the kind, read() fills the draft, and expand() lists single
 * occurrences where mapsToRule() finds that the repetition does not fit one rule. recurrenceKey()
 * gives moments a comparable text form, shared by exclusions, duplicates and changed occurrences.
 * libical keeps the position of a property walk in the component itself, so a loop over a
 * component's properties must not start another walk over the same component.
 */
#include "cicaldraftreader.h"

#include "cicalalarmack.h"
#include "cicalattendee.h"
#include "cicaltime.h"
#include "core/cclock.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A rule that makes no occurrence after this many steps is given up.
constexpr int mostRecurrenceSteps = 200000;

// Folds the iCalendar scale into three levels: 4 gives 1, 5 gives 2, 6 gives 3. A number outside 0
// to 9 also ends up at 2.
int plenvoPriority(int icalPriority)
{
    if (icalPriority >= 1 && icalPriority <= 4)
        return 1;
    if (icalPriority >= 6 && icalPriority <= 9)
        return 3;
    return 2; // 5, and 0 (undefined)
}

} // namespace

// A RELATED-TO without RELTYPE is a parent link because PARENT is the standard's default; CHILD
// and SIBLING links are refused.
bool CIcalDraftReader::isParentLink(icalproperty *property)
{
    icalparameter *type = icalproperty_get_first_parameter(property, ICAL_RELTYPE_PARAMETER);
    return !type || icalparameter_get_reltype(type) == ICAL_RELTYPE_PARENT;
}

// The first parent link with a non-empty UID wins. The result is a null string when there is none.
QString CIcalDraftReader::parentUidOf(icalcomponent *component)
{
    for (icalproperty *link = icalcomponent_get_first_property(component, ICAL_RELATEDTO_PROPERTY); link;
         link = icalcomponent_get_next_property(component, ICAL_RELATEDTO_PROPERTY)) {
        const char *uid = icalproperty_get_relatedto(link);
        if (isParentLink(link) && uid && *uid)
            return QString::fromUtf8(uid).trimmed();
    }
    return QString();
}

namespace {

/// Properties the mapping reads, or that only describe the component's
/// history; every other property is skipped and counted.
bool isMapped(icalproperty *property)
{
    switch (icalproperty_isa(property)) {
    case ICAL_UID_PROPERTY:
    case ICAL_DTSTAMP_PROPERTY:
    case ICAL_SUMMARY_PROPERTY:
    case ICAL_DESCRIPTION_PROPERTY:
    case ICAL_PRIORITY_PROPERTY:
    case ICAL_DUE_PROPERTY:
    case ICAL_DTSTART_PROPERTY:
    case ICAL_DTEND_PROPERTY:
    case ICAL_DURATION_PROPERTY:
    case ICAL_STATUS_PROPERTY:
    case ICAL_COMPLETED_PROPERTY:
    case ICAL_PERCENTCOMPLETE_PROPERTY:
    case ICAL_CATEGORIES_PROPERTY:
    case ICAL_RRULE_PROPERTY:
    case ICAL_RDATE_PROPERTY:
    case ICAL_EXDATE_PROPERTY:
    case ICAL_RECURRENCEID_PROPERTY:
    case ICAL_CREATED_PROPERTY:
    case ICAL_LASTMODIFIED_PROPERTY:
    case ICAL_SEQUENCE_PROPERTY:
        return true;
    // Only links that parentUidOf() could use count as mapped; the other relations are reported as
    // skipped.
    case ICAL_RELATEDTO_PROPERTY:
        return CIcalDraftReader::isParentLink(property);
    case ICAL_ATTENDEE_PROPERTY:
        return CIcalAttendees::isOwn(property);
    // The prefix alone decides, without regard to case, so an X-PLENVO- property that
    // readPlenvoProperties() does not know is not counted as skipped either.
    case ICAL_X_PROPERTY: {
        const char *name = icalproperty_get_x_name(property);
        return name && qstrnicmp(name, "X-PLENVO-", 9) == 0;
    }
    default:
        return false;
    }
}

/// The name a skipped property is reported by: for one libical could not
/// read, the name its message gives.
QString nameOf(icalproperty *property)
{
    // libical replaces a property it cannot parse by an X-LIC-ERROR one, so the real name survives
    // only in the message: "No value for LOCATION property" gives LOCATION. A message that fits
    // none of the patterns is reported as "?", which keeps the count complete.
    if (icalproperty_isa(property) == ICAL_XLICERROR_PROPERTY) {
        static const QRegularExpression named(u"(?:for property |No value for |property name: )([A-Za-z0-9-]+)"_s);
        const QRegularExpressionMatch match = named.match(QString::fromUtf8(icalproperty_get_xlicerror(property)));
        const QString name = match.hasMatch() ? match.captured(1) : u"?"_s;
        return name == u"X"_s ? u"X-"_s : name;
    }
    if (icalproperty_isa(property) == ICAL_X_PROPERTY)
        return QString::fromUtf8(icalproperty_get_x_name(property));
    return QString::fromLatin1(icalproperty_get_property_name(property));
}

/// Whether property is libical's message about a property it kept (a
/// parameter it does not know), which is counted as that property.
bool isMessageOnly(icalproperty *property)
{
    // Only the first 18 characters, the length of the quoted text, are compared, as the rest of
    // the message varies. Without this test one property could be counted twice, once for itself
    // and once for its message.
    return icalproperty_isa(property) == ICAL_XLICERROR_PROPERTY
        && qstrncmp(icalproperty_get_xlicerror(property), "Invalid VALUE type", 18) == 0;
}

/// The unit and amount of the event dialog for an alarm offset before the
/// start: false when the offset is not a whole number of one unit before.
bool intervalOf(const icaldurationtype &offset, int *unit, int *amount)
{
    // An offset after the start has no form in the dialog. On a false return unit and amount are
    // left untouched, so the caller must set them beforehand.
    if (!offset.is_neg)
        return false;
    // A duration before the start converts to a negative number, so the minus makes it positive.
    // Zero and offsets with odd seconds, such as 90 seconds, are refused.
    const int seconds = -icaldurationtype_as_int(offset);
    if (seconds <= 0 || seconds % 60)
        return false;
    const int minutes = seconds / 60;
    // Ordered from weeks down to minutes, so that the first unit that divides the offset is the
    // largest. The final entry of 1 divides every whole number of minutes.
    const struct {
        int unit;
        int minutes;
    } units[] = {{3, 7 * 24 * 60}, {2, 24 * 60}, {1, 60}, {0, 1}};
    // The unit written in the component when it has only one, else the
    // largest that divides the offset.
    const int written = (offset.weeks ? 1 : 0) + (offset.days ? 1 : 0) + (offset.hours ? 1 : 0)
        + (offset.minutes ? 1 : 0) + (offset.seconds ? 1 : 0);
    // Keeps the unit as written: -PT90M gives 90 minutes and -PT120M stays 120 minutes instead of
    // becoming 2 hours. An offset written in seconds alone goes to the search below, where -PT120S
    // becomes 2 minutes.
    if (written == 1 && !offset.seconds) {
        *unit = offset.weeks ? 3 : offset.days ? 2 : offset.hours ? 1 : 0;
        *amount = int(offset.weeks       ? offset.weeks
                          : offset.days  ? offset.days
                          : offset.hours ? offset.hours
                                         : offset.minutes);
        return true;
    }
    // Mixed offsets come here: -PT1H30M is 90 minutes, which 10080, 1440 and 60 do not divide, so
    // it gives unit 0 and amount 90. -P1DT24H is 2880 minutes and gives unit 2 and amount 2.
    for (const auto &candidate : units) {
        if (minutes % candidate.minutes == 0) {
            *unit = candidate.unit;
            *amount = minutes / candidate.minutes;
            return true;
        }
    }
    return false;
}

/// The X-PLENVO- properties of component into draft, one pass over its X-
/// properties (the first of each name counts); *marked when its status is MARKED.
template<typename Draft>
void readPlenvoProperties(icalcomponent *component, Draft &draft, bool *marked)
{
    QString status;
    QString number;
    QString kind;
    // Text values go straight into the draft; STATUS, NUMBER and KIND go to locals first because
    // they are converted after the loop.
    const struct {
        const char *name;
        QString *value;
    } fields[] = {{"USER", &draft.nickname}, {"USER-NAME", &draft.userName},     {"PROJECT", &draft.projectPath},
                  {"STATUS", &status},       {"CHANGED", &draft.changed},        {"NUMBER", &number},
                  {"LOG", &draft.logDay},    {"DAYS-BEFORE", &draft.daysBefore}, {"LAST-COPY", &draft.lastCopy},
                  {"KIND", &kind},           {"REPEAT", &draft.repeat}};
    for (icalproperty *property = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
        const char *name = icalproperty_get_x_name(property);
        if (!name || qstrnicmp(name, "X-PLENVO-", 9) != 0)
            continue;
        for (const auto &field : fields) {
            // The 9 skips the prefix "X-PLENVO-" checked above. The whole remainder must match, so
            // USER does not catch USER-NAME.
            if (qstricmp(name + 9, field.name) == 0) {
                // A null string means that the property has not been met yet. Testing isEmpty()
                // instead would let a later property replace a first one that was present but
                // empty.
                if (field.value->isNull()) {
                    const char *value = icalproperty_get_x(property);
                    *field.value = QString::fromUtf8(value ? value : "");
                }
                break;
            }
        }
    }
    *marked = status.compare(u"MARKED"_s, Qt::CaseInsensitive) == 0;
    // A missing or non-numeric NUMBER becomes 0.
    draft.number = number.toInt();
    draft.markedProject = kind.compare(u"PROJECT"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

// Gives a moment as text so that the same instant written in different zones compares equal. A
// date gives "20240305"; 09:00 on that day in a zone one hour ahead of UTC gives
// "20240305T080000Z".
QString CIcalDraftReader::recurrenceKey(const icaltimetype &value, icalproperty *property, icalcomponent *calendar)
{
    if (value.is_date)
        return QString::asprintf("%04d%02d%02d", value.year, value.month, value.day);
    icaltimezone *zone =
        icaltime_is_utc(value) ? icaltimezone_get_utc_timezone() : CIcalTime::zoneOf(property, calendar);
    // With no zone to convert from, the digits are kept as written and without the Z, so such a
    // key never equals one converted to UTC.
    if (!zone)
        return QString::asprintf("%04d%02d%02dT%02d%02d%02d", value.year, value.month, value.day, value.hour,
                                 value.minute, value.second);
    // The digits are to be taken as clock time in the zone passed to the conversion, so the
    // value's own zone is cleared from the copy.
    icaltimetype wall = value;
    wall.zone = nullptr;
    const icaltimetype utc =
        icaltime_from_timet_with_zone(icaltime_as_timet_with_zone(wall, zone), 0, icaltimezone_get_utc_timezone());
    return QString::asprintf("%04d%02d%02dT%02d%02d%02dZ", utc.year, utc.month, utc.day, utc.hour, utc.minute,
                             utc.second);
}

// Reads the values of component into a draft and, when report is given, counts what the mapping
// leaves out. The order matters: the X-PLENVO- properties come before the attendees and categories
// that stand in for them, and start and due come before the alarms measured from them.
CIcalDraftReader::Draft CIcalDraftReader::read(icalcomponent *component, icalcomponent *calendar,
                                               CIcalApplyReport *report)
{
    Draft draft;
    draft.isEvent = icalcomponent_isa(component) == ICAL_VEVENT_COMPONENT;
    draft.uid = icalPropertyText(component, ICAL_UID_PROPERTY);
    draft.summary = icalPropertyText(component, ICAL_SUMMARY_PROPERTY);
    draft.description = icalPropertyText(component, ICAL_DESCRIPTION_PROPERTY);
    if (icalproperty *priority = icalcomponent_get_first_property(component, ICAL_PRIORITY_PROPERTY))
        draft.priority = plenvoPriority(icalproperty_get_priority(priority));

    bool marked = false;
    readPlenvoProperties(component, draft, &marked);
    draft.attendees = CIcalAttendees::read(component);
    // A text that lost X-PLENVO-USER on its way still names its user by
    // the attendee this program wrote.
    if (draft.nickname.isEmpty()) {
        for (const CIcalAttendee &attendee : std::as_const(draft.attendees)) {
            // The name is taken from the same attendee as the nickname, so that the two belong to
            // one user, even where X-PLENVO-USER-NAME had given another name.
            if (!attendee.nickname.isEmpty()) {
                draft.nickname = attendee.nickname;
                draft.userName = attendee.name;
                break;
            }
        }
    }
    draft.parentUid = parentUidOf(component);
    if (draft.projectPath.isEmpty()) {
        // Stands in for a missing X-PLENVO-PROJECT. Only the first CATEGORIES property is used;
        // further ones are not reported, since isMapped() accepts the property by its kind.
        if (icalproperty *category = icalcomponent_get_first_property(component, ICAL_CATEGORIES_PROPERTY)) {
            const char *name = icalproperty_get_categories(category);
            draft.projectPath = QString::fromUtf8(name ? name : "").trimmed();
        }
    }

    if (icalproperty *start = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY))
        draft.start = CIcalTime::read(icalproperty_get_dtstart(start), start, calendar);
    if (icalproperty *due = icalcomponent_get_first_property(component, ICAL_DUE_PROPERTY))
        draft.due = CIcalTime::read(icalproperty_get_due(due), due, calendar);
    else if (icalproperty *end = icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY))
        draft.due = CIcalTime::read(icalproperty_get_dtend(end), end, calendar);
    // One unknown zone on either side is enough; prepare() turns the flag into a single note.
    draft.zoneUnknown = draft.start.zoneUnknown || draft.due.zoneUnknown;
    // The length is in seconds. All-day events count whole days of 24 hours, so a clock change in
    // between does not alter them: 4 March to 6 March gives 2 days, or 172800. DURATION is read
    // only when there is no valid end.
    if (draft.isEvent && draft.start.valid) {
        if (draft.due.valid)
            draft.length = draft.start.isDate ? draft.start.local.date().daysTo(draft.due.local.date()) * 24 * 3600
                                              : draft.start.local.secsTo(draft.due.local);
        else if (icalproperty *duration = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY))
            draft.length = icaldurationtype_as_int(icalproperty_get_duration(duration));
        // An end before the start, or a negative duration, becomes length 0.
        draft.length = std::max<qint64>(draft.length, 0);
    }

    icalproperty *status = icalcomponent_get_first_property(component, ICAL_STATUS_PROPERTY);
    icalproperty *completed = icalcomponent_get_first_property(component, ICAL_COMPLETED_PROPERTY);
    const icalproperty_status state = status ? icalproperty_get_status(status) : ICAL_STATUS_NONE;
    // COMPLETED beside another STATUS (NEEDS-ACTION, IN-PROCESS) is the
    // history of a todo started again; without a STATUS, COMPLETED and
    // PERCENT-COMPLETE:100 tell it is done.
    icalproperty *percent = icalcomponent_get_first_property(component, ICAL_PERCENTCOMPLETE_PROPERTY);
    const bool allDone = percent && icalproperty_get_percentcomplete(percent) >= 100;
    // CANCELLED is treated as done too. With STATUS:IN-PROCESS, a PERCENT-COMPLETE of 100 does not
    // close the item, because the percentage counts only where no STATUS is given.
    if (state == ICAL_STATUS_COMPLETED || state == ICAL_STATUS_CANCELLED
        || (state == ICAL_STATUS_NONE && (completed || allDone)))
        draft.status = 2;
    // Must come after the test above: a marked item is often completed as well, and 3 has to win
    // over 2.
    if (marked)
        draft.status = 3;
    // Kept whatever the status says, so an item started again still carries its earlier completion
    // time.
    if (completed)
        draft.completed = CIcalTime::read(icalproperty_get_completed(completed), completed, calendar).local;
    draft.isLog = !draft.isEvent && !draft.logDay.isNull();

    // Plenvo holds one alarm an item: the earliest is kept (the first when
    // none has a moment), the others are counted as skipped.
    int alarms = 0;
    QDateTime earliest;
    icalcomponent *chosenAlarm = nullptr;
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        // Only a VALARM can supply a trigger. Other children, and a VALARM without TRIGGER, leave
        // it null and are counted as skipped components below.
        icalproperty *trigger = icalcomponent_isa(child) == ICAL_VALARM_COMPONENT
            ? icalcomponent_get_first_property(child, ICAL_TRIGGER_PROPERTY)
            : nullptr;
        // A VALARM that puts another off tells that alarm's state.
        if (trigger && CIcalAlarmAck::isSnooze(child))
            continue;
        if (!trigger) {
            if (report) {
                ++report->skippedComponents;
                ++report->skippedNames[QString::fromLatin1(icalcomponent_kind_to_string(icalcomponent_isa(child)))];
            }
            continue;
        }
        ++alarms;
        const icaltriggertype when = icalproperty_get_trigger(trigger);
        // A TRIGGER holds either a moment or a duration; a null time means that the duration is
        // the one in use.
        const bool absolute = !icaltime_is_null_time(when.time);
        QDateTime moment;
        bool fromEnd = false;
        if (absolute) {
            moment = CIcalTime::read(when.time, trigger, calendar).local;
        } else {
            icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
            fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
            const CIcalTime::Read &base = (fromEnd && draft.due.valid) || !draft.start.valid ? draft.due : draft.start;
            if (base.valid)
                moment = base.local.addSecs(icaldurationtype_as_int(when.duration));
        }
        // An alarm without a moment never replaces another, while one with a moment replaces a
        // first alarm that had none. For alarms with no moment, 10:00 and 09:00, the choice moves
        // from the first to the second to the third.
        const bool earlier = moment.isValid() && (!earliest.isValid() || moment < earliest);
        if (draft.hasAlarm && !earlier)
            continue;
        chosenAlarm = child;
        draft.hasAlarm = true;
        draft.alarmAbsolute = absolute;
        draft.alarmMoment = absolute ? moment : QDateTime();
        draft.alarmOffset = absolute ? 0 : icaldurationtype_as_int(when.duration);
        draft.alarmFromEnd = fromEnd;
        // Clears what an alarm chosen earlier in the loop may have left.
        draft.alarmUnit = draft.alarmAmount = 0;
        // Unit and amount stay 0 for absolute alarms, for those measured from the end and for
        // offsets intervalOf() refuses. An offset of -PT90S is then still held exactly, as -90 in
        // alarmOffset.
        if (!absolute && !fromEnd && !intervalOf(when.duration, &draft.alarmUnit, &draft.alarmAmount))
            draft.alarmUnit = draft.alarmAmount = 0;
        if (moment.isValid())
            earliest = moment;
    }
    // Snooze alarms never reached the counter, so three real alarms and one snooze report 2
    // skipped.
    if (report && alarms > 1)
        report->skippedAlarms += alarms - 1;
    if (chosenAlarm) {
        // Asked only after the loop, when the choice is final, so the state belongs to the alarm
        // that is kept.
        const CIcalAlarmAck::Told told = CIcalAlarmAck::read(component, chosenAlarm, calendar);
        draft.alarmAcknowledged = told.acknowledged;
        draft.alarmSnoozed = told.snoozed;
    }

    // Each instance counts: a property that occurs three times adds 3 to the total and to its
    // name.
    if (report) {
        for (icalproperty *property = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); property;
             property = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY))
            if (!isMapped(property) && !isMessageOnly(property)) {
                ++report->skippedProperties;
                ++report->skippedNames[nameOf(property)];
            }
    }
    return draft;
}

// The null report means that nothing is counted, so the draft can be read as often as needed.
CIcalDraftReader::Draft CIcalDraftReader::readDraft(icalcomponent *component, icalcomponent *calendar)
{
    return read(component, calendar, nullptr);
}

// Gives the rule outside an import, with a window of one year from today that only serves the time
// zone test of mapsToRule(). The result is empty for a component without RRULE and for a
// repetition that one rule cannot express.
std::optional<CIcalDraftReader::Rule> CIcalDraftReader::ruleOf(icalcomponent *component, icalcomponent *calendar)
{
    Options options;
    options.windowFrom = CClock::today();
    options.windowUntil = options.windowFrom.addMonths(12);
    Rule rule;
    if (!icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY)
        || !mapsToRule(component, calendar, read(component, calendar, nullptr), options, &rule))
        return std::nullopt;
    return rule;
}

// Accepts a repetition only if one rule expresses all of it: exactly one RRULE, no added or
// excluded dates, and a valid start. rule may be null, and it is written only when the result is
// true.
bool CIcalDraftReader::mapsToRule(icalcomponent *component, icalcomponent *calendar, const Draft &draft,
                                  const Options &options, Rule *rule)
{
    if (icalcomponent_count_properties(component, ICAL_RRULE_PROPERTY) != 1
        || icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY)
        || icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY) || !draft.start.valid)
        return false;
    icalproperty *startProperty = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
    const icalrecurrencetype recurrence =
        icalproperty_get_rrule(icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY));
    // The rule filled below has no place for an interval or an end, so "every 2 weeks", COUNT and
    // UNTIL are refused and end up as single occurrences.
    if (recurrence.interval > 1 || recurrence.count || !icaltime_is_null_time(recurrence.until))
        return false;
    // libical's BY arrays have a fixed size and mark the end of their values with
    // ICAL_RECURRENCE_ARRAY_MAX; the size check covers a full array.
    const auto count = [](const short *values, int size) {
        int n = 0;
        while (n < size && values[n] != ICAL_RECURRENCE_ARRAY_MAX)
            ++n;
        return n;
    };
    if (count(recurrence.by_second, ICAL_BY_SECOND_SIZE) || count(recurrence.by_minute, ICAL_BY_MINUTE_SIZE)
        || count(recurrence.by_hour, ICAL_BY_HOUR_SIZE) || count(recurrence.by_year_day, ICAL_BY_YEARDAY_SIZE)
        || count(recurrence.by_week_no, ICAL_BY_WEEKNO_SIZE) || count(recurrence.by_set_pos, ICAL_BY_SETPOS_SIZE))
        return false;
    const int days = count(recurrence.by_day, ICAL_BY_DAY_SIZE);
    const int monthDays = count(recurrence.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const int months = count(recurrence.by_month, ICAL_BY_MONTH_SIZE);

    // The rule starts on the first occurrence, in the zone it was written in.
    const icaltimetype written = icalproperty_get_dtstart(startProperty);
    const QDate first(written.year, written.month, written.day);
    // Qt counts Monday as 1 and Sunday as 7: Wednesday 3 becomes 4, and Sunday 7 becomes 1.
    const int weekday = first.dayOfWeek() % 7 + 1; // libical: Sunday = 1
    Rule mapped;
    switch (recurrence.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (days || monthDays || months)
            return false;
        mapped.periodicity = 0;
        break;
    case ICAL_WEEKLY_RECURRENCE:
        // BYDAY may only repeat the weekday of the start; MO,WE needs two rules and is refused.
        // libical packs a position as 8 times the position plus the weekday, so 1MO is 10 and
        // differs from a plain Monday, 2.
        if (monthDays || months || days > 1
            || (days == 1 && recurrence.by_day[0] != weekday)) // also refuses a position (1MO)
            return false;
        mapped.periodicity = 1;
        // Counted from Monday as 0 to Sunday as 6, unlike libical's weekday above.
        mapped.param1 = first.dayOfWeek() - 1;
        break;
    case ICAL_MONTHLY_RECURRENCE:
        // Days 29 to 31 are missing from some months, where an RRULE makes no occurrence, so they
        // are not mapped. A BYMONTHDAY counted from the end, such as -1, fails the comparison with
        // the start's day.
        if (days || months || monthDays > 1 || (monthDays == 1 && recurrence.by_month_day[0] != first.day())
            || first.day() > 28)
            return false;
        mapped.periodicity = 2;
        mapped.param1 = first.day();
        break;
    case ICAL_YEARLY_RECURRENCE:
        if (days || monthDays > 1 || months > 1 || (monthDays == 1 && recurrence.by_month_day[0] != first.day())
            || (months == 1 && recurrence.by_month[0] != first.month()))
            return false;
        // The day counts from 1 but the month from 0: a start on 5 March gives param1 5 and param2
        // 2.
        mapped.periodicity = 3;
        mapped.param1 = first.day();
        mapped.param2 = first.month() - 1;
        break;
    default:
        return false;
    }
    if (!written.is_date && !icaltime_is_utc(written)) {
        // A time in another zone is at a fixed local time only where both
        // zones change their clocks together: check the year ahead.
        icaltimezone *zone = CIcalTime::zoneOf(startProperty, calendar);
        if (zone && zone != CIcalTime::localZone()) {
            const QDate from = qMax(first, options.windowFrom);
            // Probes 13 dates a month apart at the written clock time, from the later of the first
            // day and the window's start. Each must give the same local time on the same day. A
            // start at 23:30 that falls on the next day locally is refused, since the weekday or
            // day taken from the written date would then be wrong.
            for (int month = 0; month <= 12; ++month) {
                icaltimetype probe = written;
                const QDate day = from.addMonths(month);
                probe.year = day.year();
                probe.month = day.month();
                probe.day = day.day();
                probe.zone = nullptr;
                const QDateTime local =
                    QDateTime::fromSecsSinceEpoch(qint64(icaltime_as_timet_with_zone(probe, zone))).toLocalTime();
                if (local.time() != draft.start.local.time() || local.date() != day)
                    return false;
            }
        }
    } else if (icaltime_is_utc(written) && !written.is_date) {
        // The reverse test for UTC: the local time is held fixed and its UTC time must not move.
        // Where 09:00 is 08:00 UTC in winter and 07:00 UTC in summer, the rule is refused.
        const QDateTime probe = draft.start.local;
        for (int month = 0; month <= 12; ++month)
            if (probe.addMonths(month).toUTC().time() != probe.toUTC().time())
                return false;
        // The parameters come from the UTC date, so they hold only if the local date is the same.
        if (draft.start.local.date() != first)
            return false;
    }
    if (rule)
        *rule = mapped;
    return true;
}

CIcalPreview::What CIcalDraftReader::classify(icalcomponent *component, icalcomponent *calendar, const Options &options,
                                              Rule *rule)
{
    const icalcomponent_kind kind = icalcomponent_isa(component);
    if (kind != ICAL_VTODO_COMPONENT && kind != ICAL_VEVENT_COMPONENT)
        return CIcalPreview::Skipped;
    const bool isEvent = kind == ICAL_VEVENT_COMPONENT;
    if (!isEvent && !icalXText(component, "X-PLENVO-LOG").isNull())
        return CIcalPreview::LogTask;
    if (!isEvent && !icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)
        && !icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY)
        && (icalXText(component, "X-PLENVO-KIND").compare(u"PROJECT"_s, Qt::CaseInsensitive) == 0
            || options.parentUids.contains(icalPropertyText(component, ICAL_UID_PROPERTY))))
        return CIcalPreview::Project;
    // A component with RECURRENCE-ID stands for a single occurrence and is therefore never treated
    // as a repetition itself.
    if (!icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)
        && (icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY)
            || icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY))) {
        // Read without a report, because prepare() reads the component again and counts then;
        // counting here would double the figures.
        const Draft draft = read(component, calendar, nullptr);
        if (mapsToRule(component, calendar, draft, options, rule))
            return isEvent ? CIcalPreview::PeriodicEvent : CIcalPreview::PeriodicTodo;
        return CIcalPreview::Occurrences;
    }
    return isEvent ? CIcalPreview::Event : CIcalPreview::Task;
}

// Lists the occurrences inside the window from RRULE and RDATE, less those of EXDATE.
// prepared.draft must be filled already, as its start decides whether there is anything to list.
void CIcalDraftReader::expand(icalcomponent *component, icalcomponent *calendar, const Options &options,
                              CIcalPrepared &prepared)
{
    const Draft &draft = prepared.draft;
    icalproperty *startProperty = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
    prepared.hasStart = startProperty && draft.start.valid;
    if (!prepared.hasStart)
        return;
    const icaltimetype start = icalproperty_get_dtstart(startProperty);

    QSet<QString> excluded;
    QSet<QDate> excludedDays;
    for (icalproperty *exdate = icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY); exdate;
         exdate = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype value = icalproperty_get_exdate(exdate);
        // An EXDATE with only a date removes every occurrence of that day, by the date as written.
        // One with a time goes through the key, so 08:00 UTC also removes 09:00 written in a zone
        // one hour ahead.
        if (value.is_date)
            excludedDays.insert(QDate(value.year, value.month, value.day));
        else
            excluded.insert(recurrenceKey(value, exdate, calendar));
    }

    QList<icaltimetype> moments;
    bool cut = false;
    const auto take = [&](icaltimetype value) {
        const CIcalTime::Read local = CIcalTime::read(value, startProperty, calendar);
        if (!local.valid)
            return;
        const QDate day = local.local.date();
        // The window is half open and judged by the local day: with windowUntil on 1 June, 31 May
        // is kept and 1 June is not.
        if (day < options.windowFrom || day >= options.windowUntil)
            return;
        if (excludedDays.contains(QDate(value.year, value.month, value.day))
            || excluded.contains(recurrenceKey(value, startProperty, calendar)))
            return;
        // Checked after the window and the exclusions, so dropped moments do not use up the limit,
        // and cut is set only when a further wanted moment really exists.
        if (moments.size() >= mostOccurrences) {
            cut = true;
            return;
        }
        moments.append(value);
    };

    const QDate lastDay = options.windowUntil;
    for (icalproperty *rrule = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY); rrule;
         rrule = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype recurrence = icalproperty_get_rrule(rrule);
        icalrecur_iterator *it = icalrecur_iterator_new(recurrence, start);
        if (!it)
            continue;
        // Jumps close to the window so that an old daily rule is not stepped through from its
        // start. With COUNT the steps must run from the first occurrence, or the rule would end
        // too late.
        if (!recurrence.count && options.windowFrom > draft.start.local.date()) {
            icaltimetype from = start;
            from.year = options.windowFrom.year();
            from.month = options.windowFrom.month();
            from.day = options.windowFrom.day();
            // The window is in local days and the rule in its own zone, so the walk begins two
            // days early; take() drops what lies before the window.
            from = icaltime_add(from, icaldurationtype_from_int(-2 * 24 * 3600)); // zone slack
            icalrecur_iterator_set_start(it, from);
        }
        for (int step = 0; step < mostRecurrenceSteps && !cut; ++step) {
            const icaltimetype next = icalrecur_iterator_next(it);
            // A null time means that the rule has ended. The two days beyond the window allow for
            // the zone difference here too; an endless rule normally stops by this test.
            if (icaltime_is_null_time(next) || QDate(next.year, next.month, next.day) > lastDay.addDays(2))
                break;
            take(next);
        }
        // The iterator belongs to this loop; leaving the steps by break still comes through here,
        // so it is freed for each rule.
        icalrecur_iterator_free(it);
    }
    for (icalproperty *rdate = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY); rdate;
         rdate = icalcomponent_get_next_property(component, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
        // An RDATE holds either a moment or a period; of a period only the start counts.
        take(icaltime_is_null_time(value.time) ? value.period.start : value.time);
    }
    if (!icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY))
        take(start); // RDATE alone: the start is an occurrence too

    QSet<QString> done;
    // The same moment may come from two rules or from a rule and an RDATE, and is kept once. The
    // list stays in the order found, with RDATE moments after those of the rules, not sorted by
    // time.
    for (const icaltimetype &value : std::as_const(moments)) {
        const QString key = recurrenceKey(value, startProperty, calendar);
        if (done.contains(key))
            continue;
        done.insert(key);
        prepared.occurrences.append({key, CIcalTime::read(value, startProperty, calendar)});
    }
    // Tells the caller that the list stops at the limit and is not complete.
    prepared.occurrencesCut = cut;
}

// Produces the full record for one component without writing anything to the database; what was
// left out is gathered in prepared.counted.
CIcalPrepared CIcalDraftReader::prepare(icalcomponent *component, icalcomponent *calendar, const Options &options)
{
    CIcalPrepared prepared;
    prepared.what = classify(component, calendar, options, &prepared.rule);
    // Only the name of the component's kind is recorded here; the draft keeps its initial values
    // and must not be taken for an item.
    if (prepared.what == CIcalPreview::Skipped) {
        ++prepared.counted
              .skippedNames[QString::fromLatin1(icalcomponent_kind_to_string(icalcomponent_isa(component)))];
        return prepared;
    }
    prepared.draft = read(component, calendar, &prepared.counted);
    if (prepared.draft.zoneUnknown)
        prepared.counted.notes.append(
            u"\"%1\": unknown time zone, times read as local"_s.arg(prepared.draft.summary.left(60)));
    // The key has the same form as those from expand(), so a changed occurrence can be matched
    // with the one it replaces, even if RECURRENCE-ID is written in another zone.
    if (icalproperty *recurrenceId = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
        prepared.changedOccurrence = true;
        prepared.recurrence = recurrenceKey(icalproperty_get_recurrenceid(recurrenceId), recurrenceId, calendar);
    } else if (prepared.what == CIcalPreview::Occurrences) {
        expand(component, calendar, options, prepared);
    }
    return prepared;
}
