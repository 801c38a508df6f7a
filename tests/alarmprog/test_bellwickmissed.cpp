// Alarms that fell due while the computer slept: when it wakes, the main
// program's check starts one alarm window, which the alarm program, run as
// a process, opens saying how many were missed.
#include "../alarms/recordinglauncher.h"
#include "alarms/calarmscheduler.h"
#include "appstate/cappstate.h"
#include "bellwickrun.h"
#include "core/cclock.h"
#include "qstringprinter.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDate today(2024, 5, 1);

QDateTime at(const QString &time)
{
    return QDateTime(today, QTime::fromString(time, u"HH:mm:ss"_s));
}

} // namespace

TEST(BellwickMissed, AlarmsMissedWhileAsleepRingOnceWhenItWakesSayingHowMany)
{
    const struct {
        const char *name;
        QString lastCheck; // the check before the computer slept, or before this one
        QString now;       // the check that follows
        QStringList alarms;
        QStringList started; // the alarm ids started ("list": the window of many)
        QString shows;       // what the window says, as its script prints it
    } cases[] = {
        {"asleep from 08:00 to 12:00, nothing fell due", u"08:00:00"_s, u"12:00:00"_s, {u"14:00:00"_s}, {}, {}},
        {"one fell due meanwhile: its window says it was missed",
         u"08:00:00"_s,
         u"12:00:00"_s,
         {u"09:30:00"_s, u"14:00:00"_s},
         {u"1"_s},
         u"missed: Missed while the computer was asleep or off."_s},
        {"three fell due meanwhile: one window lists and counts them",
         u"08:00:00"_s,
         u"12:00:00"_s,
         {u"08:30:00"_s, u"09:30:00"_s, u"11:00:00"_s, u"14:00:00"_s},
         {u"list"_s},
         u"title: Alarms: 3 alarms were missed"_s},
        {"awake, three falling due together get a window each",
         u"09:29:55"_s,
         u"09:30:00"_s,
         {u"09:30:00"_s, u"09:30:00"_s, u"09:30:00"_s},
         {u"1"_s, u"2"_s, u"3"_s},
         u"title: Alarm: Task 1"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDataFile file;
        for (int id = 1; id <= c.alarms.size(); ++id) {
            file.exec(
                u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (%1, '2024-05-01 %2', 0, 0)"_s.arg(id)
                    .arg(c.alarms[id - 1]));
            file.exec(
                u"INSERT INTO tTache (ID, Tache, Description, Status, Alarme) VALUES (%1, 'Task %1', '', 1, %1)"_s.arg(
                    id));
        }
        appState().dataFilePath = file.path();
        RecordingAlarmLauncher launcher;
        CAlarmScheduler scheduler(&file.db);
        scheduler.setLauncher(&launcher);
        CClock::setNow(at(c.lastCheck));
        scheduler.CheckAlarms();
        ASSERT_TRUE(launcher.started.isEmpty());

        CClock::setNow(at(c.now));
        scheduler.CheckAlarms();
        QStringList ids;
        for (const QStringList &arguments : std::as_const(launcher.started))
            ids.append(arguments.value(1));
        EXPECT_EQ(ids, c.started);
        // Once: the checks that follow start nothing more.
        const qsizetype starts = launcher.started.size();
        for (int tick = 0; tick < 3; ++tick) {
            CClock::advance(5);
            scheduler.CheckAlarms();
        }
        EXPECT_EQ(launcher.started.size(), starts);
        if (launcher.started.isEmpty())
            continue;

        const BellwickResult result =
            runBellwick(launcher.started.constFirst(), u"dump"_s, QDate(today).toString(Qt::ISODate) + u'T' + c.now);
        EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
        EXPECT_TRUE(result.lines.contains(c.shows)) << result.lines.join(u'\n').toStdString();
        // A window for an alarm that rang on time says nothing of missing it.
        EXPECT_EQ(result.value(u"missed"_s).isNull(), !c.shows.startsWith(u"missed"_s));
    }
    CClock::setNow(QDateTime());
}
