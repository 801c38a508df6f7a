/*
 * Runs the real process launcher: first against programs that cannot be started, then together
 * with the scheduler and live alarm programs. The second test shares a data file with those
 * programs and learns of their progress by polling the database, since they run on their own. They
 * take script and time from environment variables, which therefore have to be set before each
 * start. Windows are counted through openWindows, so the test ends the programs itself before it
 * expects single windows again.
 */
#include "alarms/calarmscheduler.h"
#include "alarms/cprocesslauncher.h"
#include "appstate/cappstate.h"
#include "scriptedprompt.h"
#include "store/alarmlistmarker.h"
#include "core/cclock.h"
#include "testdatafile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

TEST(ProcessLauncher, ReportsTheSystemErrorOfAProgramThatCannotBeStarted)
{
    QTemporaryDir dir;
    const QString notExecutable = dir.filePath(u"bellwick"_s);
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A valid script header leaves the missing execute permission as the only reason for the start
    // to fail, which gives EACCES.
    file.write("#!/bin/sh\n");
    file.close();
    const QString garbage = dir.filePath(u"garbage"_s);
    QFile garbageFile(garbage);
    ASSERT_TRUE(garbageFile.open(QIODevice::WriteOnly));
    garbageFile.write("\x01\x02\x03 not a program");
    garbageFile.close();
    // The reverse case: the file may be executed, but the system does not recognise its content,
    // which gives ENOEXEC.
    garbageFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const struct {
        QString program;
        int error;
    } cases[] = {
        {dir.filePath(u"missing"_s), ENOENT},
        {notExecutable, EACCES},
        {garbage, ENOEXEC},
        {u"sh"_s, ENOENT}, // never looked up on PATH
    };
    CProcessLauncher launcher;
    for (const auto &c : cases)
        EXPECT_EQ(launcher.start(c.program, {u"/tmp/file.plv"_s, u"1"_s}, QPoint(0, 0)), c.error)
            << c.program.toStdString();
}

/// The environment of the alarm programs a test starts through the real
/// launcher (they inherit the test's), restored afterwards.
class AlarmProgramEnvironment
{
public:
    AlarmProgramEnvironment(const QString &script, const QString &now)
    {
        set("BELLWICK_SCRIPT", script);
        set("PLENVO_NOW", now);
        // No notification reaches the desktop the tests run on.
        set("DBUS_SESSION_BUS_ADDRESS", u"unix:path=/nonexistent/plenvo-test-bus"_s);
    }
    // Puts back old values and removes variables that did not exist before.
    ~AlarmProgramEnvironment()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }
    void set(const QByteArray &name, const QString &value)
    {
        // Only the first call for a name saves the old value. PLENVO_NOW is set twice in the test
        // below; saving again would restore the test's own first value instead of the original
        // one.
        if (std::none_of(m_saved.begin(), m_saved.end(), [&](const auto &saved) { return saved.first == name; }))
            m_saved.emplace_back(name,
                                 qEnvironmentVariableIsSet(name.constData())
                                     ? std::optional<QByteArray>(qgetenv(name.constData()))
                                     : std::nullopt);
        qputenv(name.constData(), value.toUtf8());
    }

private:
    // An empty optional means the variable was not set, which is different from having been set to
    // an empty text.
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

/// Ends the alarm programs the launcher started and waits until none runs.
bool closeAll(CProcessLauncher &launcher)
{
    // SIGTERM only asks the programs to end, so the loop below keeps asking the launcher until
    // none is reported or 30 seconds have passed.
    for (const CAlarmWindow &window : launcher.openWindows())
        ::kill(pid_t(window.process), SIGTERM);
    const QDeadlineTimer deadline(30000);
    while (!launcher.openWindows().isEmpty() && !deadline.hasExpired())
        QThread::msleep(50);
    return launcher.openWindows().isEmpty();
}

TEST(ProcessLauncher, CountsTheAlarmWindowsStillOpenAndSendsMoreToTheList)
{
    TestDataFile file;
    const QDateTime start(QDate(2024, 5, 1), QTime(10, 0));
    CClock::setNow(start);
    appState().dataFilePath = file.path();
    // The script clicks nothing, so the windows stay up until the test ends them. The time is
    // passed along because the programs do not share this process's fake clock.
    AlarmProgramEnvironment environment(u"wait 120000"_s, start.toString(Qt::ISODate));
    const int few = CAlarmScheduler::mostSingleWindows;
    // Uses one number for task and alarm, and sets the alarm a minute before the current fake time
    // so that the next check finds it due.
    const auto addDueTask = [&](int id) {
        file.exec(u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (%1, %2)"_s.arg(id).arg(
            CGenDatabase::quote(CClock::now().addSecs(-60).toString(u"yyyy-MM-dd HH:mm:ss"_s))));
        file.exec(u"INSERT INTO tTache (ID, Tache, Status, Alarme) VALUES (%1, 'Task %1', 1, %1)"_s.arg(id));
    };
    // Each alarm program takes its alarms off their items once its window is up.
    const auto taken = [&](int firstId, int lastId) {
        const QString sql = u"SELECT count(*) FROM tTache WHERE ID BETWEEN %1 AND %2 AND Alarme <> 0"_s;
        const QDeadlineTimer deadline(60000);
        while (file.intValue(sql.arg(firstId).arg(lastId)) != 0 && !deadline.hasExpired())
            QThread::msleep(50);
        return file.intValue(sql.arg(firstId).arg(lastId)) == 0;
    };
    const auto shownAlarms = [](CProcessLauncher &launcher) {
        QStringList ids;
        for (const CAlarmWindow &window : launcher.openWindows())
            ids.append(window.arguments.value(1));
        return ids;
    };

    CAlarmScheduler scheduler(&file.db);
    CProcessLauncher launcher;
    scheduler.setLauncher(&launcher);
    QStringList expected;
    for (int id = 1; id <= few; ++id) {
        addDueTask(id);
        expected.append(QString::number(id));
    }
    scheduler.CheckAlarms();
    // Stops the test here on failure: alarms still linked to their tasks would become due again
    // after the ten minutes below and spoil the count.
    ASSERT_TRUE(taken(1, few));
    EXPECT_EQ(shownAlarms(launcher), expected);

    // Long after they were opened the windows are still open: one more
    // alarm goes to the list.
    CClock::advance(10 * 60);
    // The fake clock moved only in this process, so the next program has to be given the new time
    // before it starts.
    environment.set("PLENVO_NOW", CClock::now().toString(Qt::ISODate));
    addDueTask(few + 1);
    scheduler.CheckAlarms();
    EXPECT_TRUE(taken(few + 1, few + 1));
    // The earlier windows keep their places, and the list's window comes after them.
    expected.append(alarmListMarker());
    EXPECT_EQ(shownAlarms(launcher), expected);

    // Once they are closed, an alarm has a window of its own again.
    ASSERT_TRUE(closeAll(launcher));
    // Five seconds are enough here: what frees the places is that the windows have closed, not
    // that time has passed.
    CClock::advance(5);
    addDueTask(few + 2);
    scheduler.CheckAlarms();
    EXPECT_TRUE(taken(few + 2, few + 2));
    EXPECT_EQ(shownAlarms(launcher), QStringList{QString::number(few + 2)});
    // Ends the last program while the data file it was started with still exists.
    EXPECT_TRUE(closeAll(launcher));
    EXPECT_TRUE(static_cast<ScriptedPrompt *>(appState().prompt)->messages.isEmpty());
    CClock::setNow(QDateTime());
}

} // namespace
