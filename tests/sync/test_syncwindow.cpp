// The window's side of the sync: the account dialog and the background
// syncs with their line in the status bar, against a real Radicale server.
#include "syncfixture.h"
#include "scriptedprompt.h"

#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"
#include "sync/csecretstore.h"
#include "sync/csyncjob.h"
#include "sync/csyncstate.h"
#include "tools/csyncaccountdialog.h"
#include "tools/csynccontroller.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Lets the event loop run until condition holds, at most ms.
bool waitUntil(const std::function<bool()> &condition, int ms)
{
    // The condition is tested before the deadline, so one that already holds returns at once
    // without running the event loop. Each pass handles pending events for up to 50 ms, so the
    // wait may run a little past ms.
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Asked once more here, so that a condition met in the last pass counts even though the
    // deadline has expired by then.
    return condition();
}

// Adds a data file, a secret store and a parent window to the server that the base fixture
// provides. A test that wants a silent sync writes the password under key() before it hands the
// file to a controller, because setting the data file is what makes the controller look for it.
class SyncWindowTest : public SyncFixture
{
protected:
    // Runs one sync of the controller and waits for its end.
    CSyncReport waitForSync(CSyncController &controller, const std::function<void()> &start)
    {
        // The spy is connected before start() so that the signal is recorded however soon it
        // comes. wait() succeeds only for a signal sent while it is waiting, so the sync has to
        // end from the event loop and not inside start().
        QSignalSpy finished(&controller, &CSyncController::finished);
        start();
        EXPECT_TRUE(finished.wait(120000)) << "the sync did not end";
        // After a timeout the caller gets a default report, so its own checks can still run
        // instead of reading from an empty list.
        return finished.isEmpty() ? CSyncReport() : finished.takeFirst().at(0).value<CSyncReport>();
    }

    // The same URL text and user are typed into the account dialog, and the dialog test reads the
    // password back under this key. A different spelling of the URL would give the tests another
    // key to look under.
    QString key() const { return CSecretStore::accountKey(server.url().toString(), server.user()); }

    // These members outlive the controllers and dialogs, which are locals of the tests and are
    // handed references or pointers to them.
    TestDataFile file;
    CSessionSecretStore secrets;
    QWidget window;
};

} // namespace

TEST_F(SyncWindowTest, OpeningSyncsInTheBackgroundAndTheStatusBarSaysWhen)
{
    connect(file);
    addTask(file, u"Take the car to the garage"_s);
    // The password is in the store before the controller exists, so it has no reason to ask. The
    // asker below only counts its calls, and the count has to stay 0.
    ASSERT_TRUE(secrets.write(key(), server.password(), nullptr));
    CSyncController controller(secrets, &window);
    int asked = 0;
    controller.setPasswordAsker([&](const QString &) {
        ++asked;
        return QString();
    });

    // The file is set inside the callback, not before it, because this call starts the sync and
    // the spy in waitForSync() must already be listening.
    const CSyncReport report = waitForSync(controller, [&] { controller.setDataFile(file.path()); });
    EXPECT_TRUE(report.ok) << qPrintable(report.summary());
    EXPECT_TRUE(controller.statusText().startsWith(u"Synced "_s)) << qPrintable(controller.statusText());
    EXPECT_TRUE(controller.statusText().contains(u"2 sent"_s)) << qPrintable(controller.statusText());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(serverCount(u"VTODO"_s), 1 + homeProject);
}

// One controller lives through three openings of the same file: with a wrong password, with none
// kept, and with none kept after the question was left unanswered.
TEST_F(SyncWindowTest, FailureIsOneLineAndAPasswordIsAskedOnlyOnce)
{
    connect(file);
    // A wrong password is still a kept one, so the controller goes to the server with it and is
    // refused there instead of asking first.
    ASSERT_TRUE(secrets.write(key(), u"wrong"_s, nullptr));
    CSyncController controller(secrets, &window);
    QStringList reasons;
    // Returning an empty text plays a user who gives no password. The reasons are collected to
    // check both how often the question comes and what it says.
    controller.setPasswordAsker([&](const QString &why) {
        reasons.append(why);
        return QString();
    });

    CSyncReport report = waitForSync(controller, [&] { controller.setDataFile(file.path()); });
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(controller.statusText().startsWith(u"Sync failed "_s)) << qPrintable(controller.statusText());
    EXPECT_FALSE(controller.statusText().contains(u'\n'));
    // The status bar keeps to one line, checked above by the missing line break, while the cause
    // is left to the tooltip.
    EXPECT_TRUE(controller.statusButton()->toolTip().contains(u"refused the user name or the password"_s));
    EXPECT_TRUE(reasons.isEmpty()) << "a failed sync opens no window by itself";

    // Without a password anywhere: the opening asks once and says why.
    secrets.remove(key());
    // The empty path in between makes the next call an opening again, although the path is the
    // same as before.
    controller.setDataFile(QString());
    controller.setDataFile(file.path());
    // The expected end is a text in the status bar, so the wait polls that text instead of the
    // finished signal.
    EXPECT_TRUE(waitUntil([&] { return controller.statusText() == u"Sync: no password given"_s; }, 60000))
        << qPrintable(controller.statusText());
    // Stops the test here if the question did not come, because the next line reads the first
    // reason.
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].contains(u"No password is kept"_s)) << qPrintable(reasons[0]);
    controller.setDataFile(QString());
    controller.setDataFile(file.path());
    EXPECT_TRUE(
        waitUntil([&] { return controller.statusText() == u"Sync: the password is needed (Sync now asks for it)"_s; },
                  60000))
        << qPrintable(controller.statusText());
    EXPECT_EQ(reasons.size(), 1) << "asked once a session";
}

TEST_F(SyncWindowTest, AccountDialogFindsCalendarsAndStoresTheAccount)
{
    // The file gets a user but no connect(), so the account and the calendars found in it at the
    // end can only come from the dialog.
    file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Anna', 'AN')"_s);
    ScriptedPrompt prompt;
    CSyncAccountDialog dialog(file.db, secrets, prompt);
    // The fields are looked up by object name. findChild() gives null for a name the dialog does
    // not use, and the call on it would crash, so renaming a field there means changing it here
    // too.
    dialog.findChild<QLineEdit *>(u"server"_s)->setText(server.url().toString());
    dialog.findChild<QLineEdit *>(u"user"_s)->setText(server.user());
    dialog.findChild<QLineEdit *>(u"password"_s)->setText(server.password());
    // This fills the two calendar boxes read below, so nothing after it makes sense when it fails.
    ASSERT_TRUE(dialog.findCalendars());

    auto *tasks = dialog.findChild<QComboBox *>(u"tasksCalendar"_s);
    auto *events = dialog.findChild<QComboBox *>(u"eventsCalendar"_s);
    EXPECT_EQ(tasks->currentText(), u"Plenvo tasks"_s) << "the calendar of Plenvo's name is offered first";
    EXPECT_EQ(events->currentText(), u"Plenvo events"_s);
    EXPECT_EQ(tasks->findText(u"Plenvo events"_s), -1) << "a calendar of events holds no tasks";
    EXPECT_FALSE(tasks->itemIcon(tasks->currentIndex()).isNull());

    // Accepting is the step that stores: the account and calendars go to the data file, read back
    // through fresh CSyncState objects, and the password goes to the secret store.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    CSyncAccountRow account;
    ASSERT_TRUE(CSyncState(file.db).readAccount(&account));
    EXPECT_EQ(account.userName, server.user());
    std::vector<CSyncCollectionRow> collections;
    ASSERT_TRUE(CSyncState(file.db).readCollections(&collections));
    ASSERT_EQ(collections.size(), 2u);
    // Only the paths are compared, not the whole URLs. The tasks calendar is expected in the first
    // row and the events calendar in the second.
    EXPECT_EQ(QUrl(collections[0].url).path(), tasksUrl.path());
    EXPECT_EQ(QUrl(collections[1].url).path(), eventsUrl.path());
    QString kept;
    EXPECT_EQ(secrets.read(key(), &kept, nullptr), CSecretStore::Result::Found);
    EXPECT_EQ(kept, server.password());
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tSyncAccount WHERE Certificate LIKE '%s3cret%'"_s), 0);
}

TEST_F(SyncWindowTest, AccountDialogRefusesPlainHttpToAnotherMachine)
{
    ScriptedPrompt prompt;
    CSyncAccountDialog dialog(file.db, secrets, prompt);
    dialog.findChild<QLineEdit *>(u"server"_s)->setText(u"http://calendar.example.org/"_s);
    dialog.findChild<QLineEdit *>(u"user"_s)->setText(u"anna"_s);
    dialog.findChild<QLineEdit *>(u"password"_s)->setText(u"pw"_s);
    EXPECT_FALSE(dialog.findCalendars());
    EXPECT_TRUE(dialog.findChild<QLabel *>(u"state"_s)->text().contains(u"not encrypted"_s));
    // accept() is called although the search failed, to see that it neither ends the dialog as
    // accepted nor writes an account row.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tSyncAccount"_s), 0);
}

namespace {

// A server whose certificate no authority vouches for, as a home server's.
class SyncCertificateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp() makes Google Test skip the test body, so no test runs against
        // a server that is not there.
        ASSERT_TRUE(server.start()) << qPrintable(server.error());
        file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Anna', 'AN')"_s);
        // Projet 0 puts the task in no project, so the first sync sends 1 item and not 2 as it
        // does for a task together with its project.
        file.exec(
            u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
            "UpProjet, Alarme) VALUES (1, 'Renew the passport', '', 0, 2, 1, '2026-12-01 09:00:00', '', 1, 0, 0)"_s);
    }

    // Static because it is called to initialise the member server, while the fixture is still
    // being constructed.
    static RadicaleServer::Options tlsOptions()
    {
        RadicaleServer::Options options;
        options.tls = true;
        return options;
    }

    // Only fills in the fields. Each test calls findCalendars() itself, since that is where the
    // question about the certificate comes up.
    void typeAccount(CSyncAccountDialog &dialog)
    {
        dialog.findChild<QLineEdit *>(u"server"_s)->setText(server.url().toString());
        dialog.findChild<QLineEdit *>(u"user"_s)->setText(server.user());
        dialog.findChild<QLineEdit *>(u"password"_s)->setText(server.password());
    }

    // Gives the digest as upper-case hex pairs joined by colons, so the bytes 0a ff become
    // "0A:FF". The question and the tooltip are searched for exactly this spelling.
    QString fingerprint() const { return QString::fromLatin1(server.certificateDigest().toHex(':').toUpper()); }

    // The sync state and the items of the file, to see that nothing changed.
    QStringList fileState()
    {
        // Each statement returns a single value, with group_concat folding all rows of a table
        // into one text, so comparing two of these lists reveals a change in any of the columns
        // read. The certificate is binary and goes through hex().
        QStringList state;
        for (const char *sql : {"SELECT Server || '|' || hex(Certificate) FROM tSyncAccount",
                                "SELECT group_concat(Href || Etag || Fingerprint, ',') FROM tSyncItem",
                                "SELECT group_concat(SyncToken || LastSync, ',') FROM tSyncCollection",
                                "SELECT group_concat(Tache, ',') FROM tTache"})
            state.append(file.value(QString::fromLatin1(sql)));
        return state;
    }

    RadicaleServer server{tlsOptions()};
    TestDataFile file;
    CSessionSecretStore secrets;
};

} // namespace

TEST_F(SyncCertificateTest, AcceptedOnceItIsPinnedAndAChangedOneIsRefused)
{
    // One scripted yes is enough for the whole dialog: findCalendars() asks, and accept() must not
    // ask again.
    ScriptedPrompt prompt({true});
    CSyncAccountDialog dialog(file.db, secrets, prompt);
    typeAccount(dialog);
    ASSERT_TRUE(dialog.findCalendars()) << qPrintable(dialog.findChild<QLabel *>(u"state"_s)->text());
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_TRUE(prompt.questions[0].contains(fingerprint())) << qPrintable(prompt.questions[0]);
    EXPECT_TRUE(prompt.questions[0].contains(u"Trust this certificate"_s));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << qPrintable(dialog.findChild<QLabel *>(u"state"_s)->text());
    EXPECT_EQ(prompt.questions.size(), 1) << "asked once";
    CSyncAccountRow account;
    ASSERT_TRUE(CSyncState(file.db).readAccount(&account));
    EXPECT_EQ(account.certificate, server.certificateDigest());

    // The job is run directly, without a controller, so that its report can be examined field by
    // field. The same job object meets both the accepted and the changed certificate.
    CSyncJob job;
    const CSyncReport first = job.run(file.path(), server.password());
    ASSERT_TRUE(first.ok) << qPrintable(first.summary());
    EXPECT_EQ(first.sent, 1);

    // Another certificate on the same server: refused, in words that say so.
    const QByteArray accepted = server.certificateDigest();
    ASSERT_TRUE(server.renewCertificate()) << qPrintable(server.error());
    // If the renewed certificate had the same digest, the refusal below would have nothing to
    // react to.
    ASSERT_NE(server.certificateDigest(), accepted);
    // Leaves a change waiting to be sent, so a sync that got through in spite of the certificate
    // would show on the server as the word "soon".
    file.exec(u"UPDATE tTache SET Tache = 'Renew the passport soon'"_s);
    // Taken after the edit, so the new title belongs to the state that must stay as it is.
    const QStringList before = fileState();
    const CSyncReport refused = job.run(file.path(), server.password());
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains(u"certificate has changed since it was accepted"_s))
        << qPrintable(refused.error);
    // The report carries the digest the server presents now, not the one that was accepted.
    EXPECT_EQ(refused.untrustedCertificate, server.certificateDigest());
    EXPECT_EQ(fileState(), before);

    // The window says it in its one line, with the new fingerprint in the details.
    ASSERT_TRUE(secrets.write(CSecretStore::accountKey(account.server, account.userName), server.password(), nullptr));
    QWidget window;
    CSyncController controller(secrets, &window);
    controller.setPasswordAsker([](const QString &) { return QString(); });
    QSignalSpy finished(&controller, &CSyncController::finished);
    controller.setDataFile(file.path());
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_TRUE(controller.statusText().startsWith(u"Sync failed "_s)) << qPrintable(controller.statusText());
    EXPECT_TRUE(controller.statusButton()->toolTip().contains(fingerprint()))
        << qPrintable(controller.statusButton()->toolTip());
    controller.setDataFile(QString());
    EXPECT_EQ(fileState(), before);

    // Nor did anything reach the server.
    std::vector<CSyncCollectionRow> collections;
    ASSERT_TRUE(CSyncState(file.db).readCollections(&collections));
    ASSERT_EQ(collections.size(), 2u);
    // The calendar is picked by its component, so the order of the two rows does not matter here.
    const QUrl tasks(collections[0].component == u"VTODO"_s ? collections[0].url : collections[1].url);
    // This client is pinned to the renewed certificate, because the digest stored in the account
    // no longer matches what the server presents.
    CDavClient pinned({server.url(), server.user(), server.password(), server.certificateDigest()});
    CCalDavSession session(pinned);
    std::vector<CRemoteItem> items;
    ASSERT_TRUE(session.listETags(tasks, u"VTODO"_s, &items)) << qPrintable(session.error());
    ASSERT_EQ(items.size(), 1u);
    // The href is copied into the argument list before fetch() writes to items. The size of 1
    // afterwards shows that the vector was filled anew and not added to.
    ASSERT_TRUE(session.fetch(tasks, {items[0].href}, &items)) << qPrintable(session.error());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].data.contains("SUMMARY:Renew the passport")) << items[0].data.constData();
    // The old title is also the beginning of the new one, so the check above would pass for both;
    // this one tells them apart.
    EXPECT_FALSE(items[0].data.contains("soon")) << items[0].data.constData();
}

TEST_F(SyncCertificateTest, RefusedCertificateStoresNothing)
{
    // One scripted no: the user declines to trust the certificate.
    ScriptedPrompt prompt({false});
    CSyncAccountDialog dialog(file.db, secrets, prompt);
    typeAccount(dialog);
    EXPECT_FALSE(dialog.findCalendars());
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_TRUE(dialog.findChild<QLabel *>(u"state"_s)->text().contains(u"not trusted"_s));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tSyncAccount"_s), 0);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tSyncCollection"_s), 0);

    // No calendar was made on the server either.
    CDavClient pinned({server.url(), server.user(), server.password(), server.certificateDigest()});
    CCalDavSession session(pinned);
    std::vector<CCalendarCollection> found;
    QUrl home;
    // The request has to succeed for the empty list to mean that no calendar exists.
    ASSERT_TRUE(session.discover(&found, &home)) << qPrintable(session.error());
    EXPECT_TRUE(found.empty());
}
