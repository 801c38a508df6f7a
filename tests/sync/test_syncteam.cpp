// Two people, each with a data file of their own, on one pair of calendars
// that one of them shares on Radicale through its rights file.
#include "syncfixture.h"

#include "core/csettings.h"

#include <QThread>

using namespace Qt::StringLiterals;

namespace {

#define EXPECT_SYNCED(report) EXPECT_TRUE((report).ok) << qPrintable((report).summary())

const QString benPassword = u"b3n's pass"_s;

// Anna's calendars are open to Ben; everyone else reaches only their own.
const QString teamRights = uR"([root]
user: .+
collection:
permissions: R

[principal]
user: .+
collection: {user}
permissions: RW

[own calendars]
user: .+
collection: {user}/[^/]+
permissions: rw

[calendars anna shares]
user: ben
collection: anna/[^/]+
permissions: rw
)"_s;

RadicaleServer::Options teamOptions()
{
    RadicaleServer::Options options;
    options.otherUsers = {{u"ben"_s, benPassword}};
    options.rights = teamRights;
    return options;
}

class SyncTeamTest : public SyncFixture
{
protected:
    CalDavTestServer &calendarServer() override { return team; }

    static int userId(TestDataFile &file, const QString &nickname)
    {
        return file.intValue(
            u"SELECT ID FROM tCollaborateur WHERE Initiales = %1"_s.arg(CGenDatabase::quote(nickname)));
    }
    static QStringList projects(TestDataFile &file)
    {
        return sortedRows(file,
                          u"SELECT c.Nom, COALESCE(p.Nom, '') FROM tProjet c LEFT JOIN tProjet p ON p.ID = "
                          "c.UpProjet"_s);
    }

    RadicaleServer team{teamOptions()};
    TestDataFile anna{u"anna.plv"_s};
    TestDataFile ben{u"ben.plv"_s};
};

} // namespace

TEST_F(SyncTeamTest, TwoPeopleShareTheTreeTheirTasksAndTheirChanges)
{
    // Anna sets up the calendars and the work.
    connect(anna);
    anna.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Ben', 'BE')"_s);
    const int home = anna.intValue(u"SELECT ID FROM tProjet WHERE Nom = 'Home'"_s);
    anna.exec(u"INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES ('Launch', 0, %1)"_s.arg(home));
    const int launch = anna.intValue(u"SELECT MAX(ID) FROM tProjet"_s);
    const int plan = addTask(anna, u"Write the plan"_s);
    anna.exec(u"UPDATE tTache SET Projet = %1 WHERE ID = %2"_s.arg(launch).arg(plan));
    const int flyers = addTask(anna, u"Print flyers"_s);
    anna.exec(u"UPDATE tTache SET Qui = %1 WHERE ID = %2"_s.arg(userId(anna, u"BE"_s)).arg(flyers));
    // Her login is her name in the file (Anna): the lists show her tasks.
    const CSyncReport first = sync(anna);
    EXPECT_SYNCED(first);
    EXPECT_EQ(first.accountUser, userId(anna, u"AN"_s));
    EXPECT_EQ(sync(anna).accountUser, 0) << "only the first sync sets the filter";

    // Ben, in a file of his own, takes Anna's calendars by their addresses.
    ben.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Ben', 'BE')"_s);
    ben.db.CloseDatabase();
    const Run setup = runPlenvo({u"--sync-setup"_s, team.url().toString(), u"--user"_s, u"ben"_s, u"--tasks-calendar"_s,
                                 tasksUrl.toString(), u"--events-calendar"_s, eventsUrl.toString(), ben.path()},
                                benPassword);
    ASSERT_EQ(setup.exitCode, 0) << qPrintable(setup.err);
    EXPECT_TRUE(setup.out.contains(u"The shared calendar \"Plenvo tasks\" for the tasks"_s)) << qPrintable(setup.out);
    const Run firstOfBen = runPlenvo({u"--sync"_s, ben.path()}, benPassword);
    ASSERT_EQ(firstOfBen.exitCode, 0) << qPrintable(firstOfBen.err);
    EXPECT_TRUE(firstOfBen.out.contains(u"the user of the account"_s)) << qPrintable(firstOfBen.out);
    ASSERT_TRUE(ben.db.OpenDatabase(ben.path()));
    EXPECT_EQ(CSettings::readInt(u"Options"_s, u"Qui"_s, 0), userId(ben, u"BE"_s));

    // Each sees the whole tree and every task with its user.
    EXPECT_EQ(projects(ben), projects(anna));
    EXPECT_EQ(projects(ben), (QStringList{u"Home|"_s, u"Launch|Home"_s}));
    EXPECT_EQ(tasks(ben), tasks(anna));
    EXPECT_EQ(ben.value(u"SELECT c.Initiales FROM tTache t JOIN tCollaborateur c ON c.ID = t.Qui "
                        "WHERE t.Tache = 'Print flyers'"_s),
              u"BE"_s);

    // A task one finishes is done for the other; a project one renames is
    // renamed for the other.
    ben.exec(u"UPDATE tTache SET Status = 2 WHERE Tache = 'Write the plan'"_s);
    anna.exec(u"UPDATE tProjet SET Nom = 'Launch party' WHERE ID = %1"_s.arg(launch));
    EXPECT_SYNCED(sync(ben, benPassword));
    EXPECT_SYNCED(sync(anna));
    EXPECT_SYNCED(sync(ben, benPassword));
    EXPECT_EQ(anna.value(u"SELECT Status FROM tTache WHERE Tache = 'Write the plan'"_s), u"2"_s);
    EXPECT_EQ(projects(ben), (QStringList{u"Home|"_s, u"Launch party|Home"_s}));
    EXPECT_EQ(tasks(ben), tasks(anna));

    // The same task changed by both: both versions stay, the later one as
    // the task, the other as a copy with the note.
    anna.exec(u"UPDATE tTache SET Tache = 'Print 200 flyers' WHERE Tache = 'Print flyers'"_s);
    ben.exec(u"UPDATE tTache SET Tache = 'Print flyers in colour' WHERE Tache = 'Print flyers'"_s);
    EXPECT_SYNCED(sync(anna));
    const CSyncReport clash = sync(ben, benPassword);
    EXPECT_SYNCED(clash);
    EXPECT_EQ(clash.conflicts, 1);
    EXPECT_SYNCED(sync(anna));
    EXPECT_EQ(tasks(ben), tasks(anna));
    EXPECT_EQ(anna.intValue(u"SELECT COUNT(*) FROM tTache WHERE substr(Tache, 1, 6) = 'Print '"_s), 2);
    EXPECT_EQ(anna.intValue(u"SELECT COUNT(*) FROM tTache WHERE substr(Description, 1, 10) = 'Conflict: '"_s), 1);
}

TEST_F(SyncTeamTest, KillOfOnePlenvoInItsSyncLosesNothingForEither)
{
    connect(anna);
    EXPECT_SYNCED(sync(anna));
    CSyncState state(ben.db);
    ASSERT_TRUE(state.writeAccount({team.url().toString(), u"ben"_s, {}}));
    ASSERT_TRUE(state.setCollection({0, u"VTODO"_s, tasksUrl.toString(), u"Plenvo tasks"_s, {}, {}, {}}));
    ASSERT_TRUE(state.setCollection({0, u"VEVENT"_s, eventsUrl.toString(), u"Plenvo events"_s, {}, {}, {}}));
    EXPECT_SYNCED(sync(ben, benPassword));
    ASSERT_EQ(projects(ben), QStringList{u"Home|"_s});

    // Ben adds much; his first try is killed in the middle of its sync.
    ben.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Ben', 'BEN')"_s);
    ben.exec(u"BEGIN"_s);
    for (int i = 0; i < 300; ++i)
        addTask(ben, u"Call customer %1"_s.arg(i));
    ben.exec(u"COMMIT"_s);
    ben.exec(u"UPDATE tTache SET Qui = (SELECT ID FROM tCollaborateur WHERE Initiales = 'BEN')"_s);
    const QStringList before = tasks(ben);
    QProcess cut;
    startPlenvo(cut, {u"--sync"_s, ben.path()}, benPassword);
    QThread::msleep(400);
    cut.kill();
    ASSERT_TRUE(cut.waitForFinished(10000));
    EXPECT_EQ(cut.exitStatus(), QProcess::CrashExit) << "the sync was still running";
    EXPECT_EQ(ben.value(u"PRAGMA integrity_check"_s), u"ok"_s);
    EXPECT_EQ(tasks(ben), before);

    // The next sync finishes the work, without anything twice; Anna gets all.
    EXPECT_SYNCED(sync(ben, benPassword));
    EXPECT_SYNCED(sync(anna));
    EXPECT_EQ(tasks(anna), before);
    EXPECT_EQ(serverCount(u"VTODO"_s), 300 + homeProject);
}
