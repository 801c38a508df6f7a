/*
 * Turns one typed line into a draft task, event or periodic item, or into a reason for refusing
 * it. tokenize() splits the line, and LineReader walks the tokens from left to right, filing what
 * it recognises in optional slots and the rest as text words. parse() then chooses the kind, looks
 * up the user and project, and lets readDated() or readRule() work out the day, alarm or rule. A
 * refusal does not stop the reading: the first reason is kept and the spans still cover the rest
 * of the line. Projects and nicknames come from load(), which has to run before parse().
 */
#include "cquickentryparser.h"

#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cperiodicrecord.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

/// One word of the line, or one quoted group of words.
struct Token {
    QString text;  // as typed; without its quotes when quoted
    QString word;  // in lower case; empty when quoted (never grammar)
    int start = 0; // the characters the token covers, quotes included
    // One past the last character, so end - start is the length of the token in the line.
    int end = 0;
};

// Splits at white space, except inside quotes that have a closing partner. The offsets refer to
// the untouched line, which lets spans and refusals show exactly what was typed.
QList<Token> tokenize(const QString &line)
{
    QList<Token> tokens;
    const int n = int(line.size());
    int i = 0;
    while (i < n) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        if (line[i] == u'\'' || line[i] == u'"') {
            const int close = int(line.indexOf(line[i], i + 1));
            // Without a closing quote, indexOf gives -1 and the quote falls through to the word
            // case below, where it is an ordinary character. A pair with nothing between still
            // makes a token, with empty text.
            if (close > i) {
                tokens.append({line.mid(i + 1, close - i - 1), QString(), i, close + 1});
                i = close + 1;
                continue;
            }
        }
        // A project or user name that holds spaces is quoted after its mark
        // or after a "/": #"Home office"/Desk.
        const bool marked = line[i] == u'#' || line[i] == u'@';
        QString text;
        int j = i;
        while (j < n && !line[j].isSpace()) {
            // A quote opens only right after the mark or a "/", so the apostrophe in #Bob's is
            // kept as a character. In #"Home office"/Desk the quotes are dropped and the text
            // becomes #Home office/Desk, all in one token.
            const bool quoteMayOpen = marked && j > i && (line[j - 1] == u'/' || j == i + 1);
            const int close =
                quoteMayOpen && (line[j] == u'\'' || line[j] == u'"') ? int(line.indexOf(line[j], j + 1)) : -1;
            if (close > j) {
                text += line.mid(j + 1, close - j - 1);
                j = close + 1;
            } else {
                text += line[j++];
            }
        }
        tokens.append({text, text.toLower(), i, j});
        i = j;
    }
    return tokens;
}

/// Qt's day of the week (1 Monday ... 7 Sunday) of a weekday's name or its
/// first three letters; 0 for another word.
int weekdayOf(const QString &word)
{
    static const std::array<QString, 7> names = {u"monday"_s, u"tuesday"_s,  u"wednesday"_s, u"thursday"_s,
                                                 u"friday"_s, u"saturday"_s, u"sunday"_s};
    for (int day = 0; day < 7; ++day) {
        if (word == names[std::size_t(day)] || word == names[std::size_t(day)].left(3))
            return day + 1;
    }
    return 0;
}

/// The first day after today that falls on dayOfWeek.
QDate nextWeekday(const QDate &today, int dayOfWeek)
{
    // Adding 7 keeps the remainder from going negative: from Friday (5) to Monday (1) it is (1 - 5
    // + 7) % 7 = 3 days. A result of 0 means today's own weekday, which stands for a week from
    // now.
    const int ahead = (dayOfWeek - today.dayOfWeek() + 7) % 7;
    return today.addDays(ahead == 0 ? 7 : ahead);
}

// The C locale keeps the day and month names English, like the rest of the summary, whatever the
// user's locale. The year appears only when it differs from today's.
QString dayText(const QDate &day, const QDate &today)
{
    return QLocale::c().toString(day, day.year() == today.year() ? u"ddd d MMM"_s : u"ddd d MMM yyyy"_s);
}

QString timeText(const QTime &time)
{
    return time.toString(u"HH:mm"_s);
}

/// The number a whole token is made of, or -1.
int numberOf(const QString &word)
{
    // At most four digits, so toInt() cannot overflow and the week arithmetic in readDate() stays
    // small.
    static const QRegularExpression digits(u"^\\d{1,4}$"_s);
    return digits.match(word).hasMatch() ? word.toInt() : -1;
}

/// A recognised part with where it stands and how it was typed.
template<class Value>
struct Found {
    Value value;
    QString typed;
};

/// What a reminder says: minutes before the item, or a time of day.
struct Reminder {
    // When this is set the reminder counts back from the start and "at" is unused; otherwise "at"
    // holds the time of day.
    std::optional<int> minutesBefore;
    QTime at;
};

/// What "every ..." says: the periodicity, and the day it names after "on"
/// (or as "every friday"), if any.
struct Repeat {
    int periodicity = CPeriodicRecord::Daily;
    int weekday = 0; // Qt's day of the week, 0 when not named
    int day = 0;     // day of the month, 0 when not named
    int month = 0;   // 1 to 12, 0 when not named
};

/// Reads the tokens of one line; the first refusal met wins.
class LineReader
{
public:
    LineReader(const QString &line, const QDate &today)
        : m_line(line)
        , m_tokens(tokenize(line))
        , m_today(today)
    {
    }

    // Meant to run once per reader: it appends to the spans, text words and lengths, and a second
    // run would find each slot already taken.
    void read();

    QString refusal;
    QList<QuickEntrySpan> spans;
    QStringList textWords;
    /// "for 90m": how long an event lasts. Its words stay text unless the
    /// line turns out to be an event.
    struct Length {
        int minutes = 0;
        int firstWord = 0; // in textWords
        QuickEntrySpan span;
        QString typed;
    };
    QList<Length> lengths;
    // The first word is an unquoted "meet" or "call". It also stays in the text, and makes an
    // event only together with a time.
    bool startsAsEvent = false;
    // The time was introduced by "at". parse() uses this to tell "Dentist at 9:00", an event, from
    // "Dentist 9:00", a task due at that time.
    bool atTime = false;
    std::optional<Found<QDate>> date;
    std::optional<Found<QTime>> time;
    std::optional<Found<QString>> project;
    std::optional<Found<QString>> user;
    std::optional<Found<int>> priority;
    std::optional<Found<Reminder>> reminder;
    std::optional<Found<Repeat>> repeat;
    // Set once the repetition itself names its day, as in "every fri" or "every month on 15". It
    // blocks a second day after "on", and makes readRule() refuse a separate date in the line.
    bool repeatNamesDay = false;

private:
    // Null past the end of the line and for a quoted token. The readers can therefore look ahead
    // with word(i + 1) or word(i + 2) without checking bounds, and no phrase of the grammar ever
    // matches a quoted word.
    const Token *token(int i) const
    {
        return i < m_tokens.size() && !m_tokens[i].word.isEmpty() ? &m_tokens[i] : nullptr;
    }
    QString word(int i) const { return token(i) ? token(i)->word : QString(); }
    /// The line as typed from token first to token last.
    QString typed(int first, int last) const;
    void mark(int first, int last, QuickEntryPart part);
    void refuse(const QString &reason);
    template<class Value>
    void put(std::optional<Found<Value>> &slot, Value value, int first, int last, QuickEntryPart part,
             const QString &twice);

    // Each int reader returns how many tokens it consumed from i, or 0 when the phrase is not its
    // own. A phrase that is recognised but wrong still returns its tokens, after a refusal.
    int readWhen(int i);
    int readDate(int i, QDate &day);
    int readTime(int i, QTime &out);
    int readReminder(int i);
    int readRepeat(int i);
    int readRepeatDay(int i, Repeat &repeat);
    int readMarked(int i);
    bool readLength(int i);

    // Held by reference, so the caller's string must outlive the reader.
    const QString &m_line;
    const QList<Token> m_tokens;
    const QDate m_today;
};

QString LineReader::typed(int first, int last) const
{
    return m_line.mid(m_tokens[first].start, m_tokens[last].end - m_tokens[first].start);
}

void LineReader::mark(int first, int last, QuickEntryPart part)
{
    spans.append({m_tokens[first].start, m_tokens[last].end - m_tokens[first].start, part});
}

void LineReader::refuse(const QString &reason)
{
    // Later reasons are dropped, so the order of the checks decides which message the user sees.
    if (refusal.isEmpty())
        refusal = reason;
}

template<class Value>
void LineReader::put(std::optional<Found<Value>> &slot, Value value, int first, int last, QuickEntryPart part,
                     const QString &twice)
{
    // The span is marked even for a duplicate, so both parts are highlighted. The slot keeps the
    // first value, and its typed text is quoted in the refusal beside the second.
    mark(first, last, part);
    const QString text = typed(first, last);
    if (slot)
        refuse(u"The line has two %1: \"%2\" and \"%3\"."_s.arg(twice, slot->typed, text));
    else
        slot = Found<Value>{std::move(value), text};
}

void LineReader::read()
{
    const QString first = word(0);
    startsAsEvent = first == u"meet" || first == u"call";
    for (int i = 0; i < m_tokens.size();) {
        int used = 0;
        if (token(i)) {
            // A reader claims its whole phrase, so the 7:30 of "remind 7:30" never reaches
            // readWhen(). When none claims the token, it becomes text and the next token is tried
            // on its own: in "every other fri" the first two words are text and "fri" is a date.
            used = readRepeat(i);
            if (!used)
                used = readReminder(i);
            if (!used)
                used = readWhen(i);
            if (!used)
                used = readMarked(i);
        }
        // Both words go into the text for now, and parse() takes them out again if the line is an
        // event. Consuming the two together also keeps the "2h" of "for 2h" from being read as two
        // o'clock.
        if (used == 0 && readLength(i)) {
            textWords << m_tokens[i].text << m_tokens[i + 1].text;
            used = 2;
        }
        if (used == 0) {
            textWords.append(m_tokens[i].text);
            used = 1;
        }
        i += used;
    }
}

// Reads a day or a time, with or without "at" or "on" before it. Either prefix is accepted for
// both, and it belongs to the span. When neither follows, 0 is returned and the prefix stays text,
// as in "on the roof".
int LineReader::readWhen(int i)
{
    const bool prefixed = word(i) == u"at" || word(i) == u"on";
    const int at = prefixed ? i + 1 : i;
    QDate day;
    if (const int used = readDate(at, day)) {
        put(date, day, i, at + used - 1, QuickEntryPart::Date, u"days"_s);
        // The prefix adds one token: "on next week" gives 1 + 2 = 3.
        return at - i + used;
    }
    QTime clock;
    if (const int used = readTime(at, clock)) {
        put(time, clock, i, at + used - 1, QuickEntryPart::Time, u"times"_s);
        if (word(i) == u"at")
            atTime = true;
        return at - i + used;
    }
    return 0;
}

// Reads a day without its prefix and returns the tokens used. Weekday names and "next week" always
// lie after today, while a date without a year may be today itself.
int LineReader::readDate(int i, QDate &day)
{
    const QString w = word(i);
    if (w.isEmpty())
        return 0;
    if (w == u"today") {
        day = m_today;
        return 1;
    }
    if (w == u"tomorrow") {
        day = m_today.addDays(1);
        return 1;
    }
    if (const int weekday = weekdayOf(w)) {
        day = nextWeekday(m_today, weekday);
        return 1;
    }
    if (w == u"next" && word(i + 1) == u"week") {
        day = nextWeekday(m_today, Qt::Monday);
        return 2;
    }
    // Only a number with days or weeks makes a date, so "in the garden" remains text. "in 2 weeks"
    // adds 14 days and uses three tokens.
    if (w == u"in") {
        const int count = numberOf(word(i + 1));
        const QString unit = word(i + 2);
        if (count >= 0 && (unit == u"day" || unit == u"days")) {
            day = m_today.addDays(count);
            return 3;
        }
        if (count >= 0 && (unit == u"week" || unit == u"weeks")) {
            day = m_today.addDays(7 * qint64(count));
            return 3;
        }
        return 0;
    }
    static const QRegularExpression iso(u"^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"_s);
    // The dot after the month is required: "14.2." is a date, but "14.2" is left as text because
    // it may be a plain number.
    static const QRegularExpression dotted(u"^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})?$"_s);
    const auto isoMatch = iso.match(w);
    const auto dottedMatch = dotted.match(w);
    if (isoMatch.hasMatch()) {
        day = QDate(isoMatch.captured(1).toInt(), isoMatch.captured(2).toInt(), isoMatch.captured(3).toInt());
    } else if (dottedMatch.hasMatch()) {
        const int d = dottedMatch.captured(1).toInt();
        const int month = dottedMatch.captured(2).toInt();
        if (!dottedMatch.captured(3).isEmpty()) {
            day = QDate(dottedMatch.captured(3).toInt(), month, d);
        } else {
            // The next such day: this year's, or next year's once it has passed.
            day = QDate(m_today.year(), month, d);
            // The validity test matters for 29.2.: in 2027 there is no such day, so 2028 is tried
            // and fits. In 2025 the next year fails as well, and the day is refused below.
            if (!day.isValid() || day < m_today)
                day = QDate(m_today.year() + 1, month, d);
        }
    } else {
        return 0;
    }
    // The token still counts as a date after the refusal, so it is highlighted as one instead of
    // turning into text.
    if (!day.isValid())
        refuse(u"There is no day \"%1\"."_s.arg(m_tokens[i].text));
    return 1;
}

// Accepts 7:30, 9h, 9h30, 7pm and 7:30pm. A bare number is no time, and an impossible one such as
// 25:00 is consumed with a refusal.
int LineReader::readTime(int i, QTime &out)
{
    const QString w = word(i);
    if (w.isEmpty())
        return 0;
    static const QRegularExpression colon(u"^(\\d{1,2}):(\\d{2})$"_s);
    static const QRegularExpression hours(u"^(\\d{1,2})h(\\d{2})?$"_s);
    static const QRegularExpression twelve(u"^(\\d{1,2})(?::(\\d{2}))?(am|pm)$"_s);
    int hour = -1;
    int minute = 0;
    const auto colonMatch = colon.match(w);
    const auto hoursMatch = hours.match(w);
    const auto twelveMatch = twelve.match(w);
    if (colonMatch.hasMatch()) {
        hour = colonMatch.captured(1).toInt();
        minute = colonMatch.captured(2).toInt();
    } else if (hoursMatch.hasMatch()) {
        hour = hoursMatch.captured(1).toInt();
        // The minutes are optional here and in the am/pm form: an empty capture converts to 0, so
        // 9h means 9:00.
        minute = hoursMatch.captured(2).toInt();
    } else if (twelveMatch.hasMatch()) {
        const int clock = twelveMatch.captured(1).toInt();
        minute = twelveMatch.captured(2).toInt();
        // The remainder turns 12 into 0 before the half day is added: 12am gives 0, 12pm gives 12
        // and 7pm gives 19. An hour outside 1 to 12, as in 13pm, becomes 99, which makes the QTime
        // below invalid and so leads to the refusal.
        hour = clock >= 1 && clock <= 12 ? clock % 12 + (twelveMatch.captured(3) == u"pm" ? 12 : 0) : 99;
    } else {
        return 0;
    }
    out = QTime(hour, minute);
    if (!out.isValid())
        refuse(u"There is no time \"%1\"."_s.arg(m_tokens[i].text));
    return 1;
}

// Reads "remind" with a duration or a time of day. Without either, the word is left as text.
int LineReader::readReminder(int i)
{
    if (word(i) != u"remind")
        return 0;
    const int at = word(i + 1) == u"at" ? i + 2 : i + 1;
    static const QRegularExpression duration(u"^(\\d{1,5})(m|min|h)$"_s);
    Reminder found;
    // A duration counts only directly after "remind". So "remind 2h" means 120 minutes before,
    // while "remind at 2h" goes to readTime() and means 02:00.
    if (const auto m = duration.match(word(at)); m.hasMatch() && at == i + 1) {
        found.minutesBefore = m.captured(1).toInt() * (m.captured(2) == u"h" ? 60 : 1);
    } else if (!readTime(at, found.at)) {
        return 0;
    }
    put(reminder, found, i, at, QuickEntryPart::Alarm, u"reminders"_s);
    return at - i + 1;
}

// Reads "every" with a weekday, a unit or a count and unit, then an optional "on ...". Anything
// else after "every" returns 0 and the word stays text.
int LineReader::readRepeat(int i)
{
    if (word(i) != u"every")
        return 0;
    static const std::array<QString, 4> units = {u"day"_s, u"week"_s, u"month"_s, u"year"_s};
    Repeat found;
    int used = 2;
    const QString what = word(i + 1);
    if (const int weekday = weekdayOf(what)) {
        found.periodicity = CPeriodicRecord::Weekly;
        found.weekday = weekday;
        repeatNamesDay = true;
    } else if (const auto unit = std::find(units.begin(), units.end(), what); unit != units.end()) {
        // The index itself becomes the periodicity, so the order of units has to match the values
        // of CPeriodicRecord.
        found.periodicity = int(unit - units.begin());
    } else {
        const int count = numberOf(what);
        const QString plural = word(i + 2);
        const bool hasUnit = std::any_of(units.begin(), units.end(),
                                         [&](const QString &u) { return plural == u || plural == u + u's'; });
        if (count < 0 || !hasUnit)
            return 0;
        used = 3;
        // Only "every 1 week" and its like mean the same as the plain unit. "every 2 weeks" is
        // recognised so that it can be refused with a reason instead of slipping into the text;
        // the slot stays empty, so the span is marked by hand.
        if (count != 1 || plural.endsWith(u's')) {
            mark(i, i + 2, QuickEntryPart::Repeat);
            refuse(u"\"%1\" cannot be stored: a periodic item comes every day, every week (on one weekday), "
                   "every month (on one day) or every year."_s.arg(typed(i, i + 2)));
            return used;
        }
        found.periodicity = int(std::find(units.begin(), units.end(), plural) - units.begin());
    }
    if (word(i + used) == u"on")
        used += readRepeatDay(i + used, found);
    put(repeat, found, i, i + used - 1, QuickEntryPart::Repeat, u"repetitions"_s);
    return used;
}

/// "on ..." after "every week", "every month" or "every year"; returns the
/// tokens read (a refusal when the day does not fit the periodicity).
int LineReader::readRepeatDay(int i, Repeat &found)
{
    const QString day = word(i + 1);
    static const QRegularExpression ordinal(u"^(\\d{1,2})(st|nd|rd|th|\\.)?$"_s);
    static const QRegularExpression dayMonth(u"^(\\d{1,2})\\.(\\d{1,2})\\.?$"_s);
    switch (found.periodicity) {
    case CPeriodicRecord::Weekly:
        // The flag is already set after "every friday", so "every friday on mon" is refused
        // instead of the second day replacing the first.
        if (const int weekday = weekdayOf(day); weekday && !repeatNamesDay) {
            found.weekday = weekday;
            repeatNamesDay = true;
            return 2;
        }
        refuse(u"\"every week on\" takes one weekday, as in \"every week on fri\"."_s);
        // Only the "on" is consumed after a refusal; the word behind it is then read on its own.
        return 1;
    case CPeriodicRecord::Monthly:
        if (const auto m = ordinal.match(day); m.hasMatch()) {
            // The range is left to readRule(), which also checks a day taken from a date in the
            // line.
            found.day = m.captured(1).toInt();
            repeatNamesDay = true;
            return 2;
        }
        refuse(u"\"every month on\" takes a day of the month, as in \"every month on 15\"."_s);
        return 1;
    case CPeriodicRecord::Yearly:
        if (const auto m = dayMonth.match(day); m.hasMatch()) {
            found.day = m.captured(1).toInt();
            found.month = m.captured(2).toInt();
            repeatNamesDay = true;
            return 2;
        }
        refuse(u"\"every year on\" takes a day and month, as in \"every year on 14.2.\"."_s);
        return 1;
    default:
        refuse(u"\"every day\" takes no day after \"on\"."_s);
        return 1;
    }
}

// Reads "for" with a length such as 90m, 2h or 1h30m (1 * 60 + 30 = 90 minutes). It only records
// the length and marks no span, because in a task such as "Walk for 90m" the words are plain text.
bool LineReader::readLength(int i)
{
    if (word(i) != u"for")
        return false;
    static const QRegularExpression duration(u"^(?:(\\d{1,3})h)?(?:(\\d{1,4})m(?:in)?)?$"_s);
    const auto m = duration.match(word(i + 1));
    // Both halves of the pattern are optional, so it also matches an empty word, as after a final
    // "for" or before a quoted token. The second test rules that out.
    if (!m.hasMatch() || word(i + 1).isEmpty())
        return false;
    const int minutes = m.captured(1).toInt() * 60 + m.captured(2).toInt();
    lengths.append({minutes,
                    int(textWords.size()),
                    {m_tokens[i].start, m_tokens[i + 1].end - m_tokens[i].start, QuickEntryPart::Time},
                    typed(i, i + 1)});
    return true;
}

/// #Project/Sub, @nick and !1 to !3.
int LineReader::readMarked(int i)
{
    const Token &t = m_tokens[i];
    // A mark on its own is text. The check also guarantees that rest has a first character.
    if (t.text.size() < 2)
        return 0;
    const QString rest = t.text.mid(1);
    if (t.text.startsWith(u'#')) {
        put(project, rest, i, i, QuickEntryPart::Project, u"projects"_s);
        return 1;
    }
    if (t.text.startsWith(u'@')) {
        put(user, rest, i, i, QuickEntryPart::User, u"users"_s);
        return 1;
    }
    // The digit separates a priority from emphasis: "!important" stays text, while "!7" and "!2x"
    // are taken as priorities and refused.
    if (t.text.startsWith(u'!') && rest.front().isDigit()) {
        const int level = numberOf(rest);
        put(priority, level, i, i, QuickEntryPart::Priority, u"priorities"_s);
        if (level < 1 || level > 3)
            refuse(u"\"%1\" is no priority: !1 is high, !2 normal, !3 low."_s.arg(t.text));
        return 1;
    }
    return 0;
}

using Refuse = std::function<void(const QString &)>;

/// The parts of the summary that every kind of item ends with.
QString tail(const QuickEntryDraft &draft, bool namedUser)
{
    QString text;
    if (draft.priority == 1)
        text += u", priority ++"_s;
    else if (draft.priority == 3)
        text += u", priority -"_s;
    if (namedUser)
        text += u", for "_s + draft.nickname;
    return text;
}

/// The day, time and alarm of a task or an event.
void readDated(const LineReader &reader, QuickEntryDraft &draft, const QDate &today, const Refuse &refuse)
{
    if (draft.isEvent() && !draft.date.isValid())
        draft.date = today;
    if (reader.reminder) {
        const Reminder &reminder = reader.reminder->value;
        if (!draft.date.isValid())
            draft.date = today;
        if (reminder.minutesBefore && !draft.time.isValid())
            refuse(u"\"%1\" counts back from the task's time: give the task a time, or a time of day to "
                   "remind at (remind 9:00)."_s.arg(reader.reminder->typed));
        else if (reminder.minutesBefore)
            draft.alarm = QDateTime(draft.date, draft.time).addSecs(-60 * qint64(*reminder.minutesBefore));
        else
            draft.alarm = QDateTime(draft.date, reminder.at);
        // Only a time of day can fall after the start, since minutes before never do; that is why
        // the message can print reminder.at. A task's alarm may come after its due time.
        if (draft.isEvent() && draft.alarm > QDateTime(draft.date, draft.time))
            refuse(
                u"The reminder at %1 comes after the start at %2."_s.arg(timeText(reminder.at), timeText(draft.time)));
    }
    if (draft.time.isValid() && !draft.date.isValid())
        draft.date = today;
}

/// The rule and the alarm flag of a periodic item.
void readRule(const LineReader &reader, QuickEntryDraft &draft, const QDate &today, const Refuse &refuse)
{
    const Repeat &repeat = reader.repeat->value;
    if (draft.kind == QuickEntryDraft::PeriodicTodo && draft.time.isValid())
        refuse(u"A periodic todo has no time of day; a periodic event has one (\"at %1\", without "
               "#project)."_s.arg(timeText(draft.time)));
    if (reader.repeatNamesDay && reader.date)
        refuse(u"The line gives the day of the periodic item twice: \"%1\" and \"%2\"."_s.arg(reader.repeat->typed,
                                                                                              reader.date->typed));
    if (draft.date.isValid() && draft.date < today)
        refuse(u"A periodic item starts today or later, not on %1."_s.arg(dayText(draft.date, today)));
    const QDate named = draft.date.isValid() ? draft.date : today;
    draft.periodicity = repeat.periodicity;
    switch (repeat.periodicity) {
    case CPeriodicRecord::Weekly:
        // Stored from 0 for Monday, one less than Qt's number: Friday, 5, becomes 4.
        draft.param1 = (repeat.weekday ? repeat.weekday : named.dayOfWeek()) - 1;
        break;
    case CPeriodicRecord::Monthly:
        draft.param1 = repeat.day ? repeat.day : named.day();
        // Day 28 is the last one that every month has.
        if (draft.param1 < 1 || draft.param1 > 28)
            refuse(u"A monthly item comes on a day from 1 to 28, not on day %1."_s.arg(draft.param1));
        break;
    case CPeriodicRecord::Yearly:
        draft.param1 = repeat.day ? repeat.day : named.day();
        // The month is stored from 0 but the day from 1, so 14.2. becomes param1 14 and param2 1.
        draft.param2 = (repeat.month ? repeat.month : named.month()) - 1;
        // 2001 has no 29 February: a yearly item must come every year.
        if (!QDate(2001, draft.param2 + 1, draft.param1).isValid())
            refuse(u"A yearly item comes on a day that every year has, not on %1.%2."_s.arg(draft.param1)
                       .arg(draft.param2 + 1));
        break;
    default:
        break;
    }
    if (reader.reminder) {
        const Reminder &reminder = reader.reminder->value;
        const bool atStart = draft.kind == QuickEntryDraft::PeriodicEvent
            ? (reminder.minutesBefore ? *reminder.minutesBefore == 0 : reminder.at == draft.time)
            : (reminder.minutesBefore ? false : reminder.at == QTime(0, 0));
        draft.periodicAlarm = true;
        if (!atStart)
            refuse(
                draft.kind == QuickEntryDraft::PeriodicEvent
                    ? u"The alarm of a periodic event rings at its start (remind 0m); \"%1\" cannot be stored."_s.arg(
                        reader.reminder->typed)
                    : u"The alarm of a periodic todo rings at 00:00 of its day (remind 0:00); \"%1\" cannot be "
                      "stored."_s.arg(reader.reminder->typed));
    }
}

} // namespace

// Returns false as soon as the projects or the users cannot be read. The old nicknames are cleared
// only once the query has opened, so a reload does not pile up duplicates.
bool CQuickEntryParser::load(CGenDatabase &db)
{
    if (!m_paths.load(db))
        return false;
    std::unique_ptr<CGenRecordSet> rs;
    // The order matters: parse() falls back on the first nickname when neither the line nor a
    // default names a user.
    if (!db.OpenRecordset(rs, u"SELECT tCollaborateur.[Initiales] FROM tCollaborateur ORDER BY tCollaborateur.[ID]"_s))
        return false;
    m_nicknames.clear();
    while (db.Next(rs.get()))
        m_nicknames.append(rs->GetField(0));
    return true;
}

QuickEntryParse CQuickEntryParser::parse(const QString &line, const QDateTime &now) const
{
    const QDate today = now.date();
    LineReader reader(line, today);
    reader.read();
    QuickEntryParse result;
    result.spans = reader.spans;
    QuickEntryDraft &draft = result.draft;
    QString refusal = reader.refusal;
    const Refuse refuse = [&](const QString &reason) {
        if (refusal.isEmpty())
            refusal = reason;
    };

    const bool event = reader.time && !reader.project && (reader.startsAsEvent || reader.atTime);
    if (event && !reader.lengths.isEmpty()) {
        const auto &length = reader.lengths.first();
        if (reader.lengths.size() > 1)
            refuse(u"The line has two lengths: \"%1\" and \"%2\"."_s.arg(length.typed, reader.lengths[1].typed));
        else if (reader.repeat)
            refuse(u"A periodic event has no length; \"%1\" cannot be stored."_s.arg(length.typed));
        else if (length.minutes == 0)
            refuse(
                u"\"%1\" is no length: an event lasts a time, as in \"for 90m\" or \"for 1h30m\"."_s.arg(length.typed));
        draft.lengthMinutes = length.minutes;
        // Has to happen before the text words are joined below, or "for 90m" would remain in the
        // event's text.
        reader.textWords.remove(length.firstWord, 2);
        result.spans.append(length.span);
        // The length's span was added last, though it may stand anywhere in the line; sorting
        // restores the order of the line.
        std::sort(result.spans.begin(), result.spans.end(),
                  [](const QuickEntrySpan &a, const QuickEntrySpan &b) { return a.start < b.start; });
    }
    // One space joins the words, whatever spacing was typed, and quotes are already gone.
    draft.text = reader.textWords.join(u' ');
    if (draft.text.isEmpty())
        refuse(u"The line holds no text for the item."_s);
    else if (draft.text.size() > mostTextLength)
        refuse(u"The text has %1 characters; an item holds at most %2."_s.arg(draft.text.size()).arg(mostTextLength));

    if (reader.repeat)
        draft.kind = event ? QuickEntryDraft::PeriodicEvent : QuickEntryDraft::PeriodicTodo;
    else
        draft.kind = event ? QuickEntryDraft::Event : QuickEntryDraft::Task;
    if (reader.date)
        draft.date = reader.date->value;
    if (reader.time)
        draft.time = reader.time->value;
    if (reader.priority)
        draft.priority = reader.priority->value;

    if (reader.user) {
        const QString &wanted = reader.user->value;
        const auto found = std::find_if(m_nicknames.begin(), m_nicknames.end(), [&](const QString &nickname) {
            return nickname.compare(wanted, Qt::CaseInsensitive) == 0;
        });
        if (found == m_nicknames.end())
            refuse(u"No user has the nickname \"%1\"."_s.arg(wanted));
        else
            draft.nickname = *found;
    } else if (!m_defaultUser.isEmpty()) {
        draft.nickname = m_defaultUser;
    } else if (!m_nicknames.isEmpty()) {
        draft.nickname = m_nicknames.first();
    } else {
        refuse(u"The data file has no user: add one in the user list first."_s);
    }

    if (draft.kind == QuickEntryDraft::Task || draft.kind == QuickEntryDraft::PeriodicTodo) {
        if (reader.project) {
            const QString &path = reader.project->value;
            // The result has three cases: negative when several projects match, 0 when none does,
            // otherwise the id. An unknown path is no error but announces a new project.
            draft.projectId = m_paths.find(path);
            if (draft.projectId < 0) {
                refuse(u"Several projects are called \"%1\": rename one of them first."_s.arg(path));
            } else if (draft.projectId == 0) {
                draft.newProject = true;
                draft.projectPath = path;
                // An empty name comes from a doubled, leading or trailing slash, as in
                // "Home//Desk" or "Home/".
                if (path.split(u'/').contains(QString()))
                    refuse(u"\"#%1\" is no project path: the names are joined by one \"/\"."_s.arg(path));
            } else {
                draft.projectPath = m_paths.path(draft.projectId);
            }
        } else {
            // A default without a path, such as the initial 0, gives way to the first top project.
            draft.projectId = m_paths.path(m_defaultProject).isEmpty() ? m_paths.firstTopProject() : m_defaultProject;
            draft.projectPath = m_paths.path(draft.projectId);
            if (draft.projectId == 0)
                refuse(u"The data file has no project: name one with #Project."_s);
        }
    }

    // Runs last because both functions need the kind, date and time settled above.
    if (draft.isPeriodic())
        readRule(reader, draft, today, refuse);
    else
        readDated(reader, draft, today, refuse);

    result.refusal = refusal;
    // A refused draft may hold an invalid day or time, so only an accepted one is described.
    if (result.ok())
        result.summary = summary(draft, today, reader.user.has_value());
    return result;
}

QString CQuickEntryParser::summary(const QuickEntryDraft &draft, const QDate &today, bool namedUser)
{
    const QString in = (draft.newProject ? u" in new project "_s : u" in "_s) + draft.projectPath;
    QString text;
    switch (draft.kind) {
    case QuickEntryDraft::Task:
        text = u"Task"_s + in;
        if (draft.date.isValid())
            text += u", due "_s + dayText(draft.date, today);
        if (draft.time.isValid())
            text += u' ' + timeText(draft.time);
        break;
    case QuickEntryDraft::Event:
        text = u"Event on %1 at %2"_s.arg(dayText(draft.date, today), timeText(draft.time));
        if (draft.lengthMinutes > 0) {
            const QDateTime end = draft.end();
            // The end names its day only when it differs from the start's: 23:30 with 90 minutes
            // ends at 01:00 on the next day.
            text += u" to "_s
                + (end.date() == draft.date ? timeText(end.time())
                                            : dayText(end.date(), today) + u' ' + timeText(end.time()));
        }
        break;
    case QuickEntryDraft::PeriodicTodo:
        text = u"Periodic todo"_s + in;
        break;
    case QuickEntryDraft::PeriodicEvent:
        text = u"Periodic event at "_s + timeText(draft.time);
        break;
    }
    if (draft.isPeriodic()) {
        text += u", "_s + CPeriodicRecord::periodicityText(draft.periodicity, draft.param1, draft.param2);
        // Valid only when the line gave a date; readRule() does not fill in today.
        if (draft.date.isValid())
            text += u", from "_s + dayText(draft.date, today);
    }
    text += tail(draft, namedUser);
    if (draft.alarm.isValid()) {
        const QString at = timeText(draft.alarm.time());
        // The alarm's day is shown only when it is not the item's own, as when counting back
        // crossed midnight.
        const QString when = draft.alarm.date() == draft.date ? at : dayText(draft.alarm.date(), today) + u' ' + at;
        text += u", alarm "_s + when;
    } else if (draft.periodicAlarm) {
        text += u", alarm"_s;
    }
    return text;
}
