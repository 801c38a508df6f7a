/*
 * Checks Jet-style patterns, with "*", "?", "#" and sets in brackets, at three levels. One shared
 * table of cases is run first through the matching function itself and then through the LIKE
 * operator of an open connection, where NOT LIKE must give the opposite. A last test filters the
 * rows of a table, so that empty and NULL columns are met as well.
 */
#include "storetesthelpers.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/jetlike.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The text comes first here, as on the left of LIKE, while jetLikeMatch() takes the pattern first.
struct LikeCase {
    QString text;
    QString pattern;
    bool matches;
};

// The table is built on the first call and shared by both tests. Some cases need care in the
// matcher: for "abcabd" like "*abd" the "ab" at the start fails at "c", so the star must go on to
// the second "ab". A "[" that is never closed stands for itself, and so does a "-" at the start of
// a set.
const std::vector<LikeCase> &likeCases()
{
    static const std::vector<LikeCase> cases = {
        // "#": exactly one digit
        {u"2001-05-03"_s, u"####-##-##"_s, true},
        {u"2001-5-03"_s, u"####-##-##"_s, false},
        {u"2001-05-03 "_s, u"####-##-##"_s, false},
        {u"20a1-05-03"_s, u"####-##-##"_s, false},
        {u"09:30"_s, u"##:##"_s, true},
        {u"9:30"_s, u"##:##"_s, false},
        {QString(), u"##:##"_s, false},
        // "*" any run, "?" one character
        {u"Tutorial"_s, u"Tut*"_s, true},
        {u"Tutorial"_s, u"*rial"_s, true},
        {u"Tutorial"_s, u"*tor*"_s, true},
        {u"Tutorial"_s, u"*"_s, true},
        {QString(), u"*"_s, true},
        {u"Tutorial"_s, u"T?torial"_s, true},
        {u"Ttorial"_s, u"T?torial"_s, false},
        {u"abcabd"_s, u"*abd"_s, true},
        {u"abcab"_s, u"*abd"_s, false},
        // sets, negated sets and ranges
        {u"b1"_s, u"[abc]#"_s, true},
        {u"d1"_s, u"[abc]#"_s, false},
        {u"d1"_s, u"[!abc]#"_s, true},
        {u"a1"_s, u"[!abc]#"_s, false},
        {u"m"_s, u"[a-z]"_s, true},
        {u"5"_s, u"[a-z]"_s, false},
        {u"x7"_s, u"[a-cx-z][0-9]"_s, true},
        {u"-"_s, u"[-a]"_s, true},
        // special characters are literal inside a set, and % and _ are no wildcards
        {u"*"_s, u"[*]"_s, true},
        {u"a"_s, u"[*]"_s, false},
        {u"#"_s, u"[#]"_s, true},
        {u"["_s, u"[[]"_s, true},
        {u"a%_b"_s, u"a%_b"_s, true},
        {u"axyb"_s, u"a%_b"_s, false},
        {u"50%"_s, u"##%"_s, true},
        {u"["_s, u"["_s, true},
        // text compares without regard to case, accented letters too
        {u"TUTORIAL"_s, u"tut*"_s, true},
        {u"tutorial"_s, u"TUT*"_s, true},
        {u"Émile"_s, u"émile"_s, true},
        {u"Q"_s, u"[p-r]"_s, true},
        {u"ünïcode ✓"_s, u"?n?code ?"_s, true},
    };
    return cases;
}

} // namespace

TEST(JetLike, PatternsMatchAsJetDoes)
{
    for (const LikeCase &c : likeCases()) {
        SCOPED_TRACE(QString(c.text + u" like "_s + c.pattern).toStdString());
        EXPECT_EQ(jetLikeMatch(c.pattern, c.text), c.matches);
    }
}

TEST(JetLike, TheConnectionsLikeOperatorUsesThePatterns)
{
    TestDataFile file;
    for (const LikeCase &c : likeCases()) {
        SCOPED_TRACE(QString(c.text + u" like "_s + c.pattern).toStdString());
        // A null QString has to be quoted as an empty text, not as NULL: the case with "*" expects
        // 1, while NULL gives no value.
        const QString sql = u"SELECT "_s + CGenDatabase::quote(c.text) + u" like "_s + CGenDatabase::quote(c.pattern);
        EXPECT_EQ(file.value(sql), c.matches ? u"1"_s : u"0"_s);
        const QString negated =
            u"SELECT "_s + CGenDatabase::quote(c.text) + u" NOT LIKE "_s + CGenDatabase::quote(c.pattern);
        EXPECT_EQ(file.value(negated), c.matches ? u"0"_s : u"1"_s);
    }
    EXPECT_EQ(file.value(u"SELECT NULL like '*'"_s), QString()) << "NULL matches nothing";
}

TEST(JetLike, FiltersTheRowsOfATable)
{
    TestDataFile file;
    // Only "a" and "f" fit both patterns. "b" has an empty time, "c" a NULL one, "d" a
    // single-digit hour and "e" no date.
    file.exec(u"INSERT INTO tEvent (Event, Quand, Temps) VALUES "
              "('a', '2001-05-03', '09:30'), ('b', '2001-05-04', ''), ('c', '2001-05-05', NULL), "
              "('d', '2001-05-06', '8:30'), ('e', '', '10:00'), ('f', '2001-05-07', '23:59')"_s);
    std::unique_ptr<CGenRecordSet> rs;
    ASSERT_EQ(file.db.OpenRecordset(rs,
                                    u"SELECT Event FROM tEvent WHERE tEvent.[Temps] like '##:##' AND "
                                    "tEvent.[Quand] like '####-##-##' ORDER BY Event"_s),
              1);
    QStringList events;
    // Next() also steps to the first row, so it has to be called before GetField().
    while (file.db.Next(rs.get()))
        events.append(rs->GetField(0));
    EXPECT_EQ(events, QStringList({u"a"_s, u"f"_s}));
}
