#pragma once

#include <QString>

struct sqlite3;

/// Jet's LIKE patterns, without regard to case: "*" any run of characters,
/// "?" one character, "#" one digit, "[abc]" one of a set, "[!abc]" one not
/// in it, "[a-z]" a range.
bool jetLikeMatch(const QString &pattern, const QString &text);

/// Makes the LIKE operator of the connection follow Jet's patterns.
void registerJetLike(sqlite3 *db);
