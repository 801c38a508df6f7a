// The window's side of the sync: the account dialog and the background
// syncs with their line in the status bar, against a real Radicale server.
#include "syncfixture.h"
#include "scriptedprompt.h"

#include "sync/csecretstore.h"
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
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

class SyncWindowTest : public SyncFixture
{
protected:
    // Runs one sync of the controller and waits for its end.
    CSyncReport waitForSync(CSyncController &controller, const std::function<void()> &start)
    {
        QSignalSpy finished(&controller, &CSyncController::finished);
        start();
        EXPECT_TRUE(finished.wait(120000)) << "the sync did not end";
        return finished.isEmpty() ? CSyncReport() : finished.takeFirst().at(0).value<CSyncReport>();
    }

    QString key() const { return CSecretStore::accountKey(server.url().toString(), server.user()); }

    TestDataFile file;
    CSessionSecretStore secrets;
    QWidget window;
};

} // namespace

TEST_F(SyncWindowTest, OpeningSyncsInTheBackgroundAndTheStatusBarSaysWhen)
{
    connect(file);
    addTask(file, u"Take the car to the garage"_s);
    ASSERT_TRUE(secrets.write(key(), server.password(), nullptr));
    CSyncController controller(secrets, &window);
    int asked = 0;
    controller.setPasswordAsker([&](const QString &) {
        ++asked;
        return QString();
    });

    const CSyncReport report = waitForSync(controller, [&] { controller.setDataFile(file.path()); });
    EXPECT_TRUE(report.ok) << qPrintable(report.summary());
    EXPECT_TRUE(controller.statusText().startsWith(u"Synced "_s)) << qPrintable(controller.statusText());
    EXPECT_TRUE(controller.statusText().contains(u"1 sent"_s)) << qPrintable(controller.statusText());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(serverCount(u"VTODO"_s), 1);
}

TEST_F(SyncWindowTest, FailureIsOneLineAndAPasswordIsAskedOnlyOnce)
{
    connect(file);
    ASSERT_TRUE(secrets.write(key(), u"wrong"_s, nullptr));
    CSyncController controller(secrets, &window);
    QStringList reasons;
    controller.setPasswordAsker([&](const QString &why) {
        reasons.append(why);
        return QString();
    });

    CSyncReport report = waitForSync(controller, [&] { controller.setDataFile(file.path()); });
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(controller.statusText().startsWith(u"Sync failed "_s)) << qPrintable(controller.statusText());
    EXPECT_FALSE(controller.statusText().contains(u'\n'));
    EXPECT_TRUE(controller.statusButton()->toolTip().contains(u"refused the user name or the password"_s));
    EXPECT_TRUE(reasons.isEmpty()) << "a failed sync opens no window by itself";

    // Without a password anywhere: the opening asks once and says why.
    secrets.remove(key());
    controller.setDataFile(QString());
    controller.setDataFile(file.path());
    EXPECT_TRUE(waitUntil([&] { return controller.statusText() == u"Sync: no password given"_s; }, 60000))
        << qPrintable(controller.statusText());
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].contains(u"No password is kept"_s)) << qPrintable(reasons[0]);
    controller.setDataFile(QString());
    controller.setDataFile(file.path());
    EXPECT_TRUE(waitUntil([&] { return controller.statusText() == u"Sync: the password is needed (Sync now asks for it)"_s; },
                          60000))
        << qPrintable(controller.statusText());
    EXPECT_EQ(reasons.size(), 1) << "asked once a session";
}

TEST_F(SyncWindowTest, AccountDialogFindsCalendarsAndStoresTheAccount)
{
    file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Anna', 'AN')"_s);
    ScriptedPrompt prompt;
    CSyncAccountDialog dialog(file.db, secrets, prompt);
    dialog.findChild<QLineEdit *>(u"server"_s)->setText(server.url().toString());
    dialog.findChild<QLineEdit *>(u"user"_s)->setText(server.user());
    dialog.findChild<QLineEdit *>(u"password"_s)->setText(server.password());
    ASSERT_TRUE(dialog.findCalendars());

    auto *tasks = dialog.findChild<QComboBox *>(u"tasksCalendar"_s);
    auto *events = dialog.findChild<QComboBox *>(u"eventsCalendar"_s);
    EXPECT_EQ(tasks->currentText(), u"Plenvo tasks"_s) << "the calendar of Plenvo's name is offered first";
    EXPECT_EQ(events->currentText(), u"Plenvo events"_s);
    EXPECT_EQ(tasks->findText(u"Plenvo events"_s), -1) << "a calendar of events holds no tasks";
    EXPECT_FALSE(tasks->itemIcon(tasks->currentIndex()).isNull());

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    CSyncAccountRow account;
    ASSERT_TRUE(CSyncState(file.db).readAccount(&account));
    EXPECT_EQ(account.userName, server.user());
    std::vector<CSyncCollectionRow> collections;
    ASSERT_TRUE(CSyncState(file.db).readCollections(&collections));
    ASSERT_EQ(collections.size(), 2u);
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
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tSyncAccount"_s), 0);
}
