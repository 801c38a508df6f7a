/*
 * Reads items from the data file and hands each to a sink as a VTODO or VEVENT, or as a VCALENDAR
 * when it is merged into a kept text. compose() picks the method for the kind; that method runs
 * its query through forRows(), begins the component with addIdentity(), fills it from the row and
 * ends in deliver(). addIdentity() and addUserAndProject() leave the UID, recurrence and project
 * in members that deliver() and keptDefaults() read, so one item must be finished before the next
 * is begun. A false from the sink or from a step ends the run.
 */
#include "cicalcomposer.h"

#include "cicaldirectory.h"
#include "cicalalarmack.h"
#include "cicaldraftreader.h"
#include "cicalattendee.h"
#include "cicalkepttext.h"
#include "cicalseries.h"
#include "cicalsources.h"
#include "cicaltime.h"
#include "store/calarmack.h"
#include "store/cdatecalc.h"
#include "store/cgendatabase.h"
#include "store/cperiodicrecord.h"
#include "store/cquery.h"

using namespace Qt::StringLiterals;

namespace {

using Sink = std::function<bool(CIcalComponentPtr)>;

// iCalendar counts from 1, the highest, to 9, the lowest. 1 stays 1, 2 becomes 5 and 3 becomes 9;
// 0 and negative values count as 2, and 7 becomes 1.
int icalPriority(int priority)
{
    if (priority == 3)
        return 9;
    if (priority == 2 || priority < 1)
        return 5;
    return 1; // high, and values above 3, which the lists show as high
}

void addText(icalcomponent *component, icalproperty *property)
{
    icalcomponent_add_property(component, property);
}

void addX(icalcomponent *component, const char *name, const QByteArray &value)
{
    icalproperty *property = icalproperty_new_x(value.constData());
    icalproperty_set_x_name(property, name);
    icalcomponent_add_property(component, property);
}

void addX(icalcomponent *component, const char *name, const QString &value)
{
    addX(component, name, value.toUtf8());
}

void addSummaryAndDescription(icalcomponent *component, const QString &summary, const QString &description)
{
    addText(component, icalproperty_new_summary(summary.toUtf8().constData()));
    if (!description.isEmpty())
        addText(component, icalproperty_new_description(description.toUtf8().constData()));
}

// make is a libical constructor such as icalproperty_new_due. It does not write the zone by
// itself, so the parameter is set from the same value afterwards. DTSTAMP and COMPLETED are in UTC
// and are added without this step.
void addTime(icalcomponent *component, icalproperty *(*make)(icaltimetype), const icaltimetype &value)
{
    icalproperty *property = make(value);
    CIcalTime::setZoneParameter(property, value);
    icalcomponent_add_property(component, property);
}

/// A VALARM that shows summary when trigger falls due.
icalcomponent *addAlarm(icalcomponent *component, const icaltriggertype &trigger, const QString &summary,
                        bool relatedToEnd = false)
{
    icalcomponent *alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalproperty *when = icalproperty_new_trigger(trigger);
    if (relatedToEnd)
        icalproperty_add_parameter(when, icalparameter_new_related(ICAL_RELATED_END));
    icalcomponent_add_property(alarm, when);
    icalcomponent_add_property(alarm, icalproperty_new_description(summary.toUtf8().constData()));
    // From here on component owns the alarm; the pointer returned is for adding to it and lasts no
    // longer than component.
    icalcomponent_add_component(component, alarm);
    return alarm;
}

/// STATUS, PERCENT-COMPLETE and COMPLETED of a done task: COMPLETED is the
/// moment of its last change ("yyyy-MM-dd HH:mm:ss", local), or the start
/// of the day it was logged when that is another day.
void addCompletion(icalcomponent *todo, const QString &changed, const QDate &logged)
{
    addText(todo, icalproperty_new_status(ICAL_STATUS_COMPLETED));
    addText(todo, icalproperty_new_percentcomplete(100));
    // 19 characters reach to the seconds; anything after them is ignored.
    QDateTime moment = QDateTime::fromString(changed.left(19), u"yyyy-MM-dd HH:mm:ss"_s);
    // A text with a day but no readable time counts as the start of that day. If the day cannot be
    // read either, moment stays invalid and the logged day has to do.
    if (!moment.isValid() && changed.size() >= 10)
        moment = QDateTime(QDate::fromString(changed.left(10), Qt::ISODate), QTime(0, 0));
    // Changed at 2024-03-05 14:20:00 and logged on 5 March, the task keeps 14:20; logged on 4
    // March, it was completed on 4 March at 00:00.
    if (logged.isValid() && (!moment.isValid() || moment.date() != logged))
        moment = QDateTime(logged, QTime(0, 0));
    if (moment.isValid())
        addText(todo, icalproperty_new_completed(CIcalTime::fromUtc(moment)));
}

// libical writes the time of a trigger when it is set and the duration otherwise, so one of the
// two is null here and in relativeTrigger(). addAlarmWithAck() tells the two sorts apart by the
// same test.
icaltriggertype absoluteTrigger(const QDateTime &moment)
{
    icaltriggertype trigger;
    trigger.time = CIcalTime::fromUtc(moment);
    trigger.duration = icaldurationtype_null_duration();
    return trigger;
}

icaltriggertype relativeTrigger(const icaldurationtype &offset)
{
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = offset;
    return trigger;
}

// Gives -1 as soon as a character is not 0 to 9. The text must reach to from + count, which the
// callers check first, as at() needs a position inside the text.
int digits(const QString &text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

/// The day of a "YYYY-MM-DD" text (anything may follow); invalid for any
/// other text. Read by hand: this runs for every row of an export.
QDate dayOf(const QString &text)
{
    if (text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return QDate();
    // A day the calendar does not have, such as 2023-02-30, gives an invalid date as well.
    return QDate(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
}

/// The time of a "HH:MM" text; invalid for any other text.
QTime timeOf(const QString &text)
{
    if (text.size() < 5 || text.at(2) != u':')
        return QTime();
    // "09:30:15" gives 09:30. An hour of 24 or more, or the -1 of digits() for a part that is no
    // number, makes the time invalid.
    return QTime(digits(text, 0, 2), digits(text, 3, 2));
}

/// The moment of an alarm row's DateAlarme, which is read as the engine
/// renders it; invalid when it has none.
QDateTime alarmMoment(const QString &text)
{
    static const CDateCalc dates;
    QDateTime moment;
    if (text.isEmpty() || !dates.ParseDateText(text, moment))
        return QDateTime();
    return moment;
}

/// The acknowledgement of the columns Alarm, Acknowledged and Snoozed of
/// tAlarmAck, from column first of row on.
CAlarmAck ackOf(const CQuery &row, int first)
{
    return {CAlarmAck::momentOf(row.text(first)), CAlarmAck::momentOf(row.text(first + 1)),
            CAlarmAck::momentOf(row.text(first + 2))};
}

/// The columns Alarm, Acknowledged and Snoozed of tAlarmAck for items of
/// kind, and join, the join that gives them; NULLs without the join when no
/// item of kind has an acknowledgement, as in most files.
std::pair<QByteArray, QByteArray> ackSql(CGenDatabase &db, int kind, const char *join)
{
    // The kind bound here and the kind written out in join have to be the same one, or the join
    // would be left out, or made, for the wrong items.
    CQuery any(db, "SELECT 1 FROM tAlarmAck WHERE Kind = ? LIMIT 1");
    any.bind(1, kind);
    // Three NULLs stand in for the three columns, so the columns keep their numbers and ackOf()
    // can read from the same position with or without the join.
    if (!any.next())
        return {"NULL, NULL, NULL", QByteArray()};
    return {"tAlarmAck.Alarm, tAlarmAck.Acknowledged, tAlarmAck.Snoozed", join};
}

/// The VALARM of an item whose row rings at linked by trigger, or, when it
/// holds no alarm, at the moment that rang last if it was acknowledged since;
/// with what the acknowledgement tells other programs.
void addAlarmWithAck(icalcomponent *component, const QDateTime &linked, const icaltriggertype &trigger,
                     const QString &summary, const CAlarmAck &ack)
{
    // An alarm put off waits in its row for the new moment, so it is recognised by the row's
    // moment being the snoozed one. Rung at 9:00 and put off to 9:10, linked and snoozed are 9:10
    // and ack.alarm is 9:00, which the VALARM then gets. A relative trigger stays as it is, since
    // it counts from the start of the item and not from the moment put off to.
    const bool putOff = linked.isValid() && ack.snoozed.isValid() && ack.snoozed == linked;
    icalcomponent *alarm = nullptr;
    if (linked.isValid()) {
        // Put off, it is still the alarm of the moment it first rang.
        const bool absolute = !icaltime_is_null_time(trigger.time);
        alarm = addAlarm(component, putOff && absolute && ack.alarm.isValid() ? absoluteTrigger(ack.alarm) : trigger,
                         summary);
    } else if (ack.alarm.isValid() && ack.acknowledged.isValid() && !ack.snoozed.isValid()) {
        alarm = addAlarm(component, absoluteTrigger(ack.alarm), summary);
    }
    // An alarm set anew after the acknowledgement is not acknowledged.
    if (alarm && (putOff || !linked.isValid() || ack.acknowledged < linked))
        CIcalAlarmAck::write(component, alarm, ack, putOff);
}

/// Runs rows with the IDs of ids bound to its one parameter, one after the
/// other, or once without binding when ids is null; each row goes to take.
bool forRows(CQuery &rows, const QList<int> *ids, const std::function<bool(CQuery &)> &take)
{
    // A query that could not be prepared fails here, before anything is bound or read.
    if (!rows.isValid())
        return false;
    if (!ids) {
        while (rows.next())
            if (!take(rows))
                return false;
        return !rows.failed();
    }
    // Rows come in the order of ids, and an ID given twice is composed twice. An ID without a row
    // is passed over and is no error: next() is false then as after a failed read, and failed()
    // tells the two apart.
    for (int id : *ids) {
        rows.bind(1, id);
        if (rows.next() && !take(rows))
            return false;
        if (rows.failed())
            return false;
        // Ends the read of this ID, so that the next one can be bound to the same statement.
        rows.reset();
    }
    return true;
}

// The interval counts back from the start: unit 1 with amount 2 is two hours before, -PT2H. Units
// 0, 1 and 2 are minutes, hours and days, and any other is weeks. amount must not be negative, as
// it is cast to unsigned; composeEvents() calls this with amounts above 0.
icaldurationtype alarmInterval(int unit, int amount)
{
    icaldurationtype interval = icaldurationtype_null_duration();
    interval.is_neg = 1;
    switch (unit) {
    case 0:
        interval.minutes = unsigned(amount);
        break;
    case 1:
        interval.hours = unsigned(amount);
        break;
    case 2:
        interval.days = unsigned(amount);
        break;
    default:
        interval.weeks = unsigned(amount);
        break;
    }
    return interval;
}

} // namespace

CIcalComposer::CIcalComposer(CGenDatabase &db, CIcalDirectory &directory, CIcalUids &uids, CIcalSources &sources)
    : m_db(db)
    , m_directory(directory)
    , m_uids(uids)
    , m_sources(sources)
{
}

// With ids null all rows of the kind are composed in the order of their IDs, otherwise those of
// ids in the order given. False means that a read, a step or the sink failed; the components
// already handed over stay with the sink.
bool CIcalComposer::compose(CIcalKind kind, const QList<int> *ids, const Sink &sink)
{
    switch (kind) {
    case CIcalKind::Task:
        return composeTasks(ids, sink);
    case CIcalKind::Event:
        return composeEvents(ids, sink);
    case CIcalKind::Periodic:
        return composePeriodic(ids, sink);
    case CIcalKind::LogTask:
        return composeLog(ids, sink);
    case CIcalKind::Project:
        return composeProjects(ids, sink);
    }
    return false;
}

// Comes first for each component: it sets the UID and recurrence by which deliver() looks for a
// kept text. Without a UID it fails before it changes any of these members.
bool CIcalComposer::addIdentity(icalcomponent *component, const CIcalItem &item)
{
    QString recurrence;
    const QString uid = m_uids.uidOf(item, true, &recurrence);
    if (uid.isEmpty())
        return false;
    m_uid = uid;
    m_recurrence = recurrence;
    // Cleared so that an item without a project does not go out with that of the item before;
    // addUserAndProject() sets it later, so it has to be called after this method.
    m_projectId = 0;
    icalcomponent_add_property(component, icalproperty_new_uid(uid.toUtf8().constData()));
    // The stamp is taken once, at the first component that needs it, and used for those that
    // follow, so that they share one DTSTAMP. Its libical form is kept too and not worked out for
    // each row.
    if (!m_stamp.isValid())
        m_stamp = QDateTime::currentDateTimeUtc();
    if (icaltime_is_null_time(m_icalStamp))
        m_icalStamp = CIcalTime::fromUtc(m_stamp);
    icalcomponent_add_property(component, icalproperty_new_dtstamp(m_icalStamp));
    if (!recurrence.isEmpty()) {
        // A recurrence that libical cannot read is left out of the component, but m_recurrence
        // still holds it, so deliver() goes on treating the item as an occurrence.
        const icaltimetype value = icaltime_from_string(recurrence.toLatin1().constData());
        if (CIcalTime::isValid(value))
            icalcomponent_add_property(component, icalproperty_new_recurrenceid(value));
    }
    return true;
}

QList<CIcalItem> CIcalComposer::changedOccurrences(const QList<CIcalItem> &occurrences)
{
    QList<CIcalItem> changed;
    m_series.clear(); // their texts may have changed since
    for (const CIcalItem &item : occurrences) {
        // Composed, an occurrence as its series makes it gives nothing but
        // the series.
        bool own = false;
        // Each occurrence is composed alone into a sink that just looks at what arrives.
        // deliverOccurrence() sends the series as a VCALENDAR and a differing occurrence as a bare
        // VTODO or VEVENT, which is what sets own. When kept texts are not in use, deliver() sends
        // bare components, so each item that gives one counts as changed.
        const QList<int> ids{item.id};
        compose(item.kind, &ids, [&](CIcalComponentPtr component) {
            own = own || icalcomponent_isa(component.get()) != ICAL_VCALENDAR_COMPONENT;
            return true;
        });
        if (own)
            changed.append(item);
    }
    return changed;
}

// Decides between three ways out: the component as it is, merged into the kept text of its own UID
// and recurrence, or, for an occurrence without such a text, compared with its series. The
// look-ups go by m_uid and m_recurrence, so composed must be the component addIdentity() was
// called for last.
bool CIcalComposer::deliver(CIcalComponentPtr composed, const Sink &sink)
{
    if (!m_usesKeptTexts)
        return sink(std::move(composed));
    const QByteArray kept = m_sources.find(m_uid, m_recurrence);
    if (kept.isEmpty() && !m_recurrence.isEmpty()) {
        const QByteArray series = m_sources.find(m_uid);
        if (!series.isEmpty())
            return deliverOccurrence(std::move(composed), series, sink);
    }
    CIcalComponentPtr calendar = CIcalKeptText::parse(kept);
    icalcomponent *item = calendar
        ? CIcalKeptText::itemIn(calendar.get(), icalcomponent_isa(composed.get()), !m_recurrence.isEmpty())
        : nullptr;
    // A kept text that gives no item of the composed component's kind is left aside, and the
    // component goes out by itself.
    if (!item)
        return sink(std::move(composed));
    // item points into calendar. Moving the pointer hands on the ownership and leaves the
    // component where it is, so item stays valid in the call.
    return deliverKept(std::move(calendar), item, composed.get(), sink);
}

// What the merge needs to know of this file: the default user's nickname, looked up once and then
// kept, and the project of the item being delivered. m_projectId is the one addUserAndProject()
// set, so this belongs after the component is filled; with 0 the project stays blank.
CIcalKeptText::Defaults CIcalComposer::keptDefaults()
{
    if (m_defaultNickname.isNull())
        m_defaultNickname = m_directory.nickname(m_directory.defaultUser(QString()));
    CIcalKeptText::Project project;
    if (m_projectId) {
        project.id = m_projectId;
        project.uid = m_uids.uidOf({CIcalKind::Project, m_projectId}, false);
    }
    return {m_defaultNickname, u"Imported"_s, project, &m_directory};
}

bool CIcalComposer::deliverKept(CIcalComponentPtr calendar, icalcomponent *item, icalcomponent *composed,
                                const Sink &sink)
{
    // composed is null when deliverOccurrence() sends a series: nothing is merged then, and item
    // is not used.
    if (composed) {
        const CIcalKeptText::Defaults defaults = keptDefaults();
        // composeProjects() writes this property, and it is all that tells a project's VTODO from
        // a task's here.
        if (icalXText(composed, "X-PLENVO-KIND") == u"PROJECT"_s)
            CIcalKeptText::mergeProject(calendar.get(), item, composed, defaults);
        else
            CIcalKeptText::merge(calendar.get(), item, composed, defaults);
    }
    // The object is this program's writing now.
    if (icalproperty *prodid = icalcomponent_get_first_property(calendar.get(), ICAL_PRODID_PROPERTY))
        icalproperty_set_prodid(prodid, "-//Plenvo//Plenvo//EN");
    CIcalKeptText::addMissingZones(calendar.get());
    return sink(std::move(calendar));
}

// Sends the series once, ahead of the first of its occurrences to come by, and then the occurrence
// itself if it differs from what the series makes. m_series remembers by UID which series went
// out, with the texts and the distance from start to due that later occurrences are compared with.
bool CIcalComposer::deliverOccurrence(CIcalComponentPtr composed, const QByteArray &series, const Sink &sink)
{
    const auto textsOf = [](const CIcalPrepared::Draft &draft) {
        return QStringList{draft.summary, draft.description, QString::number(draft.priority)};
    };
    if (!m_series.contains(m_uid)) {
        CIcalComponentPtr calendar = CIcalKeptText::parse(series);
        icalcomponent *master =
            calendar ? CIcalKeptText::itemIn(calendar.get(), icalcomponent_isa(composed.get()), false) : nullptr;
        // Nothing is remembered in this case, so the next occurrence of the series looks into the
        // kept text again.
        if (!master)
            return sink(std::move(composed));
        const CIcalPrepared::Draft made = CIcalDraftReader::readDraft(master, calendar.get());
        // A RECURRENCE-ID names the start of an occurrence, while a task here has a due day, so
        // the distance between them is needed. A series that starts on 4 March and is due on 6
        // March gives 2; without a valid start or due it is 0.
        const qint64 dueDays = made.start.valid && made.due.valid ? made.start.local.daysTo(made.due.local) : 0;
        m_series.insert(m_uid, {textsOf(made), dueDays});
        // The occurrences removed here are excluded from the series.
        QList<CIcalSeries::Occurrence> occurrences;
        if (!CIcalSeries::occurrences(m_db, made.isEvent ? CIcalKind::Event : CIcalKind::Task, m_uid, &occurrences))
            return false;
        CIcalSeries::putRemoved(calendar.get(), master, occurrences);
        if (!deliverKept(std::move(calendar), nullptr, nullptr, sink))
            return false;
    }
    // The occurrence as the series makes it needs no word of its own.
    icalcomponent *occurrence = composed.get();
    // Read by the same reader as the series above, so that the two drafts can be compared field by
    // field.
    const CIcalPrepared::Draft draft = CIcalDraftReader::readDraft(occurrence, nullptr);
    icalproperty *recurrenceId = icalcomponent_get_first_property(occurrence, ICAL_RECURRENCEID_PROPERTY);
    const CIcalTime::Read planned = recurrenceId
        ? CIcalTime::read(icalproperty_get_recurrenceid(recurrenceId), recurrenceId, nullptr)
        : CIcalTime::Read();
    const Series &made = m_series[m_uid];
    // Without a RECURRENCE-ID that can be read there is no planned day to compare with, and the
    // occurrence goes out with its own component.
    bool asPlanned = planned.valid;
    if (draft.isEvent)
        asPlanned = asPlanned && planned.isDate == draft.start.isDate
            && (planned.isDate ? planned.local.date() == draft.start.local.date() : planned.local == draft.start.local);
    else
        asPlanned =
            asPlanned && draft.due.valid && planned.local.date().addDays(made.dueDays) == draft.due.local.date();
    // True without a call of the sink: the series already says all there is to say, which is no
    // failure.
    if (asPlanned && textsOf(draft) == made.texts)
        return true;
    return sink(std::move(composed));
}

// Gives the category and the path of a project in UTF-8, looked up in the directory the first time
// and taken from the cache after that. The reference points into the cache and another project's
// look-up may insert there, so use it before the next call.
const CIcalComposer::Texts &CIcalComposer::projectTexts(int projectId)
{
    auto found = m_projectTexts.constFind(projectId);
    if (found != m_projectTexts.cend())
        return *found;
    Texts texts;
    texts.first = CIcalKeptText::categoryOf(m_directory.projectName(projectId)).toUtf8();
    texts.second = m_directory.projectPath(projectId).toUtf8();
    return *m_projectTexts.insert(projectId, texts);
}

// Kept by user ID in the same way as projectTexts(), as many rows name the same few users. Use the
// reference before asking for another user.
const CIcalComposer::UserTexts &CIcalComposer::userTexts(int userId)
{
    auto found = m_userTexts.constFind(userId);
    if (found != m_userTexts.cend())
        return *found;
    const UserTexts texts{m_directory.nickname(userId).toUtf8(), m_directory.userName(userId).toUtf8(),
                          m_directory.mail(userId).toUtf8()};
    return *m_userTexts.insert(userId, texts);
}

// False when the project has no UID to link to; the callers then give up the whole run and do not
// write an item without its parent.
bool CIcalComposer::addParentLink(icalcomponent *component, int projectId)
{
    const QString uid = m_uids.uidOf({CIcalKind::Project, projectId});
    if (uid.isEmpty())
        return false;
    icalproperty *link = icalproperty_new_relatedto(uid.toUtf8().constData());
    icalproperty_add_parameter(link, icalparameter_new_reltype(ICAL_RELTYPE_PARENT));
    icalcomponent_add_property(component, link);
    return true;
}

// projectId 0 means no project. The one step that can fail is the parent link, so a call with 0
// returns true whatever the user is.
bool CIcalComposer::addUserAndProject(icalcomponent *component, int userId, int projectId)
{
    m_projectId = projectId;
    if (projectId) {
        const Texts &project = projectTexts(projectId);
        // CATEGORIES is left out when the project gives no category, while X-PLENVO-PROJECT is
        // written with the path in any case.
        if (!project.first.isEmpty())
            addText(component, icalproperty_new_categories(project.first.constData()));
        addX(component, "X-PLENVO-PROJECT", project.second);
        // A row may name a project that the directory does not have. It gets no link then, and
        // that is no error.
        if (m_linksProjects && m_directory.hasProject(projectId) && !addParentLink(component, projectId))
            return false;
    }
    const UserTexts &user = userTexts(userId);
    // A user without a nickname is left out altogether, so the component has neither ATTENDEE nor
    // X-PLENVO-USER.
    if (!user.nickname.isEmpty()) {
        // Other programs read the ATTENDEE; X-PLENVO-USER stays for the
        // versions of this program that know only it.
        icalcomponent_add_property(component, CIcalAttendees::make(user.name, user.nickname, user.mail));
        addX(component, "X-PLENVO-USER", user.nickname);
        if (user.name != user.nickname)
            addX(component, "X-PLENVO-USER-NAME", user.name);
    }
    return true;
}

bool CIcalComposer::composeProjects(const QList<int> *ids, const Sink &sink)
{
    QByteArray sql = "SELECT ID, Nom, UpProjet FROM tProjet";
    sql += ids ? " WHERE ID = ?" : " ORDER BY ID";
    CQuery rows(m_db, sql.constData());
    return forRows(rows, ids, [&](CQuery &row) {
        const int id = int(row.integer(0));
        CIcalComponentPtr todo(icalcomponent_new_vtodo());
        if (!addIdentity(todo.get(), {CIcalKind::Project, id}))
            return false;
        addText(todo.get(), icalproperty_new_summary(row.text(1).toUtf8().constData()));
        // The kind tells this program's reading a project from a task; the
        // path keeps the tree for a reader whose links are lost.
        addX(todo.get(), "X-PLENVO-KIND", QByteArray("PROJECT"));
        addX(todo.get(), "X-PLENVO-PROJECT", projectTexts(id).second);
        const int parent = int(row.integer(2));
        // A project whose parent the directory does not have is written without a link and so
        // stands at the top. Unlike in addUserAndProject(), the link between projects does not
        // depend on m_linksProjects.
        if (m_directory.hasProject(parent) && !addParentLink(todo.get(), parent))
            return false;
        return deliver(std::move(todo), sink);
    });
}

bool CIcalComposer::composeTasks(const QList<int> *ids, const Sink &sink)
{
    // The join has its Kind as a number in the text, which must stay the value of CAlarmAck::Task.
    const auto [ackColumns, ackJoin] =
        ackSql(m_db, CAlarmAck::Task, " LEFT JOIN tAlarmAck ON tAlarmAck.Kind = 1 AND tAlarmAck.Item = tTache.ID");
    // The columns are read by number below: 0 to 11 are named here and the acknowledgement follows
    // from 12, so a column put in before it moves the 12 given to ackOf(). The LEFT JOINs keep
    // tasks that have no alarm or no due time.
    QByteArray sql = "SELECT tTache.ID, Numero, tTache.Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
                     "Status, tAlarme.DateAlarme, tTacheDue.Temps, "
        + ackColumns
        + " FROM tTache LEFT JOIN tAlarme ON tAlarme.ID = tTache.Alarme AND tTache.Alarme <> 0 LEFT JOIN tTacheDue ON "
          "tTacheDue.Tache = tTache.ID"
        + ackJoin;
    sql += ids ? " WHERE tTache.ID = ?" : " ORDER BY tTache.ID";
    CQuery rows(m_db, sql.constData());
    return forRows(rows, ids, [&](CQuery &row) {
        CIcalComponentPtr todo(icalcomponent_new_vtodo());
        if (!addIdentity(todo.get(), {CIcalKind::Task, int(row.integer(0))}))
            return false;
        const QString summary = row.text(2);
        addSummaryAndDescription(todo.get(), summary, row.text(3));
        addText(todo.get(), icalproperty_new_priority(icalPriority(int(row.integer(5)))));
        const QDate due = dayOf(row.text(8));
        const QTime dueTime = timeOf(row.text(11));
        // A day with a time is written as a moment, a day alone as a DATE. A time without a day is
        // not written at all.
        if (due.isValid())
            addTime(todo.get(), icalproperty_new_due,
                    dueTime.isValid() ? CIcalTime::fromLocal(QDateTime(due, dueTime)) : CIcalTime::fromDate(due));
        const int status = int(row.integer(9));
        // Both values are done tasks and go out as COMPLETED, which cannot tell them apart;
        // X-PLENVO-STATUS marks those with 3. A task has no logged day, so the invalid date leaves
        // COMPLETED to the moment of the last change.
        if (status == 2 || status == 3) {
            addCompletion(todo.get(), row.text(7), QDate());
            if (status == 3)
                addX(todo.get(), "X-PLENVO-STATUS", u"MARKED"_s);
        } else {
            addText(todo.get(), icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
        }
        if (!addUserAndProject(todo.get(), int(row.integer(6)), int(row.integer(4))))
            return false;
        addX(todo.get(), "X-PLENVO-NUMBER", row.text(1));
        if (!row.text(7).isEmpty())
            addX(todo.get(), "X-PLENVO-CHANGED", row.text(7));
        const QDateTime alarm = alarmMoment(row.text(10));
        // No moment is worked out for the many items without an alarm.
        const icaltriggertype trigger = alarm.isValid() ? absoluteTrigger(alarm) : icaltriggertype{};
        addAlarmWithAck(todo.get(), alarm, trigger, summary, ackOf(row, 12));
        return deliver(std::move(todo), sink);
    });
}

// Logged tasks are done whatever their Status, so each gets a completion, and none gets a DUE or a
// VALARM. Quand is the day a task was logged, not a due day as in composeTasks().
bool CIcalComposer::composeLog(const QList<int> *ids, const Sink &sink)
{
    QByteArray sql = "SELECT ID, Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status "
                     "FROM tLogTache";
    sql += ids ? " WHERE ID = ?" : " ORDER BY ID";
    CQuery rows(m_db, sql.constData());
    return forRows(rows, ids, [&](CQuery &row) {
        CIcalComponentPtr todo(icalcomponent_new_vtodo());
        if (!addIdentity(todo.get(), {CIcalKind::LogTask, int(row.integer(0))}))
            return false;
        addSummaryAndDescription(todo.get(), row.text(2), row.text(3));
        addText(todo.get(), icalproperty_new_priority(icalPriority(int(row.integer(5)))));
        addCompletion(todo.get(), row.text(7), dayOf(row.text(8)));
        if (int(row.integer(9)) == 3)
            addX(todo.get(), "X-PLENVO-STATUS", u"MARKED"_s);
        if (!addUserAndProject(todo.get(), int(row.integer(6)), int(row.integer(4))))
            return false;
        addX(todo.get(), "X-PLENVO-NUMBER", row.text(1));
        if (!row.text(7).isEmpty())
            addX(todo.get(), "X-PLENVO-CHANGED", row.text(7));
        // The day as the row has it. COMPLETED cannot stand in for it, as it is in UTC: 00:00 on 4
        // March at UTC+1 is 23:00 on 3 March there.
        addX(todo.get(), "X-PLENVO-LOG", row.text(8));
        return deliver(std::move(todo), sink);
    });
}

bool CIcalComposer::composeEvents(const QList<int> *ids, const Sink &sink)
{
    const auto [ackColumns, ackJoin] =
        ackSql(m_db, CAlarmAck::Event, " LEFT JOIN tAlarmAck ON tAlarmAck.Kind = 2 AND tAlarmAck.Item = tEvent.ID");
    // As in composeTasks(), the columns go by number and the acknowledgement starts at 12. Column
    // 6 is the start time and 11 the end time, both named Temps, and 10 is the last day.
    QByteArray sql = "SELECT tEvent.ID, tEvent.Event, Description, Importance, Qui, Quand, tEvent.Temps, "
                     "tAlarme.DateAlarme, tAlarme.Periode, tAlarme.Parametre, tEventEnd.Jour, tEventEnd.Temps, "
        + ackColumns
        + " FROM tEvent LEFT JOIN tAlarme ON tAlarme.ID = tEvent.Alarme AND tEvent.Alarme <> 0 LEFT JOIN tEventEnd ON "
          "tEventEnd.Event = tEvent.ID"
        + ackJoin;
    sql += ids ? " WHERE tEvent.ID = ?" : " ORDER BY tEvent.ID";
    CQuery rows(m_db, sql.constData());
    return forRows(rows, ids, [&](CQuery &row) {
        // Looked at before addIdentity(), so that no UID is asked for on behalf of a row that
        // gives no component.
        const QDate day = dayOf(row.text(5));
        if (!day.isValid())
            return true; // an event without a day has no place in a calendar
        CIcalComponentPtr event(icalcomponent_new_vevent());
        if (!addIdentity(event.get(), {CIcalKind::Event, int(row.integer(0))}))
            return false;
        const QString summary = row.text(1);
        addSummaryAndDescription(event.get(), summary, row.text(2));
        addText(event.get(), icalproperty_new_priority(icalPriority(int(row.integer(3)))));
        const QTime time = timeOf(row.text(6));
        const QDate lastDay = dayOf(row.text(10));
        if (time.isValid()) {
            const QDateTime start(day, time);
            addTime(event.get(), icalproperty_new_dtstart, CIcalTime::fromLocal(start));
            const QTime endTime = timeOf(row.text(11));
            // DTEND has to be later than DTSTART, so an end at or before the start is left out, as
            // is one that lacks its day or its time.
            if (lastDay.isValid() && endTime.isValid() && QDateTime(lastDay, endTime) > start)
                addTime(event.get(), icalproperty_new_dtend, CIcalTime::fromLocal(QDateTime(lastDay, endTime)));
        } else {
            // An all-day event ends at the start of the day after its last.
            addTime(event.get(), icalproperty_new_dtstart, CIcalTime::fromDate(day));
            // An event from 4 to 6 March gets a DTEND of 7 March. Without a last day, or with one
            // that is not after the first, 4 March alone ends on 5 March.
            addTime(event.get(), icalproperty_new_dtend,
                    CIcalTime::fromDate((lastDay.isValid() && lastDay > day ? lastDay : day).addDays(1)));
        }
        // An event's row has no project, so 0 is passed; as addUserAndProject() cannot fail with
        // that, its result is not looked at.
        addUserAndProject(event.get(), int(row.integer(4)), 0);
        const QDateTime alarm = alarmMoment(row.text(7));
        const int amount = int(row.integer(9));
        icaltriggertype trigger{};
        // The interval counts from the start and so needs an event with a time. An all-day event,
        // or an alarm without an amount, goes out with the moment its alarm row holds.
        if (alarm.isValid() && amount > 0 && time.isValid())
            trigger = relativeTrigger(alarmInterval(int(row.integer(8)), amount));
        else if (alarm.isValid())
            trigger = absoluteTrigger(alarm);
        addAlarmWithAck(event.get(), alarm, trigger, summary, ackOf(row, 12));
        return deliver(std::move(event), sink);
    });
}

bool CIcalComposer::composePeriodic(const QList<int> *ids, const Sink &sink)
{
    QByteArray sql = "SELECT ID, Type, ProjetID, Prio, Tache, Description, Qui, Alarme, Periodicite, Param1, "
                     "Param2, Heure, JourAvantCopie, DateDerniereCopie, (SELECT Mode FROM tPeriodiqueRepeat WHERE "
                     "Periodique = tPeriodique.ID) FROM tPeriodique";
    sql += ids ? " WHERE ID = ?" : " ORDER BY ID";
    CQuery rows(m_db, sql.constData());
    return forRows(rows, ids, [&](CQuery &row) {
        const int periodicity = int(row.integer(8));
        const int param1 = int(row.integer(9));
        const int param2 = int(row.integer(10));
        const QDate lastCopy = dayOf(row.text(13));
        // The series begins at the due day worked out from the last copy, not at the day the rule
        // was set up, so DTSTART depends on how far the rule has been copied.
        const QDate first = CPeriodicRecord::nextDueDay(periodicity, param1, param2, lastCopy);
        if (!first.isValid())
            return true; // a rule whose day never comes makes nothing
        const bool isEvent = row.integer(1) == 1;
        CIcalComponentPtr rule(isEvent ? icalcomponent_new_vevent() : icalcomponent_new_vtodo());
        if (!addIdentity(rule.get(), {CIcalKind::Periodic, int(row.integer(0))}))
            return false;
        const QString summary = row.text(4);
        addSummaryAndDescription(rule.get(), summary, row.text(5));
        addText(rule.get(), icalproperty_new_priority(icalPriority(int(row.integer(3)))));

        const QTime time = timeOf(row.text(11));
        const bool timed = isEvent && time.isValid();
        if (timed) {
            addTime(rule.get(), icalproperty_new_dtstart, CIcalTime::fromLocal(QDateTime(first, time)));
        } else {
            addTime(rule.get(), icalproperty_new_dtstart, CIcalTime::fromDate(first));
            // DTEND and DUE come after the start: the end of its day.
            addTime(rule.get(), isEvent ? icalproperty_new_dtend : icalproperty_new_due,
                    CIcalTime::fromDate(first.addDays(1)));
        }

        // Read from text, as libical fills every field of a rule it parses.
        static const char *const weekdays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
        QByteArray rrule;
        // The parts of the rule are taken from first, which is also DTSTART, so the two agree.
        // First due on 15 March, a monthly rule is BYMONTHDAY=15 and a yearly one
        // BYMONTH=3;BYMONTHDAY=15. No COUNT or UNTIL is written: the rule goes on without end.
        switch (periodicity) {
        case 0:
            rrule = "FREQ=DAILY";
            break;
        case 1:
            // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the - 1: Wednesday is 3
            // and takes "WE" at index 2.
            rrule = QByteArray("FREQ=WEEKLY;BYDAY=") + weekdays[first.dayOfWeek() - 1];
            break;
        case 2:
            rrule = "FREQ=MONTHLY;BYMONTHDAY=" + QByteArray::number(first.day());
            break;
        default:
            rrule = "FREQ=YEARLY;BYMONTH=" + QByteArray::number(first.month())
                + ";BYMONTHDAY=" + QByteArray::number(first.day());
            break;
        }
        const icalrecurrencetype recurrence = icalrecurrencetype_from_string(rrule.constData());
        icalcomponent_add_property(rule.get(), icalproperty_new_rrule(recurrence));

        // The project of an event's rule is not passed on here, so the event gets no CATEGORIES
        // and no parent link, and m_projectId stays 0. Its path alone follows below, which keeps
        // the project with the rule.
        if (!addUserAndProject(rule.get(), int(row.integer(6)), isEvent ? 0 : int(row.integer(2))))
            return false;
        if (isEvent && row.integer(2))
            addX(rule.get(), "X-PLENVO-PROJECT", projectTexts(int(row.integer(2))).second);
        // Neither the days before copying nor the last copy day can be told from DTSTART and
        // RRULE, so both go out as the row has them.
        addX(rule.get(), "X-PLENVO-DAYS-BEFORE", row.text(12));
        addX(rule.get(), "X-PLENVO-LAST-COPY", row.text(13));
        // An RRULE repeats from the due dates only: how else a todo repeats
        // goes by a property of this program's own.
        if (!isEvent && row.integer(14) == CPeriodicRecord::repeatFromCompletion)
            addX(rule.get(), "X-PLENVO-REPEAT", u"COMPLETION"_s);
        if (row.integer(7)) {
            // Each occurrence's alarm: a todo's at the start of its day, an
            // event's at its time, or at 08:00 for an event without one.
            icaldurationtype offset = icaldurationtype_null_duration();
            if (isEvent && !timed)
                offset.hours = 8;
            // No acknowledgement is read for a rule, so its alarm is added directly and not
            // through addAlarmWithAck(). The trigger is relative, so that it holds for each
            // occurrence and not just the first.
            addAlarm(rule.get(), relativeTrigger(offset), summary);
        }
        return deliver(std::move(rule), sink);
    });
}
