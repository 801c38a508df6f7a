// Several alarm programs on one file while the main program checks alarms and
// reads its lists.
#include "alarms/calarmlauncher.h"
#include "alarms/calarmscheduler.h"
#include "appstate/cappstate.h"
#include "bellwickrun.h"
#include "scriptedprompt.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"
#include "testdatafile.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Number of alarm programs and also of open tasks and events. Task, alarm and program share an id
// from 1 to this number.
constexpr int instances = 10;

// Lets the scheduler believe its starts succeed, since 0 means started, without opening anything.
// The real alarm programs are started by the test itself.
struct CountingLauncher : CAlarmLauncher {
    int start(const QString &, const QStringList &, const QPoint &) override
    {
        ++starts;
        return 0;
    }
    QList<CAlarmWindow> openWindows() override { return {}; }
    int starts = 0;
};

// Text of the tasks, events and projects for comparing before and after. The caller names the task
// columns so that it can leave out Alarme, the one that is meant to change.
QString everythingBut(TestDataFile &file, const QString &taskColumns)
{
    return rowsText(file, u"SELECT "_s + taskColumns + u" FROM tTache ORDER BY ID"_s) + u"\n--\n"_s
        + rowsText(file, u"SELECT * FROM tEvent ORDER BY ID"_s) + u"\n--\n"_s
        + rowsText(file, u"SELECT * FROM tProjet ORDER BY ID"_s);
}

TEST(BellwickLoad, TenAlarmProgramsAcknowledgeWhileTheMainProgramChecks)
{
    TestDataFile file;
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Work', 10, 0)"_s);
    for (int i = 1; i <= instances; ++i) {
        // The second argument pads the minute to two digits: alarm 3 is due at 09:03, alarm 10 at
        // 09:10. All lie before the 10:00 the programs run at.
        file.exec(u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (%1, '2024-05-01 09:%2:00', 0, 0)"_s
                      .arg(i)
                      .arg(i, 2, 10, QChar(u'0')));
        file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, Importance, Status, UpProjet, Alarme) "
                  "VALUES (%1, %1, 'Task %1', 'Text %1', 1, 2, 1, 1, %1)"_s.arg(i));
        // i % 9 + 1 keeps the day to one digit, as the text already holds the leading 0: event 8
        // falls on the 9th, event 9 on the 1st.
        file.exec(
            u"INSERT INTO tEvent (ID, Event, Quand, Alarme) VALUES (%1, 'Event %1', '2024-05-0%2', 0)"_s.arg(i).arg(
                i % 9 + 1));
    }
    // A done task whose alarm the main program's check takes off meanwhile.
    file.exec(u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (11, '2024-05-01 09:00:00')"_s);
    file.exec(u"INSERT INTO tTache (ID, Tache, Projet, Status, UpProjet, Alarme) VALUES (11, 'Done', 1, 2, 1, 11)"_s);
    const QString taskColumns =
        u"ID, Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, UpProjet"_s;
    const QString before = everythingBut(file, taskColumns);

    // The same moment the alarm programs are given below, so both sides agree on what is due.
    CClock::setNow(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    appState().dataFilePath = file.path();
    auto &prompt = *static_cast<ScriptedPrompt *>(appState().prompt);
    // The prompt is shared through appState, so messages left by an earlier test would spoil the
    // check at the end.
    prompt.messages.clear();
    CAlarmScheduler scheduler(&file.db);
    CountingLauncher launcher;
    scheduler.setLauncher(&launcher);

    std::vector<std::unique_ptr<QProcess>> programs;
    // The waits are 40, 80, 120 and 0 ms in turn, so some programs write at about the same time
    // and others while the loop below reads.
    for (int i = 1; i <= instances; ++i)
        programs.push_back(startBellwick({file.path(), QString::number(i)}, u"wait %1;click alarmOk"_s.arg(i % 4 * 40),
                                         u"2024-05-01T10:00:00"_s));

    int checks = 0;
    auto running = [&] {
        return std::any_of(programs.begin(), programs.end(),
                           [](const auto &program) { return program->state() != QProcess::NotRunning; });
    };
    while (running()) {
        // Each round writes or reads through the main program's connection while the alarm
        // programs delete their alarms. The query must succeed every time, not merely in the end.
        scheduler.CheckAlarms();
        std::unique_ptr<CGenRecordSet> list;
        EXPECT_EQ(file.db.OpenRecordset(list,
                                        u"SELECT tTache.ID, tTache.Tache, tProjet.Nom FROM tTache INNER JOIN "
                                        "tProjet ON tTache.Projet = tProjet.ID WHERE tTache.Status = 1"_s),
                  1);
        ++checks;
        QThread::msleep(5);
        // No event loop runs here. Without this call the process states would not be brought up to
        // date and running() could stay true for good.
        for (const auto &program : programs)
            program->waitForFinished(0);
    }
    CClock::setNow(QDateTime());

    for (const auto &program : programs) {
        const BellwickResult result = finishBellwick(*program);
        EXPECT_EQ(result.exitCode, 0) << program->arguments().join(u' ').toStdString();
        EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
    }
    // More than one round shows that the checks really ran beside the programs and not just once
    // before them.
    EXPECT_GT(checks, 1);
    EXPECT_EQ(file.error.code(), 0) << file.error.message().toStdString();
    EXPECT_TRUE(prompt.messages.isEmpty());
    // Alarm 11 had no alarm program. The scheduler only unlinks it from its done task, so its row
    // stays while the next check finds no link left.
    EXPECT_EQ(rowsText(file, u"SELECT ID FROM tAlarme"_s), u"11"_s) << "each acknowledged alarm is deleted";
    EXPECT_EQ(file.value(u"SELECT count(*) FROM tTache WHERE Alarme <> 0"_s), u"0"_s);
    EXPECT_EQ(everythingBut(file, taskColumns), before);
}

} // namespace
