// The event dialog on a real data file: what it shows when it opens, the two
// conversions between an interval before the event and an alarm moment,
// the amount's range, OK, Cancel and Delete, the remembered choices and the
// alarm under edit.
#include "agenda/ceventdialog.h"
#include "appstate/cappstate.h"
#include "controls.h"
#include "eventdialogdriver.h"
#include "lists/cpriorityupdown.h"
#include "lists/cusercombo.h"
#include "qstringprinter.h"
#include "scriptedprompt.h"
#include "core/cclock.h"
#include "store/ceventrecord.h"
#include "store/cgenrecordset.h"
#include "core/csettings.h"
#include "testdatafile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Both the day the clock is set to and the default day of the events, so alarm moments can be
// worked out from a known start.
const QDate wednesday(2026, 12, 16);
// The dialog tells two mistakes apart: text that is no integer, and an integer outside the range.
const QString integerMessage = u"Please enter an integer."_s;
const QString rangeMessage = u"Please enter an integer between 0 and 10000."_s;

QDateTime at(const QDate &day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute));
}

// Opens the dialog without blocking, so that a test can work its controls step by step and then
// look at the record, the alarm table and the remembered choices.
class EventDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::setNow(at(wednesday, 10, 30));
        // Without this, the user, unit and amount remembered by an earlier test would become the
        // defaults here.
        QSettings(CSettings::organisation(), CSettings::application()).remove(u"LAST"_s);
        appState().prompt = &prompt;
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES"
                  u" (1, 'Default user', 'ME'), (2, 'Anne Smith', 'anne'), (3, 'Pat O''Neil', 'O''Neil')"_s);
    }
    void TearDown() override { CClock::setNow(QDateTime()); }

    int addAlarm(const QString &moment)
    {
        // The moment is passed as text so that a test can store one that can't be read, such as
        // "soon". Periode and Parametre start at 0, so an untouched row ends in "/0/0".
        file.exec(u"INSERT INTO tAlarme (DateAlarme, Periode, Parametre) VALUES (%1, 0, 0)"_s.arg(
            CGenDatabase::quote(moment)));
        // The row just added has the highest id.
        return file.intValue(u"SELECT MAX(ID) FROM tAlarme"_s);
    }

    /// Stores an event of user 2 ("anne") and loads it as the lists do.
    std::unique_ptr<CEventRecord> storedEvent(const QString &time, int alarmId = 0, const QDate &day = wednesday)
    {
        file.exec(
            u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
            "('Dentist', 'Bring the card', 2, 2, %1, %2, %3)"_s.arg(CGenDatabase::quote(day.toString(u"yyyy-MM-dd"_s)))
                .arg(alarmId)
                .arg(CGenDatabase::quote(time)));
        std::unique_ptr<CGenRecordSet> rs;
        // The event is read back through the join, so the record holds the user's nickname instead
        // of the id. The join also means that user 2 must exist.
        EXPECT_EQ(file.db.OpenFirst(rs,
                                    u"SELECT tEvent.[ID], tEvent.[Importance], tCollaborateur.[Initiales], "
                                    "tEvent.[Quand], tEvent.[Event], tEvent.[Description], tEvent.[Alarme], "
                                    "tEvent.[Temps] FROM tEvent INNER JOIN tCollaborateur ON tEvent.[Qui] = "
                                    "tCollaborateur.[ID] WHERE tEvent.ID = (SELECT MAX(ID) FROM tEvent)"_s),
                  1);
        auto record = std::make_unique<CEventRecord>();
        record->LoadRow(*rs);
        return record;
    }

    /// A new event as the agenda makes it for a double click in an hour row.
    static std::unique_ptr<CEventRecord> newEvent(const QString &time)
    {
        auto record = std::make_unique<CEventRecord>();
        // The day is kept as its midnight and the time separately as text. Nothing is written to
        // the file, so this record has no stored row.
        record->date = at(wednesday, 0, 0);
        record->time = time;
        return record;
    }

    CEventDialog &open(CEventRecord &record)
    {
        // The dialog works on the caller's record through a pointer, so the record must live as
        // long as the dialog is in use. When a dialog is already held, the new one is built first
        // and the old one is destroyed by the assignment.
        dialog = std::make_unique<CEventDialog>(&record, &file.db);
        // Shown rather than executed, so control returns to the test while the dialog is open.
        dialog->show();
        // The controls belong to one dialog, so they are looked up again for each new one.
        controls = std::make_unique<EventDialogControls>(*dialog);
        EXPECT_TRUE(controls->complete());
        return *dialog;
    }

    QDateTime shownAlarm() const { return QDateTime(controls->alarmDate->date(), controls->alarmTime->time()); }
    void setAlarm(const QDateTime &moment) const
    {
        controls->alarmDate->setDate(moment.date());
        controls->alarmTime->setTime(moment.time());
    }
    void setInterval(const QString &amount, const QString &unit) const
    {
        controls->amount->setText(amount);
        // The unit must match an entry exactly. For an unknown text findText gives -1, which would
        // leave the box with no selection.
        controls->unit->setCurrentIndex(controls->unit->findText(unit));
    }
    /// Whether OK closed the dialog; the alarm row is then written, as whoever saves the event does.
    bool accepted() const
    {
        const bool closed = !dialog->isVisible() && dialog->result() == QDialog::Accepted;
        // OK alone doesn't write the alarm row. A test must therefore call accepted() before it
        // reads the alarm table or the record's new alarm id.
        if (closed)
            dialog->writeAlarm();
        return closed;
    }
    // -99 stands for a value that was never stored, which makes it possible to check that nothing
    // was remembered.
    static int last(const QString &key) { return CSettings::readInt(u"LAST"_s, key, -99); }
    // who and unit are positions in their boxes, not ids: setLast(1, 1, 3) means the second user,
    // ME, and 3 hours.
    static void setLast(int who, int unit, int amount)
    {
        CSettings::writeInt(u"LAST"_s, u"WHO"_s, who);
        CSettings::writeInt(u"LAST"_s, u"BEFORE_TYP"_s, unit);
        CSettings::writeInt(u"LAST"_s, u"BEFORE"_s, amount);
    }
    // Gives moment, Periode and Parametre in one string, for example "2026-12-16 09:45:00/0/15"
    // for 15 minutes before. The result is empty when no such row exists.
    QString alarmRow(int id)
    {
        return file.value(
            u"SELECT DateAlarme || '/' || Periode || '/' || Parametre FROM tAlarme WHERE ID = %1"_s.arg(id));
    }

    // The dialog is declared after the file and the prompt it uses, so it is destroyed before
    // them.
    TestDataFile file;
    ScriptedPrompt prompt;
    std::unique_ptr<CEventDialog> dialog;
    std::unique_ptr<EventDialogControls> controls;
};

TEST_F(EventDialogTest, NewEventFromAnHourRowShowsThatDayAndTimeAndTheLastChoices)
{
    struct Case {
        bool remembered; // LAST values stored before
        QString user;
        QString amount;
        QString unit;
        QDateTime alarm;
    };
    // With nothing remembered, the first user and 1 minute are shown, so the alarm for 14:00
    // stands at 13:59. With the values stored below, 3 hours before gives 11:00. The empty case
    // must come first, because stored values stay for the rest of the test.
    const Case cases[] = {
        {false, u"anne"_s, u"1"_s, u"Minute(s)"_s, at(wednesday, 13, 59)},
        {true, u"ME"_s, u"3"_s, u"Hour(s)"_s, at(wednesday, 11, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        if (c.remembered)
            setLast(1, 1, 3);
        const auto record = newEvent(u"14:00"_s);
        open(*record);
        EXPECT_EQ(dialog->windowTitle(), u"Event..."_s);
        EXPECT_EQ(controls->date->date(), wednesday);
        EXPECT_EQ(controls->time->time(), QTime(14, 0));
        EXPECT_FALSE(controls->allDay->isChecked());
        EXPECT_TRUE(controls->time->isEnabled());
        EXPECT_TRUE(controls->deleteButton->isHidden());
        // The alarm is off and its fields are disabled, yet they already show the remembered
        // interval and the moment it gives.
        EXPECT_FALSE(controls->alarm->isChecked());
        EXPECT_FALSE(controls->beforeEvent->isEnabled());
        EXPECT_FALSE(controls->amount->isEnabled());
        EXPECT_FALSE(controls->alarmDate->isEnabled());
        EXPECT_TRUE(controls->beforeEvent->isChecked());
        EXPECT_EQ(controls->amount->text(), c.amount);
        EXPECT_EQ(controls->unit->currentText(), c.unit);
        EXPECT_EQ(shownAlarm(), c.alarm);
        EXPECT_EQ(controls->user->currentText(), c.user);
        // In the order the engine returns them: by the nickname's index.
        EXPECT_EQ(controls->user->count(), 3);
        EXPECT_EQ(controls->user->itemText(2), u"O'Neil"_s);
        // No alarm is being edited, so none is announced to the rest of the application.
        EXPECT_EQ(appState().editedAlarmId, 0);
        dialog->reject();
    }
}

TEST_F(EventDialogTest, RememberedValuesOutOfRangeFallBackToTheFirstEntry)
{
    // There are three users and four units, so 7 and 9 select nothing and both boxes fall back to
    // their first entry. The amount of 5 is still used: 5 minutes before 14:00 is 13:55.
    setLast(7, 9, 5);
    const auto record = newEvent(u"14:00"_s);
    open(*record);
    EXPECT_EQ(controls->user->currentIndex(), 0);
    EXPECT_EQ(controls->unit->currentText(), u"Minute(s)"_s);
    EXPECT_EQ(shownAlarm(), at(wednesday, 13, 55));
}

TEST_F(EventDialogTest, AnEventWithoutAFiveCharacterTimeLastsAllDayAndKeepsNoTime)
{
    // "8:30" has four characters, so it is treated like an empty time rather than read as half
    // past eight.
    for (const QString &time : {QString(), u"8:30"_s}) {
        SCOPED_TRACE(time.toStdString());
        const auto record = storedEvent(time);
        open(*record);
        EXPECT_TRUE(controls->allDay->isChecked());
        EXPECT_FALSE(controls->time->isEnabled());
        // Sets a time in the disabled field, to show that OK goes by the all-day box and not by
        // what the field holds.
        controls->time->setTime(QTime(15, 0));
        click(controls->ok);
        ASSERT_TRUE(accepted());
        EXPECT_EQ(record->time, QString());
    }
}

TEST_F(EventDialogTest, ClearingAllDayEnablesTheTimeThatOkThenWrites)
{
    const auto record = storedEvent(QString());
    open(*record);
    click(controls->allDay);
    EXPECT_FALSE(controls->allDay->isChecked());
    EXPECT_TRUE(controls->time->isEnabled());
    controls->time->setTime(QTime(9, 5));
    click(controls->ok);
    ASSERT_TRUE(accepted());
    // The hour is padded to two digits. Stored as "9:05", the event would open as an all-day event
    // the next time.
    EXPECT_EQ(record->time, u"09:05"_s);

    // The other direction: ticking the box makes OK drop a time that was stored.
    const auto timed = storedEvent(u"09:05"_s);
    open(*timed);
    click(controls->allDay);
    EXPECT_FALSE(controls->time->isEnabled());
    click(controls->ok);
    EXPECT_EQ(timed->time, QString());
}

TEST_F(EventDialogTest, AnExistingAlarmOpensAsTheIntervalBeforeTheEvent)
{
    struct Case {
        QString time;
        QString alarm;
        QString amount;
        QString unit;
        bool atDateTime; // the alarm cannot be given before the event
    };
    // The largest unit that divides the interval without a rest is chosen: 14 days are 2 weeks,
    // but 15 days stay days, and 90 minutes stay minutes. Without a time the event counts from
    // midnight, so 18:00 the day before is 6 hours. The last two can't be given as an interval:
    // one alarm is after the start, the other 9 days and 15 minutes before it, which is 12975
    // minutes and more than 10000.
    const Case cases[] = {
        {u"10:00"_s, u"2026-12-16 09:45:00"_s, u"15"_s, u"Minute(s)"_s, false},
        {u"10:00"_s, u"2026-12-14 08:00:00"_s, u"50"_s, u"Hour(s)"_s, false},
        {u"10:00"_s, u"2026-12-16 08:30:00"_s, u"90"_s, u"Minute(s)"_s, false},
        {u"10:00"_s, u"2026-12-16 08:00:00"_s, u"2"_s, u"Hour(s)"_s, false},
        {u"10:00"_s, u"2026-12-13 10:00:00"_s, u"3"_s, u"Day(s)"_s, false},
        {u"10:00"_s, u"2026-12-02 10:00:00"_s, u"2"_s, u"Week(s)"_s, false},
        {u"10:00"_s, u"2026-12-01 10:00:00"_s, u"15"_s, u"Day(s)"_s, false},
        {u"10:00"_s, u"2026-12-15 11:00:00"_s, u"23"_s, u"Hour(s)"_s, false},
        {QString(), u"2026-12-15 18:00:00"_s, u"6"_s, u"Hour(s)"_s, false},
        {u"10:00"_s, u"2026-12-16 10:00:00"_s, u"0"_s, u"Minute(s)"_s, false},
        {u"10:00"_s, u"2026-12-16 11:00:00"_s, u"0"_s, u"Minute(s)"_s, true},
        {u"10:00"_s, u"2026-12-07 09:45:00"_s, u"12975"_s, u"Minute(s)"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alarm.toStdString());
        const int alarmId = addAlarm(c.alarm);
        const auto record = storedEvent(c.time, alarmId);
        open(*record);
        EXPECT_TRUE(controls->alarm->isChecked());
        EXPECT_EQ(controls->amount->text(), c.amount);
        EXPECT_EQ(controls->unit->currentText(), c.unit);
        // Exactly one of the two ways to give the alarm is active, and the fields of the other are
        // disabled.
        EXPECT_EQ(controls->dateTime->isChecked(), c.atDateTime);
        EXPECT_EQ(controls->amount->isEnabled(), !c.atDateTime);
        EXPECT_EQ(controls->alarmDate->isEnabled(), c.atDateTime);
        // Whichever way is active, the date and time fields show the stored moment unchanged.
        EXPECT_EQ(shownAlarm().toString(u"yyyy-MM-dd HH:mm:ss"_s), c.alarm);
        // The alarm's id is published while the dialog is open and taken back when it closes, on
        // reject as well.
        EXPECT_EQ(appState().editedAlarmId, alarmId);
        EXPECT_FALSE(controls->deleteButton->isHidden());
        dialog->reject();
        EXPECT_EQ(appState().editedAlarmId, 0);
    }
}

TEST_F(EventDialogTest, OkKeepsAnAlarmThatNoIntervalBeforeTheEventExpresses)
{
    for (const QString &moment : {u"2026-12-16 11:00:00"_s, u"2026-12-07 09:45:00"_s}) {
        SCOPED_TRACE(moment.toStdString());
        const int alarmId = addAlarm(moment);
        const auto record = storedEvent(u"10:00"_s, alarmId);
        open(*record);
        // A change that doesn't touch the alarm, so the alarm row must keep both its id and its
        // moment.
        controls->eventText->setText(u"Dentist, room 2"_s);
        click(controls->ok);
        ASSERT_TRUE(accepted());
        EXPECT_EQ(record->alarmId, alarmId);
        // The slash makes the comparison cover the whole moment and leaves the two values after it
        // open.
        EXPECT_TRUE(alarmRow(alarmId).startsWith(moment + u'/')) << alarmRow(alarmId).toStdString();
        // The amount shown for the second moment, 12975, is above the limit. OK must not complain,
        // because the alarm is given by date and time.
        EXPECT_TRUE(prompt.messages.isEmpty());
    }
}

TEST_F(EventDialogTest, AnAlarmThatCannotBeReadOpensWithTheAlarmOff)
{
    const int alarmId = addAlarm(u"soon"_s);
    // The remembered interval takes the place of the unreadable alarm: 1 day before 10:00 on the
    // 16th is 10:00 on the 15th.
    setLast(0, 2, 1);
    const auto record = storedEvent(u"10:00"_s, alarmId);
    open(*record);
    EXPECT_FALSE(controls->alarm->isChecked());
    EXPECT_EQ(controls->unit->currentText(), u"Day(s)"_s);
    EXPECT_EQ(shownAlarm(), at(wednesday.addDays(-1), 10, 0));
    // The event still names an alarm, but the dialog isn't editing it.
    EXPECT_EQ(appState().editedAlarmId, 0);
}

TEST_F(EventDialogTest, SwitchingOnAnAlarmThatCouldNotBeReadMakesANewOne)
{
    // Two ways for an alarm to be unreadable: no row has the id 999, and the other row holds a
    // text that is no date.
    for (const int missing : {999, addAlarm(u"soon"_s)}) {
        SCOPED_TRACE(missing);
        const auto record = storedEvent(u"10:00"_s, missing);
        open(*record);
        ASSERT_FALSE(controls->alarm->isChecked());
        click(controls->alarm);
        setInterval(u"15"_s, u"Minute(s)"_s);
        click(controls->ok);
        ASSERT_TRUE(accepted());
        EXPECT_NE(record->alarmId, 0);
        // The new alarm gets a row of its own, and the unreadable one is not reused.
        EXPECT_NE(record->alarmId, missing);
        EXPECT_EQ(alarmRow(record->alarmId), u"2026-12-16 09:45:00/0/15"_s);
    }
}

TEST_F(EventDialogTest, DateTimeShowsTheMomentOfTheIntervalBeforeTheEvent)
{
    struct Case {
        QString time;
        QString amount;
        QString unit;
        QDateTime alarm;
    };
    // The interval is taken off across midnight where needed: 1441 minutes are a day and a minute,
    // which gives 9:59 the day before. An event without a time counts from midnight, so 6 hours
    // before it is 18:00 on the previous day.
    const Case cases[] = {
        {u"10:00"_s, u"15"_s, u"Minute(s)"_s, at(wednesday, 9, 45)},
        {u"10:00"_s, u"1441"_s, u"Minute(s)"_s, at(wednesday.addDays(-1), 9, 59)},
        {u"10:00"_s, u"50"_s, u"Hour(s)"_s, at(wednesday.addDays(-2), 8, 0)},
        {u"10:00"_s, u"24"_s, u"Hour(s)"_s, at(wednesday.addDays(-1), 10, 0)},
        {u"10:00"_s, u"1"_s, u"Day(s)"_s, at(wednesday.addDays(-1), 10, 0)},
        {u"10:00"_s, u"2"_s, u"Week(s)"_s, at(wednesday.addDays(-14), 10, 0)},
        {u"10:00"_s, u"0"_s, u"Minute(s)"_s, at(wednesday, 10, 0)},
        {QString(), u"6"_s, u"Hour(s)"_s, at(wednesday.addDays(-1), 18, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.amount + u' ' + c.unit).toStdString());
        const auto record = storedEvent(c.time);
        open(*record);
        // The interval fields are disabled until the alarm is switched on.
        click(controls->alarm);
        ASSERT_TRUE(controls->amount->isEnabled());
        setInterval(c.amount, c.unit);
        // The moment is compared after this click, which turns the interval into a date and time
        // and hands the editing over to those fields.
        click(controls->dateTime);
        EXPECT_TRUE(controls->dateTime->isChecked());
        EXPECT_EQ(shownAlarm(), c.alarm);
        EXPECT_FALSE(controls->amount->isEnabled());
        EXPECT_FALSE(controls->unit->isEnabled());
        EXPECT_TRUE(controls->alarmDate->isEnabled());
        EXPECT_TRUE(controls->alarmTime->isEnabled());
        dialog->reject();
    }
}

TEST_F(EventDialogTest, MovingTheAlarmADayEarlierAndBackToBeforeEventShowsOneDay)
{
    const auto record = storedEvent(u"10:00"_s);
    open(*record);
    click(controls->alarm);
    click(controls->dateTime);
    // The distance is 24 hours, and the way back must show it as 1 day, not as 24 hours or 1440
    // minutes.
    setAlarm(at(wednesday.addDays(-1), 10, 0));
    click(controls->beforeEvent);
    EXPECT_EQ(controls->amount->text(), u"1"_s);
    EXPECT_EQ(controls->unit->currentText(), u"Day(s)"_s);
    EXPECT_TRUE(controls->amount->isEnabled());

    // An alarm after the start gives 0 and leaves the unit alone.
    click(controls->dateTime);
    setAlarm(at(wednesday, 12, 0));
    click(controls->beforeEvent);
    EXPECT_EQ(controls->amount->text(), u"0"_s);
    EXPECT_EQ(controls->unit->currentText(), u"Day(s)"_s);
}

TEST_F(EventDialogTest, ChoosingTheModeShownAgainKeepsWhatWasTyped)
{
    const auto record = storedEvent(u"10:00"_s);
    open(*record);
    click(controls->alarm);
    setInterval(u"30"_s, u"Minute(s)"_s);
    // This choice is already active, so clicking it must not convert anything.
    click(controls->beforeEvent);
    EXPECT_EQ(controls->amount->text(), u"30"_s);
    click(controls->dateTime);
    setAlarm(at(wednesday, 7, 0));
    // If this click converted the interval again, the alarm would jump to 9:30, half an hour
    // before the event, and the typed 7:00 would be lost.
    click(controls->dateTime);
    EXPECT_EQ(shownAlarm(), at(wednesday, 7, 0));
}

TEST_F(EventDialogTest, AnAmountOutsideTheRangeKeepsTheDialogOpenAndWritesNothing)
{
    struct Case {
        QString amount;
        QString message; // empty: accepted
    };
    // Both ends of the range, 0 and 10000, are accepted. The refused amounts must come first,
    // because an accepted one is remembered and would spoil the check below that nothing was
    // stored.
    const Case cases[] = {
        {u"abc"_s, integerMessage}, {QString(), integerMessage}, {u"-1"_s, rangeMessage},
        {u"10001"_s, rangeMessage}, {u"0"_s, QString()},         {u"10000"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        // The prompt collects messages across the cases, so it is emptied before each.
        prompt.messages.clear();
        const auto record = storedEvent(u"10:00"_s);
        open(*record);
        controls->eventText->setText(u"Changed"_s);
        click(controls->alarm);
        setInterval(c.amount, u"Minute(s)"_s);
        const int alarmsBefore = file.intValue(u"SELECT COUNT(*) FROM tAlarme"_s);
        click(controls->ok);
        if (c.message.isEmpty()) {
            ASSERT_TRUE(accepted());
            EXPECT_TRUE(prompt.messages.isEmpty());
            // The third part of the alarm row is the amount as entered.
            EXPECT_EQ(alarmRow(record->alarmId).section(u'/', 2), c.amount);
            continue;
        }
        EXPECT_EQ(prompt.messages, QStringList{c.message});
        EXPECT_TRUE(dialog->isVisible());
        // A refused amount must stop OK before anything is written, so the changed text doesn't
        // reach the record either.
        EXPECT_EQ(record->eventText, u"Dentist"_s);
        EXPECT_EQ(record->alarmId, 0);
        EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tAlarme"_s), alarmsBefore);
        EXPECT_EQ(last(u"BEFORE"_s), -99);

        // Switching to the alarm moment needs a valid amount too.
        prompt.messages.clear();
        click(controls->dateTime);
        EXPECT_EQ(prompt.messages, QStringList{c.message});
        // The switch is refused, so the choice goes back and the amount stays open for correction.
        EXPECT_TRUE(controls->beforeEvent->isChecked());
        EXPECT_TRUE(controls->amount->isEnabled());
        dialog->reject();
    }
}

TEST_F(EventDialogTest, OkWritesTheValuesIntoTheRecordAndTheRememberedChoices)
{
    const auto record = storedEvent(u"10:00"_s);
    open(*record);
    controls->date->setDate(wednesday.addDays(2));
    controls->time->setTime(QTime(16, 45));
    controls->eventText->setText(u"Dentist at last"_s);
    controls->description->setPlainText(u"Second floor"_s);
    // Position 2 in the box is O'Neil.
    controls->user->setCurrentIndex(2);
    // Up means more important and therefore a smaller number: the stored priority 2 becomes 1.
    click(controls->priorityUp);
    click(controls->alarm);
    setInterval(u"2"_s, u"Hour(s)"_s);
    click(controls->ok);
    ASSERT_TRUE(accepted());

    EXPECT_EQ(record->date, at(wednesday.addDays(2), 0, 0));
    EXPECT_EQ(record->dateText, u"2026-12-18"_s);
    EXPECT_EQ(record->time, u"16:45"_s);
    EXPECT_EQ(record->eventText, u"Dentist at last"_s);
    EXPECT_EQ(record->displayText, u"Dentist at last"_s);
    EXPECT_EQ(record->description, u"Second floor"_s);
    EXPECT_EQ(record->nickname, u"O'Neil"_s);
    EXPECT_EQ(record->priority, 1);
    ASSERT_NE(record->alarmId, 0);
    // Two hours before 16:45 on the new day. The alarm follows the date and time set in the
    // dialog, not those the event had when it opened.
    EXPECT_EQ(alarmRow(record->alarmId), u"2026-12-18 14:45:00/1/2"_s);
    // The position in the box is remembered, although the event will be stored with user id 3.
    EXPECT_EQ(last(u"WHO"_s), 2);
    EXPECT_EQ(last(u"BEFORE_TYP"_s), 1);
    EXPECT_EQ(last(u"BEFORE"_s), 2);

    // The caller's save stores the nickname with its quote.
    bool changed = false;
    // OK changes the record but not the event's row, which is written here. The nickname is turned
    // back into the id 3, so its apostrophe has to survive the lookup.
    ASSERT_TRUE(record->SaveRow(file.db, changed, false));
    EXPECT_TRUE(changed);
    EXPECT_EQ(file.intValue(u"SELECT Qui FROM tEvent WHERE ID = %1"_s.arg(record->id)), 3);
}

TEST_F(EventDialogTest, OkCreatesMovesOrDeletesTheAlarm)
{
    // The three parts form a chain: each event is linked to the alarm that the part before left
    // behind.
    const int stored = addAlarm(u"2026-12-16 09:45:00"_s);
    const auto moved = storedEvent(u"10:00"_s, stored);
    open(*moved);
    setInterval(u"30"_s, u"Minute(s)"_s);
    click(controls->ok);
    ASSERT_TRUE(accepted());
    // A changed alarm is stored as a new row, so that an alarm window still
    // showing the old one cannot delete or move it; the old row goes.
    const int kept = moved->alarmId;
    EXPECT_NE(kept, 0);
    EXPECT_NE(kept, stored);
    EXPECT_EQ(alarmRow(kept), u"2026-12-16 09:30:00/0/30"_s);
    EXPECT_EQ(alarmRow(stored), QString());

    const auto atMoment = storedEvent(u"10:00"_s, kept);
    open(*atMoment);
    click(controls->dateTime);
    // With the alarm given by date and time, the chosen moment is stored as it stands.
    setAlarm(at(wednesday, 6, 15));
    click(controls->ok);
    ASSERT_TRUE(accepted());
    const int atId = atMoment->alarmId;
    EXPECT_EQ(alarmRow(atId).section(u'/', 0, 0), u"2026-12-16 06:15:00"_s);

    // Stored before the dialog opens, to show further down that OK with the alarm off leaves the
    // remembered unit and amount alone.
    setLast(0, 3, 4);
    const auto switchedOff = storedEvent(u"10:00"_s, atId);
    open(*switchedOff);
    click(controls->alarm);
    EXPECT_FALSE(controls->beforeEvent->isEnabled());
    click(controls->ok);
    ASSERT_TRUE(accepted());
    EXPECT_EQ(switchedOff->alarmId, 0);
    // The last alarm went with the switch, and the rows replaced earlier in the chain are gone
    // too.
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tAlarme"_s), 0);
    EXPECT_EQ(last(u"BEFORE_TYP"_s), 3);
    EXPECT_EQ(last(u"BEFORE"_s), 4);
    EXPECT_EQ(appState().editedAlarmId, 0);
}

TEST_F(EventDialogTest, CancelAndEscapeLeaveTheRecordAndTheAlarmAsTheyWere)
{
    // Escape must have the same effect as the Cancel button.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        const int alarmId = addAlarm(u"2026-12-16 09:45:00"_s);
        const auto record = storedEvent(u"10:00"_s, alarmId);
        open(*record);
        ASSERT_EQ(appState().editedAlarmId, alarmId);
        controls->eventText->setText(u"Other"_s);
        click(controls->priorityDown);
        // Switches the alarm off. With OK this would delete the alarm row, so the row found below
        // shows that nothing was carried out.
        click(controls->alarm);
        if (escape)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            click(controls->cancel);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(appState().editedAlarmId, 0);
        EXPECT_EQ(record->eventText, u"Dentist"_s);
        EXPECT_EQ(record->priority, 2);
        EXPECT_EQ(record->alarmId, alarmId);
        EXPECT_EQ(alarmRow(alarmId), u"2026-12-16 09:45:00/0/0"_s);
        // The chosen user isn't remembered either.
        EXPECT_EQ(last(u"WHO"_s), -99);
    }
}

TEST_F(EventDialogTest, DeleteRemovesTheEventRowAndLeavesItsAlarm)
{
    const int alarmId = addAlarm(u"2026-12-16 09:45:00"_s);
    // A second event, to show that the delete is limited to one id.
    const auto other = storedEvent(u"11:00"_s);
    const auto record = storedEvent(u"10:00"_s, alarmId);
    const bool opened =
        withEventDialog([&] { EXPECT_EQ(CEventDialog(record.get(), &file.db).exec(), QDialog::Rejected); },
                        [&](CEventDialog &shown) {
                            EXPECT_EQ(appState().editedAlarmId, alarmId);
                            click(EventDialogControls(shown).deleteButton);
                        });
    ASSERT_TRUE(opened);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent WHERE ID = %1"_s.arg(record->id)), 0);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent WHERE ID = %1"_s.arg(other->id)), 1);
    // Deleting the event leaves the alarm's own row in the table.
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tAlarme WHERE ID = %1"_s.arg(alarmId)), 1);
    EXPECT_EQ(appState().editedAlarmId, 0);
}

TEST_F(EventDialogTest, TheUserComboSelectsTheEventsUser)
{
    struct Case {
        QString nickname;
        QString shown;
    };
    // Case is ignored when the user is looked up, so ANNE finds anne. An unknown nickname selects
    // the first entry.
    const Case cases[] = {
        {u"anne"_s, u"anne"_s},
        {u"ANNE"_s, u"anne"_s},
        {u"O'Neil"_s, u"O'Neil"_s},
        {u"gone"_s, u"anne"_s},
    };
    // Remembers O'Neil, so the last case shows that an unknown user falls back to the first entry
    // and not to the remembered one.
    setLast(2, 0, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nickname.toStdString());
        const auto record = storedEvent(u"10:00"_s);
        // Changed in memory alone, since the join in storedEvent could not deliver a user who
        // doesn't exist.
        record->nickname = c.nickname;
        open(*record);
        EXPECT_EQ(controls->user->currentText(), c.shown);
        dialog->reject();
    }
}

TEST_F(EventDialogTest, WithNoUsersOkTellsHowToCreateOneAndStaysOpen)
{
    // An event without a user could not be stored: it would be lost at OK.
    file.exec(u"DELETE FROM tCollaborateur"_s);
    const auto record = newEvent(u"14:00"_s);
    open(*record);
    EXPECT_EQ(controls->user->count(), 0);
    controls->eventText->setText(u"Nobody's event"_s);
    // The alarm is switched on so that the test also shows that no alarm row is left behind by the
    // refused OK.
    click(controls->alarm);
    click(controls->ok);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(prompt.messages, QStringList{CUserCombo::noUserMessage});
    EXPECT_TRUE(record->eventText.isEmpty()) << "the record is untouched";
    EXPECT_EQ(record->alarmId, 0);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tAlarme"_s), 0);
    dialog->reject();
}

TEST_F(EventDialogTest, ThePriorityAndTheAlarmIconFollowTheControls)
{
    const auto record = storedEvent(u"10:00"_s);
    // Set in memory, so the dialog must take the priority from the record and not from the row,
    // where it is 2.
    record->priority = 3;
    open(*record);
    EXPECT_EQ(controls->priority->priority(), 3);
    // One step up from 3 gives 2, which reaches the record at OK.
    click(controls->priorityUp);
    EXPECT_EQ(record->priority, 3) << "the record changes only on OK";
    EXPECT_FALSE(controls->alarmIcon->property("alarmOn").toBool());
    click(controls->alarm);
    EXPECT_TRUE(controls->alarmIcon->property("alarmOn").toBool());
    click(controls->ok);
    EXPECT_EQ(record->priority, 2);
}

} // namespace

TEST_F(EventDialogTest, TheEndIsAfterTheStartAndKeepsTheLengthWhenTheStartMoves)
{
    const auto record = newEvent(u"10:00"_s);
    // The end is given as day and time texts on the record, an hour and a half after the start.
    record->endDay = u"2026-12-16"_s;
    record->endTime = u"11:30"_s;
    open(*record);
    // The controls of the end are looked up by name, as the shared set of controls isn't used for
    // them.
    auto *ends = control<QCheckBox>(*dialog, u"ends"_s);
    auto *endDate = control<QDateEdit>(*dialog, u"endDate"_s);
    auto *endTime = control<QTimeEdit>(*dialog, u"endTime"_s);
    EXPECT_TRUE(ends->isChecked());
    EXPECT_EQ(endDate->date(), wednesday);
    EXPECT_EQ(endTime->time(), QTime(11, 30));

    // The start moves: the end keeps the length of an hour and a half.
    controls->time->setTime(QTime(23, 0));
    EXPECT_EQ(endDate->date(), wednesday.addDays(1));
    EXPECT_EQ(endTime->time(), QTime(0, 30));
    controls->date->setDate(wednesday.addDays(2));
    EXPECT_EQ(endDate->date(), wednesday.addDays(3));

    // An end before the start is refused, and nothing is written.
    endDate->setDate(wednesday.addDays(2));
    // The start is now 23:00 on the 18th, and this end is an hour before it on the same day.
    endTime->setTime(QTime(22, 0));
    click(controls->ok);
    EXPECT_FALSE(accepted());
    EXPECT_EQ(prompt.messages, QStringList{u"The event must end after it starts."_s});
    // The record keeps the end it had before the dialog opened.
    EXPECT_EQ(record->endTime, u"11:30"_s);

    // An end 45 minutes after the start is accepted, which shows that the refused dialog can be
    // corrected and closed.
    endTime->setTime(QTime(23, 45));
    click(controls->ok);
    ASSERT_TRUE(accepted());
    EXPECT_EQ(record->time, u"23:00"_s);
    EXPECT_EQ(record->endDay, u"2026-12-18"_s);
    EXPECT_EQ(record->endTime, u"23:45"_s);
}

TEST_F(EventDialogTest, AnAllDayEventEndsOnItsLastDayAndWithoutEndsHasNone)
{
    const auto record = newEvent(QString());
    open(*record);
    auto *ends = control<QCheckBox>(*dialog, u"ends"_s);
    auto *endDate = control<QDateEdit>(*dialog, u"endDate"_s);
    auto *endTime = control<QTimeEdit>(*dialog, u"endTime"_s);
    EXPECT_FALSE(ends->isChecked());
    // Without an end, its date can't be changed.
    EXPECT_FALSE(endDate->isEnabled());
    click(ends);
    EXPECT_TRUE(endDate->isEnabled());
    EXPECT_FALSE(endTime->isEnabled()) << "an all-day event ends with a day";
    endDate->setDate(wednesday.addDays(4));
    click(controls->ok);
    ASSERT_TRUE(accepted());
    // The date is stored as the last day itself, four days after the 16th, and the time stays
    // empty.
    EXPECT_EQ(record->endDay, u"2026-12-20"_s);
    EXPECT_EQ(record->endTime, QString());

    // Ends unticked: the end goes.
    open(*record);
    // The box is looked up again because the pointer above belongs to the first dialog, which no
    // longer exists.
    EXPECT_TRUE(control<QCheckBox>(*dialog, u"ends"_s)->isChecked());
    click(control<QCheckBox>(*dialog, u"ends"_s));
    click(controls->ok);
    ASSERT_TRUE(accepted());
    // An empty day is how the record says that the event has no end.
    EXPECT_EQ(record->endDay, QString());
}

TEST_F(EventDialogTest, TheEndIsReachedByItsAccessKeyAndTypedLikeTheStart)
{
    const auto record = newEvent(u"10:00"_s);
    open(*record);
    // Key presses go to the widget that has the focus, and there is none until the window is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // Alt+N moves the focus to the box, and the space bar below then ticks it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    auto *ends = control<QCheckBox>(*dialog, u"ends"_s);
    EXPECT_EQ(QApplication::focusWidget(), ends);
    QTest::keyClick(ends, Qt::Key_Space);
    EXPECT_TRUE(ends->isChecked());
    auto *endTime = control<QTimeEdit>(*dialog, u"endTime"_s);
    EXPECT_EQ(endTime->time(), QTime(11, 0)) << "an hour after the start";
    endTime->setFocus();
    endTime->selectAll();
    // The digits are typed without a colon, so the field has to go on from the hour to the minutes
    // by itself.
    QTest::keyClicks(endTime, u"1919"_s);
    EXPECT_EQ(endTime->time(), QTime(19, 19));
    controls->time->setFocus();
    controls->time->selectAll();
    // No hour begins with a 9 followed by another digit, so the 9 stands alone as the hour and 30
    // goes to the minutes.
    QTest::keyClicks(controls->time, u"930"_s);
    EXPECT_EQ(controls->time->time(), QTime(9, 30));
    // From 10:00 to 19:19 are 9 hours and 19 minutes, and added to 9:30 they give 18:49.
    EXPECT_EQ(endTime->time(), QTime(18, 49)) << "the end keeps the length";
}
