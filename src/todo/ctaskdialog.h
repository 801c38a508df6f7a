#pragma once

#include "alarms/calarmscheduler.h"

#include <QDialog>

#include <memory>

class CGenDatabase;
class CPriorityUpDown;
class CProjectTree;
class CTaskRow;
class CUserCombo;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

/// The "Todo..." dialog: edits one task in memory, its project, priority,
/// text, due date, user, description and alarm. The alarm is chosen either
/// as a moment or as an offset before the due moment, which it then follows
/// while the due date and time change; it is stored as a moment. OK copies
/// the values into the task row (it asks first when a changed alarm is
/// already past); the caller then writes the alarm row (writeAlarm) and
/// saves the task in one recorded step. Cancel leaves the row and the data file as they were.
/// "Check Task" does what OK does with the task marked done.
///
/// While it is open the dialog's own project tree changes the application's
/// current project, and an alarm it shows is kept from being started
/// (editedAlarmId); both are put back however the dialog is closed.
class CTaskDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int taskTextLength = 50;
    static constexpr int descriptionLength = 250;

    /// row is not owned and must outlive the dialog; db is the open data
    /// file, used by the project tree, the user combo and the alarm rows.
    CTaskDialog(CTaskRow *row, CGenDatabase *db, QWidget *parent = nullptr);
    ~CTaskDialog() override;

    /// The priority chosen so far; the row receives it on OK.
    int priority() const;

    void accept() override;
    void done(int result) override;

    /// Writes, moves or deletes the task's alarm row as OK left it and sets
    /// the row's alarmId; called after OK, inside the step that saves the task.
    void writeAlarm();

    /// Runs the dialog on row: the accepted dialog, whose alarm the caller
    /// writes in its step, or null when it was cancelled.
    static std::unique_ptr<CTaskDialog> run(CTaskRow *row, CGenDatabase *db, QWidget *parent);

private:
    void buildControls();
    void loadTask();
    void connectHandlers();

    void onDueDateFlag();
    void onDueTimeFlag();
    void onDueDateChanged();
    void applyAlarmFlagRule();
    void applyDefaultAlarmTime();
    void applyAlarmOffset();
    void onAlarmEdited();
    void setAlarmMoment(const QDateTime &moment);
    void selectOffsetOf(const QDateTime &alarm);
    QDateTime dueMoment() const;
    void updateAlarmIcon();
    void updateAlarmHint();
    void limitDescription(int position, int removed, int added);
    void OnCheckTask();
    bool alarmChanged() const;
    QDateTime chosenAlarm() const;
    bool confirmPastAlarm();
    void restoreAppState();

    CTaskRow *m_row;
    CAlarmScheduler m_scheduler;
    // Whether the task's alarm row could be read when the dialog opened.
    bool m_hadAlarm = false;
    QDateTime m_shownAlarm; // the alarm moment the dialog opened with
    bool m_closed = false;
    int m_savedProject = 0;
    int m_savedTopProject = 0;
    int m_descriptionLimit = descriptionLength;
    // Set while the dialog itself moves the alarm, so that only the user's
    // own edits switch the offset to a time of one's choosing.
    bool m_settingAlarm = false;

    CProjectTree *m_tree;
    CPriorityUpDown *m_priority;
    QLineEdit *m_text;
    QCheckBox *m_dueFlag;
    QDateEdit *m_dueDate;
    QCheckBox *m_dueTimeFlag;
    QTimeEdit *m_dueTime;
    CUserCombo *m_user;
    QPlainTextEdit *m_description;
    QCheckBox *m_alarmFlag;
    QLabel *m_alarmIcon;
    QLabel *m_alarmHint;
    QDateEdit *m_alarmDate;
    QTimeEdit *m_alarmTime;
    QComboBox *m_alarmOffset;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_checkTask;
};
