/*
 * Matches text against Jet's LIKE patterns and puts that matching in place of SQLite's own LIKE.
 * Pattern and text are both case-folded to code points first, then the pattern is compiled to
 * tokens and the tokens are run over the text. Folding both sides the same way is what makes the
 * match ignore case, ranges such as "[A-Z]" included.
 */
#include "jetlike.h"

#include <QList>
#include <QString>

#include <sqlite3.h>

#include <utility>
#include <vector>

namespace {

using Characters = std::vector<char32_t>;

/// text as case-folded code points; ASCII text, the usual case, is folded
/// without going through QString.
Characters folded(const char *utf8, qsizetype length)
{
    Characters chars;
    chars.reserve(std::size_t(length));
    for (qsizetype i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x80) {
            // One byte beyond ASCII drops what was gathered and folds the whole text through Qt,
            // since the loop handles single bytes and not sequences.
            chars.clear();
            const QString caseFolded = QString::fromUtf8(utf8, length).toCaseFolded();
            for (const char32_t c : QStringView(caseFolded).toUcs4())
                chars.push_back(c);
            return chars;
        }
        chars.push_back(byte >= 'A' && byte <= 'Z' ? char32_t(byte + ('a' - 'A')) : char32_t(byte));
    }
    return chars;
}

Characters folded(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return folded(utf8.constData(), utf8.size());
}

struct Token {
    enum Kind { Literal, AnyRun, AnyOne, Digit, Set } kind = Literal;
    char32_t character = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;

    // Tests a single character. AnyRun takes no fixed number of characters, so it answers false
    // here and the matching loop deals with it.
    bool matches(char32_t c) const
    {
        switch (kind) {
        case Literal:
            return c == character;
        case AnyOne:
            return true;
        case Digit:
            return c >= U'0' && c <= U'9';
        case Set: {
            bool inSet = false;
            for (const auto &[low, high] : ranges)
                inSet = inSet || (c >= low && c <= high);
            return inSet != negated;
        }
        case AnyRun:
            break;
        }
        return false;
    }
};

using Pattern = std::vector<Token>;

Pattern compile(const Characters &chars)
{
    Pattern tokens;
    const auto size = qsizetype(chars.size());
    // The search starts two places after the bracket, past the first member. Without a closing
    // bracket the "[" becomes a literal.
    auto closingBracket = [&](qsizetype from) {
        for (qsizetype j = from; j < size; ++j) {
            if (chars[j] == U']')
                return j;
        }
        return qsizetype(-1);
    };
    for (qsizetype i = 0; i < size; ++i) {
        Token token;
        const char32_t c = chars[i];
        // A set holds at least one character, so "[]]" is the set of "]".
        const qsizetype close = c == U'[' ? closingBracket(i + 2) : -1;
        if (c == U'*') {
            token.kind = Token::AnyRun;
        } else if (c == U'?') {
            token.kind = Token::AnyOne;
        } else if (c == U'#') {
            token.kind = Token::Digit;
        } else if (close > i) {
            qsizetype j = i + 1;
            token.kind = Token::Set;
            // "!" negates only if a member follows it: "[!]" is the set holding "!" itself.
            if (chars[j] == U'!' && j + 1 < close) {
                token.negated = true;
                ++j;
            }
            for (; j < close; ++j) {
                // A "-" makes a range only between two members. "[a-c]" gives the range a to c,
                // while in "[a-]" both "a" and "-" stand for themselves.
                if (j + 2 < close && chars[j + 1] == U'-') {
                    token.ranges.emplace_back(chars[j], chars[j + 2]);
                    j += 2;
                } else {
                    token.ranges.emplace_back(chars[j], chars[j]);
                }
            }
            // Resumes at the bracket; the loop's own step then moves past it.
            i = close;
        } else {
            token.character = c;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

bool matches(const Pattern &tokens, const Characters &chars)
{
    // Two-pointer wildcard match: every token but "*" takes one character.
    std::size_t t = 0, c = 0;
    std::size_t starToken = 0, starChar = 0;
    bool star = false;
    while (c < chars.size()) {
        if (t < tokens.size() && tokens[t].kind == Token::AnyRun) {
            star = true;
            starToken = t++;
            starChar = c;
        } else if (t < tokens.size() && tokens[t].matches(chars[c])) {
            ++t;
            ++c;
        } else if (star) {
            // On a mismatch the last "*" takes one character more and the tokens after it start
            // over. With "*ab" on "aab", "b" fails on the second "a", so the star takes the first
            // "a" and "ab" matches the rest. Going back to an earlier star is not needed, as the
            // last one can take up whatever that would.
            t = starToken + 1;
            c = ++starChar;
        } else {
            return false;
        }
    }
    // Stars left at the end match an empty run; any other token left over means that the text was
    // too short.
    while (t < tokens.size() && tokens[t].kind == Token::AnyRun)
        ++t;
    return t == tokens.size();
}

const char *textOf(sqlite3_value *value, qsizetype *length)
{
    // The text is asked for before its length, because fetching it may convert the value and so
    // change the byte count.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    *length = sqlite3_value_bytes(value);
    return text;
}

void jetLikeFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    // "text LIKE pattern" calls like(pattern, text).
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        // As in standard SQL, a null on either side gives null and not false.
        sqlite3_result_null(context);
        return;
    }
    qsizetype length = 0;
    const char *value = textOf(argv[1], &length);
    const Characters text = folded(value, length);

    // The pattern is compiled once per statement while it stays the same.
    if (const auto *pattern = static_cast<const Pattern *>(sqlite3_get_auxdata(context, 0))) {
        sqlite3_result_int(context, matches(*pattern, text) ? 1 : 0);
        return;
    }
    const char *patternText = textOf(argv[0], &length);
    auto *pattern = new Pattern(compile(folded(patternText, length)));
    // The result is worked out before the pattern is handed over: SQLite owns it from
    // sqlite3_set_auxdata on and may delete it at once.
    sqlite3_result_int(context, matches(*pattern, text) ? 1 : 0);
    sqlite3_set_auxdata(context, 0, pattern, [](void *p) { delete static_cast<Pattern *>(p); });
}

} // namespace

bool jetLikeMatch(const QString &pattern, const QString &text)
{
    return matches(compile(folded(pattern)), folded(text));
}

void registerJetLike(sqlite3 *db)
{
    // Replaces the form with two arguments; LIKE with an ESCAPE clause calls one with three and
    // keeps SQLite's own rules. The deterministic flag tells SQLite that equal arguments give
    // equal results.
    sqlite3_create_function(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, jetLikeFunction, nullptr,
                            nullptr);
}
