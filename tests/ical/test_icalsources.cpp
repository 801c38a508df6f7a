// The kept texts of other programs' items: each comes back from the file
// byte for byte, stored without the UID the row's key holds and with the
// lines most texts hold as marks.
#include "ical/cicalsources.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Puts texts through CIcalSources and checks both what comes back and what the tIcalSource table
// holds. A table of cases goes through keep and find, then through a second object on the same
// database, so the answer must come from the file. The other tests look at the stored column
// itself and read a row written with older marks.
struct KeptCase {
    const char *what;
    QString uid;
    QString recurrence;
    QByteArray text;
};

// The UID stands here twice, once as the item's own and once in a link.
const QByteArray Event = "BEGIN:VEVENT\r\nUID:event-4711@other.example\r\nRELATED-TO:event-4711@other.example\r\n"
                         "SUMMARY:Review\r\nEND:VEVENT\r\n";

} // namespace

TEST(IcalSources, KeepsEveryTextAsItCame)
{
    // The cases aim at places where marks could be confused with content: control bytes in the
    // text, a UID of E that occurs inside ordinary lines, or aa within aaa, where two matches
    // overlap and one letter must remain.
    const QList<KeptCase> cases = {
        {"the UID twice", u"event-4711@other.example"_s, QString(), Event},
        {"an occurrence", u"event-4711@other.example"_s, u"20270114T090000Z"_s, Event},
        {"a UID the text does not name", u"generated-1@plenvo"_s, QString(), Event},
        {"a UID of one letter", u"E"_s, QString(), Event},
        {"a text holding the mark byte", u"event-4711@other.example"_s, QString(),
         "BEGIN:VEVENT\r\nUID:event-4711@other.example\r\nX-ODD:\x01\r\nEND:VEVENT\r\n"},
        {"a text holding another control byte", u"event-4711@other.example"_s, QString(), Event + "X-A:\x0f\r\n"},
        {"lines that overlap the common ones", u"t@other"_s, QString(),
         "BEGIN:VTODO\r\nUID:t@other\r\nSUMMARY:BEGIN:VTODO\r\nPRIORITY:\r\nSTATUS:NEEDS-ACTION\r\n"
         "STATUS:NEEDS-ACTION\r\nDUE;VALUE=DATE:\r\nDESCRIPTION:@@plenvo-digest:\r\n\r\nEND:VTODO\r\n"},
        {"a text starting with the byte of a text as it came", u"event-4711@other.example"_s, QString(),
         "\x02" + Event},
        {"a UID overlapping itself", u"aa"_s, QString(), "UID:aaa\r\nX-A:aaaa\r\n"},
        {"a UID of other scripts", u"\u00e9v\u00e9nement-\u4e00@other"_s, QString(),
         "UID:\u00e9v\u00e9nement-\u4e00@other\r\nSUMMARY:\u00e9t\u00e9\r\n"_ba},
        {"an empty text", u"empty@other"_s, QString(), QByteArray()},
        {"placeholders of the lines a row writes", u"t@other"_s, QString(),
         "BEGIN:VTODO\r\nUID:t@other\r\nX-PLENVO-ROW:DTSTAMP\r\nX-PLENVO-ROW:SUMMARY\r\nX-PLENVO-ROW:DUE\r\n"
         "STATUS:NEEDS-ACTION\r\nX-PLENVO-ROW:CATEGORIES\r\nX-PLENVO-ROW:RELATED-TO 12\r\nEND:VTODO\r\n"},
    };
    for (const KeptCase &kept : cases) {
        SCOPED_TRACE(kept.what);
        TestDataFile file;
        CIcalSources sources(file.db);
        ASSERT_TRUE(sources.keep(kept.uid, kept.recurrence, kept.text));
        EXPECT_EQ(sources.find(kept.uid, kept.recurrence), kept.text);
        CIcalSources reopened(file.db);
        EXPECT_EQ(reopened.find(kept.uid, kept.recurrence), kept.text);
        // The recurrence is part of the key. The same UID is asked for with the other kind, none
        // against 20270114T090000Z, and must find nothing.
        EXPECT_TRUE(reopened.find(kept.uid, kept.recurrence.isNull() ? u"20270114T090000Z"_s : QString()).isEmpty());
    }
}

TEST(IcalSources, StoresTheUidAndTheCommonLinesAsMarks)
{
    TestDataFile file;
    CIcalSources sources(file.db);
    const QString uid = u"event-4711@other.example"_s;
    ASSERT_TRUE(sources.keep(uid, QString(), Event));
    const QString stored = file.value(u"SELECT Source FROM tIcalSource"_s);
    EXPECT_FALSE(stored.contains(uid)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(u"BEGIN:VEVENT"_s)) << stored.toStdString();
    EXPECT_TRUE(stored.contains(u"RELATED-TO:"_s)) << stored.toStdString();
    // Event has 109 bytes and the UID 24, so the stored text must be under 85: more has to go than
    // one copy of the UID.
    EXPECT_LT(stored.toUtf8().size(), Event.size() - uid.size());

    ASSERT_TRUE(sources.keep(uid, QString(), "UID:" + uid.toUtf8() + "\r\n"));
    // Keeping a text under the same key replaces the row instead of adding one.
    EXPECT_EQ(file.value(u"SELECT count(*) FROM tIcalSource"_s), u"1"_s);
    ASSERT_TRUE(sources.forget(uid));
    EXPECT_TRUE(sources.find(uid).isEmpty());
}

TEST(IcalSources, ReadsTheMarksOfTextsKeptBefore)
{
    // As the version before placeholders stored a task: its UID, and its
    // common lines each as a byte.
    TestDataFile file;
    // Lined up with the expected text, the second byte 1 stands for the UID, 3 for the BEGIN line
    // and 4 for the END line. Bytes 8, 11, 12 and 14 include the line break before their property
    // name, and 15 has one on both sides. The pair 13, 10 is a plain line break.
    file.exec(u"INSERT INTO tIcalSource (UID, Recurrence, Source) VALUES ('t@other', '', "
              "char(1, 3) || 'UID:' || char(1, 8) || '20261201T080000Z' || char(11) || 'Hedge' || char(12) || '5' "
              "|| char(14) || '20270110' || char(15) || 'X-A:1' || char(13, 10, 4))"_s);
    EXPECT_EQ(CIcalSources(file.db).find(u"t@other"_s),
              "BEGIN:VTODO\r\nUID:t@other\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Hedge\r\nPRIORITY:5\r\n"
              "DUE;VALUE=DATE:20270110\r\nSTATUS:NEEDS-ACTION\r\nX-A:1\r\nEND:VTODO\r\n"_ba);
}
