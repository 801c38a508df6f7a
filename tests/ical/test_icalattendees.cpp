// The users of items as ATTENDEE: written with the user's name, nickname
// and mail address, read back by address or nickname, and another
// program's attendees kept as they came.
#include "icaltestsupport.h"

#include "core/cclock.h"
#include "qstringprinter.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Each test starts with the same three users and one project in file. Items that name nobody of
// this file are expected to go to ME, the user with ID 1, so ME in a result means that no attendee
// was matched.
class IcalAttendeesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::setNow(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
        addUsers(file);
    }
    void TearDown() override { CClock::setNow(QDateTime()); }

    /// Users ME (1), Pat (2, with an address) and Sam (3), and a project Home.
    static void addUsers(TestDataFile &into)
    {
        // The doubled quote is SQL for the single one in O'Neil. Pat's full name differs from the
        // nickname and Sam's does not, which decides below whether a separate name line is
        // expected.
        into.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Me', 'ME'),"
                  u" (2, 'Patricia O''Neil', 'Pat'), (3, 'Sam', 'Sam')"_s);
        into.exec(u"INSERT INTO tCollaborateurMail (Collaborateur, Adresse) VALUES (2, 'pat@example.org')"_s);
        into.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 0, 0)"_s);
    }
    // Text and user are bound as parameters, so the text needs no SQL quoting. Numero is the
    // number of tasks so far plus one, which keeps it distinct while no task is deleted.
    void addTask(const QString &text, int user)
    {
        ASSERT_TRUE(file.db.Execute(u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, "
                                    "DateCreate, Quand, Status, UpProjet, Alarme) VALUES ((SELECT COUNT(*) + 1 FROM "
                                    "tTache), ?, '', 1, 2, ?, '2026-12-01 09:00:00', '', 1, 1, 0)"_s,
                                    {text, user}));
    }
    // Looks the task up by its exact text, so the tests give their items different ones. Anything
    // but one successfully opened first row gives a null string, which matches no nickname and so
    // fails the comparison.
    QString userOf(const QString &task)
    {
        std::unique_ptr<CGenRecordSet> rs;
        if (file.db.OpenFirst(rs,
                              u"SELECT Initiales FROM tCollaborateur JOIN tTache ON tTache.Qui = tCollaborateur.ID "
                              "WHERE tTache.Tache = ?"_s,
                              {task})
            != 1)
            return QString();
        return rs->GetField(0);
    }
    // The whole list is compared by the callers, so a user created by mistake during an import
    // shows up as an extra entry.
    QStringList users() { return file.value(u"SELECT group_concat(Initiales, ',') FROM tCollaborateur"_s).split(u','); }

    TestDataFile file;
};

QByteArray wrap(const QByteArray &components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Other//EN\r\n" + components + "END:VCALENDAR\r\n";
}

// The text in lines goes straight before END:VTODO, so it must end in CRLF or be empty.
QByteArray todo(const QByteArray &uid, const QByteArray &summary, const QByteArray &lines)
{
    return "BEGIN:VTODO\r\nUID:" + uid + "\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:" + summary + "\r\n" + lines
        + "END:VTODO\r\n";
}

// Matches by prefix, not by property name: "X-PLENVO-USER" also finds X-PLENVO-USER-NAME, while
// "X-PLENVO-USER:" with its colon leaves that one out. Both forms are used below.
QList<QByteArray> linesOf(const QList<QByteArray> &lines, const QByteArray &start)
{
    QList<QByteArray> found;
    std::copy_if(lines.cbegin(), lines.cend(), std::back_inserter(found),
                 [&](const QByteArray &line) { return line.startsWith(start); });
    return found;
}

/// The unfolded lines of the exported VTODO or VEVENT whose summary is summary.
QList<QByteArray> exportedLines(const QByteArray &text, const QByteArray &component, const QByteArray &summary)
{
    // The summary is searched in the raw text, so it must be short enough not to be folded. A hit
    // may lie in a component of the other kind; the BEGIN found before it then belongs to an
    // earlier component that lacks this summary, and the search goes on behind the hit.
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf(QByteArray("SUMMARY:" + summary + "\r\n"), from);
        if (at < 0)
            return {};
        const qsizetype begin = text.lastIndexOf(QByteArray("BEGIN:" + component), at);
        const QList<QByteArray> lines = componentLines(text.mid(begin), component);
        if (lines.contains(QByteArray("SUMMARY:" + summary)))
            return lines;
        from = at + 1;
    }
}

} // namespace

TEST_F(IcalAttendeesTest, EachUserGoesOutAsAnAttendeeBesideItsNickname)
{
    // A name and a nickname that need escaping in each place they are written. In the CN parameter
    // the comma and semicolon force quotes around the value and each inner quote becomes ^'. In
    // the URI the nickname is percent-encoded from its UTF-8 bytes: a space is %20, the slash %2F
    // and é is %C3%A9.
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (4, 'Doe, \"JJ\"; Jr.', 'j d/é')"_s);
    const struct {
        int user;
        QByteArray attendee;
        // The nickname line, and a name line when the full name is not the same as the nickname.
        // For Sam the list has one entry, so a superfluous name line would fail.
        QList<QByteArray> nickname;
    } cases[] = {
        {2,
         "ATTENDEE;CN=Patricia O'Neil;X-PLENVO-NICK=Pat:mailto:pat@example.org",
         {"X-PLENVO-USER:Pat", "X-PLENVO-USER-NAME:Patricia O'Neil"}},
        // Without an address the value is still a URI, one that reaches nobody.
        {3, "ATTENDEE;CN=Sam;X-PLENVO-NICK=Sam:urn:x-plenvo:user:Sam", {"X-PLENVO-USER:Sam"}},
        {4,
         "ATTENDEE;CN=\"Doe, ^'JJ^'; Jr.\";X-PLENVO-NICK=j d/é:urn:x-plenvo:user:j%20d%2F%C3%A9",
         {"X-PLENVO-USER:j d/é", "X-PLENVO-USER-NAME:Doe, \"JJ\"; Jr."}},
    };
    for (const auto &c : cases) {
        addTask(u"Task of %1"_s.arg(c.user), c.user);
        ASSERT_TRUE(file.db.Execute(u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) "
                                    "VALUES (?, '', 2, ?, '2027-01-05', 0, '09:00')"_s,
                                    {u"Event of %1"_s.arg(c.user), c.user}));
    }
    // A periodic rule is exported as a VTODO too and has to carry its user in the same way as a
    // plain task.
    file.exec(u"INSERT INTO tPeriodique (Type, ProjetID, Prio, Tache, Description, Qui, Alarme, Periodicite, Param1, "
              "Param2, Heure, JourAvantCopie, DateDerniereCopie) VALUES (0, 1, 2, 'Daily of 2', '', 2, 0, 0, 0, 0, "
              "'', 1, '2026-12-16')"_s);
    const QByteArray text = exportIcalText(file);
    EXPECT_EQ(libicalErrors(text), QStringList());
    EXPECT_EQ(linesOf(exportedLines(text, "VTODO", "Daily of 2"), "ATTENDEE"), QList<QByteArray>{cases[0].attendee});
    EXPECT_FALSE(text.contains("ORGANIZER")) << "nobody is invited";
    for (const auto &c : cases) {
        for (const QByteArray &component : {QByteArray("VTODO"), QByteArray("VEVENT")}) {
            const QByteArray summary =
                QByteArray(component == "VTODO" ? "Task of " : "Event of ") + QByteArray::number(c.user);
            SCOPED_TRACE(summary.constData());
            const QList<QByteArray> lines = exportedLines(text, component, summary);
            EXPECT_EQ(linesOf(lines, "ATTENDEE"), QList<QByteArray>{c.attendee});
            EXPECT_EQ(linesOf(lines, "X-PLENVO-USER"), c.nickname);
        }
    }

    // Read back into another file, each item has its user again.
    TestDataFile other(u"other.plv"_s);
    importIcalText(other, text);
    // The inner query sorts the rows before they are joined into one text. "Daily of 2" is absent
    // because it is read back as a rule, not as a task. The second file began without these users,
    // so they came from the text.
    EXPECT_EQ(other.value(u"SELECT group_concat(Tache || '=' || Initiales, ',') FROM (SELECT Tache, Initiales FROM "
                          "tTache JOIN tCollaborateur ON tCollaborateur.ID = tTache.Qui ORDER BY Tache)"_s),
              u"Task of 2=Pat,Task of 3=Sam,Task of 4=j d/é"_s);
    EXPECT_EQ(other.value(u"SELECT Nom FROM tCollaborateur WHERE Initiales = 'j d/é'"_s), u"Doe, \"JJ\"; Jr."_s);
    EXPECT_EQ(other.intValue(u"SELECT COUNT(*) FROM tIcalSource"_s), 0) << "this program's own writing";
}

TEST_F(IcalAttendeesTest, AnAttendeeNamesTheUserOfItsAddressOrNickname)
{
    const struct {
        const char *what;
        QByteArray lines;
        QString user;
    } cases[] = {
        {"address, in any case", "ATTENDEE;CN=P. O'Neil:MAILTO:Pat@Example.ORG\r\n", u"Pat"_s},
        {"nickname", "ATTENDEE;X-PLENVO-NICK=sam:urn:x-plenvo:user:sam\r\n", u"Sam"_s},
        {"nobody of this file", "ATTENDEE;CN=Alice;PARTSTAT=ACCEPTED:mailto:alice@example.org\r\n", u"ME"_s},
        {"the first that names a user",
         "ATTENDEE;CN=Alice:mailto:alice@example.org\r\nATTENDEE:mailto:pat@example.org\r\n"
         "ATTENDEE;X-PLENVO-NICK=Sam:urn:x-plenvo:user:Sam\r\n",
         u"Pat"_s},
        {"before an older nickname", "X-PLENVO-USER:Sam\r\nATTENDEE:mailto:pat@example.org\r\n", u"Pat"_s},
        {"the nickname when none names a user", "X-PLENVO-USER:Sam\r\nATTENDEE:mailto:alice@example.org\r\n", u"Sam"_s},
        {"a mail address that is no mailto:", "ATTENDEE:pat@example.org\r\n", u"ME"_s},
    };
    // The cases share one data file, so each gets a UID and a summary of its own; otherwise a
    // later import would replace the item of an earlier one.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString summary = u"Item %1"_s.arg(++n);
        importIcalText(file, wrap(todo("uid-" + QByteArray::number(n), summary.toUtf8(), c.lines)));
        EXPECT_EQ(userOf(summary), c.user);
        // An attendee with a mail address or a name alone is a stranger and must not become a user
        // here. The next test has the exception: one that carries a nickname of this program.
        EXPECT_EQ(users(), (QStringList{u"ME"_s, u"Pat"_s, u"Sam"_s})) << "no user made of an attendee";
    }
}

TEST_F(IcalAttendeesTest, AnAttendeeOfThisProgramWithoutItsNicknameBringsItsUser)
{
    importIcalText(file,
                   wrap(todo("from-another-plenvo", "Shared",
                             "ATTENDEE;CN=Zoë Zed;X-PLENVO-NICK=zoe:urn:x-plenvo:user:zoe\r\n")));
    EXPECT_EQ(userOf(u"Shared"_s), u"zoe"_s);
    EXPECT_EQ(file.value(u"SELECT Nom FROM tCollaborateur WHERE Initiales = 'zoe'"_s), u"Zoë Zed"_s);
}

TEST_F(IcalAttendeesTest, AnotherProgramsAttendeesStayAsTheyCameUntilTheUserChangesHere)
{
    const QByteArray alice = "ATTENDEE;ROLE=CHAIR;PARTSTAT=ACCEPTED;CN=Alice:mailto:alice@example.org";
    const QByteArray pat = "ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=IN-PROCESS;RSVP=TRUE;CN=Patricia:mailto:pa"
                           "t@example.org";
    importIcalText(file, wrap(todo("meeting@other", "Prepare the meeting", alice + "\r\n" + pat + "\r\n")));
    ASSERT_EQ(userOf(u"Prepare the meeting"_s), u"Pat"_s);
    ASSERT_EQ(file.intValue(u"SELECT COUNT(*) FROM tIcalSource"_s), 1);
    // Exports anew at each call and finds the item by its UID, because the test changes the
    // summary in between.
    const auto attendees = [&] {
        return linesOf(componentLines(exportIcalText(file), "VTODO", "meeting@other"), "ATTENDEE");
    };

    // An edit of something else leaves every attendee as it came.
    file.exec(u"UPDATE tTache SET Tache = 'Prepare the big meeting'"_s);
    EXPECT_EQ(attendees(), (QList<QByteArray>{alice, pat}));

    // Given to Sam here: the attendee that stood for Pat stands for Sam,
    // with its role and answer; Alice's stays.
    file.exec(u"UPDATE tTache SET Qui = 3"_s);
    // What describes the participation (ROLE, PARTSTAT, RSVP) is carried over; the name, the
    // nickname and the address are replaced. Sam has no mail address, so the value becomes the urn
    // form.
    const QByteArray sam =
        "ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=IN-PROCESS;RSVP=TRUE;CN=Sam;X-PLENVO-NICK=Sam:urn:x-plenvo:user:Sam";
    EXPECT_EQ(attendees(), (QList<QByteArray>{alice, sam}));

    // Read back, the item is still Sam's.
    importIcalText(file, exportIcalText(file));
    EXPECT_EQ(userOf(u"Prepare the big meeting"_s), u"Sam"_s);
    EXPECT_EQ(attendees(), (QList<QByteArray>{alice, sam}));
}

TEST_F(IcalAttendeesTest, AUserGivenHereToAnItemWhoseAttendeesNameNobodyIsAddedAfterThem)
{
    const QByteArray alice = "ATTENDEE;PARTSTAT=DECLINED;CN=Alice:mailto:alice@example.org";
    importIcalText(file, wrap(todo("alone@other", "Water the plants", alice + "\r\n")));
    ASSERT_EQ(userOf(u"Water the plants"_s), u"ME"_s);

    file.exec(u"UPDATE tTache SET Qui = 2"_s);
    const QList<QByteArray> lines = componentLines(exportIcalText(file), "VTODO", "alone@other");
    // The order matters: the attendee that came with the item stays first and unchanged, and the
    // new one follows it.
    EXPECT_EQ(linesOf(lines, "ATTENDEE"),
              (QList<QByteArray>{alice, "ATTENDEE;CN=Patricia O'Neil;X-PLENVO-NICK=Pat:mailto:pat@example.org"}));
    EXPECT_EQ(linesOf(lines, "X-PLENVO-USER:"), QList<QByteArray>{"X-PLENVO-USER:Pat"});
}

TEST_F(IcalAttendeesTest, AnAnswerGivenElsewhereToThisProgramsAttendeeIsKept)
{
    addTask(u"Pay the rent"_s, 3);
    QByteArray text = exportIcalText(file);
    const QByteArray ours = "ATTENDEE;CN=Sam;X-PLENVO-NICK=Sam:urn:x-plenvo:user:Sam";
    // Guards the replacement below, which would change nothing without a word if the exported line
    // looked different.
    ASSERT_TRUE(text.contains(QByteArray(ours + "\r\n")));
    // A phone marks Sam's part done.
    text.replace(ours, "ATTENDEE;CN=Sam;PARTSTAT=COMPLETED;X-PLENVO-NICK=Sam:urn:x-plenvo:user:Sam");
    importIcalText(file, text);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tIcalSource"_s), 1) << "another program's answer is kept";

    // The edit makes the export write the task anew; the answer has to survive that, not merely an
    // unchanged copy of the text.
    file.exec(u"UPDATE tTache SET Tache = 'Pay the rent today'"_s);
    EXPECT_EQ(linesOf(exportedLines(exportIcalText(file), "VTODO", "Pay the rent today"), "ATTENDEE"),
              QList<QByteArray>{"ATTENDEE;CN=Sam;PARTSTAT=COMPLETED;X-PLENVO-NICK=Sam:urn:x-plenvo:user:Sam"});
}
