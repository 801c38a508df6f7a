#include "tools/cversionhistory.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Passed to parse() as an argument, so the results do not depend on the version of the program. An
// entry with this same version is not newer.
const QString running = u"01.03.00"_s;

struct HistoryCase {
    const char *name;
    const char16_t *text;
    const char16_t *newest;
    // Holds one element for each REM record that counts, in the order of the text and not of the
    // versions.
    QStringList notes;
    const char16_t *download;
};

TEST(VersionHistory, ReadsTheRecordsOfNewerVersions)
{
    // In the skipping case 01.04.00 is newer than 01.03.00, so "four" is kept; 01.01.00 is not,
    // which drops "one" and its address; 01.06.00 switches reading on again. Versions compare
    // character by character, so 1.10.00 is newer because "1" sorts after "0". A line end before
    // the tag becomes part of the record, which then matches no known tag, while one after the
    // value is removed.
    const HistoryCase cases[] = {
        {"only older versions",
         u"VER 01.02.00/*/REM old\r\n/*/FIL https://x.example/old/*/VER 01.03.00/*/REM same\r\n",
         u"",
         {},
         u""},
        {"one newer version",
         u"VER 01.04.00\r\n/*/REM Faster lists\r\n/*/FIL https://x.example/p14.tar.gz\r\n",
         u"01.04.00",
         {u"Faster lists"_s},
         u"https://x.example/p14.tar.gz"},
        {"newest first",
         u"VER 01.05.00/*/REM five/*/VER 01.04.00/*/REM four",
         u"01.05.00",
         {u"five"_s, u"four"_s},
         u""},
        {"older entries skipped up to the next version",
         u"VER 01.04.00/*/REM four/*/VER 01.01.00/*/REM one/*/FIL https://x.example/one/*/VER 01.06.00/*/REM six",
         u"01.06.00",
         {u"four"_s, u"six"_s},
         u""},
        {"records before the first version count", u"REM general\n/*/VER 01.00.00/*/REM old", u"", {u"general"_s}, u""},
        {"the last download address wins",
         u"VER 01.04.00/*/FIL https://x.example/a/*/VER 01.05.00/*/FIL https://x.example/b",
         u"01.05.00",
         {},
         u"https://x.example/b"},
        {"only eight characters of a version count", u"VER 01.04.00 (beta)", u"01.04.00", {}, u""},
        {"versions compare as text", u"VER 1.10.00", u"1.10.00", {}, u""},
        {"short records and unknown tags are ignored",
         u"VER 01.04.00/*/REM/*/ab/*/XYZ something/*/REM ok",
         u"01.04.00",
         {u"ok"_s},
         u""},
        {"leading line ends stay in the record",
         u"VER 01.04.00/*/\r\nREM lost/*/REM kept",
         u"01.04.00",
         {u"kept"_s},
         u""},
        {"any separator character", u"VER:01.04.00/*/REM\tnote", u"01.04.00", {u"note"_s}, u""},
        {"empty text", u"", u"", {}, u""},
    };
    for (const HistoryCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CVersionHistory history = CVersionHistory::parse(QString::fromUtf16(c.text), running);
        EXPECT_EQ(history.newestVersion, QString::fromUtf16(c.newest));
        EXPECT_EQ(history.notes, c.notes);
        EXPECT_EQ(history.downloadUrl, QString::fromUtf16(c.download));
    }
}

TEST(VersionHistory, AcceptsOnlyWebAddresses)
{
    const struct {
        const char16_t *value;
        bool accepted;
    } cases[] = {
        {u"https://plenvo.example.org/files/plenvo-1.4.tar.gz", true},
        {u"http://plenvo.example.org/", true},
        {u"HTTPS://plenvo.example.org/", true},
        {u"file:///etc/passwd", false},
        {u"ftp://plenvo.example.org/file", false},
        {u"javascript:alert(1)", false},
        {u"/download/file", false},
        {u"http://", false},
        {u"plenvo.example.org", false},
    };
    for (const auto &c : cases) {
        const QString value = QString::fromUtf16(c.value);
        SCOPED_TRACE(value.toStdString());
        // A single arg() call fills each %1, so the three records carry the same address and have
        // to be judged alike.
        const CVersionHistory history =
            CVersionHistory::parse(u"VER 01.04.00/*/URL %1/*/SIT %1/*/FIL %1"_s.arg(value), running);
        // An accepted address comes back unchanged, capitals included. A refused one leaves the
        // field empty.
        const QString expected = c.accepted ? value : QString();
        EXPECT_EQ(history.historyUrl, expected);
        EXPECT_EQ(history.siteUrl, expected);
        EXPECT_EQ(history.downloadUrl, expected);
    }
}

TEST(VersionHistory, AnInvalidAddressKeepsTheValidOneBeforeIt)
{
    // The last valid FIL record wins: a refused one is passed over and does not clear the address
    // found before it.
    const CVersionHistory history =
        CVersionHistory::parse(u"VER 01.04.00/*/FIL https://x.example/good/*/FIL file:///tmp/bad"_s, running);
    EXPECT_EQ(history.downloadUrl, u"https://x.example/good"_s);
}

} // namespace
