/*
 * Turns the rows of a series back into one calendar object, and merges a newer object into the
 * rows. For sending, object() starts from the kept text, puts in the changed occurrences and then
 * excludes the removed ones. For receiving, capture() must run while the old text is still kept,
 * since it finds the unsent changes by comparing the rows with that text; takeIn() then follows
 * once the new series is applied. Occurrences are matched throughout by their recurrence key.
 */
#include "cicalseries.h"

#include "cicaldraftreader.h"
#include "cicalkepttext.h"
#include "cicalmapping.h"
#include "store/cquery.h"

using namespace Qt::StringLiterals;

namespace {

// Empty for the series component itself, which has no RECURRENCE-ID; callers tell the series from
// its overrides by that.
QString recurrenceOf(icalcomponent *component, icalcomponent *calendar)
{
    icalproperty *property = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
    return property ? CIcalDraftReader::recurrenceKey(icalproperty_get_recurrenceid(property), property, calendar)
                    : QString();
}

// The RECURRENCE-ID component of kind for recurrence in calendar, if any.
icalcomponent *overrideIn(icalcomponent *calendar, icalcomponent_kind kind, const QString &recurrence)
{
    // takeIn() passes a null base when no object was kept.
    if (!calendar)
        return nullptr;
    // libical keeps the position of this walk in calendar itself, so calling this from within
    // another walk over the same calendar's components would disturb that one.
    for (icalcomponent *each = icalcomponent_get_first_component(calendar, kind); each;
         each = icalcomponent_get_next_component(calendar, kind)) {
        if (recurrenceOf(each, calendar) == recurrence)
            return each;
    }
    return nullptr;
}

// Compares keys rather than the EXDATE's text, so that dates are matched in the same form as the
// stored recurrences.
bool excludes(icalcomponent *master, icalcomponent *calendar, const QString &recurrence)
{
    for (icalproperty *exdate = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); exdate;
         exdate = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype value = icalproperty_get_exdate(exdate);
        if (CIcalDraftReader::recurrenceKey(value, exdate, calendar) == recurrence)
            return true;
    }
    return false;
}

void exclude(icalcomponent *master, const QString &recurrence)
{
    const icaltimetype value = icaltime_from_string(recurrence.toLatin1().constData());
    if (icaltime_is_null_time(value))
        return;
    icalproperty *exdate = icalproperty_new_exdate(value);
    // EXDATE holds a DATE-TIME by default, so a key such as 20240501 needs VALUE=DATE, while
    // 20240501T090000Z does not.
    if (value.is_date)
        icalproperty_add_parameter(exdate, icalparameter_new_value(ICAL_VALUE_DATE));
    icalcomponent_add_property(master, exdate);
}

bool sameTime(const CIcalTime::Read &a, const CIcalTime::Read &b)
{
    // Two invalid times count as the same, as when neither side has a due date. Valid ones compare
    // in local time, so 09:00 UTC equals 11:00 in Berlin in summer.
    return a.valid == b.valid && (!a.valid || (a.isDate == b.isDate && a.local == b.local));
}

// Whether a and b hold the same in what the data file keeps of an
// occurrence.
bool sameOwned(icalcomponent *a, icalcomponent *calendarOfA, icalcomponent *b, icalcomponent *calendarOfB)
{
    const CIcalPrepared::Draft x = CIcalDraftReader::readDraft(a, calendarOfA);
    const CIcalPrepared::Draft y = CIcalDraftReader::readDraft(b, calendarOfB);
    return x.summary == y.summary && x.description == y.description && x.priority == y.priority && x.status == y.status
        && x.length == y.length && sameTime(x.start, y.start) && sameTime(x.due, y.due);
}

} // namespace

CIcalSeries::CIcalSeries(CGenDatabase &db, CIcalMapping &mapping, CIcalKind kind)
    : m_db(db)
    , m_mapping(mapping)
    , m_kind(kind)
{
}

icalcomponent_kind CIcalSeries::componentKind() const
{
    return m_kind == CIcalKind::Event ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT;
}

// The LEFT JOIN keeps UID entries whose item row is gone, and these come back with id 0. With rows
// 12 and 14 left of three occurrences, the ids read 12, 0, 14 if the middle one was removed. The
// series' own entry has an empty recurrence and is left out.
bool CIcalSeries::occurrences(CGenDatabase &db, CIcalKind kind, const QString &uid, QList<Occurrence> *result)
{
    result->clear();
    const QByteArray table = CIcalUids::tableOf(kind).toLatin1();
    // Found by the UID's index ("+" keeps the planner off the kind's, which
    // holds every item of the kind).
    CQuery rows(db,
                QByteArray("SELECT u.Recurrence, t.ID FROM tIcalUid u LEFT JOIN " + table
                           + " t ON t.ID = u.ItemID WHERE u.UID = ? AND +u.Kind = ? AND u.Recurrence <> '' "
                             "ORDER BY u.Recurrence")
                    .constData());
    rows.bind(1, uid);
    rows.bind(2, int(kind));
    while (rows.next())
        result->append({rows.text(0), rows.isNull(1) ? 0 : int(rows.integer(1))});
    // The loop ends alike after the last row and on an error; on false, *result may hold only some
    // of the occurrences.
    return !rows.failed();
}

bool CIcalSeries::changedHere(const QString &uid, icalcomponent *calendar, Changes *changed)
{
    QList<CIcalItem> items = m_mapping.changedOccurrences(uid);
    // An occurrence the object changes stands as its row holds it, even
    // where that is as the series makes it.
    const icalcomponent_kind kind = componentKind();
    for (icalcomponent *each = icalcomponent_get_first_component(calendar, kind); each;
         each = icalcomponent_get_next_component(calendar, kind)) {
        const QString recurrence = recurrenceOf(each, calendar);
        if (recurrence.isEmpty())
            continue;
        const std::optional<CIcalItem> item = m_mapping.uids().find(uid, recurrence);
        // An occurrence both changed here and held as an override would otherwise be composed
        // twice.
        if (item && !items.contains(*item))
            items.append(*item);
    }
    for (const CIcalItem &item : std::as_const(items)) {
        QString recurrence;
        m_mapping.uids().uidOf(item, false, &recurrence);
        CIcalComponentPtr ours = m_mapping.toOwnComponent(item);
        if (!ours)
            return false;
        changed->emplace_back(recurrence, std::move(ours));
    }
    return true;
}

// Null also when the kept text has no series component, or when the rows cannot be read or
// composed. The changes go in before the removals, so that putRemoved() can still take out the
// override of a removed occurrence.
CIcalComponentPtr CIcalSeries::object(const QString &uid)
{
    CIcalComponentPtr calendar = CIcalKeptText::parse(m_mapping.sources().find(uid));
    icalcomponent *master = calendar ? CIcalKeptText::itemIn(calendar.get(), componentKind(), false) : nullptr;
    QList<Occurrence> all;
    if (!master || !occurrences(uid, &all))
        return nullptr;
    Changes changed;
    if (!changedHere(uid, calendar.get(), &changed))
        return nullptr;
    for (auto &[recurrence, ours] : changed) {
        if (icalcomponent *kept = overrideIn(calendar.get(), componentKind(), recurrence)) {
            // Merged into the kept component instead of replacing it, so the kept one stays the
            // starting point.
            if (!m_mapping.mergeKept(calendar.get(), kept, ours.get()))
                return nullptr;
        } else {
            // The calendar owns the component from here on, hence release().
            icalcomponent_add_component(calendar.get(), ours.release());
        }
    }
    putRemoved(calendar.get(), master, all);
    // The object is this program's writing now.
    if (icalproperty *prodid = icalcomponent_get_first_property(calendar.get(), ICAL_PRODID_PROPERTY))
        icalproperty_set_prodid(prodid, "-//Plenvo//Plenvo//EN");
    // Comes last, because the components put in above may name time zones the kept object has no
    // VTIMEZONE for.
    CIcalKeptText::addMissingZones(calendar.get());
    return calendar;
}

void CIcalSeries::putRemoved(icalcomponent *calendar, icalcomponent *master, const QList<Occurrence> &all)
{
    const icalcomponent_kind kind = icalcomponent_isa(master);
    for (const Occurrence &occurrence : all) {
        if (occurrence.id != 0)
            continue;
        if (icalcomponent *kept = overrideIn(calendar, kind, occurrence.recurrence)) {
            icalcomponent_remove_component(calendar, kept);
            // Removing only detaches the component; it must be freed here as well.
            icalcomponent_free(kept);
        }
        // An occurrence the kept object already excludes gets no second EXDATE.
        if (!excludes(master, calendar, occurrence.recurrence))
            exclude(master, occurrence.recurrence);
    }
}

// Without a kept series component there is nothing to compare with, so this succeeds with no
// changes and no removals pending.
bool CIcalSeries::capture(const QString &uid, Pending *pending)
{
    pending->base = CIcalKeptText::parse(m_mapping.sources().find(uid));
    icalcomponent *base = pending->base.get();
    icalcomponent *master = base ? CIcalKeptText::itemIn(base, componentKind(), false) : nullptr;
    QList<Occurrence> all;
    if (!master)
        return true;
    if (!occurrences(uid, &all))
        return false;
    Changes changed;
    if (!changedHere(uid, base, &changed))
        return false;
    for (auto &[recurrence, ours] : changed) {
        // Sent before: the base holds it as it stands here.
        icalcomponent *kept = overrideIn(base, componentKind(), recurrence);
        // Our component stands outside any calendar, so null is passed for it and its zones are
        // looked up in libical alone.
        if (kept && sameOwned(ours.get(), nullptr, kept, base))
            continue;
        pending->changed.emplace_back(recurrence, std::move(ours));
    }
    for (const Occurrence &occurrence : std::as_const(all)) {
        // An EXDATE in the base means the other side already knows of the removal.
        if (occurrence.id == 0 && !excludes(master, base, occurrence.recurrence))
            pending->removed.append(occurrence.recurrence);
    }
    return true;
}

// Works in three steps: the other side's overrides are written first, then the pending changes
// over them, then the pending removals. Since conflicts are skipped in the later steps, what the
// first step wrote stands for them.
bool CIcalSeries::takeIn(const QString &uid, icalcomponent *calendar, Pending &pending,
                         std::vector<CIcalComponentPtr> *conflicts)
{
    const icalcomponent_kind kind = componentKind();
    for (icalcomponent *each = icalcomponent_get_first_component(calendar, kind); each;
         each = icalcomponent_get_next_component(calendar, kind)) {
        CIcalApplyReport report;
        if (!recurrenceOf(each, calendar).isEmpty() && !m_mapping.apply(each, calendar, report))
            return false;
    }
    icalcomponent *base = pending.base.get();
    // Compares the new object with the base, not with the rows. An override on one side only
    // counts as a change, none on either side does not, and two are compared by content.
    const auto changedThere = [&](const QString &recurrence) {
        icalcomponent *now = overrideIn(calendar, kind, recurrence);
        icalcomponent *before = overrideIn(base, kind, recurrence);
        if (!now || !before)
            return (now != nullptr) != (before != nullptr);
        return !sameOwned(now, calendar, before, base);
    };
    for (auto &[recurrence, ours] : pending.changed) {
        if (changedThere(recurrence)) {
            conflicts->push_back(std::move(ours));
            continue;
        }
        CIcalApplyReport report;
        if (!m_mapping.apply(ours.get(), nullptr, report))
            return false;
    }
    for (const QString &recurrence : std::as_const(pending.removed)) {
        if (changedThere(recurrence))
            continue; // changed there: the change wins over the removal
        // Without a UID entry for the recurrence there is no row to remove.
        const std::optional<CIcalItem> made = m_mapping.uids().find(uid, recurrence);
        if (made && !removeRow(made->id))
            return false;
    }
    return true;
}

// The alarm goes first, because it is found through the item's row. If the second delete fails the
// alarm is already gone, so the caller's transaction has to undo it.
bool CIcalSeries::removeRow(int id)
{
    // The row goes; its UID and recurrence stay, which tell that it was
    // removed here.
    const QByteArray table = CIcalUids::tableOf(m_kind).toLatin1();
    CQuery alarm(m_db,
                 QByteArray("DELETE FROM tAlarme WHERE ID IN (SELECT Alarme FROM " + table
                            + " WHERE ID = ? AND Alarme <> 0)")
                     .constData());
    alarm.bind(1, id);
    if (!alarm.exec())
        return false;
    CQuery row(m_db, QByteArray("DELETE FROM " + table + " WHERE ID = ?").constData());
    row.bind(1, id);
    return row.exec();
}
