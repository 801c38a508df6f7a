#include "cicalimport.h"

#include "cicaldraftreader.h"
#include "cicalpreparer.h"

#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cquery.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <malloc.h>
#include <sqlite3.h>

#include <limits>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

constexpr int progressStep = 200;

// ASCII ranges by hand, so the locale plays no part. Any other character ends a name, and check()
// then wants ':' or ';' there.
bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool equalsName(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

bool startsWithName(QByteArrayView text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && equalsName(text.first(prefix.size()), prefix);
}

/// Whether text holds word, in any case (for parameter lists: short).
bool containsWord(QByteArrayView text, QByteArrayView word)
{
    for (qsizetype i = 0; i + word.size() <= text.size(); ++i)
        if (equalsName(text.sliced(i, word.size()), word))
            return true;
    return false;
}

bool isOneOf(QByteArrayView name, std::initializer_list<QByteArrayView> names)
{
    for (QByteArrayView candidate : names)
        if (equalsName(name, candidate))
            return true;
    return false;
}

bool isDatedName(QByteArrayView name)
{
    return isOneOf(name, {"DTSTART", "DTEND", "DUE", "COMPLETED", "RECURRENCE-ID", "EXDATE", "RDATE"});
}

// The number in count digits from offset from, or -1 at the first character that is no digit. The
// caller makes sure the range lies inside text. "09" gives 0 * 10 + 0 = 0, then 0 * 10 + 9 = 9.
int digitsAt(QByteArrayView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

/// A date "YYYYMMDD" or date-time "YYYYMMDDTHHMMSS[Z]" whose fields are in
/// range. Read by hand: it runs for every date of a file.
bool isDateValue(QByteArrayView value)
{
    const qsizetype size = value.size();
    if (size != 8 && size != 15 && !(size == 16 && (value.at(15) == 'Z' || value.at(15) == 'z')))
        return false;
    if (!QDate(digitsAt(value, 0, 4), digitsAt(value, 4, 2), digitsAt(value, 6, 2)).isValid())
        return false;
    if (size == 8)
        return true;
    const int hour = digitsAt(value, 9, 2);
    const int minute = digitsAt(value, 11, 2);
    const int second = digitsAt(value, 13, 2);
    // Second 60 passes because UTC has leap seconds: "20240229T235960Z" is accepted, while hour 24
    // or minute 60 is refused.
    return (value.at(8) == 'T' || value.at(8) == 't') && hour >= 0 && hour < 24 && minute >= 0 && minute < 60
        && second >= 0 && second <= 60;
}

bool isDurationValue(const QByteArray &value)
{
    // The expression leaves each part optional, so it also matches "P", "PT" and "P1DT"; the tests
    // after it refuse those. "-PT15M" and "P2W" pass. Being static, it is compiled once.
    static const QRegularExpression form(u"^[+-]?P(\\d+W|(\\d+D)?(T(\\d+H)?(\\d+M)?(\\d+S)?)?)$"_s);
    return value.size() > 1 && value != "P" && form.match(QString::fromLatin1(value)).hasMatch()
        && !value.endsWith('T');
}

/// The properties whose faults stop an import: the mapping reads them. A
/// fault in any other property only skips that property.
bool isMappedName(QByteArrayView name)
{
    return isDatedName(name) || startsWithName(name, "X-PLENVO-")
        || isOneOf(name,
                   {"SUMMARY", "DESCRIPTION", "PRIORITY", "STATUS", "CATEGORIES", "RRULE", "UID", "TRIGGER", "BEGIN",
                    "END"});
}

QString plural(int n, const char *one, const char *many)
{
    return u"%1 %2"_s.arg(n).arg(QLatin1StringView(n == 1 ? one : many));
}

qsizetype bomLength(const QByteArray &text)
{
    // A UTF-8 byte order mark is stepped over by starting the walk at offset 3; the text is not
    // cut, so offsets keep counting from its first byte.
    return text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

/// One unfolded line of the text.
struct Line {
    QByteArrayView text;
    int number = 0;       // its first physical line
    int lastNumber = 0;   // and its last
    qsizetype offset = 0; // where it starts
    qsizetype next = 0;   // where the line after it starts
    bool tooLong = false; // longer than CIcalImport::longestLine
};

/// Calls take with each unfolded line of text from offset from (whose line
/// number is firstNumber), blank lines left out, until take returns false.
/// A line is a view into the text unless it was folded.
template<typename Take>
bool forEachLine(const QByteArray &text, qsizetype from, int firstNumber, Take take)
{
    // Whether a line goes on is known only once the next physical line is seen. So one line is
    // held in current and handed to take when a line that does not continue it arrives, or at the
    // end. folded is reused, so take must not keep a view of a folded line after it returns.
    QByteArray folded;
    Line current;
    bool open = false;
    bool isFolded = false;
    const auto takeCurrent = [&] {
        if (!open)
            return true;
        open = false;
        if (isFolded)
            current.text = folded;
        return take(current);
    };
    int number = firstNumber - 1;
    qsizetype position = from;
    while (position < text.size()) {
        qsizetype end = text.indexOf('\n', position);
        if (end < 0)
            end = text.size();
        QByteArrayView physical(text.constData() + position, end - position);
        if (physical.endsWith('\r'))
            physical.chop(1);
        ++number;
        // A last line without a line feed has end at the text size; the limit keeps next from
        // pointing one past it.
        const qsizetype next = qMin(end + 1, text.size());
        // A leading space or tab continues the held line. An empty line closes it, so indented
        // text after that starts a line of its own, which check() refuses for having no name.
        if (open && !physical.isEmpty() && (physical.front() == ' ' || physical.front() == '\t')) {
            if (!isFolded) {
                folded = current.text.toByteArray();
                isFolded = true;
            }
            // The + 1 stands for the fold character, which is not appended: folded text 3 bytes
            // short of the limit plus " abc" gives limit + 1 and still fits. A piece that would go
            // past the limit is dropped and the line marked, which makes check() fail.
            if (folded.size() + physical.size() > CIcalImport::longestLine + 1)
                current.tooLong = true;
            else
                folded.append(physical.data() + 1, physical.size() - 1);
            current.lastNumber = number;
            current.next = next;
        } else {
            if (!takeCurrent())
                return false;
            if (!physical.trimmed().isEmpty()) {
                current = Line{physical, number, number, position, next, physical.size() > CIcalImport::longestLine};
                open = true;
                isFolded = false;
            }
        }
        position = end + 1;
    }
    return takeCurrent();
}

/// A page cache large enough for the indexes an import writes, for as long
/// as it lives: with the default one, a large import writes its pages out
/// again and again before the commit.
class CacheForImport
{
public:
    explicit CacheForImport(CGenDatabase &db)
        : m_db(db)
    {
        CQuery current(m_db, "PRAGMA cache_size");
        if (current.next())
            m_before = current.integer(0);
        current.reset();
        CQuery(m_db, "PRAGMA cache_size = -16384").exec(); // 128 MB
    }
    ~CacheForImport()
    {
        const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(m_before);
        CQuery(m_db, restore.constData()).exec();
    }

private:
    CGenDatabase &m_db;
    qint64 m_before = -2000;
};

/// The secondary indexes of the tables a large import fills, set aside
/// while it writes and made again at its end, in its transaction: an index
/// built once over all the rows is made much faster than by adding to it a
/// row at a time. Unique indexes stay: they check what is written.
class IndexesSetAside
{
public:
    /// Drops the indexes when components is large; false on a failed write.
    bool drop(CGenDatabase &db, qsizetype components)
    {
        if (components < CIcalImport::largeImport)
            return true;
        CQuery rows(db, "SELECT (SELECT COUNT(*) FROM tTache) + (SELECT COUNT(*) FROM tEvent)");
        if (!rows.next() || rows.integer(0) > components)
            return !rows.failed();
        rows.reset();
        CQuery indexes(db,
                       "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                       "AND tbl_name IN ('tTache', 'tEvent') AND sql NOT LIKE 'CREATE UNIQUE%'");
        while (indexes.next())
            m_made.append({indexes.text(0).toUtf8(), indexes.text(1).toUtf8()});
        if (indexes.failed())
            return false;
        indexes.reset();
        for (const auto &[name, sql] : std::as_const(m_made)) {
            const QByteArray drop = "DROP INDEX \"" + name + '"';
            if (!CQuery(db, drop.constData()).exec())
                return false;
        }
        return true;
    }
    /// Makes again what drop() dropped; false on a failed write.
    bool restore(CGenDatabase &db)
    {
        for (const auto &[name, sql] : std::as_const(m_made))
            if (!CQuery(db, sql.constData()).exec())
                return false;
        m_made.clear();
        return true;
    }

private:
    QList<QPair<QByteArray, QByteArray>> m_made; // name, CREATE INDEX statement
};

/// The value of the first property named name directly in the text of a
/// component (from its BEGIN line), unfolded and with the escapes of a text
/// value undone; null when it has none. libical trims what it reads.
QString rawTextValue(const QByteArray &component, QByteArrayView name)
{
    QString found;
    int depth = 0;
    forEachLine(component, 0, 1, [&](const Line &line) {
        const QByteArrayView content = line.text;
        if (startsWithName(content, "BEGIN:")) {
            ++depth;
            return true;
        }
        if (startsWithName(content, "END:"))
            return --depth > 0;
        if (depth != 1 || !startsWithName(content, name) || content.size() <= name.size()
            || (content.at(name.size()) != ':' && content.at(name.size()) != ';'))
            return true;
        bool quoted = false;
        for (qsizetype i = name.size(); i < content.size(); ++i) {
            if (content.at(i) == '"')
                quoted = !quoted;
            else if (content.at(i) == ':' && !quoted) {
                const QString value = QString::fromUtf8(content.sliced(i + 1));
                found.reserve(value.size());
                for (qsizetype c = 0; c < value.size(); ++c) {
                    if (value.at(c) == u'\\' && c + 1 < value.size()) {
                        const QChar next = value.at(++c);
                        found.append(next == u'n' || next == u'N' ? QChar(u'\n') : next);
                    } else {
                        found.append(value.at(c));
                    }
                }
                if (found.isNull())
                    found = u""_s;
                break;
            }
        }
        return false;
    });
    return found;
}

/// What stands for the content of a component that has no UID: its text
/// without the lines that change on every writing of the same item.
QString contentKey(const QByteArray &component)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    forEachLine(component, 0, 1, [&](const Line &line) {
        if (!startsWithName(line.text, "DTSTAMP") && !startsWithName(line.text, "LAST-MODIFIED")) {
            hash.addData(line.text);
            hash.addData(QByteArrayView("\n", 1));
        }
        return true;
    });
    return QString::fromLatin1(hash.result().toHex().left(24));
}

/// A read transaction renewed every so many reads: the lookups of a check
/// share a lock of the file instead of taking one each, and a writer of
/// another program never waits long for it. Inside an enclosing transaction
/// it does nothing.
class ReadsTogether
{
public:
    explicit ReadsTogether(CGenDatabase &db)
        : m_db(db)
    {
        begin();
    }
    ~ReadsTogether() { end(); }
    ReadsTogether(const ReadsTogether &) = delete;
    ReadsTogether &operator=(const ReadsTogether &) = delete;

    void read()
    {
        if (++m_reads % 500 == 0) {
            end();
            begin();
        }
    }

private:
    void begin() { m_open = sqlite3_get_autocommit(m_db.handle()) && CQuery(m_db, "BEGIN").exec(); }
    void end()
    {
        if (m_open)
            CQuery(m_db, "COMMIT").exec();
        m_open = false;
    }

    CGenDatabase &m_db;
    int m_reads = 0;
    bool m_open = false;
};

/// What the order of an import needs to know of a component, gathered
/// while the file is checked: the components themselves are not kept.
struct Seen {
    CIcalImportItem item;
    bool changedOccurrence = false; // it has a RECURRENCE-ID
    bool todo = false;
    bool markedProject = false; // X-PLENVO-KIND:PROJECT
    bool recurs = false;        // it has an RRULE
    QString uid;                // of a todo
    QString parentUid;          // the parent its RELATED-TO names
    CIcalPreview preview;       // what it is, as long as it is not known to be a project

    static Seen of(icalcomponent *component, const CIcalSpan *span)
    {
        Seen seen;
        seen.item.span = span;
        seen.changedOccurrence = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
        seen.todo = icalcomponent_isa(component) == ICAL_VTODO_COMPONENT;
        seen.recurs = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY);
        if (!seen.todo)
            return seen;
        seen.uid = icalPropertyText(component, ICAL_UID_PROPERTY);
        seen.parentUid = CIcalDraftReader::parentUidOf(component);
        seen.markedProject = icalXText(component, "X-PLENVO-KIND").compare(u"PROJECT"_s, Qt::CaseInsensitive) == 0;
        return seen;
    }
};

/// The components of seen in import order into items: the ones without a
/// RECURRENCE-ID first, and among those the todos that are projects first,
/// each after the project it lies in. Returns the UIDs the todos name as
/// their parent, and those of the todos marked projects.
QSet<QString> importOrder(const std::vector<Seen> &seen, CIcalPreparer::Items &items)
{
    QSet<QString> parents;
    for (const Seen &one : seen) {
        if (!one.parentUid.isEmpty())
            parents.insert(one.parentUid);
        if (one.markedProject)
            parents.insert(one.uid);
    }
    // The parent of each project, then its depth: how many projects of the
    // calendar lie above it (a loop of links is cut at 64).
    QHash<QString, QString> parentOf;
    for (const Seen &one : seen)
        if (one.todo && !one.changedOccurrence && parents.contains(one.uid))
            parentOf.insert(one.uid, one.parentUid);
    std::vector<int> rank(seen.size(), std::numeric_limits<int>::max());
    for (size_t i = 0; i < seen.size(); ++i) {
        const Seen &one = seen[i];
        if (!one.todo || one.changedOccurrence || !parentOf.contains(one.uid))
            continue;
        int depth = 0;
        for (QString above = parentOf.value(one.uid); parentOf.contains(above) && depth < 64;
             above = parentOf.value(above))
            ++depth;
        rank[i] = depth;
    }
    std::vector<size_t> order(seen.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // The changed occurrences last, all in the order of the text otherwise.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::pair(seen[a].changedOccurrence, rank[a]) < std::pair(seen[b].changedOccurrence, rank[b]);
    });
    items.clear();
    items.reserve(seen.size());
    for (const size_t i : order)
        items.push_back(seen[i].item);
    return parents;
}

} // namespace

void CIcalImport::readFromText(CIcalPrepared &prepared, QHash<QString, int> &contents)
{
    CIcalPrepared::Draft &draft = prepared.draft;
    // Spaces around a summary or a UID are its own.
    for (const auto &[name, value] : {std::pair<QByteArrayView, QString *>{"SUMMARY", &draft.summary},
                                      std::pair<QByteArrayView, QString *>{"UID", &draft.uid}}) {
        if (value->isEmpty())
            continue;
        const QString raw = rawTextValue(prepared.source, name);
        if (raw != *value && raw.trimmed() == *value)
            *value = raw;
    }
    // An item without a UID is known by its content: the same file
    // imported again updates what it made the first time.
    if (draft.uid.isEmpty()) {
        const QString key = contentKey(prepared.source);
        const int seen = contents[key]++;
        draft.uid = u"%1-%2@import.plenvo"_s.arg(key).arg(seen + 1);
    }
}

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
    if (projects)
        parts.append(plural(projects, "project", "projects"));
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
        return fail(0,
                    u"%1 is too large to import (%2 MB; at most %3 MB)"_s.arg(path)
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
    m_items.clear();
    m_parentUids.clear();
    m_summary = Summary();
    m_errorText.clear();
    m_text.clear();
    if (text.size() > largestFile)
        return fail(0, u"the file is too large to import (at most %1 MB)"_s.arg(largestFile >> 20));
    if (!check(text) || !parse(text))
        return false;
    m_text = text;
    return true;
}

bool CIcalImport::checkValue(QByteArrayView name, QByteArrayView parameters, QByteArrayView value, int line)
{
    const bool period = containsWord(parameters, "VALUE=PERIOD");
    if (isDatedName(name)) {
        while (!value.isEmpty()) {
            const qsizetype comma = value.indexOf(',');
            QByteArrayView part = (comma < 0 ? value : value.first(comma)).trimmed();
            value = comma < 0 ? QByteArrayView() : value.sliced(comma + 1);
            if (period && part.indexOf('/') >= 0)
                part = part.first(part.indexOf('/'));
            if (!isDateValue(part))
                return fail(line,
                            u"%1 holds \"%2\", which is not a date or time"_s
                                .arg(QString::fromLatin1(name.toByteArray()).toUpper(),
                                     QString::fromUtf8(part.first(qMin(part.size(), qsizetype(40))))));
        }
    } else if (equalsName(name, "TRIGGER")) {
        const QByteArrayView trimmed = value.trimmed();
        const bool valid =
            containsWord(parameters, "VALUE=DATE-TIME") ? isDateValue(trimmed) : isDurationValue(trimmed.toByteArray());
        if (!valid)
            return fail(line,
                        u"TRIGGER holds \"%1\", which is neither a time nor a duration"_s.arg(
                            QString::fromUtf8(trimmed.first(qMin(trimmed.size(), qsizetype(40))))));
    }
    return true;
}

bool CIcalImport::check(const QByteArray &text)
{
    struct Open {
        QByteArray name;
        int line;
    };
    QList<Open> stack;
    bool seenContent = false;
    int lastLine = 0;

    const bool read = forEachLine(text, bomLength(text), 1, [&](const Line &logical) -> bool {
        const int at = logical.number;
        lastLine = logical.lastNumber;
        if (logical.tooLong)
            return fail(at, u"the line is longer than %1 MB"_s.arg(longestLine >> 20));
        const QByteArrayView content = logical.text;
        // libical reads text only up to a NUL: what follows would be lost.
        if (content.contains('\0'))
            return fail(at, u"the line holds a NUL byte, which iCalendar text cannot hold"_s);
        qsizetype nameEnd = 0;
        while (nameEnd < content.size() && isNameChar(content.at(nameEnd)))
            ++nameEnd;
        // The value starts at the first colon outside quoted parameter values.
        qsizetype colon = -1;
        bool quoted = false;
        for (qsizetype i = nameEnd; i < content.size(); ++i) {
            const char c = content.at(i);
            if (c == '"')
                quoted = !quoted;
            else if (c == ':' && !quoted) {
                colon = i;
                break;
            }
        }
        const bool wellFormed = nameEnd > 0 && nameEnd < content.size()
            && (content.at(nameEnd) == ':' || content.at(nameEnd) == ';') && colon >= 0;
        if (!wellFormed) {
            if (!seenContent)
                return fail(at, u"this is not an iCalendar file: it does not begin with BEGIN:VCALENDAR"_s);
            return fail(at,
                        u"not an iCalendar line: \"%1\""_s.arg(
                            QString::fromUtf8(content.first(qMin(content.size(), qsizetype(40))))));
        }
        const QByteArrayView name = content.first(nameEnd);
        const QByteArrayView value = content.sliced(colon + 1);
        const bool begins = equalsName(name, "BEGIN");
        if (!seenContent && (!begins || !equalsName(value.trimmed(), "VCALENDAR")))
            return fail(at, u"this is not an iCalendar file: it does not begin with BEGIN:VCALENDAR"_s);
        seenContent = true;

        if (begins) {
            const QByteArray component = value.trimmed().toByteArray().toUpper();
            if (component.isEmpty())
                return fail(at, u"BEGIN names no component"_s);
            if (stack.isEmpty() && component != "VCALENDAR")
                return fail(at, u"BEGIN:%1 outside of a VCALENDAR"_s.arg(QString::fromUtf8(component.left(40))));
            if (stack.size() >= deepestNesting)
                return fail(at, u"components are nested more than %1 deep"_s.arg(deepestNesting));
            const CIcalSpan span{logical.offset, 0, m_blocks.size(), component == "VTIMEZONE"};
            if (stack.isEmpty())
                m_calendarSpans.push_back({span, {}});
            else if (stack.size() == 1)
                m_calendarSpans.back().children.push_back(span);
            stack.append({component, at});
            m_blocks.push_back({at, logical.offset});
        } else if (equalsName(name, "END")) {
            const QByteArrayView component = value.trimmed();
            const QString shown = QString::fromUtf8(component.first(qMin(component.size(), qsizetype(40)))).toUpper();
            if (stack.isEmpty())
                return fail(at, u"END:%1 without its BEGIN"_s.arg(shown));
            if (!equalsName(component, stack.last().name))
                return fail(at,
                            u"END:%1 where BEGIN:%2 of line %3 is still open"_s
                                .arg(shown, QString::fromUtf8(stack.last().name))
                                .arg(stack.last().line));
            stack.removeLast();
            if (stack.isEmpty())
                m_calendarSpans.back().whole.end = logical.next;
            else if (stack.size() == 1)
                m_calendarSpans.back().children.back().end = logical.next;
        } else {
            if (stack.isEmpty())
                return fail(at,
                            u"%1 outside of a VCALENDAR"_s.arg(
                                QString::fromUtf8(name.toByteArray().left(40)).toUpper()));
            if (!checkValue(name, content.sliced(nameEnd, colon - nameEnd), value, at))
                return false;
        }
        return true;
    });
    if (!read)
        return false;
    if (!stack.isEmpty())
        return fail(lastLine,
                    u"the file ends inside BEGIN:%1 of line %2: is it cut short?"_s
                        .arg(QString::fromUtf8(stack.last().name))
                        .arg(stack.last().line));
    if (!seenContent)
        return fail(0, u"the file is empty"_s);
    return true;
}

int CIcalImport::lineOfProperty(const QByteArray &text, const Block &block, const QString &message, bool *stops) const
{
    // The first property directly in the block that libical's message
    // names: by the name it gives where it gives one, else the first whose
    // name is a word of it.
    static const QRegularExpression named(u"(?:for property |property name: )([A-Za-z0-9-]+)"_s);
    const QRegularExpressionMatch match = named.match(message);
    const QString given = match.hasMatch() ? match.captured(1).toUpper() : QString();
    int line = block.line;
    int depth = 0;
    forEachLine(text, block.offset, block.line, [&](const Line &logical) {
        const QByteArrayView content = logical.text;
        qsizetype nameEnd = 0;
        while (nameEnd < content.size() && isNameChar(content.at(nameEnd)))
            ++nameEnd;
        const QByteArrayView name = content.first(nameEnd);
        if (equalsName(name, "BEGIN")) {
            ++depth;
            return true;
        }
        if (equalsName(name, "END"))
            return --depth > 0;
        if (depth != 1)
            return true;
        const QString upper = QString::fromLatin1(name.toByteArray()).toUpper();
        if (!given.isEmpty()) {
            if (upper != given)
                return true;
        } else {
            const QRegularExpression word(u"\\b%1\\b"_s.arg(QRegularExpression::escape(upper)));
            if (!word.match(message).hasMatch())
                return true;
        }
        line = logical.number;
        *stops = isMappedName(name);
        return false;
    });
    return line;
}

std::optional<CIcalFault> CIcalImport::faultOf(const QByteArray &text, icalcomponent *component, size_t block) const
{
    for (icalproperty *error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); error;
         error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        const QString message = QString::fromUtf8(icalproperty_get_xlicerror(error));
        // A property with nothing after its colon is valid: libical leaves
        // it out, and the item reads as without it.
        if (message.startsWith(u"No value for "_s))
            continue;
        // libical names the property in its message; find its line.
        bool stops = true;
        const int line = block < m_blocks.size() ? lineOfProperty(text, m_blocks[block], message, &stops) : 0;
        if (stops)
            return CIcalFault{block, line, message.simplified()};
    }
    return std::nullopt;
}

bool CIcalImport::parse(const QByteArray &text)
{
    const auto faultIn = [this, &text](icalcomponent *component, size_t block) {
        return faultOf(text, component, block);
    };
    // What each component is, read once here: the components are read
    // again a batch at a time by run(). Which todos are projects is known
    // at the end. The UIDs are looked up in the data file one at a time:
    // read all at once, they would take memory growing with the file.
    m_mapping.setParentUids({});
    std::vector<Seen> seen;
    ReadsTogether reads(m_db);
    QSet<QString> named; // the parents named, each text held once
    for (const CIcalCalendarSpan &span : m_calendarSpans) {
        CIcalParsedCalendar calendar;
        const auto look = [&](icalcomponent *component, const CIcalSpan &at) {
            Seen one = Seen::of(component, &at);
            if (!one.parentUid.isEmpty())
                one.parentUid = *named.insert(one.parentUid);
            one.item.calendar = calendar.calendar();
            one.preview = m_mapping.preview(component, calendar.calendar());
            reads.read();
            seen.push_back(std::move(one));
        };
        if (!calendar.parse(text, span, faultIn, look)) {
            const CIcalFault &fault = calendar.fault();
            // A calendar libical cannot read at all is named by its BEGIN line.
            const bool unread = fault.line == 0 && fault.block < m_blocks.size();
            return fail(unread ? m_blocks[fault.block].line : fault.line, fault.message);
        }
        m_calendars.push_back(std::move(calendar));
    }
    m_parentUids = importOrder(seen, m_items);
    m_mapping.setParentUids(m_parentUids);
    for (Seen &one : seen) {
        // A todo another one names as its parent is a project.
        CIcalPreview &preview = one.preview;
        if (one.todo && !one.changedOccurrence && !one.recurs && preview.what != CIcalPreview::LogTask
            && preview.what != CIcalPreview::Project && m_parentUids.contains(one.uid)) {
            preview.what = CIcalPreview::Project;
            preview.present = !one.uid.isEmpty() && m_mapping.uids().find(one.uid).has_value();
        }
        count(preview, m_summary);
    }
    // What the check held goes back to the system before the writing, which
    // would otherwise grow on top of it.
    seen = {};
    malloc_trim(0);
    return true;
}

void CIcalImport::count(const CIcalPreview &preview, Summary &summary)
{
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
    case CIcalPreview::Project:
        ++summary.projects;
        break;
    case CIcalPreview::Skipped:
        ++summary.skipped;
        break;
    }
}

bool CIcalImport::write(CIcalApplyReport &report, bool *cancelled)
{
    CIcalMapping mapping(m_db);
    mapping.setOccurrenceWindow(m_mapping.windowFrom(), m_mapping.windowUntil());
    mapping.setDefaultProject(m_mapping.defaultProject());
    mapping.setDefaultNickname(m_mapping.defaultNickname());
    mapping.setParentUids(m_parentUids);
    mapping.beginBatch();
    const int total = int(m_items.size());
    int done = 0;
    QHash<QString, int> contents; // the items without a UID, by their content
    QSet<QString> uids;           // of the items without a RECURRENCE-ID
    // libical reads the components ahead in the preparer's thread while
    // this one writes them.
    CIcalPreparer preparer(mapping, m_text, m_items);
    for (std::vector<CIcalPrepared> batch = preparer.next(); !batch.empty(); batch = preparer.next()) {
        for (CIcalPrepared &prepared : batch) {
            // Each item keeps the text it came with.
            const CIcalSpan &span = *m_items[size_t(done)].span;
            prepared.source = m_text.sliced(span.begin, span.end - span.begin);
            if (prepared.what != CIcalPreview::Skipped) {
                readFromText(prepared, contents);
                const QString &uid = prepared.draft.uid;
                const bool repeated = !prepared.changedOccurrence && uids.contains(uid);
                uids.insert(uid);
                if (repeated)
                    report.notes.append(u"\"%1\": the UID %2 names an item before it in the file, which this one "
                                        "replaced"_s.arg(prepared.draft.summary.left(60), uid));
            }
            if (!mapping.applyPrepared(prepared, report)) {
                m_errorText = mapping.errorText().isEmpty() ? m_db.error()->message() : mapping.errorText();
                mapping.endBatch();
                return false;
            }
            ++done;
            if (m_progress && done % progressStep == 0 && !m_progress(done, total)) {
                *cancelled = true;
                mapping.endBatch();
                return false;
            }
        }
    }
    if (preparer.failed()) {
        m_errorText = u"libical cannot read this calendar"_s;
        mapping.endBatch();
        return false;
    }
    if (!report.skippedNames.isEmpty())
        report.notes.append(u"Kept only in the items' iCalendar text: %1"_s.arg(report.skippedText()));
    return mapping.endBatch();
}

CIcalImport::Result CIcalImport::run(CIcalApplyReport &report)
{
    m_errorText.clear();
    if (m_items.empty())
        return Result::NothingToImport;
    const int total = int(m_items.size());
    bool cancelled = false;
    const CacheForImport cache(m_db);
    const bool imported = runInTransaction(m_db, [&] {
        // Each attempt starts afresh: a retried transaction must not use
        // the rows a rolled-back one added.
        report = CIcalApplyReport();
        // The indexes are made again once what the writing held is freed.
        IndexesSetAside indexes;
        return indexes.drop(m_db, total) && write(report, &cancelled) && indexes.restore(m_db);
    });
    if (cancelled)
        return Result::Cancelled;
    if (!imported) {
        if (m_errorText.isEmpty())
            m_errorText = m_db.error()->message();
        return Result::Failed;
    }
    if (m_progress)
        m_progress(total, total);
    return report.total() == 0 ? Result::NothingToImport : Result::Imported;
}
