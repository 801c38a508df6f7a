#pragma once

#include "store/cdberror.h"

#include <QDateTime>
#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class CGenDatabase;
class CPrompt;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;

/// The window of many alarms: lists every due alarm of a data file's open
/// tasks and of its events, takes them all off their items at once, and
/// acknowledges, marks done or moves to a later moment each alarm or all of
/// them.
class CAlarmListDlg : public QDialog
{
public:
    /// Messages go to prompt, which must outlive the dialog.
    explicit CAlarmListDlg(CPrompt *prompt, QWidget *parent = nullptr);
    ~CAlarmListDlg() override;

    /// Opens the data file and takes its due alarms. False when the program
    /// is to end: the failure has been shown, or no alarm is due.
    bool initialize(const QString &path);
    /// Takes the alarms that fell due since and adds them to the list; false
    /// when they could not be read or taken (the failure has been shown).
    bool takeDueAlarms();

    /// The alarms listed, in the order shown.
    struct Alarm {
        int alarmId = 0;
        bool task = false;
        int itemId = 0;
        QString title;
        QString description;
        QString alarmTime;
        QDateTime moment;
        bool missed = false; // due for longer than missedAlarmSeconds when taken
    };
    const QList<Alarm> &alarms() const { return m_alarms; }

    /// Closing the window acknowledges every alarm still listed, as "All
    /// alarms Ok" does; it stays open when that fails.
    void reject() override;
    /// "&Set all later" at moment: every listed alarm moves there.
    void setAllLaterAt(const QDateTime &moment);

private:
    enum class Action { AlarmOk, TodoOk, Later };

    void buildControls();
    /// The due alarms of one statement that are not listed yet.
    bool readDue(const QString &sql, bool task, const QDateTime &now, QList<Alarm> &found);
    /// Runs action on the listed alarms whose ids are given, in one
    /// transaction, and removes them from the list; the window closes when
    /// the list is empty. False when it failed (the failure has been shown).
    bool run(Action action, const QList<int> &alarmIds);
    bool runOne(Action action, const Alarm &alarm, const QString &laterText);
    void runForAll(Action action);
    void showList();
    /// "3 alarms are due", "2 alarms were missed", "3 alarms are due, 2 of them missed".
    QString countText() const;
    void showDescription();
    void reportError();

    CPrompt *m_prompt;
    CDbError m_error;
    std::unique_ptr<CGenDatabase> m_db;
    QList<Alarm> m_alarms;

    QLabel *m_count;
    QTableWidget *m_table;
    QPlainTextEdit *m_description;
    QDateEdit *m_laterDate;
    QTimeEdit *m_laterTime;
    QPushButton *m_allTodoOk;
};
