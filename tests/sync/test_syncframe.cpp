// The main window's "Sync now" (F9) against a real Radicale server: the
// sync runs in the background and its outcome is one line in the status
// bar, never a window of its own.
#include "radicaleserver.h"
#include "../shell/framefixture.h"

#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"
#include "sync/csecretstore.h"
#include "sync/csyncstate.h"
#include "tools/csyncsettings.h"

#include "appstate/cappstate.h"
#include "core/csettings.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Runs the real main frame against a local Radicale server and judges a sync by the text of the
// syncStatus button. Each test builds a data file that already holds the account and both
// calendars, remembers it, and only then starts the frame, which opens the file and syncs it once.
// Later steps change the file or the server from outside, through connections of their own, press
// F9 and wait for the text to change. Because the sync runs in the background, the tests poll with
// a long limit instead of checking straight after the key.
class SyncFrameTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        // Set before the base fixture runs, so that whatever it creates already sees the setting.
        // The tests keep the password in the session secrets instead.
        qputenv("PLENVO_SECRET_STORE", "none");
        MainFrameTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // server and its two calendars.
        ASSERT_TRUE(server.start()) << qPrintable(server.error());
        ASSERT_TRUE(server.makeCalendars(&tasks, &events)) << qPrintable(server.error());
    }

    void TearDown() override
    {
        // The session secrets are reached by a static call and do not belong to the fixture, so
        // the entry is taken out here. The key has to be built from the same address and user as
        // in connectedFile.
        CSyncSettings::sessionSecrets().remove(CSecretStore::accountKey(server.url().toString(), server.user()));
        MainFrameTest::TearDown();
    }

    // A data file with the account, its password kept for the session.
    QString connectedFile()
    {
        const QString path = newDataFile(u"work.plv"_s);
        CDbError error;
        CGenDatabase db(&error);
        // EXPECT rather than ASSERT: the ASSERT macros return without a value, so they do not
        // compile in a function that returns one.
        EXPECT_TRUE(db.OpenDatabase(path));
        CSyncState state(db);
        EXPECT_TRUE(state.writeAccount({server.url().toString(), server.user(), {}}));
        EXPECT_TRUE(state.setCollection({0, u"VTODO"_s, tasks.url.toString(), tasks.displayName, {}, {}, {}}));
        EXPECT_TRUE(state.setCollection({0, u"VEVENT"_s, events.url.toString(), events.displayName, {}, {}, {}}));
        EXPECT_TRUE(db.Execute(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Anna', 'AN')"_s));
        CSyncSettings::sessionSecrets().write(CSecretStore::accountKey(server.url().toString(), server.user()),
                                              server.password(), nullptr);
        return path;
    }

    static void addTask(const QString &path, const QString &text)
    {
        // Opens a connection of its own, because a test may add a task while the frame already has
        // the file open.
        CDbError error;
        CGenDatabase db(&error);
        ASSERT_TRUE(db.OpenDatabase(path));
        // The placeholder stands without quotes in the SQL, since quote() supplies them.
        ASSERT_TRUE(
            db.Execute(u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, "
                       "Quand, Status, UpProjet, Alarme) VALUES (1, %1, '', 0, 2, 1, '2026-12-01 09:00:00', '', "
                       "1, 0, 0)"_s.arg(CGenDatabase::quote(text))));
    }

    int serverCount()
    {
        // Asks the server directly, past the frame and the data file, so the count shows what
        // really arrived.
        CDavClient client({server.url(), server.user(), server.password(), {}});
        CCalDavSession session(client);
        std::vector<CRemoteItem> items;
        EXPECT_TRUE(session.listETags(tasks.url, u"VTODO"_s, &items)) << qPrintable(session.error());
        return int(items.size());
    }

    // F9 on the active window.
    void pressF9()
    {
        // A shortcut works only in the active window, so the key has to wait for the activation.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QTest::keyClick(frame.get(), Qt::Key_F9);
    }

    // The clock times a sync that ends now may show.
    static QStringList clockTimesAround(const QDateTime &start)
    {
        // Steps a minute at a time from one minute before the start to at most one after now. With
        // a start at 10:58:30 and now 10:59:10 the list is 10:57, 10:58, 10:59. Whole moments are
        // compared, not their texts, so a run across midnight works too.
        QStringList times;
        for (QDateTime moment = start.addSecs(-60); moment <= QDateTime::currentDateTime().addSecs(60);
             moment = moment.addSecs(60))
            times.append(moment.toString(u"HH:mm"_s));
        return times;
    }

    RadicaleServer server;
    CCalendarCollection tasks;
    CCalendarCollection events;
};

bool startsWithOneOf(const QString &text, const QString &head, const QStringList &times)
{
    // The head must end with its space: "Synced " and "10:58" match a text that begins "Synced
    // 10:58". An empty list matches nothing.
    for (const QString &time : times) {
        if (text.startsWith(head + time))
            return true;
    }
    return false;
}

} // namespace

TEST_F(SyncFrameTest, F9SyncsInTheBackgroundAndTheStatusBarSaysHowItWent)
{
    const QString path = connectedFile();
    rememberFile(path);
    startFrame();
    auto *status = frame->findChild<QToolButton *>(u"syncStatus"_s);
    ASSERT_NE(status, nullptr);
    // Opening the file syncs it once.
    ASSERT_TRUE(waitFor([&] { return status->text().startsWith(u"Synced "_s); }, 120000)) << qPrintable(status->text());

    // Added only after the opening sync is over, so the "1 sent" below must come from F9.
    addTask(path, u"Take the car to the garage"_s);
    const QDateTime before = QDateTime::currentDateTime();
    pressF9();
    ASSERT_TRUE(waitFor([&] { return status->text().contains(u"1 sent"_s); }, 120000)) << qPrintable(status->text());
    EXPECT_TRUE(startsWithOneOf(status->text(), u"Synced "_s, clockTimesAround(before))) << qPrintable(status->text());
    EXPECT_EQ(serverCount(), 1);

    // The server gone: one line saying so, and no window.
    server.kill();
    pressF9();
    // The text still began with "Synced " until now, so this prefix can only come from the new
    // sync.
    ASSERT_TRUE(waitFor([&] { return status->text().startsWith(u"Sync failed "_s); }, 120000))
        << qPrintable(status->text());
    EXPECT_TRUE(startsWithOneOf(status->text(), u"Sync failed "_s, clockTimesAround(before)))
        << qPrintable(status->text());
    EXPECT_TRUE(status->text().contains(u"Cannot reach"_s)) << qPrintable(status->text());
    EXPECT_FALSE(status->text().contains(u'\n'));
    // The line tells of the failure, while the tooltip still has to mention the earlier success.
    EXPECT_TRUE(status->toolTip().contains(u"Last successful sync"_s)) << qPrintable(status->toolTip());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(prompt.messages.isEmpty()) << qPrintable(prompt.messages.join(u'\n'));
    EXPECT_TRUE(prompt.questions.isEmpty());

    // Back again: the next F9 syncs as before.
    ASSERT_TRUE(server.restart()) << qPrintable(server.error());
    pressF9();
    ASSERT_TRUE(waitFor([&] { return status->text().startsWith(u"Synced "_s); }, 120000)) << qPrintable(status->text());
}

TEST_F(SyncFrameTest, CalendarGoneFromTheServerOffersToChooseAnother)
{
    const QString path = connectedFile();
    // Added before the start, so the opening sync already covers this task when its calendar
    // disappears.
    addTask(path, u"Still here"_s);
    rememberFile(path);
    startFrame();
    auto *status = frame->findChild<QToolButton *>(u"syncStatus"_s);
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(waitFor([&] { return status->text().startsWith(u"Synced "_s); }, 120000)) << qPrintable(status->text());

    CDavClient client({server.url(), server.user(), server.password(), {}});
    ASSERT_TRUE(client.send({"DELETE", tasks.url, {}, {}}).ok());
    pressF9();
    ASSERT_TRUE(waitFor([&] { return status->text().startsWith(u"Sync failed "_s); }, 120000))
        << qPrintable(status->text());
    EXPECT_TRUE(status->text().contains(u"is no longer on the server"_s)) << qPrintable(status->text());
    // Fatal, because the next check reads the first question.
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_TRUE(prompt.questions[0].contains(u"choose or create another calendar"_s))
        << qPrintable(prompt.questions[0]);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the answer was no";
    CDbError error;
    CGenDatabase db(&error);
    ASSERT_TRUE(db.OpenDatabase(path));
    EXPECT_EQ(db.Exists(u"SELECT ID FROM tTache WHERE Tache = 'Still here'"_s), 1);
}

TEST_F(SyncFrameTest, FirstSyncShowsTheItemsOfTheAccountsUser)
{
    // The login (anna) is the name of the file's second user.
    const QString path = connectedFile();
    CDbError error;
    CGenDatabase db(&error);
    ASSERT_TRUE(db.OpenDatabase(path));
    // Without a WHERE this renames every user, so the Anna of connectedFile becomes Ben. The new
    // Anna then has the highest ID, and a filter that merely took the first user would fail the
    // test.
    ASSERT_TRUE(db.Execute(u"UPDATE tCollaborateur SET Nom = 'Ben', Initiales = 'BE'"_s));
    ASSERT_TRUE(db.Execute(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Anna', 'AN')"_s));
    const int anna = int(db.MaxValue(u"tCollaborateur"_s, u"ID"_s));
    db.CloseDatabase();
    rememberFile(path);
    startFrame();
    auto *status = frame->findChild<QToolButton *>(u"syncStatus"_s);
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(waitFor([&] { return status->text().startsWith(u"Synced "_s); }, 120000)) << qPrintable(status->text());
    // The filter must be both in force in the running program and stored in the options.
    EXPECT_EQ(appState().userFilter, anna);
    EXPECT_EQ(CSettings::readInt(u"Options"_s, u"Qui"_s, 0), anna);
}
