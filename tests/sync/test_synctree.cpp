// The project tree on a calendar server, against each server: projects are
// todos of their own there and every task and sub-project names its parent
// by RELATED-TO, read back as raw text; a tree another client made arrives
// as the same tree, and a move or rename on either side reaches the other.
#include "../ical/icaltestsupport.h"
#include "syncfixture.h"

#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"

using namespace Qt::StringLiterals;

namespace {

#define EXPECT_SYNCED(report) EXPECT_TRUE((report).ok) << qPrintable((report).summary())

// The path of every project, and of the project of every task, as "Top\Sub".
const QString projectPaths =
    u"WITH RECURSIVE p(ID, Path) AS (SELECT ID, Nom FROM tProjet WHERE UpProjet = 0 "
    "UNION ALL SELECT c.ID, p.Path || '\\' || c.Nom FROM tProjet c JOIN p ON c.UpProjet = p.ID) "_s;

class SyncTreeTest : public SyncOnEachServer
{
protected:
    static QStringList projects(TestDataFile &file) { return sortedRows(file, projectPaths + u"SELECT Path FROM p"_s); }
    /// "Task in Top\Sub" for every task.
    static QStringList places(TestDataFile &file)
    {
        return sortedRows(file,
                          projectPaths
                              + u"SELECT t.Tache || ' in ' || p.Path FROM tTache t JOIN p ON p.ID = t.Projet"_s);
    }
    static QByteArray uidOf(TestDataFile &file, int kind, const QString &table, const QString &name)
    {
        const QString column = table == u"tProjet"_s ? u"Nom"_s : u"Tache"_s;
        return file
            .value(
                u"SELECT UID FROM tIcalUid WHERE Kind = %1 AND ItemID = (SELECT ID FROM %2 WHERE %3 = %4)"_s.arg(kind)
                    .arg(table, column, CGenDatabase::quote(name)))
            .toUtf8();
    }
    /// The UID the item of uid names as its parent on the server.
    QByteArray parentOnServer(const QByteArray &uid)
    {
        for (const QByteArray &line : componentLines(serverText(u"VTODO"_s, uid), "VTODO"))
            if (line.startsWith("RELATED-TO;RELTYPE=PARENT:"))
                return line.mid(int(qstrlen("RELATED-TO;RELTYPE=PARENT:")));
        return QByteArray();
    }
    QByteArray summaryOnServer(const QByteArray &uid)
    {
        for (const QByteArray &line : componentLines(serverText(u"VTODO"_s, uid), "VTODO"))
            if (line.startsWith("SUMMARY:"))
                return line.mid(8);
        return QByteArray();
    }
    void removeAsOtherClient(const QString &name)
    {
        const CalDavTestServer &running = calendarServer();
        CDavClient client({running.url(), running.user(), running.password(), {}});
        CCalDavSession session(client);
        std::vector<CCalDavSession::UploadResult> results;
        ASSERT_TRUE(session.remove(tasksUrl, {{tasksUrl.path() + name, QString(), {}}}, &results))
            << qPrintable(session.error());
        ASSERT_TRUE(results.front().ok()) << results.front().status;
    }
    static int addProject(TestDataFile &file, const QString &name, int parent)
    {
        file.exec(u"INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES (%1, 0, %2)"_s.arg(CGenDatabase::quote(name))
                      .arg(parent));
        return file.intValue(u"SELECT MAX(ID) FROM tProjet"_s);
    }
};

QByteArray todo(const QByteArray &uid, const QByteArray &summary, const QByteArray &parent = QByteArray())
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other client//EN\r\nBEGIN:VTODO\r\nUID:" + uid
        + "\r\nDTSTAMP:20261201T080000Z\r\nLAST-MODIFIED:20261201T080000Z\r\nSUMMARY:" + summary + "\r\n";
    if (!parent.isEmpty())
        text += "RELATED-TO;RELTYPE=PARENT:" + parent + "\r\n";
    return text + "X-OTHER-FLAG:kept\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

} // namespace

TEST_P(SyncTreeTest, ThreeLevelsOfAnotherClientArriveAsTheTreeAndItsMovesAndRenamesFollow)
{
    // Children first, as a listing may give them.
    putAsOtherClient(u"VTODO"_s, u"tiles.ics"_s, todo("tiles@other", "Buy tiles", "kitchen@other"));
    putAsOtherClient(u"VTODO"_s, u"paint.ics"_s, todo("paint@other", "Paint", "reno@other"));
    putAsOtherClient(u"VTODO"_s, u"kitchen.ics"_s, todo("kitchen@other", "Kitchen", "reno@other"));
    putAsOtherClient(u"VTODO"_s, u"reno.ics"_s, todo("reno@other", "Renovation"));

    TestDataFile file;
    connect(file);
    EXPECT_SYNCED(sync(file));
    EXPECT_EQ(projects(file), (QStringList{u"Home"_s, u"Renovation"_s, u"Renovation\\Kitchen"_s}));
    // A parent still to be done is also a task in its own project.
    EXPECT_EQ(places(file),
              (QStringList{u"Buy tiles in Renovation\\Kitchen"_s, u"Kitchen in Renovation\\Kitchen"_s,
                           u"Paint in Renovation"_s, u"Renovation in Renovation"_s}));

    // Another client moves the tiles up and renames the kitchen.
    putAsOtherClient(u"VTODO"_s, u"tiles.ics"_s, todo("tiles@other", "Buy tiles", "reno@other"));
    putAsOtherClient(u"VTODO"_s, u"kitchen.ics"_s, todo("kitchen@other", "Kitchen and bath", "reno@other"));
    EXPECT_SYNCED(sync(file));
    EXPECT_EQ(projects(file), (QStringList{u"Home"_s, u"Renovation"_s, u"Renovation\\Kitchen and bath"_s}));
    EXPECT_TRUE(places(file).contains(u"Buy tiles in Renovation"_s)) << qPrintable(places(file).join(u", "_s));

    // What this file sends names the other client's items as parents.
    EXPECT_EQ(parentOnServer("reno@other#task"), "reno@other");
    EXPECT_EQ(parentOnServer(uidOf(file, 0, u"tTache"_s, u"Kitchen"_s)), "kitchen@other");
    // Their items keep what this program does not own.
    EXPECT_TRUE(componentLines(serverText(u"VTODO"_s, "kitchen@other"), "VTODO").contains("X-OTHER-FLAG:kept"));

    // Their project renamed here keeps them too, and its link.
    file.exec(u"UPDATE tProjet SET Nom = 'Kitchen, bath' WHERE Nom = 'Kitchen and bath'"_s);
    const CSyncReport renamed = sync(file);
    EXPECT_SYNCED(renamed);
    EXPECT_EQ(renamed.sent, 1);
    const QList<QByteArray> kitchen = componentLines(serverText(u"VTODO"_s, "kitchen@other"), "VTODO");
    EXPECT_TRUE(kitchen.contains("SUMMARY:Kitchen\\, bath")) << kitchen.join('\n').constData();
    EXPECT_TRUE(kitchen.contains("X-OTHER-FLAG:kept")) << kitchen.join('\n').constData();
    EXPECT_TRUE(kitchen.contains("RELATED-TO;RELTYPE=PARENT:reno@other")) << kitchen.join('\n').constData();
    EXPECT_FALSE(kitchen.contains("X-PLENVO-KIND:PROJECT")) << "their item stays theirs";

    // A second data file through the same calendar sees the same tree, and
    // takes the parent's task from the server instead of making another.
    TestDataFile second(u"second.plv"_s);
    connect(second);
    EXPECT_SYNCED(sync(second));
    EXPECT_EQ(projects(second), projects(file));
    EXPECT_EQ(places(second), places(file));
    const CSyncReport idle = sync(second);
    EXPECT_SYNCED(idle);
    EXPECT_EQ(idle.sent, 0);
    EXPECT_EQ(places(second).size(), 4);
}

TEST_P(SyncTreeTest, ThreeLevelsMadeHereArriveWithEachParentLinkAndItsMovesAndRenamesFollow)
{
    TestDataFile file;
    connect(file);
    const int home = file.intValue(u"SELECT ID FROM tProjet WHERE Nom = 'Home'"_s);
    const int kitchen = addProject(file, u"Kitchen"_s, home);
    const int shelf = addProject(file, u"Shelf"_s, kitchen);
    const int task = addTask(file, u"Fix the bracket"_s);
    file.exec(u"UPDATE tTache SET Projet = %1 WHERE ID = %2"_s.arg(shelf).arg(task));
    const CSyncReport first = sync(file);
    EXPECT_SYNCED(first);
    EXPECT_EQ(first.sent, 4);

    const QByteArray homeUid = uidOf(file, 4, u"tProjet"_s, u"Home"_s);
    const QByteArray kitchenUid = uidOf(file, 4, u"tProjet"_s, u"Kitchen"_s);
    const QByteArray shelfUid = uidOf(file, 4, u"tProjet"_s, u"Shelf"_s);
    const QByteArray taskUid = uidOf(file, 0, u"tTache"_s, u"Fix the bracket"_s);
    EXPECT_EQ(parentOnServer(homeUid), QByteArray());
    EXPECT_EQ(parentOnServer(kitchenUid), homeUid);
    EXPECT_EQ(parentOnServer(shelfUid), kitchenUid);
    EXPECT_EQ(parentOnServer(taskUid), shelfUid);
    EXPECT_TRUE(componentLines(serverText(u"VTODO"_s, shelfUid), "VTODO").contains("X-PLENVO-KIND:PROJECT"));

    // A second data file takes the tree in.
    TestDataFile second(u"second.plv"_s);
    connect(second);
    EXPECT_SYNCED(sync(second));
    EXPECT_EQ(projects(second), (QStringList{u"Home"_s, u"Home\\Kitchen"_s, u"Home\\Kitchen\\Shelf"_s}));
    EXPECT_EQ(places(second), QStringList{u"Fix the bracket in Home\\Kitchen\\Shelf"_s});

    // Moved and renamed here: the links and names change on the server,
    // and the second file follows.
    file.exec(u"UPDATE tTache SET Projet = %1 WHERE ID = %2"_s.arg(kitchen).arg(task));
    file.exec(u"UPDATE tProjet SET Nom = 'Pantry shelf' WHERE ID = %1"_s.arg(shelf));
    const CSyncReport moved = sync(file);
    EXPECT_SYNCED(moved);
    EXPECT_EQ(moved.sent, 2);
    EXPECT_EQ(parentOnServer(taskUid), kitchenUid);
    EXPECT_EQ(summaryOnServer(shelfUid), "Pantry shelf");
    EXPECT_SYNCED(sync(second));
    EXPECT_EQ(projects(second), (QStringList{u"Home"_s, u"Home\\Kitchen"_s, u"Home\\Kitchen\\Pantry shelf"_s}));
    EXPECT_EQ(places(second), QStringList{u"Fix the bracket in Home\\Kitchen"_s});

    // Moved in the second file: the first follows.
    const int secondShelf = second.intValue(u"SELECT ID FROM tProjet WHERE Nom = 'Pantry shelf'"_s);
    second.exec(u"UPDATE tTache SET Projet = %1"_s.arg(secondShelf));
    EXPECT_SYNCED(sync(second));
    EXPECT_SYNCED(sync(file));
    EXPECT_EQ(places(file), QStringList{u"Fix the bracket in Home\\Kitchen\\Pantry shelf"_s});
    EXPECT_EQ(parentOnServer(taskUid), shelfUid);
}

TEST_P(SyncTreeTest, ProjectRemovedOnTheServerGoesOnlyWhenItHoldsNothingHere)
{
    // Xandikos lists no removal of an item made after the sync token the
    // file holds, and this file's own items are.
    if (GetParam() == ServerKind::Xandikos)
        GTEST_SKIP() << "Xandikos does not list the removal of an item made after the token";
    TestDataFile file;
    connect(file);
    const int home = file.intValue(u"SELECT ID FROM tProjet WHERE Nom = 'Home'"_s);
    addProject(file, u"Garden"_s, home);
    addTask(file, u"Water the plants"_s);
    EXPECT_SYNCED(sync(file));
    const QByteArray homeUid = uidOf(file, 4, u"tProjet"_s, u"Home"_s);
    const QByteArray gardenUid = uidOf(file, 4, u"tProjet"_s, u"Garden"_s);
    ASSERT_EQ(serverCount(u"VTODO"_s), 3);

    // Another client removes both projects, but not the task.
    removeAsOtherClient(QString::fromUtf8(homeUid) + u".ics"_s);
    removeAsOtherClient(QString::fromUtf8(gardenUid) + u".ics"_s);
    ASSERT_EQ(serverCount(u"VTODO"_s), 1);
    const CSyncReport removed = sync(file);
    EXPECT_SYNCED(removed);
    // The empty one goes; the one holding the task and the sub-project's
    // place stays and is on the server again, under its UID.
    EXPECT_EQ(projects(file), QStringList{u"Home"_s});
    EXPECT_EQ(places(file), QStringList{u"Water the plants in Home"_s});
    EXPECT_EQ(removed.removedHere, 1);
    EXPECT_EQ(summaryOnServer(homeUid), "Home");
    EXPECT_EQ(serverCount(u"VTODO"_s), 2);
    const CSyncReport idle = sync(file);
    EXPECT_SYNCED(idle);
    EXPECT_EQ(idle.sent + idle.received + idle.removedHere + idle.removedThere, 0);
}

INSTANTIATE_TEST_SUITE_P(SyncEngine, SyncTreeTest, ::testing::Values(ServerKind::Radicale, ServerKind::Xandikos),
                         SyncOnEachServer::nameOf);
