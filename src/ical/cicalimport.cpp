#include "cicalimport.h"

#include "store/cdberror.h"
#include "store/cgendatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

constexpr int progressStep = 200;

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

/// A date "YYYYMMDD" or date-time "YYYYMMDDTHHMMSS[Z]" whose fields are in range.
bool isDateValue(const QByteArray &value, bool *hasTime = nullptr)
{
    static const QRegularExpression form(u"^(\\d{4})(\\d{2})(\\d{2})(T(\\d{2})(\\d{2})(\\d{2})Z?)?$"_s);
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(value));
    if (!match.hasMatch())
        return false;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!day.isValid())
        return false;
    if (hasTime)
        *hasTime = match.hasCaptured(4);
    if (!match.hasCaptured(4))
        return true;
    return match.captured(5).toInt() < 24 && match.captured(6).toInt() < 60 && match.captured(7).toInt() <= 60;
}

bool isDurationValue(const QByteArray &value)
{
    static const QRegularExpression form(u"^[+-]?P(\\d+W|(\\d+D)?(T(\\d+H)?(\\d+M)?(\\d+S)?)?)$"_s);
    return value.size() > 1 && value != "P" && form.match(QString::fromLatin1(value)).hasMatch()
        && !value.endsWith('T');
}

/// The properties whose faults stop an import: the mapping reads them. A
/// fault in any other property only skips that property.
bool isMappedName(const QByteArray &name)
{
    static const QList<QByteArray> mapped = {"SUMMARY", "DESCRIPTION", "PRIORITY", "DUE", "DTSTART", "DTEND",
                                             "STATUS", "COMPLETED", "CATEGORIES", "RRULE", "RDATE", "EXDATE",
                                             "RECURRENCE-ID", "UID", "TRIGGER", "BEGIN", "END"};
    return mapped.contains(name) || name.startsWith("X-PLENVO-");
}

QString plural(int n, const char *one, const char *many)
{
    return u"%1 %2"_s.arg(n).arg(QLatin1StringView(n == 1 ? one : many));
}

} // namespace

QString CIcalImport::Summary::text() const
{
    QStringList parts;
    if (events)
        parts.append(plural(events, "event", "events"));
    if (tasks)
        parts.append(plural(tasks, "task", "tasks"));
    if (periodicEvents)
        parts.append(plural(periodicEvents, "periodic event", "periodic events"));
    if (periodicTodos)
        parts.append(plural(periodicTodos, "periodic todo", "periodic todos"));
    if (logTasks)
        parts.append(plural(logTasks, "log entry", "log entries"));
    if (recurring)
        parts.append(plural(recurring, "recurring item", "recurring items") + u" to import as occurrences"_s);
    QString text = parts.isEmpty() ? u"nothing to import"_s : parts.join(u", "_s);
    if (present)
        text += u"; %1 already present"_s.arg(present);
    if (skipped)
        text += u"; %1 skipped"_s.arg(plural(skipped, "component", "components"));
    return text;
}

CIcalImport::CIcalImport(CGenDatabase &db)
    : m_db(db)
    , m_mapping(db)
{
}

CIcalImport::~CIcalImport() = default;

bool CIcalImport::fail(int line, const QString &message)
{
    m_errorText = line > 0 ? u"line %1: %2"_s.arg(line).arg(message) : message;
    return false;
}

bool CIcalImport::load(const QString &path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(0, info.exists() ? u"%1 is not a file"_s.arg(path) : u"%1 does not exist"_s.arg(path));
    if (info.size() > largestFile)
        return fail(0, u"%1 is too large to import (%2 MB; at most %3 MB)"_s.arg(path)
                           .arg(info.size() >> 20)
                           .arg(largestFile >> 20));
    if (!file.open(QIODevice::ReadOnly))
        return fail(0, u"cannot read %1: %2"_s.arg(path, file.errorString()));
    // Read no more than the limit, whatever the size said a moment ago.
    const QByteArray text = file.read(largestFile + 1);
    if (text.size() > largestFile)
        return fail(0, u"%1 is too large to import (at most %2 MB)"_s.arg(path).arg(largestFile >> 20));
    return loadText(text);
}

bool CIcalImport::loadText(const QByteArray &text)
{
    m_calendars.clear();
    m_blocks.clear();
    m_calendarSpans.clear();
    m_errorText.clear();
    if (text.size() > largestFile)
        return fail(0, u"the file is too large to import (at most %1 MB)"_s.arg(largestFile >> 20));
    return check(text) && parse(text);
}

bool CIcalImport::checkValue(const QByteArray &name, const QByteArray &parameters, const QByteArray &value, int line)
{
    static const QList<QByteArray> dated = {"DTSTART", "DTEND", "DUE", "COMPLETED", "RECURRENCE-ID", "EXDATE",
                                            "RDATE"};
    const QByteArray upperParameters = parameters.toUpper();
    const bool period = upperParameters.contains("VALUE=PERIOD");
    if (dated.contains(name)) {
        for (QByteArray part : value.split(',')) {
            part = part.trimmed();
            if (period)
                part = part.left(part.indexOf('/'));
            if (!isDateValue(part))
                return fail(line, u"%1 holds \"%2\", which is not a date or time"_s.arg(
                                      QString::fromLatin1(name), QString::fromUtf8(part.left(40))));
        }
    } else if (name == "TRIGGER") {
        const QByteArray trimmed = value.trimmed();
        const bool valid = upperParameters.contains("VALUE=DATE-TIME") ? isDateValue(trimmed) : isDurationValue(trimmed);
        if (!valid)
            return fail(line, u"TRIGGER holds \"%1\", which is neither a time nor a duration"_s.arg(
                                  QString::fromUtf8(trimmed.left(40))));
    }
    return true;
}

bool CIcalImport::check(const QByteArray &text)
{
    qsizetype position = 0;
    if (text.startsWith("\xEF\xBB\xBF"))
        position = 3;
    struct Open
    {
        QByteArray name;
        int line;
        size_t block;
    };
    QList<Open> stack;
    QByteArray logical;
    int logicalLine = 0;
    qsizetype logicalOffset = 0;
    qsizetype calendarStart = -1;
    bool seenContent = false;
    int line = 0;

    // Works on one unfolded line; false stops the check.
    const auto take = [&](qsizetype nextOffset) -> bool {
        if (logical.isEmpty())
            return true;
        const int at = logicalLine;
        if (logical.size() > longestLine)
            return fail(at, u"the line is longer than %1 MB"_s.arg(longestLine >> 20));
        qsizetype nameEnd = 0;
        while (nameEnd < logical.size() && isNameChar(logical.at(nameEnd)))
            ++nameEnd;
        // The value starts at the first colon outside quoted parameter values.
        qsizetype colon = -1;
        bool quoted = false;
        for (qsizetype i = nameEnd; i < logical.size(); ++i) {
            const char c = logical.at(i);
            if (c == '"')
                quoted = !quoted;
            else if (c == ':' && !quoted) {
                colon = i;
                break;
            }
        }
        const bool wellFormed = nameEnd > 0 && nameEnd < logical.size()
            && (logical.at(nameEnd) == ':' || logical.at(nameEnd) == ';') && colon >= 0;
        if (!wellFormed) {
            if (!seenContent)
                return fail(at, u"this is not an iCalendar file: it does not begin with BEGIN:VCALENDAR"_s);
            return fail(at, u"not an iCalendar line: \"%1\""_s.arg(QString::fromUtf8(logical.left(40))));
        }
        const QByteArray name = logical.left(nameEnd).toUpper();
        const QByteArray parameters = logical.mid(nameEnd, colon - nameEnd);
        const QByteArray value = logical.mid(colon + 1);
        if (!seenContent && (name != "BEGIN" || value.trimmed().toUpper() != "VCALENDAR"))
            return fail(at, u"this is not an iCalendar file: it does not begin with BEGIN:VCALENDAR"_s);
        seenContent = true;

        if (name == "BEGIN") {
            const QByteArray component = value.trimmed().toUpper();
            if (component.isEmpty())
                return fail(at, u"BEGIN names no component"_s);
            if (stack.isEmpty()) {
                if (component != "VCALENDAR")
                    return fail(at, u"BEGIN:%1 outside of a VCALENDAR"_s.arg(QString::fromUtf8(component.left(40))));
                calendarStart = logicalOffset;
            }
            if (stack.size() >= deepestNesting)
                return fail(at, u"components are nested more than %1 deep"_s.arg(deepestNesting));
            stack.append({component, at, m_blocks.size()});
            m_blocks.push_back({at, component, {}});
        } else if (name == "END") {
            const QByteArray component = value.trimmed().toUpper();
            if (stack.isEmpty())
                return fail(at, u"END:%1 without its BEGIN"_s.arg(QString::fromUtf8(component.left(40))));
            if (stack.last().name != component)
                return fail(at, u"END:%1 where BEGIN:%2 of line %3 is still open"_s.arg(
                                    QString::fromUtf8(component.left(40)), QString::fromUtf8(stack.last().name))
                                    .arg(stack.last().line));
            stack.removeLast();
            if (stack.isEmpty())
                m_calendarSpans.append({calendarStart, nextOffset});
        } else {
            if (stack.isEmpty())
                return fail(at, u"%1 outside of a VCALENDAR"_s.arg(QString::fromUtf8(name.left(40))));
            m_blocks[stack.last().block].properties.append({name, at});
            if (!checkValue(name, parameters, value, at))
                return false;
        }
        return true;
    };

    while (position < text.size()) {
        qsizetype end = text.indexOf('\n', position);
        if (end < 0)
            end = text.size();
        QByteArray physical = text.mid(position, end - position);
        if (physical.endsWith('\r'))
            physical.chop(1);
        ++line;
        if (!physical.isEmpty() && (physical.at(0) == ' ' || physical.at(0) == '\t') && !logical.isEmpty()) {
            if (logical.size() + physical.size() > longestLine + 1)
                return fail(logicalLine, u"the line is longer than %1 MB"_s.arg(longestLine >> 20));
            logical.append(physical.constData() + 1, physical.size() - 1);
        } else {
            if (!take(position))
                return false;
            logical = physical.trimmed().isEmpty() ? QByteArray() : physical;
            logicalLine = line;
            logicalOffset = position;
        }
        position = end + 1;
    }
    if (!take(text.size()))
        return false;
    if (!stack.isEmpty())
        return fail(line, u"the file ends inside BEGIN:%1 of line %2: is it cut short?"_s.arg(
                              QString::fromUtf8(stack.last().name))
                              .arg(stack.last().line));
    if (!seenContent)
        return fail(0, u"the file is empty"_s);
    return true;
}

bool CIcalImport::checkParsed(icalcomponent *component, size_t &block)
{
    const Block *here = block < m_blocks.size() ? &m_blocks[block] : nullptr;
    ++block;
    for (icalproperty *error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); error;
         error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        const QByteArray message = icalproperty_get_xlicerror(error);
        // libical names the property in its message; find its line.
        int line = here ? here->line : 0;
        QByteArray property;
        if (here) {
            for (const auto &[name, at] : here->properties) {
                const QRegularExpression word(u"\\b%1\\b"_s.arg(QRegularExpression::escape(QString::fromLatin1(name))));
                if (word.match(QString::fromUtf8(message)).hasMatch()) {
                    property = name;
                    line = at;
                    break;
                }
            }
        }
        if (property.isEmpty() || isMappedName(property))
            return fail(line, QString::fromUtf8(message).simplified());
    }
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        if (!checkParsed(child, block))
            return false;
    return true;
}

bool CIcalImport::parse(const QByteArray &text)
{
    size_t block = 0;
    for (const auto &[start, end] : std::as_const(m_calendarSpans)) {
        const QByteArray chunk = text.mid(start, end - start);
        CIcalComponentPtr calendar(icalparser_parse_string(chunk.constData()));
        if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT) {
            const int line = block < m_blocks.size() ? m_blocks[block].line : 0;
            return fail(line, u"libical cannot read this calendar"_s);
        }
        if (!checkParsed(calendar.get(), block))
            return false;
        m_calendars.push_back(std::move(calendar));
    }
    return true;
}

QList<QPair<icalcomponent *, icalcomponent *>> CIcalImport::components() const
{
    QList<QPair<icalcomponent *, icalcomponent *>> first;
    QList<QPair<icalcomponent *, icalcomponent *>> changedOccurrences;
    for (const CIcalComponentPtr &calendar : m_calendars) {
        for (icalcomponent *child = icalcomponent_get_first_component(calendar.get(), ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(calendar.get(), ICAL_ANY_COMPONENT)) {
            if (icalcomponent_isa(child) == ICAL_VTIMEZONE_COMPONENT)
                continue;
            if (icalcomponent_get_first_property(child, ICAL_RECURRENCEID_PROPERTY))
                changedOccurrences.append(qMakePair(child, calendar.get()));
            else
                first.append(qMakePair(child, calendar.get()));
        }
    }
    return first + changedOccurrences;
}

CIcalImport::Summary CIcalImport::summary()
{
    Summary summary;
    for (const auto &[component, calendar] : components()) {
        const CIcalPreview preview = m_mapping.preview(component, calendar);
        if (preview.present)
            ++summary.present;
        switch (preview.what) {
        case CIcalPreview::Task:
            ++summary.tasks;
            break;
        case CIcalPreview::Event:
            ++summary.events;
            break;
        case CIcalPreview::PeriodicTodo:
            ++summary.periodicTodos;
            break;
        case CIcalPreview::PeriodicEvent:
            ++summary.periodicEvents;
            break;
        case CIcalPreview::LogTask:
            ++summary.logTasks;
            break;
        case CIcalPreview::Occurrences:
            ++summary.recurring;
            break;
        case CIcalPreview::Skipped:
            ++summary.skipped;
            break;
        }
    }
    return summary;
}

CIcalImport::Result CIcalImport::run(CIcalApplyReport &report)
{
    m_errorText.clear();
    const QList<QPair<icalcomponent *, icalcomponent *>> all = components();
    if (all.isEmpty())
        return Result::NothingToImport;
    bool cancelled = false;
    const bool imported = runInTransaction(m_db, [&] {
        // Each attempt starts afresh: a retried transaction must not use
        // the rows a rolled-back one added.
        report = CIcalApplyReport();
        CIcalMapping mapping(m_db);
        mapping.setOccurrenceWindow(m_mapping.windowFrom(), m_mapping.windowUntil());
        mapping.setDefaultProject(m_mapping.defaultProject());
        mapping.setDefaultNickname(m_mapping.defaultNickname());
        int done = 0;
        for (const auto &[component, calendar] : all) {
            if (!mapping.apply(component, calendar, report)) {
                m_errorText = mapping.errorText().isEmpty() ? m_db.error()->message() : mapping.errorText();
                return false;
            }
            ++done;
            if (m_progress && done % progressStep == 0 && !m_progress(done, int(all.size()))) {
                cancelled = true;
                return false;
            }
        }
        return true;
    });
    if (cancelled)
        return Result::Cancelled;
    if (!imported) {
        if (m_errorText.isEmpty())
            m_errorText = m_db.error()->message();
        return Result::Failed;
    }
    if (m_progress)
        m_progress(int(all.size()), int(all.size()));
    return report.total() == 0 ? Result::NothingToImport : Result::Imported;
}
