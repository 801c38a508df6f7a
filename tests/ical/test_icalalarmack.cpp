#include "icaltestsupport.h"

#include "core/cclock.h"
#include "ical/cicalmapping.h"
#include "qstringprinter.h"
#include "store/calarmack.h"
#include "store/ctransaction.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The clock, utc() and local() build their moments on this day, so an hour and a minute are enough
// to name one. The DTSTAMP in phoneTodo and the dates in the inserted rows spell the same day out
// and have to move with it.
const QDate today(2026, 12, 18);

class IcalAlarmAckTest : public ::testing::Test
{
protected:
    void SetUp() override { at(10, 0); }
    // The faked time is set through a static call and outlives the test object, so it is cleared
    // here and does not leak into the next test.
    void TearDown() override { CClock::setNow(QDateTime()); }
    // Static, because the captureless lambdas in the case tables call it without a fixture object.
    static void at(int hour, int minute) { CClock::setNow(QDateTime(today, QTime(hour, minute))); }
};

/// Today at hour:minute local, as the UTC text calendar programs exchange.
QByteArray utc(int hour, int minute)
{
    // The moment is converted first and the Z is then a literal letter of the format, so the text
    // depends on the zone the test runs in: one hour ahead of UTC, utc(10, 30) gives
    // 20261218T093000Z.
    return QDateTime(today, QTime(hour, minute)).toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s).toLatin1();
}

// The same moment in the form the alarm tables hold: local(10, 30) is "2026-12-18 10:30:00".
// Results are compared as text, so the format must match to the second.
QString local(int hour, int minute)
{
    return QDateTime(today, QTime(hour, minute)).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QByteArray wrap(const QByteArray &components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//Tasks//EN\r\n" + components + "END:VCALENDAR\r\n";
}

/// Another program's todo, due at noon, whose alarm rings at 10:30.
QByteArray phoneTodo(const QByteArray &inTodo = {}, const QByteArray &inAlarm = {}, const QByteArray &otherAlarms = {})
{
    // The three arguments land in different places: inTodo before the alarm, inAlarm inside it,
    // otherAlarms after its END. Each must be made of whole lines ending in CRLF, since the next
    // line is appended directly.
    return wrap("BEGIN:VTODO\r\nUID:plumber@phone\r\nDTSTAMP:20261218T080000Z\r\nSUMMARY:Call the plumber\r\nDUE:"
                + utc(12, 0) + "\r\nX-PHONE-LIST:Home\r\n" + inTodo
                + "BEGIN:VALARM\r\nUID:alarm-1\r\nACTION:DISPLAY\r\nDESCRIPTION:Plumber\r\nX-WR-ALARMUID:alarm-1\r\n"
                  "TRIGGER;VALUE=DATE-TIME:"
                + utc(10, 30) + "\r\n" + inAlarm + "END:VALARM\r\n" + otherAlarms + "END:VTODO\r\n");
}

/// The moment the task's alarm rings at, empty when it has none linked.
QString ringsAt(TestDataFile &file)
{
    // The inner join finds no row when Alarme is 0, which is how a task without an alarm is
    // stored.
    return file.value(u"SELECT tAlarme.DateAlarme FROM tTache JOIN tAlarme ON tAlarme.ID = tTache.Alarme"_s);
}

// In SQL a NULL makes a whole concatenation NULL, hence the ifnull on each column. An alarm
// acknowledged but not put off reads "2026-12-18 10:30:00|2026-12-18 10:35:00|"; no row at all
// reads as empty text, which differs from "||".
QString ackRow(TestDataFile &file)
{
    return file.value(u"SELECT ifnull(Alarm, '') || '|' || ifnull(Acknowledged, '') || '|' || ifnull(Snoozed, '') "
                      "FROM tAlarmAck"_s);
}

/// What Bellwick does with the task's alarm that rang: acknowledged, or put
/// off to putOffTo when it is valid.
void dealWith(TestDataFile &file, const QDateTime &putOffTo = QDateTime())
{
    CTransaction transaction(file.db);
    const int task = file.intValue(u"SELECT ID FROM tTache"_s);
    const int alarm = file.intValue(u"SELECT Alarme FROM tTache"_s);
    ASSERT_GT(alarm, 0);
    // Read before the row is moved or deleted below, because the acknowledgement is recorded
    // against the moment the alarm rang at.
    const QString rang = file.value(u"SELECT DateAlarme FROM tAlarme WHERE ID = %1"_s.arg(alarm));
    ASSERT_TRUE(CAlarmAck::record(file.db, CAlarmAck::Task, task, rang, CClock::now(), putOffTo));
    // Putting off moves the alarm row and keeps the task's link to it. Acknowledging removes the
    // row and has to clear the link too, or the task would point at an alarm that is gone.
    if (putOffTo.isValid()) {
        file.exec(
            u"UPDATE tAlarme SET DateAlarme = '%1' WHERE ID = %2"_s.arg(CAlarmAck::momentText(putOffTo)).arg(alarm));
    } else {
        file.exec(u"DELETE FROM tAlarme WHERE ID = %1"_s.arg(alarm));
        file.exec(u"UPDATE tTache SET Alarme = 0"_s);
    }
    ASSERT_TRUE(transaction.commit());
}

/// The lines of the VTODO of uid (the first, when uid is empty).
QList<QByteArray> todoLines(const QByteArray &text, const QByteArray &uid = {})
{
    return componentLines(text, "VTODO", uid);
}

/// The one task (or event) of file as iCalendar text, with its calendar.
QByteArray itemText(TestDataFile &file, CIcalKind kind = CIcalKind::Task)
{
    CIcalMapping mapping(file.db);
    CTransaction transaction(file.db);
    CIcalComponentPtr calendar = newIcalCalendar();
    const QString table = kind == CIcalKind::Task ? u"tTache"_s : u"tEvent"_s;
    CIcalComponentPtr item = mapping.toComponent({kind, file.intValue(u"SELECT ID FROM %1"_s.arg(table))});
    EXPECT_TRUE(item);
    // The calendar owns its children in libical, so the pointer gives the item up; otherwise it
    // would be freed twice. The check above is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    if (item)
        icalcomponent_add_component(calendar.get(), item.release());
    EXPECT_TRUE(transaction.commit());
    return icalText(calendar.get());
}

QList<QByteArray> alarmLines(const QByteArray &text, const QByteArray &uid = {})
{
    const QList<QByteArray> lines = todoLines(text, uid);
    const qsizetype begin = lines.indexOf("BEGIN:VALARM");
    const qsizetype end = lines.indexOf("END:VALARM");
    return begin < 0 || end < begin ? QList<QByteArray>() : lines.mid(begin, end - begin + 1);
}

} // namespace

TEST_F(IcalAlarmAckTest, WhatAnotherProgramTellsOfAnAlarmDecidesWhetherAndWhenItRings)
{
    // RELATED-TO names alarm-1, the UID of the alarm in phoneTodo; the two have to stay the same
    // for this one to count as its snooze.
    const QByteArray snoozeAlarm =
        "BEGIN:VALARM\r\nUID:alarm-2\r\nRELATED-TO;RELTYPE=SNOOZE:alarm-1\r\nACTION:DISPLAY\r\n"
        "DESCRIPTION:Plumber\r\nTRIGGER;VALUE=DATE-TIME:"
        + utc(11, 0) + "\r\nEND:VALARM\r\n";
    const struct {
        const char *name;
        QByteArray inTodo;
        QByteArray inAlarm;
        QByteArray otherAlarms;
        // The expected results, named like the helpers that read the actual ones; empty means that
        // the alarm no longer rings, or that nothing was recorded.
        QString ringsAt;
        QString ackRow;
    } cases[] = {
        {"nothing told: missed while away, it still rings", {}, {}, {}, local(10, 30), {}},
        {"ACKNOWLEDGED after the trigger",
         {},
         "ACKNOWLEDGED:" + utc(10, 35) + "\r\n",
         {},
         {},
         local(10, 30) + u'|' + local(10, 35) + u'|'},
        {"X-MOZ-LASTACK after the trigger",
         "X-MOZ-LASTACK:" + utc(10, 35) + "\r\n",
         {},
         {},
         {},
         local(10, 30) + u'|' + local(10, 35) + u'|'},
        {"acknowledged before this trigger",
         {},
         "ACKNOWLEDGED:" + utc(10, 20) + "\r\n",
         {},
         local(10, 30),
         local(10, 30) + u'|' + local(10, 20) + u'|'},
        {"put off by X-MOZ-SNOOZE-TIME",
         "X-MOZ-LASTACK:" + utc(10, 35) + "\r\nX-MOZ-SNOOZE-TIME:" + utc(11, 0) + "\r\n",
         {},
         {},
         local(11, 0),
         local(10, 30) + u'|' + local(10, 35) + u'|' + local(11, 0)},
        {"put off by a snooze VALARM",
         {},
         "ACKNOWLEDGED:" + utc(10, 35) + "\r\n",
         snoozeAlarm,
         local(11, 0),
         local(10, 30) + u'|' + local(10, 35) + u'|' + local(11, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDataFile file;
        at(10, 0);
        applyText(file, phoneTodo());
        ASSERT_EQ(ringsAt(file), local(10, 30));
        at(10, 40);
        // The second text arrives after the trigger. An acknowledgement at 10:35 covers the alarm
        // of 10:30 and silences it; one at 10:20 is older than the trigger, so the alarm stays
        // although the acknowledgement is recorded.
        const CIcalApplyReport report = applyText(file, phoneTodo(c.inTodo, c.inAlarm, c.otherAlarms));
        EXPECT_EQ(ringsAt(file), c.ringsAt);
        EXPECT_EQ(ackRow(file), c.ackRow);
        // The snooze VALARM is the state of the first, not a second alarm.
        EXPECT_EQ(report.skippedAlarms, 0);
    }
}

TEST_F(IcalAlarmAckTest, AnAlarmDealtWithHereGoesOutAsOtherProgramsReadIt)
{
    const QByteArray trigger = "TRIGGER;VALUE=DATE-TIME:" + utc(10, 30);
    const struct {
        const char *name;
        std::function<void(TestDataFile &)> dealt;
        QList<QByteArray> alarm; // lines the VALARM holds
        QByteArray lastAck;      // the item's X-MOZ-LASTACK, empty for none
        QByteArray snooze;       // the item's X-MOZ-SNOOZE-TIME, empty for none
        // When it rings in a second data file that reads it at 10:00 and at
        // 10:40 (a new item's alarm that has passed is not set).
        QString ringsThereAt10;
        // An alarm not yet rung is set for 10:30 by the reader at 10:00 and not at all by the one
        // at 10:40, while one put off to 11:00 is still ahead for both.
        QString ringsThereAt1040;
    } cases[] = {
        {"not yet rung", [](TestDataFile &) {}, {trigger}, {}, {}, local(10, 30), {}},
        {"acknowledged",
         [](TestDataFile &file) {
             at(10, 31);
             dealWith(file);
         },
         {trigger, "ACKNOWLEDGED:" + utc(10, 31)},
         utc(10, 31),
         {},
         {},
         {}},
        {"put off",
         [](TestDataFile &file) {
             at(10, 31);
             dealWith(file, QDateTime(today, QTime(11, 0)));
         },
         {trigger, "ACKNOWLEDGED:" + utc(10, 31)},
         utc(10, 31),
         utc(11, 0),
         local(11, 0),
         local(11, 0)},
        {"put off, then acknowledged when it rang again",
         [](TestDataFile &file) {
             at(10, 31);
             dealWith(file, QDateTime(today, QTime(11, 0)));
             // This time the moment that rang is 11:00, yet the trigger expected is still 10:30,
             // with the later acknowledgement alone and no snooze left.
             at(11, 2);
             dealWith(file);
         },
         {trigger, "ACKNOWLEDGED:" + utc(11, 2)},
         utc(11, 2),
         {},
         {},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        at(10, 0);
        TestDataFile file;
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Pat', 'Pat')"_s);
        file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 1, 0)"_s);
        file.exec(
            u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (1, '%1', 0, 0)"_s.arg(local(10, 30)));
        file.exec(u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
                  "Status, UpProjet, Alarme) VALUES (1, 'Plumber', '', 1, 2, 1, '2026-12-18 00:00:00', "
                  "'2026-12-18', 1, 1, 1)"_s);
        c.dealt(file);
        const QByteArray text = itemText(file);
        QList<QByteArray> alarm = alarmLines(text);
        // Just the trigger and the acknowledgement are compared, in this order; the other lines of
        // the alarm are free to differ.
        alarm.removeIf(
            [](const QByteArray &line) { return !line.startsWith("TRIGGER") && !line.startsWith("ACKNOWLEDGED"); });
        EXPECT_EQ(alarm, c.alarm);
        const QList<QByteArray> todo = todoLines(text);
        EXPECT_EQ(todo.contains("X-MOZ-LASTACK:" + c.lastAck), !c.lastAck.isEmpty());
        EXPECT_EQ(todo.contains("X-MOZ-SNOOZE-TIME:" + c.snooze), !c.snooze.isEmpty());
        EXPECT_TRUE(libicalErrors(text).isEmpty()) << libicalErrors(text).join(u'\n').toStdString();

        for (const auto &[minute, expected] : {std::pair{0, c.ringsThereAt10}, std::pair{40, c.ringsThereAt1040}}) {
            // Each reader has a data file of its own, so the item is new to it, and its clock is
            // set back from wherever the case left it.
            at(10, minute);
            TestDataFile there;
            applyText(there, text);
            EXPECT_EQ(ringsAt(there), expected) << "read at 10:" << minute;
        }
    }
}

TEST_F(IcalAlarmAckTest, AnotherProgramsAlarmKeepsItsLinesAndGainsTheAcknowledgement)
{
    TestDataFile file;
    // An acknowledgement from 9:00 lies before the 10:30 trigger, so it does not silence the alarm
    // on import.
    const QByteArray original = phoneTodo("X-MOZ-LASTACK:" + utc(9, 0) + "\r\n");
    importIcalText(file, original);
    ASSERT_EQ(ringsAt(file), local(10, 30));

    at(10, 31);
    dealWith(file);
    const QByteArray written = exportIcalText(file);
    const QList<QByteArray> lines = todoLines(written, "plumber@phone");
    // DTSTAMP and the item's own last acknowledgement may be rewritten. The alarm's lines, the
    // unknown X- ones among them, must stand as they came.
    EXPECT_TRUE(keepsLines(todoLines(original), lines, {"DTSTAMP", "X-MOZ-LASTACK"}));
    EXPECT_TRUE(alarmLines(written, "plumber@phone").contains("ACKNOWLEDGED:" + utc(10, 31)));
    EXPECT_TRUE(lines.contains("X-MOZ-LASTACK:" + utc(10, 31)));
    EXPECT_EQ(lines.count("BEGIN:VALARM"), 1);

    // Read back, as the next sync does: it stays dealt with.
    at(10, 40);
    applyText(file, written);
    EXPECT_EQ(ringsAt(file), QString());
    EXPECT_EQ(ackRow(file), local(10, 30) + u'|' + local(10, 31) + u'|');
}

TEST_F(IcalAlarmAckTest, AnEventsAlarmBeforeItsStartKeepsItsOffsetWhenPutOff)
{
    TestDataFile file;
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Pat', 'Pat')"_s);
    // A meeting at 11:00 whose alarm rings a quarter of an hour before it.
    file.exec(u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (1, '%1', 0, 15)"_s.arg(local(10, 45)));
    file.exec(u"INSERT INTO tEvent (ID, Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
              "(1, 'Meeting', '', 2, 1, '2026-12-18', 1, '11:00')"_s);
    at(10, 46);
    {
        // dealWith looks in tTache, so the event's alarm is recorded and moved by hand, in the
        // same order.
        CTransaction transaction(file.db);
        ASSERT_TRUE(CAlarmAck::record(file.db, CAlarmAck::Event, 1, local(10, 45), CClock::now(),
                                      QDateTime(today, QTime(10, 55))));
        file.exec(u"UPDATE tAlarme SET DateAlarme = '%1'"_s.arg(local(10, 55)));
        ASSERT_TRUE(transaction.commit());
    }
    const QByteArray text = itemText(file, CIcalKind::Event);
    const QList<QByteArray> event = componentLines(text, "VEVENT");
    // The offset comes from the 15 minutes stored with the alarm. Taken from the moved moment,
    // 10:55 against the start at 11:00, it would be 5 minutes.
    EXPECT_TRUE(event.contains("TRIGGER:-PT15M")) << text.constData();
    EXPECT_TRUE(event.contains("ACKNOWLEDGED:" + utc(10, 46)));
    EXPECT_TRUE(event.contains("X-MOZ-SNOOZE-TIME:" + utc(10, 55)));

    // Read after the alarm's own moment, it rings at the moment it was put off to.
    at(10, 50);
    TestDataFile there;
    applyText(there, text);
    EXPECT_EQ(there.value(u"SELECT tAlarme.DateAlarme FROM tEvent JOIN tAlarme ON tAlarme.ID = tEvent.Alarme"_s),
              local(10, 55));
}
