// The state of alarms shared with the calendar programs of other devices,
// against each server: dealt with in Bellwick here, it is read there as raw
// text; dealt with there, no alarm window opens here.
#include "../alarmprog/bellwickrun.h"
#include "../alarms/recordinglauncher.h"
#include "../ical/icaltestsupport.h"
#include "syncfixture.h"

#include "alarms/calarmscheduler.h"
#include "appstate/cappstate.h"
#include "core/cclock.h"
#include "qstringprinter.h"

using namespace Qt::StringLiterals;

namespace {

const QDate today(2026, 12, 18);

class SyncAlarmsTest : public SyncOnEachServer
{
protected:
    void SetUp() override
    {
        at(10, 0);
        SyncOnEachServer::SetUp();
    }
    void TearDown() override { CClock::setNow(QDateTime()); }
    static void at(int hour, int minute) { CClock::setNow(QDateTime(today, QTime(hour, minute))); }
};

/// Today at hour:minute local, as the UTC text calendar programs exchange.
QByteArray utc(int hour, int minute)
{
    return QDateTime(today, QTime(hour, minute)).toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s).toLatin1();
}

/// The titles of the tasks whose alarm window a check of file opens now.
QStringList ringing(TestDataFile &file)
{
    RecordingAlarmLauncher launcher;
    CAlarmScheduler scheduler(&file.db);
    scheduler.setLauncher(&launcher);
    appState().dataFilePath = file.path();
    scheduler.CheckAlarms();
    QStringList titles;
    for (const QStringList &arguments : std::as_const(launcher.started))
        titles.append(file.value(u"SELECT Tache FROM tTache WHERE Alarme = %1"_s.arg(arguments.value(1).toInt())));
    titles.sort();
    return titles;
}

/// The lines of the server's VTODO whose summary is summary.
QList<QByteArray> serverTodo(const QList<QByteArray> &items, const QByteArray &summary)
{
    for (const QByteArray &item : items) {
        const QList<QByteArray> lines = componentLines(item, "VTODO");
        if (lines.contains("SUMMARY:" + summary))
            return lines;
    }
    return {};
}

bool hasLineStarting(const QList<QByteArray> &lines, const QByteArray &start)
{
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QByteArray &line) { return line.startsWith(start); });
}

/// A todo of another client, due at noon, whose alarm rings at 10:30.
QByteArray otherTodo(const QByteArray &uid, const QByteArray &summary, const QByteArray &inTodo = {},
                     const QByteArray &inAlarm = {})
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//Tasks//EN\r\nBEGIN:VTODO\r\nUID:" + uid
        + "\r\nDTSTAMP:20261218T080000Z\r\nSUMMARY:" + summary + "\r\nDUE:" + utc(12, 0) + "\r\n" + inTodo
        + "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:" + summary + "\r\nTRIGGER;VALUE=DATE-TIME:" + utc(10, 30)
        + "\r\n" + inAlarm + "END:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

} // namespace

TEST_P(SyncAlarmsTest, AnAlarmDealtWithInBellwickIsReadSoOnTheServer)
{
    TestDataFile file;
    connect(file);
    for (const QString &title : {u"Call the plumber"_s, u"Pay the rent"_s}) {
        const int task = addTask(file, title, u"2026-12-18"_s);
        file.exec(u"INSERT INTO tAlarme (DateAlarme, Periode, Parametre) VALUES ('2026-12-18 10:30:00', 0, 0)"_s);
        file.exec(u"UPDATE tTache SET Alarme = (SELECT MAX(ID) FROM tAlarme) WHERE ID = %1"_s.arg(task));
    }
    const CSyncReport first = sync(file);
    ASSERT_TRUE(first.ok) << qPrintable(first.error);
    EXPECT_FALSE(hasLineStarting(serverTodo(serverItems(u"VTODO"_s), "Call the plumber"), "ACKNOWLEDGED"));

    // The alarms ring at 10:30; at 10:31 one is acknowledged, the other put off to 11:00.
    const auto alarmOf = [&](const QString &title) {
        return file.value(u"SELECT Alarme FROM tTache WHERE Tache = '%1'"_s.arg(title));
    };
    for (const auto &[title, script] : {std::pair{u"Call the plumber"_s, u"click alarmOk"_s},
                                        std::pair{u"Pay the rent"_s, u"time 11:00;click setLater"_s}}) {
        const BellwickResult result = runBellwick({file.path(), alarmOf(title)}, script, u"2026-12-18T10:31:00"_s);
        ASSERT_EQ(result.exitCode, 0);
        ASSERT_TRUE(result.messages.isEmpty()) << result.messages.join(u'\n').toStdString();
    }
    at(10, 32);
    const CSyncReport sent = sync(file);
    ASSERT_TRUE(sent.ok) << qPrintable(sent.error);
    EXPECT_EQ(sent.sent, 2);

    // The acknowledgement falls in the minute Bellwick was started in.
    const QByteArray acknowledged = utc(10, 31).left(13);
    const QList<QByteArray> items = serverItems(u"VTODO"_s);
    const QList<QByteArray> done = serverTodo(items, "Call the plumber");
    EXPECT_TRUE(done.contains("TRIGGER;VALUE=DATE-TIME:" + utc(10, 30)));
    EXPECT_TRUE(hasLineStarting(done, "ACKNOWLEDGED:" + acknowledged));
    EXPECT_TRUE(hasLineStarting(done, "X-MOZ-LASTACK:" + acknowledged));
    EXPECT_FALSE(hasLineStarting(done, "X-MOZ-SNOOZE-TIME"));
    const QList<QByteArray> putOff = serverTodo(items, "Pay the rent");
    EXPECT_TRUE(putOff.contains("TRIGGER;VALUE=DATE-TIME:" + utc(10, 30)));
    EXPECT_TRUE(hasLineStarting(putOff, "ACKNOWLEDGED:" + acknowledged));
    EXPECT_TRUE(putOff.contains("X-MOZ-SNOOZE-TIME:" + utc(11, 0)));

    // A second data file reads the same: nothing rings but the put-off alarm at 11:00.
    TestDataFile second;
    connect(second);
    ASSERT_TRUE(sync(second).ok);
    EXPECT_EQ(ringing(second), QStringList());
    at(11, 0);
    EXPECT_EQ(ringing(second), QStringList{u"Pay the rent"_s});
}

TEST_P(SyncAlarmsTest, AnAlarmDealtWithOnAnotherDeviceOpensNoWindowHere)
{
    const struct {
        QByteArray uid;
        QByteArray summary;
        QByteArray inTodo;
        QByteArray inAlarm;
    } dealt[] = {
        {"acknowledged@phone", "Acknowledged there", {}, "ACKNOWLEDGED:" + utc(10, 35) + "\r\n"},
        {"lastack@phone", "Dismissed there", "X-MOZ-LASTACK:" + utc(10, 35) + "\r\n", {}},
        {"snoozed@phone",
         "Put off there",
         "X-MOZ-LASTACK:" + utc(10, 35) + "\r\nX-MOZ-SNOOZE-TIME:" + utc(11, 0) + "\r\n",
         {}},
        // Changed there, but its alarm not dealt with: missed here, it rings.
        {"missed@phone", "Missed here", "DESCRIPTION:edited there\r\n", {}},
    };
    for (const auto &item : dealt)
        putAsOtherClient(u"VTODO"_s, QString::fromLatin1(item.uid) + u".ics"_s, otherTodo(item.uid, item.summary));
    TestDataFile file;
    connect(file);
    ASSERT_TRUE(sync(file).ok);
    ASSERT_EQ(file.intValue(u"SELECT count(*) FROM tTache WHERE Alarme > 0"_s), 4);

    // Away (asleep) from 10:00 to 10:40, while the phone dealt with the alarms.
    at(10, 40);
    QList<QList<QByteArray>> asPut;
    for (const auto &item : dealt) {
        putAsOtherClient(u"VTODO"_s, QString::fromLatin1(item.uid) + u".ics"_s,
                         otherTodo(item.uid, item.summary, item.inTodo, item.inAlarm));
        asPut.append(componentLines(serverText(u"VTODO"_s, item.uid), "VTODO"));
    }
    const CSyncReport received = sync(file);
    ASSERT_TRUE(received.ok) << qPrintable(received.error);
    EXPECT_EQ(received.received, 4);
    EXPECT_EQ(ringing(file), QStringList{u"Missed here"_s});
    EXPECT_EQ(file.value(u"SELECT DateAlarme FROM tAlarme JOIN tTache ON tTache.Alarme = tAlarme.ID WHERE Tache = "
                         "'Put off there'"_s),
              u"2026-12-18 11:00:00"_s);

    // What the phone wrote stays as it wrote it.
    const CSyncReport idle = sync(file);
    EXPECT_EQ(idle.sent, 0);
    for (qsizetype i = 0; i < asPut.size(); ++i) {
        SCOPED_TRACE(dealt[i].uid.constData());
        EXPECT_EQ(componentLines(serverText(u"VTODO"_s, dealt[i].uid), "VTODO"), asPut.at(i));
    }
}

INSTANTIATE_TEST_SUITE_P(SyncEngine, SyncAlarmsTest, ::testing::Values(ServerKind::Radicale, ServerKind::Xandikos),
                         SyncOnEachServer::nameOf);
