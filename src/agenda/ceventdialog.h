#pragma once

#include "alarms/calarmscheduler.h"

#include <QDateTime>
#include <QDialog>

#include <memory>

class CEventRecord;
class CGenDatabase;
class CPriorityUpDown;
class CUserCombo;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

/// The "Event..." dialog: edits one event record in memory (date, all day or
/// time, its end, priority, text, user, description) and its alarm, given
/// either as an interval before the event or as a date and time. The end is
/// a day and a time for a timed event, the last day for an all-day one; it
/// keeps its distance from the start when the start moves, and OK refuses an
/// end before the start.
///
/// OK writes the values into the record; the caller then writes the alarm
/// row (writeAlarm, through the dialog's own scheduler) and saves the record
/// in one recorded step, so that an undo takes the alarm with the event. "&Delete"
/// removes the event row at once and ends the dialog like Cancel. While an
/// existing alarm is shown, the application's editedAlarmId holds it, so
/// that the alarm check leaves it alone.
class CEventDialog : public QDialog
{
    Q_OBJECT

public:
    /// The units of the interval by which an alarm precedes its event, in
    /// the order of the unit list; the alarm row stores the index.
    enum BeforeUnit { Minutes = 0, Hours = 1, Days = 2, Weeks = 3 };
    static constexpr int maxBeforeAmount = 10000;

    /// record is the caller's and is written only on OK.
    CEventDialog(CEventRecord *record, CGenDatabase *db, QWidget *parent = nullptr);
    ~CEventDialog() override;

    void done(int result) override;

    /// Writes, moves or deletes the alarm row as OK left it and sets the
    /// record's alarmId; called after OK, inside the step that saves the event.
    void writeAlarm();

    /// Runs the dialog on record: the accepted dialog, whose alarm the caller
    /// writes in its step, or null when it was cancelled.
    static std::unique_ptr<CEventDialog> run(CEventRecord *record, CGenDatabase *db, QWidget *parent);
    /// Writes the alarm and saves record as a new event, in one step "New event".
    bool storeNew(CEventRecord &record);

private:
    enum AlarmMode { BeforeEvent = 0, AtDateTime = 1 };

    void buildControls();
    void loadRecord();
    void onOk();
    void onDelete();
    void onAllDayClicked();
    void onEndsClicked();
    /// Moves the end with the start, keeping the event's length.
    void onStartChanged();
    void updateEndControls();
    /// The end shown: the end day and time, or the last day at 00:00.
    QDateTime shownEnd() const;
    void showEnd(const QDateTime &end);
    /// Writes the end shown into the record; false, with the message shown,
    /// when it is not after the start.
    bool readEnd();
    void onAlarmClicked();
    void onAlarmModeChosen(AlarmMode mode);

    /// Enables the interval or the alarm date and time by the alarm flag and
    /// mode, and shows the alarm icon.
    void updateAlarmControls();

    /// The moment the event starts: its day at 00:00 when it lasts all day.
    QDateTime eventStart() const;
    QDateTime shownAlarmMoment() const;
    /// Sets the alarm date and time from the interval shown.
    void beforeToAlarmMoment(int amount);
    /// Sets the interval from the alarm date and time shown.
    void alarmMomentToBefore();
    /// Reads the amount; shows the validation message and fails when it is
    /// not an integer of 0 to maxBeforeAmount.
    bool readAmount(int &amount);

    CEventRecord *m_record;
    CGenDatabase *m_db;
    CAlarmScheduler m_scheduler;
    AlarmMode m_alarmMode = BeforeEvent;
    bool m_alarmShown = false; // the record's alarm was read and shown
    // The shown alarm as the dialog opened: moment, unit and amount.
    QDateTime m_shownMoment;
    int m_shownUnit = 0;
    int m_shownAmount = 0;
    // What OK left for writeAlarm: whether the alarm row changes, and to what.
    struct AlarmWrite {
        bool due = false;
        bool on = false;
        QDateTime moment;
        int unit = 0;
        int amount = 0;
    } m_alarmWrite;

    QDateEdit *m_date = nullptr;
    QCheckBox *m_allDay = nullptr;
    QTimeEdit *m_time = nullptr;
    QCheckBox *m_ends = nullptr;
    QDateEdit *m_endDate = nullptr;
    QTimeEdit *m_endTime = nullptr;
    QDateTime m_shownStart; // the start the end was last kept after
    CPriorityUpDown *m_priority = nullptr;
    QLineEdit *m_eventText = nullptr;
    CUserCombo *m_user = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QCheckBox *m_alarm = nullptr;
    QLabel *m_alarmIcon = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_unit = nullptr;
    QRadioButton *m_beforeEvent = nullptr;
    QRadioButton *m_atDateTime = nullptr;
    QDateEdit *m_alarmDate = nullptr;
    QTimeEdit *m_alarmTime = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_delete = nullptr;
};
