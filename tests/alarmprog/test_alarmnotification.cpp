// The alarm program announcing its alarm through the desktop's notification
// service: a service of the test's own on a private session bus takes the
// notifications and answers them as a user would, and the alarm program
// does what the answer says.
#include "bellwickrun.h"
#include "shell/cinstancechannel.h"
#include "store/alarmlistmarker.h"
#include "core/cdesktopoptions.h"
#include "testdatafile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

/// A notification service that keeps what it was shown.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The arguments of one Notify call that the tests compare; application name, replaced id, icon
    // and timeout are dropped.
    struct Shown {
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    explicit NotificationService(const QDBusConnection &bus)
        : m_bus(bus)
    {
    }

    /// Answers notification id with the action key, as a click does.
    void invoke(uint id, const QString &key)
    {
        // Path, interface and signal name have to match what a client of the desktop's
        // notification service listens for. The id is streamed as uint and the key as a string,
        // which gives the signal its D-Bus signature "us".
        QDBusMessage signal = QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s,
                                                         u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s);
        signal << id << key;
        m_bus.send(signal);
    }

    // In order of arrival. A test that clears this list also restarts the ids, because Notify
    // derives them from its size.
    QList<Shown> shown;
    QList<uint> closed;

public slots:
    // The parameter types make up the D-Bus signature "susssasa{sv}i", so the unused ones must
    // stay or calls would no longer match. The id returned is the list's size after the append: 1
    // for the first notification, and never 0.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        shown.append({summary, body, actions, hints});
        return uint(shown.size());
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return {u"actions"_s, u"body"_s}; }

private:
    // A QDBusConnection is a handle to a shared connection, so signals leave through the same
    // connection that owns the service name.
    QDBusConnection m_bus;
};

// Each test gets its own data file and its own dbus-daemon, so nothing reaches the user's desktop.
// The notification service is not part of the setup: a test calls startService when it wants one,
// and leaving it out is a case of its own.
class AlarmNotification : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file.exec(u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES "
                  "(5, '2024-05-01 09:30:00', 0, 0), (6, '2024-05-01 08:00:00', 0, 15)"_s);
        file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
                  "Status, UpProjet, Alarme) VALUES (1, 4, 'Call Bob', 'About <the> roof', 3, 2, 1, '2024-04-20', "
                  "'2024-05-01', 1, 3, 5)"_s);
        file.exec(u"INSERT INTO tEvent (ID, Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
                  "(1, 'Dentist', '', 2, 0, '2024-05-02', 6, '08:15')"_s);

        bus.setProgram(u"dbus-daemon"_s);
        // Without forking, the daemon stays the process this QProcess holds and terminate() can
        // end it. The address goes to file descriptor 1, the standard output that is read below.
        bus.setArguments({u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        bus.start();
        ASSERT_TRUE(bus.waitForStarted(10000)) << "dbus-daemon: " << bus.errorString().toStdString();
        // The address line is written only once the daemon is up, so reading straight after the
        // start could find nothing.
        ASSERT_TRUE(bus.waitForReadyRead(10000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        // Child processes inherit the environment, so this has to be set before the alarm program
        // starts.
        qputenv("PLENVO_TEST_BUS", address.toUtf8());
    }

    void TearDown() override
    {
        qunsetenv("PLENVO_TEST_BUS");
        // connectToBus returns the existing connection when a name is already in use. Dropping it
        // here makes the next test connect to its own bus and not to the one stopped below.
        QDBusConnection::disconnectFromBus(u"notifications"_s);
        bus.terminate();
        bus.waitForFinished(5000);
    }

    /// Registers the service on the private bus.
    NotificationService &startService()
    {
        QDBusConnection connection = QDBusConnection::connectToBus(address, u"notifications"_s);
        EXPECT_TRUE(connection.isConnected());
        service = std::make_unique<NotificationService>(connection);
        // The object is registered before the name is claimed, so a caller that sees the name also
        // finds the object behind it. ExportAllSlots is what turns the public slots into D-Bus
        // methods.
        EXPECT_TRUE(connection.registerObject(u"/org/freedesktop/Notifications"_s, service.get(),
                                              QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(connection.registerService(u"org.freedesktop.Notifications"_s));
        return *service;
    }

    // The alarm program is a separate process, so the options have to be written out before it is
    // started.
    static void setOptions(int notice, bool sound)
    {
        CDesktopOptions options;
        options.notice = notice;
        options.sound = sound;
        options.write();
    }

    /// Runs the alarm program on alarm (its text) until it shows its notification.
    std::unique_ptr<QProcess> startAlarm(const QString &alarm, const QString &script)
    {
        // Waiting through qWaitFor keeps this process's event loop running, which the service
        // needs to answer Notify; a blocking wait would leave the alarm program without a reply.
        // The wait ends at the first notification, when the process ends, after 20 seconds, or at
        // once when no service was started.
        auto process = startBellwick({file.path(), alarm}, script, u"2024-05-01T10:00:00"_s);
        // The caller checks what was shown.
        (void)QTest::qWaitFor(
            [&] { return !service || !service->shown.isEmpty() || process->state() == QProcess::NotRunning; }, 20000);
        return process;
    }

    TestDataFile file;
    QProcess bus;
    QString address;
    // Null until startService, which startAlarm takes as nothing to wait for.
    std::unique_ptr<NotificationService> service;
};

TEST_F(AlarmNotification, ActionsDoWhatTheWindowsButtonsDo)
{
    struct Case {
        int alarm;
        int notice;
        QString action;
        QString title;
        QString body;
        QStringList actions;
        bool windowShown;
        QString alarmRow; // the alarm's moment afterwards, empty when it is gone
        // Done sets the task's status to 2; the other answers leave it at 1.
        int taskStatus;
    };
    // Keys and labels alternate, as the notification service expects. The key is what invoke sends
    // back, the label is what the user reads. An event gets the same pairs without "done".
    const QStringList taskActions{u"default"_s, u"Open"_s, u"ok"_s,    u"OK"_s,
                                  u"done"_s,    u"Done"_s, u"later"_s, u"Later"_s};
    const QStringList eventActions{u"default"_s, u"Open"_s, u"ok"_s, u"OK"_s, u"later"_s, u"Later"_s};
    const Case cases[] = {
        {5, CDesktopOptions::WindowAndNotification, u"done"_s, u"Call Bob"_s,
         u"2024-05-01 09:30\nAbout &lt;the&gt; roof"_s, taskActions, true, QString(), 2},
        {5, CDesktopOptions::NotificationOnly, u"ok"_s, u"Call Bob"_s, u"2024-05-01 09:30\nAbout &lt;the&gt; roof"_s,
         taskActions, false, QString(), 1},
        {6, CDesktopOptions::NotificationOnly, u"later"_s, u"Dentist"_s, u"2024-05-01 08:00"_s, eventActions, false,
         u"2024-05-01 10:15:00"_s, 1},
    };
    NotificationService &notifications = startService();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        // Makes startAlarm wait for this case's notification and not return on the last one, and
        // lets the ids begin at 1 again.
        notifications.shown.clear();
        setOptions(c.notice, true);
        // The dump is printed first; the long wait then keeps the program alive, so that the
        // answer ends it and not the end of the script.
        auto process = startAlarm(QString::number(c.alarm), u"dump; wait 20000"_s);
        ASSERT_EQ(notifications.shown.size(), 1);
        const NotificationService::Shown &shown = notifications.shown.first();
        EXPECT_EQ(shown.summary, c.title);
        EXPECT_EQ(shown.body, c.body);
        EXPECT_EQ(shown.actions, c.actions);
        EXPECT_EQ(shown.hints.value(u"desktop-entry"_s).toString(), u"plenvo"_s);

        // Past the window's first look.
        QTest::qWait(300);
        notifications.invoke(1, c.action);
        const BellwickResult result = finishBellwick(*process);
        EXPECT_EQ(result.exitCode, 0);
        // The sense is turned round: the output has a "window" line when the window stayed hidden,
        // so a null value means that it was shown.
        EXPECT_EQ(result.value(u"window"_s).isNull(), c.windowShown) << result.lines.join(u'\n').toStdString();
        EXPECT_TRUE(result.value(u"sound"_s).endsWith(u"/plenvo-alarm.wav"_s))
            << result.value(u"sound"_s).toStdString();
        // "Later" counts from the program's clock and not from the old moment: 10:00 plus 15
        // minutes gives 10:15, although the alarm was for 08:00.
        EXPECT_EQ(file.value(u"SELECT DateAlarme FROM tAlarme WHERE ID = %1"_s.arg(c.alarm)), c.alarmRow);
        EXPECT_EQ(file.intValue(u"SELECT Status FROM tTache WHERE ID = 1"_s), c.taskStatus);
        // Put back for the next case.
        file.exec(u"UPDATE tTache SET Status = 1, Alarme = 5 WHERE ID = 1"_s);
        file.exec(u"UPDATE tEvent SET Alarme = 6 WHERE ID = 1"_s);
        // The answered alarm may be deleted or moved while the other is untouched; OR REPLACE
        // restores both whichever it was.
        file.exec(u"INSERT OR REPLACE INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES "
                  "(5, '2024-05-01 09:30:00', 0, 0), (6, '2024-05-01 08:00:00', 0, 15)"_s);
    }
}

TEST_F(AlarmNotification, AnsweredInTheWindowTheNotificationGoes)
{
    NotificationService &notifications = startService();
    setOptions(CDesktopOptions::WindowAndNotification, false);
    auto process = startAlarm(u"5"_s, u"dump; click alarmOk"_s);
    const BellwickResult result = finishBellwick(*process);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(notifications.shown.size(), 1);
    // The closing call can still be on its way when the process has ended, so the event loop gets
    // time to deliver it. Comparing the whole list also shows that it came once and for id 1
    // alone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notifications.closed == QList<uint>{1}; }, 5000));
    EXPECT_EQ(result.value(u"sound"_s), QString()) << "no sound when it is off";
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme WHERE ID = 5"_s), 0);
}

TEST_F(AlarmNotification, TheWindowOfManyAlarmsNamesThemAll)
{
    NotificationService &notifications = startService();
    setOptions(CDesktopOptions::WindowAndNotification, true);
    // The marker stands where an alarm's ID would, and one process then takes both due alarms.
    auto process = startAlarm(alarmListMarker(), u"dump; wait 20000"_s);
    ASSERT_EQ(notifications.shown.size(), 1);
    const NotificationService::Shown &shown = notifications.shown.first();
    EXPECT_EQ(shown.summary, u"2 alarms"_s);
    // Ordered by moment and not by ID: alarm 6 of 08:00 comes before alarm 5 of 09:30.
    EXPECT_EQ(shown.body, u"2024-05-01 08:00 Dentist\n2024-05-01 09:30 Call Bob"_s);
    // No "done" here, although one of the two alarms belongs to a task.
    EXPECT_EQ(shown.actions, QStringList({u"default"_s, u"Open"_s, u"ok"_s, u"OK"_s, u"later"_s, u"Later"_s}));

    QTest::qWait(300);
    notifications.invoke(1, u"later"_s);
    const BellwickResult result = finishBellwick(*process);
    EXPECT_EQ(result.exitCode, 0);
    // One answer moves both alarms to the same moment, 10:00 plus 15 minutes, whatever their old
    // times were.
    EXPECT_EQ(rowsText(file, u"SELECT ID, DateAlarme FROM tAlarme ORDER BY ID"_s),
              u"5|2024-05-01 10:15:00\n6|2024-05-01 10:15:00"_s);
    EXPECT_EQ(file.intValue(u"SELECT Alarme FROM tTache WHERE ID = 1"_s), 5) << "linked again";
}

TEST_F(AlarmNotification, WithoutAServiceTheWindowShows)
{
    // The bus runs, but no notification service is on it.
    setOptions(CDesktopOptions::NotificationOnly, true);
    // With no service to answer for, this process needs no running event loop, so the plain
    // blocking run will do.
    const BellwickResult result = runBellwick({file.path(), u"5"_s}, u"dump; click todoOk"_s, u"2024-05-01T10:00:00"_s);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.value(u"title"_s), u"Alarm: Call Bob"_s);
    EXPECT_TRUE(result.value(u"window"_s).isNull()) << "the window was shown";
    EXPECT_EQ(file.intValue(u"SELECT Status FROM tTache WHERE ID = 1"_s), 2);
}

} // namespace

#include "test_alarmnotification.moc"

namespace {

TEST_F(AlarmNotification, OpenAsksTheRunningPlenvoToShowTheTask)
{
    // This process stands for the Plenvo running for the user: it holds the
    // lock and listens where a later start hands its request over.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    // Set before the channel starts and before the alarm program inherits it, so that both meet in
    // this empty directory and not in the one of the user's session.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // Outside the block because the handler fills it by reference and it is compared after the
    // channel is gone.
    QStringList request;
    {
        CInstanceChannel channel;
        channel.setHandler([&](const QStringList &asked) {
            request = asked;
            return QString();
        });
        QString answer;
        QString problem;
        // Being first means that this process holds the channel, so the alarm program's request
        // comes here.
        ASSERT_EQ(channel.start({u"show"_s}, &answer, &problem), CInstanceChannel::Start::First)
            << problem.toStdString();

        NotificationService &notifications = startService();
        setOptions(CDesktopOptions::NotificationOnly, false);
        auto process = startAlarm(u"5"_s, u"dump; wait 20000"_s);
        ASSERT_EQ(notifications.shown.size(), 1);
        QTest::qWait(300);
        notifications.invoke(1, u"default"_s);
        // The handler is called from this process's event loop, so the request arrives only while
        // that loop runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !request.isEmpty(); }, 15000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return notifications.closed.contains(1u); }, 5000))
            << "the notification goes";
        // The script would otherwise keep the program waiting for up to 20 seconds, and its exit
        // code plays no part here.
        process->kill();
        process->waitForFinished(5000);
    }
    if (runtimeBefore.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
    // The request names the item and not the alarm: task 1, although the program was started for
    // alarm 5.
    EXPECT_EQ(request, QStringList({u"item"_s, file.path(), u"task:1"_s}));
}

} // namespace
