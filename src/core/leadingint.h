#pragma once

#include <QString>

#include <limits>

/// The optionally signed decimal number of the text from i to n, whose
/// units unitAt gives, up to its first unit that is no digit; clamped to int.
template<typename UnitAt>
int leadingSignedDigits(qsizetype i, qsizetype n, UnitAt unitAt)
{
    bool negative = false;
    if (i < n && (unitAt(i) == u'-' || unitAt(i) == u'+')) {
        negative = unitAt(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = unitAt(i);
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return int(negative ? -value : value);
}

/// The number text starts with after leading spaces, as the old profile
/// functions read one: "12abc" is 12, text without digits 0.
inline int leadingInt(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    return leadingSignedDigits(i, n, [&text](qsizetype at) { return text.at(at).unicode(); });
}
