#include "cicalsyncitems.h"

#include "csyncstate.h"
#include "csynclocalitemsfactory.h"

#include "ical/cicaldraftreader.h"
#include "ical/cicaldirectory.h"
#include "ical/cicalkepttext.h"
#include "ical/cicalmapping.h"
#include "ical/cicalseries.h"
#include "store/cperiodicrecord.h"
#include "store/cgendatabase.h"
#include "store/cquery.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString taskTable = u"tTache"_s;
const QString logTable = u"tLogTache"_s;
const QString eventTable = u"tEvent"_s;
const QString ruleTable = u"tPeriodique"_s;
// A recurring item of another program held as its occurrences: the row of
// its kept text stands for it.
const QString seriesTable = u"tIcalSource"_s;
const QString projectTable = u"tProjet"_s;

// Columns a task keeps when it is copied to the log, then everything else
// the server receives of it.
const char taskRows[] =
    "SELECT t.ID, t.Numero, t.Tache, t.Description, t.Projet, t.Importance, t.Qui, t.DateCreate, t.UpProjet, "
    "t.Quand, t.Status, a.DateAlarme, a.Periode, a.Parametre, d.Temps "
    "FROM tTache t LEFT JOIN tAlarme a ON a.ID = t.Alarme AND t.Alarme <> 0 LEFT JOIN tTacheDue d ON d.Tache = t.ID";
const char logRows[] =
    "SELECT t.ID, t.Numero, t.Tache, t.Description, t.Projet, t.Importance, t.Qui, t.DateCreate, t.UpProjet, "
    "t.Quand, t.Status FROM tLogTache t";
const char eventRows[] =
    "SELECT t.ID, t.Event, t.Description, t.Importance, t.Qui, t.Quand, t.Temps, a.DateAlarme, a.Periode, "
    "a.Parametre, e.Jour, e.Temps FROM tEvent t LEFT JOIN tAlarme a ON a.ID = t.Alarme AND t.Alarme <> 0 "
    "LEFT JOIN tEventEnd e ON e.Event = t.ID";
const char ruleRows[] =
    "SELECT t.ID, t.Type, t.ProjetID, t.Prio, t.Tache, t.Description, t.Qui, t.Alarme, t.Periodicite, t.Param1, "
    "t.Param2, t.Heure, t.JourAvantCopie, t.DateDerniereCopie, r.Mode FROM tPeriodique t "
    "LEFT JOIN tPeriodiqueRepeat r ON r.Periodique = t.ID";
const char projectRows[] = "SELECT t.ID, t.Nom, t.UpProjet FROM tProjet t";
constexpr int carriedColumns = 8;  // 1..8 of the task and log rows
constexpr int lastCopyColumn = 13; // of the rule rows

const QString changedOccurrenceNote =
    u"Conflict: this occurrence of a recurring item was changed here and on the server; the occurrence now "
    "stands as the server has it. This copy holds it as it was changed here."_s;

// The hash of columns from..to of row, with the text of column replaced by
// replacement when given.
QString hashOf(const CQuery &row, int from, int to, int replaced = -1, const QString &replacement = QString())
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int column = from; column <= to; ++column) {
        hash.addData((column == replaced ? replacement : row.text(column)).toUtf8());
        hash.addData(QByteArrayView("\x1f", 1));
    }
    return QString::fromLatin1(hash.result().toHex().left(20));
}

// The end of an event, the due time of a task and how a rule repeats (the
// last columns of their queries) count only where they are set, so that an
// item without them keeps the fingerprint it had before they were kept.
QString endHash(const CQuery &row, int from, int to)
{
    for (int column = from; column <= to; ++column)
        if (!row.text(column).isEmpty())
            return u'+' + hashOf(row, from, to);
    return QString();
}

// "carried.whole" of the current row of a task, log or event query.
QString rowFingerprint(const CQuery &row, const QString &table)
{
    if (table == eventTable)
        return hashOf(row, 1, 9) + endHash(row, 10, 11);
    if (table == ruleTable)
        return hashOf(row, 1, lastCopyColumn) + endHash(row, 14, 14);
    if (table == projectTable)
        return hashOf(row, 1, 2);
    if (table == taskTable)
        return hashOf(row, 1, carriedColumns) + u'.' + hashOf(row, 1, 13) + endHash(row, 14, 14);
    return hashOf(row, 1, carriedColumns) + u'.' + hashOf(row, 1, 10);
}

QString carriedPart(const QString &fingerprint)
{
    return fingerprint.section(u'.', 0, 0);
}

QByteArray rowsQuery(const QString &table, bool one)
{
    QByteArray sql = table == eventTable ? eventRows
        : table == taskTable             ? taskRows
        : table == ruleTable             ? ruleRows
        : table == projectTable          ? projectRows
                                         : logRows;
    if (one)
        sql += " WHERE t.ID = ?";
    return sql;
}

// The VTODO or VEVENT of a parsed object: the object itself, or the first
// of its kind inside a VCALENDAR that is no changed occurrence (the
// series), else the first.
icalcomponent *itemOf(icalcomponent *object, bool events)
{
    if (!object)
        return nullptr;
    const icalcomponent_kind kind = events ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT;
    if (icalcomponent_isa(object) == kind)
        return object;
    if (icalcomponent *series = CIcalKeptText::itemIn(object, kind, false))
        return series;
    return icalcomponent_get_first_component(object, kind);
}

CIcalComponentPtr parseObject(const QByteArray &data)
{
    return CIcalComponentPtr(icalparser_parse_string(data.constData()));
}

void removeProperties(icalcomponent *component, icalproperty_kind kind, const char *xName = nullptr)
{
    icalproperty *property = icalcomponent_get_first_property(component, kind);
    while (property) {
        // libical keeps the iteration position inside the component, so the next property is
        // fetched before the current one is taken out and freed.
        icalproperty *next = icalcomponent_get_next_property(component, kind);
        if (!xName || qstrcmp(icalproperty_get_x_name(property), xName) == 0) {
            icalcomponent_remove_property(component, property);
            icalproperty_free(property);
        }
        property = next;
    }
}

// The content compared with the other side's: a copy in another file's
// log is the same item as a done task here, until this file's own copy to
// the log takes it.
void prepareForStore(icalcomponent *component)
{
    // Both parse and contentFingerprint come through here before hashing, so the marker cannot
    // make otherwise equal items differ.
    removeProperties(component, ICAL_X_PROPERTY, "X-PLENVO-LOG");
}

void putNote(icalcomponent *component, const QString &note)
{
    // The old description is copied first because libical's pointer belongs to the property
    // removed below. The new UID then gives the copy an identity apart from the item it was made
    // from.
    const QString old = QString::fromUtf8(icalcomponent_get_description(component));
    const QString text = old.isEmpty() ? note : note + u"\n\n"_s + old;
    removeProperties(component, ICAL_DESCRIPTION_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_description(text.toUtf8().constData()));
    removeProperties(component, ICAL_UID_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_uid(CIcalUids::newUid().toUtf8().constData()));
}

bool markedProject(icalcomponent *component)
{
    return icalXText(component, "X-PLENVO-KIND").compare(u"PROJECT"_s, Qt::CaseInsensitive) == 0;
}

QDateTime utcOf(const icaltimetype &value)
{
    if (icaltime_is_null_time(value))
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(value, icaltimezone_get_utc_timezone()), Qt::UTC);
}

} // namespace

CIcalSyncItems::CIcalSyncItems(CGenDatabase &db, bool events)
    : m_db(db)
    , m_events(events)
{
}

CIcalSyncItems::~CIcalSyncItems() = default;

CIcalMapping &CIcalSyncItems::mapping()
{
    if (!m_mapping) {
        m_mapping = std::make_unique<CIcalMapping>(m_db);
        m_mapping->setParentUids(m_parentUids);
    }
    return *m_mapping;
}

void CIcalSyncItems::discardCaches()
{
    m_series.reset();
    m_mapping.reset();
    m_logByCarried.reset();
}

CIcalKind CIcalSyncItems::kindOf(const QString &table) const
{
    if (table == eventTable)
        return CIcalKind::Event;
    if (table == ruleTable)
        return CIcalKind::Periodic;
    if (table == projectTable)
        return CIcalKind::Project;
    return table == logTable ? CIcalKind::LogTask : CIcalKind::Task;
}

QString CIcalSyncItems::tableOf(CIcalKind kind) const
{
    switch (kind) {
    case CIcalKind::Event:
        return eventTable;
    case CIcalKind::LogTask:
        return logTable;
    case CIcalKind::Task:
        return taskTable;
    case CIcalKind::Project:
        return projectTable;
    case CIcalKind::Periodic:
        break;
    }
    return ruleTable;
}

bool CIcalSyncItems::list(std::vector<CLocalItem> *items)
{
    items->clear();
    CIcalUids &uids = mapping().uids();
    if (!uids.preload())
        return false;
    const QString table = m_events ? eventTable : taskTable;
    const CIcalKind kind = kindOf(table);
    CQuery rows(m_db, rowsQuery(table, false).constData());
    while (rows.next()) {
        CLocalItem item{table, rows.integer(0), QString(), rowFingerprint(rows, table)};
        QString recurrence;
        item.uid = uids.uidOf({kind, int(item.id)}, false, &recurrence);
        // An occurrence of another program's recurring item goes with the
        // item it came from.
        if (!recurrence.isEmpty())
            continue;
        items->push_back(std::move(item));
    }
    if (rows.failed())
        return false;

    // The recurring items of other programs held as their occurrences.
    CQuery seriesRows(m_db,
                      "SELECT s.ID, s.UID FROM (SELECT DISTINCT UID FROM tIcalUid WHERE Kind = ? AND "
                      "Recurrence <> '') o JOIN tIcalSource s ON s.UID = o.UID AND s.Recurrence = '' WHERE "
                      "NOT EXISTS (SELECT 1 FROM tIcalUid m WHERE m.UID = o.UID AND m.Recurrence = '')");
    seriesRows.bind(1, int(kind));
    while (seriesRows.next()) {
        CLocalItem item{seriesTable, seriesRows.integer(0), seriesRows.text(1), QString()};
        if (!fingerprint(item, &item.fingerprint))
            return false;
        items->push_back(std::move(item));
    }
    if (seriesRows.failed())
        return false;

    // The periodic rules of this kind, each one item with its RRULE.
    CQuery rules(
        m_db, QByteArray(QByteArray(ruleRows) + (m_events ? " WHERE t.Type = 1" : " WHERE t.Type <> 1")).constData());
    while (rules.next()) {
        // A rule whose day never comes has no component.
        const QDate lastCopy = QDate::fromString(rules.text(13).left(10), Qt::ISODate);
        if (!CPeriodicRecord::nextDueDay(int(rules.integer(8)), int(rules.integer(9)), int(rules.integer(10)), lastCopy)
                 .isValid())
            continue;
        CLocalItem item{ruleTable, rules.integer(0), QString(), rowFingerprint(rules, ruleTable)};
        item.uid = uids.uidOf({CIcalKind::Periodic, int(item.id)}, false);
        items->push_back(std::move(item));
    }
    if (rules.failed() || m_events)
        return !rules.failed();

    // The projects, each a todo its tasks and sub-projects name as their
    // parent.
    CQuery projects(m_db, projectRows);
    while (projects.next()) {
        CLocalItem item{projectTable, projects.integer(0), QString(), rowFingerprint(projects, projectTable)};
        item.uid = uids.uidOf({CIcalKind::Project, int(item.id)}, false);
        items->push_back(std::move(item));
    }
    return !projects.failed();
}

bool CIcalSyncItems::assignUid(const CLocalItem &item)
{
    return mapping().uids().bind({kindOf(item.table), int(item.id)}, item.uid);
}

bool CIcalSyncItems::fingerprint(const CLocalItem &item, QString *fingerprint)
{
    if (item.table == seriesTable)
        return seriesFingerprint(item, fingerprint);
    if (item.table != taskTable && item.table != logTable && item.table != eventTable && item.table != ruleTable
        && item.table != projectTable)
        return false;
    CQuery row(m_db, rowsQuery(item.table, true).constData());
    row.bind(1, item.id);
    if (!row.next())
        return false;
    *fingerprint = rowFingerprint(row, item.table);
    return true;
}

QString CIcalSyncItems::seriesUid(qint64 sourceId)
{
    CQuery row(m_db, "SELECT UID FROM tIcalSource WHERE ID = ? AND Recurrence = ''");
    row.bind(1, sourceId);
    return row.next() ? row.text(0) : QString();
}

bool CIcalSyncItems::seriesFingerprint(const CLocalItem &item, QString *fingerprint)
{
    const QString uid = seriesUid(item.id);
    QList<CIcalSeries::Occurrence> occurrences;
    if (uid.isEmpty() || !series().occurrences(uid, &occurrences) || occurrences.isEmpty())
        return false;
    // Every occurrence as its row stands, or removed.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QString table = m_events ? eventTable : taskTable;
    for (const CIcalSeries::Occurrence &occurrence : std::as_const(occurrences)) {
        QString row = u"-"_s;
        if (occurrence.id != 0 && !this->fingerprint({table, occurrence.id, uid, QString()}, &row))
            return false;
        hash.addData((occurrence.recurrence + u'=' + row + u'\n').toUtf8());
    }
    *fingerprint = QString::fromLatin1(hash.result().toHex().left(20));
    return true;
}

CIcalSeries &CIcalSyncItems::series()
{
    if (!m_series)
        m_series = std::make_unique<CIcalSeries>(m_db, mapping(), m_events ? CIcalKind::Event : CIcalKind::Task);
    return *m_series;
}

bool CIcalSyncItems::mergesOwnChanges(const CLocalItem &item, const QString &syncedFingerprint,
                                      const QByteArray &remote)
{
    if (item.table == seriesTable)
        return true;
    if (item.table != ruleTable)
        return false;
    // A rule whose only change here is its last copy: the server's version
    // still names the last copy it was sent with. Applied, it keeps the
    // later last copy.
    CIcalComponentPtr object = parseObject(remote);
    icalcomponent *component = itemOf(object.get(), m_events);
    const QString sentLastCopy = component ? icalXText(component, "X-PLENVO-LAST-COPY") : QString();
    if (sentLastCopy.isNull())
        return false;
    CQuery row(m_db, rowsQuery(ruleTable, true).constData());
    row.bind(1, item.id);
    return row.next()
        && hashOf(row, 1, lastCopyColumn, lastCopyColumn, sentLastCopy) + endHash(row, 14, 14) == syncedFingerprint;
}

bool CIcalSyncItems::sent(const CLocalItem &item, const QByteArray &data)
{
    // What the server holds of a series now is the base of the next
    // exchange.
    if (item.table != seriesTable || item.uid.isEmpty())
        return true;
    return mapping().sources().keep(item.uid, QString(), data);
}

bool CIcalSyncItems::movedToLog(const CSyncItemRow &state, CLocalItem *logItem)
{
    if (m_events)
        return false;
    const auto logRow = [&](qint64 id) {
        CLocalItem item{logTable, id, state.uid, QString()};
        if (!fingerprint(item, &item.fingerprint))
            return false;
        *logItem = item;
        return true;
    };
    if (state.localTable == logTable)
        return logRow(state.localId);
    if (state.localTable != taskTable)
        return false;
    // The copy to the log gives the log row the task's UID.
    if (const std::optional<CIcalItem> logged = mapping().uids().find(state.uid);
        logged && logged->kind == CIcalKind::LogTask)
        return logRow(logged->id);
    if (!m_logByCarried) {
        // A log row copied before the UIDs went with the tasks has none and
        // is found by what it carried of the task; log rows that have a UID
        // came to the log some other way.
        m_logByCarried = std::make_unique<QMultiHash<QString, qint64>>();
        CQuery rows(m_db,
                    QByteArray(QByteArray(logRows)
                               + " WHERE t.ID NOT IN (SELECT ItemID FROM tIcalUid WHERE Kind = 3)"
                                 " AND t.ID NOT IN (SELECT LocalID FROM tSyncItem WHERE LocalTable = "
                                 "'tLogTache')")
                        .constData());
        while (rows.next())
            m_logByCarried->insert(carriedPart(rowFingerprint(rows, logTable)), rows.integer(0));
        if (rows.failed())
            return false;
    }
    const QList<qint64> candidates = m_logByCarried->values(carriedPart(state.fingerprint));
    if (candidates.isEmpty())
        return false;
    const qint64 id = *std::max_element(candidates.begin(), candidates.end());
    m_logByCarried->remove(carriedPart(state.fingerprint), id);
    return logRow(id);
}

CIcalSyncItems::Object CIcalSyncItems::objectOf(const CLocalItem &item)
{
    Object object;
    const icalcomponent_kind kind = m_events ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT;
    if (item.table == seriesTable) {
        object.calendar = series().object(seriesUid(item.id));
        object.component = object.calendar ? CIcalKeptText::itemIn(object.calendar.get(), kind, false) : nullptr;
        return object;
    }
    CIcalComponentPtr composed = mapping().toComponent({kindOf(item.table), int(item.id)});
    if (!composed)
        return object;
    if (icalcomponent_isa(composed.get()) == ICAL_VCALENDAR_COMPONENT) {
        // An item of another program, written onto the object it came as.
        object.calendar = std::move(composed);
        object.component = CIcalKeptText::itemIn(object.calendar.get(), kind, false);
        if (!object.component)
            object.calendar.reset();
        return object;
    }
    object.calendar = newIcalCalendar();
    object.component = composed.get();
    if (icalText(composed.get()).contains(";TZID=")) {
        if (CIcalComponentPtr zone = mapping().localTimeZone())
            icalcomponent_add_component(object.calendar.get(), zone.release());
    }
    icalcomponent_add_component(object.calendar.get(), composed.release());
    return object;
}

QByteArray CIcalSyncItems::render(const CLocalItem &item)
{
    const Object object = objectOf(item);
    if (!object.component)
        return QByteArray();
    icalcomponent *component = object.component;
    if (!item.uid.isEmpty() && item.uid != QString::fromUtf8(icalcomponent_get_uid(component))) {
        removeProperties(component, ICAL_UID_PROPERTY);
        icalcomponent_add_property(component, icalproperty_new_uid(item.uid.toUtf8().constData()));
    }
    // The moment this version leaves: the other side compares it with its
    // own change when both changed.
    removeProperties(component, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(component,
                               icalproperty_new_lastmodified(
                                   icaltime_current_time_with_zone(icaltimezone_get_utc_timezone())));
    return icalText(object.calendar.get());
}

QString CIcalSyncItems::normalContent(const QByteArray &data)
{
    CIcalComponentPtr object = parseObject(data);
    icalcomponent *component = itemOf(object.get(), true);
    if (!component)
        component = itemOf(object.get(), false);
    if (!component)
        return QString();
    QStringList lines;
    auto collect = [&](icalcomponent *part, const QString &prefix) {
        for (icalproperty *property = icalcomponent_get_first_property(part, ICAL_ANY_PROPERTY); property;
             property = icalcomponent_get_next_property(part, ICAL_ANY_PROPERTY)) {
            switch (icalproperty_isa(property)) {
            case ICAL_DTSTAMP_PROPERTY:
            case ICAL_LASTMODIFIED_PROPERTY:
            case ICAL_CREATED_PROPERTY:
            case ICAL_SEQUENCE_PROPERTY:
                continue;
            default:
                break;
            }
            QString value = QString::fromUtf8(icalproperty_get_value_as_string(property));
            QStringList parameters;
            for (icalparameter *parameter = icalproperty_get_first_parameter(property, ICAL_ANY_PARAMETER); parameter;
                 parameter = icalproperty_get_next_parameter(property, ICAL_ANY_PARAMETER)) {
                parameters.append(QString::fromUtf8(icalparameter_as_ical_string(parameter)));
            }
            parameters.sort();
            lines.append(prefix + QString::fromUtf8(icalproperty_get_property_name(property)) + u';'
                         + parameters.join(u';') + u':' + value);
        }
    };
    const auto collectWhole = [&](icalcomponent *part, const QString &prefix) {
        collect(part, prefix);
        for (icalcomponent *alarm = icalcomponent_get_first_component(part, ICAL_VALARM_COMPONENT); alarm;
             alarm = icalcomponent_get_next_component(part, ICAL_VALARM_COMPONENT)) {
            collect(alarm, prefix + u"VALARM/"_s);
        }
    };
    collectWhole(component, QString());
    // The changed occurrences of a recurring item, each under its
    // RECURRENCE-ID.
    if (icalcomponent *calendar = icalcomponent_get_parent(component)) {
        const icalcomponent_kind kind = icalcomponent_isa(component);
        for (icalcomponent *each = icalcomponent_get_first_component(calendar, kind); each;
             each = icalcomponent_get_next_component(calendar, kind)) {
            icalproperty *recurrence = icalcomponent_get_first_property(each, ICAL_RECURRENCEID_PROPERTY);
            if (each != component && recurrence)
                collectWhole(each, QString::fromUtf8(icalproperty_get_value_as_string(recurrence)) + u'/');
        }
    }
    lines.sort();
    return QString::fromLatin1(QCryptographicHash::hash(lines.join(u'\n').toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString CIcalSyncItems::contentFingerprint(const CLocalItem &item)
{
    const Object object = objectOf(item);
    if (!object.component)
        return QString();
    if (!item.uid.isEmpty()) {
        removeProperties(object.component, ICAL_UID_PROPERTY);
        icalcomponent_add_property(object.component, icalproperty_new_uid(item.uid.toUtf8().constData()));
    }
    prepareForStore(object.component);
    return normalContent(icalText(object.calendar.get()));
}

CParsedRemote CIcalSyncItems::parse(const QByteArray &data)
{
    CParsedRemote parsed;
    CIcalComponentPtr object = parseObject(data);
    icalcomponent *component = itemOf(object.get(), m_events);
    if (!component)
        return parsed;
    parsed.uid = QString::fromUtf8(icalcomponent_get_uid(component));
    if (parsed.uid.isEmpty())
        return parsed;
    icalproperty *modified = icalcomponent_get_first_property(component, ICAL_LASTMODIFIED_PROPERTY);
    parsed.lastModified =
        modified ? utcOf(icalproperty_get_lastmodified(modified)) : utcOf(icalcomponent_get_dtstamp(component));
    prepareForStore(component);
    parsed.fingerprint = normalContent(icalText(object.get()));
    parsed.valid = true;
    if (m_events)
        return parsed;
    parsed.parentUid = CIcalDraftReader::parentUidOf(component);
    // A todo another names as its parent is a project here.
    if (!parsed.parentUid.isEmpty() && !m_parentUids.contains(parsed.parentUid)) {
        m_parentUids.insert(parsed.parentUid);
        if (m_mapping)
            m_mapping->setParentUids(m_parentUids);
    }
    if (markedProject(component)) {
        const QString path = icalXText(component, "X-PLENVO-PROJECT");
        if (const qint64 id =
                projectAt(path.isEmpty() ? QString::fromUtf8(icalcomponent_get_summary(component)) : path))
            parsed.localKey = CLocalItem{projectTable, id, QString(), QString()}.key();
    }
    return parsed;
}

qint64 CIcalSyncItems::projectAt(const QString &path)
{
    qint64 id = 0;
    const QStringList names = CIcalDirectory::splitPath(path);
    for (const QString &name : names) {
        CQuery project(m_db, "SELECT ID FROM tProjet WHERE UpProjet = ? AND Nom = ? ORDER BY ID LIMIT 1");
        project.bind(1, id);
        project.bind(2, name);
        if (!project.next())
            return 0;
        id = project.integer(0);
    }
    return id;
}

bool CIcalSyncItems::isProject(icalcomponent *component)
{
    const QString uid = QString::fromUtf8(icalcomponent_get_uid(component));
    if (markedProject(component) || m_parentUids.contains(uid))
        return true;
    const std::optional<CIcalItem> held = mapping().uids().find(uid);
    return held && held->kind == CIcalKind::Project;
}

bool CIcalSyncItems::applyComponent(icalcomponent *component, icalcomponent *calendar, CLocalItem *item,
                                    const QByteArray &source)
{
    const QString uid = QString::fromUtf8(icalcomponent_get_uid(component));
    CIcalApplyReport report;
    if (!mapping().apply(component, calendar, report, source))
        return false;
    const std::optional<CIcalItem> stored = mapping().uids().find(uid);
    if (!stored) {
        // Kept as the occurrences of a recurrence no rule holds: the row of
        // its text stands for it. Otherwise nothing here to follow (an item
        // the data file holds in another's row).
        CQuery sourceRow(m_db,
                         "SELECT s.ID FROM tIcalSource s WHERE s.UID = ? AND s.Recurrence = '' AND EXISTS "
                         "(SELECT 1 FROM tIcalUid u WHERE u.UID = s.UID AND u.Recurrence <> '')");
        sourceRow.bind(1, uid);
        const bool kept = sourceRow.next();
        *item = CLocalItem{kept ? seriesTable : QString(), kept ? sourceRow.integer(0) : 0, uid, QString()};
        return item->id == 0 || fingerprint(*item, &item->fingerprint);
    }
    *item = CLocalItem{tableOf(stored->kind), stored->id, uid, QString()};
    return fingerprint(*item, &item->fingerprint);
}

bool CIcalSyncItems::store(const QByteArray &data, CLocalItem *item)
{
    CIcalComponentPtr object = parseObject(data);
    icalcomponent *component = itemOf(object.get(), m_events);
    if (!component)
        return false;
    // The row known under another UID takes the server's.
    const QString uid = QString::fromUtf8(icalcomponent_get_uid(component));
    if (item->id != 0 && item->table != seriesTable && item->uid != uid
        && !mapping().uids().bind({kindOf(item->table), int(item->id)}, uid))
        return false;
    // What changed here in the occurrences of a series and was not sent
    // yet is put back over the server's version.
    CIcalSeries::Pending pending;
    if (item->table == seriesTable && !series().capture(uid, &pending))
        return false;
    // A project here stays one, whether or not its children came with it.
    if (!m_events && !m_parentUids.contains(uid) && isProject(component)) {
        m_parentUids.insert(uid);
        mapping().setParentUids(m_parentUids);
    }
    // The object as it came: what is written back starts from it.
    if (!applyComponent(component, object.get(), item, data))
        return false;
    if (item->table == ruleTable)
        return applyOccurrencesOfRule(object.get(), item);
    if (item->table != seriesTable)
        return true;
    std::vector<CIcalComponentPtr> conflicts;
    if (!series().takeIn(uid, object.get(), pending, &conflicts))
        return false;
    // An occurrence changed on both sides stands as the server has it; a
    // copy keeps the change here.
    for (CIcalComponentPtr &changed : conflicts) {
        removeProperties(changed.get(), ICAL_RECURRENCEID_PROPERTY);
        putNote(changed.get(), changedOccurrenceNote);
        CLocalItem copy;
        if (!applyComponent(changed.get(), nullptr, &copy))
            return false;
    }
    return fingerprint(*item, &item->fingerprint);
}

bool CIcalSyncItems::applyOccurrencesOfRule(icalcomponent *calendar, CLocalItem *item)
{
    // An occurrence completed by another program (see CIcalApplier).
    const icalcomponent_kind kind = m_events ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT;
    bool any = false;
    for (icalcomponent *each = icalcomponent_get_first_component(calendar, kind); each;
         each = icalcomponent_get_next_component(calendar, kind)) {
        if (!icalcomponent_get_first_property(each, ICAL_RECURRENCEID_PROPERTY))
            continue;
        CIcalApplyReport report;
        if (!mapping().apply(each, calendar, report))
            return false;
        any = true;
    }
    return !any || fingerprint(*item, &item->fingerprint);
}

bool CIcalSyncItems::remove(const CLocalItem &item)
{
    if (item.table == projectTable) {
        // Only an empty project is removed (see holdsOthers); removeByUid
        // would keep its row.
        CQuery remove(m_db, "DELETE FROM tProjet WHERE ID = ?");
        remove.bind(1, item.id);
        return remove.exec() && mapping().uids().forget({CIcalKind::Project, int(item.id)});
    }
    if (!item.uid.isEmpty())
        return mapping().removeByUid(item.uid);
    if (item.table == seriesTable)
        return mapping().removeByUid(seriesUid(item.id));
    return m_db.DeleteWhere(item.table, u"ID"_s, item.id);
}

bool CIcalSyncItems::holdsOthers(const CLocalItem &item)
{
    if (item.table != projectTable)
        return false;
    CQuery held(m_db,
                "SELECT EXISTS (SELECT 1 FROM tTache WHERE Projet = ?1) OR EXISTS (SELECT 1 FROM tLogTache "
                "WHERE Projet = ?1) OR EXISTS (SELECT 1 FROM tPeriodique WHERE ProjetID = ?1) OR EXISTS "
                "(SELECT 1 FROM tProjet WHERE UpProjet = ?1)");
    held.bind(1, item.id);
    // A file that cannot tell keeps the project.
    return !held.next() || held.integer(0) != 0;
}

int CIcalSyncItems::removalRank(const CLocalItem &item)
{
    if (item.table != projectTable)
        return 0;
    // Deeper projects first, so that a tree removed on the server goes
    // from its leaves up.
    constexpr int deepest = 1000;
    int depth = 0;
    for (qint64 at = item.id; at != 0 && depth < deepest; ++depth) {
        CQuery parent(m_db, "SELECT UpProjet FROM tProjet WHERE ID = ?");
        parent.bind(1, at);
        at = parent.next() ? parent.integer(0) : 0;
    }
    return 1 + deepest - depth;
}

bool CIcalSyncItems::copyWithNote(const CLocalItem &item, const QString &note, CLocalItem *copy)
{
    // A project is its name and place: the later change wins, without a
    // second project.
    if (item.table == projectTable) {
        *copy = CLocalItem();
        return true;
    }
    const Object object = objectOf(item);
    if (!object.component)
        return false;
    putNote(object.component, note);
    return applyComponent(object.component, object.calendar.get(), copy);
}

bool CIcalSyncItems::storeCopyWithNote(const QByteArray &data, const QString &note, CLocalItem *copy)
{
    CIcalComponentPtr object = parseObject(data);
    icalcomponent *component = itemOf(object.get(), m_events);
    if (!component)
        return false;
    if (!m_events && isProject(component)) {
        *copy = CLocalItem();
        return true;
    }
    putNote(component, note);
    return applyComponent(component, object.get(), copy);
}

std::unique_ptr<CSyncLocalItems> createSyncLocalItems(CGenDatabase &db, const QString &component)
{
    // The comparison is case-sensitive and expects upper case, the form in which readProp stores
    // component names. Another name gives null, which the caller has to test for.
    if (component == u"VEVENT"_s)
        return std::make_unique<CIcalSyncItems>(db, true);
    if (component == u"VTODO"_s)
        return std::make_unique<CIcalSyncItems>(db, false);
    return nullptr;
}
