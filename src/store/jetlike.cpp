#include "jetlike.h"

#include <QList>

#include <sqlite3.h>

namespace {

struct Token {
    enum Kind { Literal, AnyRun, AnyOne, Digit, Set } kind = Literal;
    char32_t character = 0;
    bool negated = false;
    QList<std::pair<char32_t, char32_t>> ranges;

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

QList<char32_t> folded(const QString &text)
{
    QList<char32_t> chars;
    const QString caseFolded = text.toCaseFolded();
    for (const char32_t c : QStringView(caseFolded).toUcs4())
        chars.append(c);
    return chars;
}

QList<Token> tokenize(const QString &pattern)
{
    const QList<char32_t> chars = folded(pattern);
    QList<Token> tokens;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        Token token;
        const char32_t c = chars[i];
        if (c == U'*') {
            token.kind = Token::AnyRun;
        } else if (c == U'?') {
            token.kind = Token::AnyOne;
        } else if (c == U'#') {
            token.kind = Token::Digit;
        } else if (c == U'[' && chars.indexOf(U']', i + 2) > i) {
            const qsizetype close = chars.indexOf(U']', i + 2);
            qsizetype j = i + 1;
            token.kind = Token::Set;
            if (chars[j] == U'!' && j + 1 < close) {
                token.negated = true;
                ++j;
            }
            for (; j < close; ++j) {
                if (j + 2 < close && chars[j + 1] == U'-') {
                    token.ranges.append({chars[j], chars[j + 2]});
                    j += 2;
                } else {
                    token.ranges.append({chars[j], chars[j]});
                }
            }
            i = close;
        } else {
            token.character = c;
        }
        tokens.append(token);
    }
    return tokens;
}

void jetLikeFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    // "text LIKE pattern" calls like(pattern, text).
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto text = [](sqlite3_value *value) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                 sqlite3_value_bytes(value));
    };
    sqlite3_result_int(context, jetLikeMatch(text(argv[0]), text(argv[1])) ? 1 : 0);
}

} // namespace

bool jetLikeMatch(const QString &pattern, const QString &text)
{
    const QList<Token> tokens = tokenize(pattern);
    const QList<char32_t> chars = folded(text);
    // Two-pointer wildcard match: every token but "*" takes one character.
    qsizetype t = 0, c = 0;
    qsizetype starToken = -1, starChar = 0;
    while (c < chars.size()) {
        if (t < tokens.size() && tokens[t].kind == Token::AnyRun) {
            starToken = t++;
            starChar = c;
        } else if (t < tokens.size() && tokens[t].matches(chars[c])) {
            ++t;
            ++c;
        } else if (starToken >= 0) {
            t = starToken + 1;
            c = ++starChar;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == Token::AnyRun)
        ++t;
    return t == tokens.size();
}

void registerJetLike(sqlite3 *db)
{
    sqlite3_create_function(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            jetLikeFunction, nullptr, nullptr);
}
