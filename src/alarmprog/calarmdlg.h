#pragma once

#include "store/cdberror.h"

#include <QDialog>

#include <functional>
#include <memory>

class CGenDatabase;
class CGenRecordSet;
class CPrompt;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

/// The alarm window: shows the task or event an alarm belongs to, above all
/// other windows, and acknowledges the alarm, marks the task done or moves
/// the alarm to a later moment.
class CAlarmDlg : public QDialog
{
public:
    enum Kind { Unknown = -1, Task = 1, Event = 2 };

    /// Messages go to prompt, which must outlive the dialog.
    explicit CAlarmDlg(CPrompt *prompt, QWidget *parent = nullptr);
    ~CAlarmDlg() override;

    /// Opens the data file and loads the alarm the command line names, and
    /// takes the alarm off its item. False when the program is to end: the
    /// failure has been shown, unless the alarm belongs to no item any more.
    bool initialize(const QStringList &arguments);

    Kind kind() const { return m_kind; }
    int itemId() const { return m_itemId; }
    /// The data file the alarm is in, empty before initialize().
    QString dataFilePath() const;
    int alarmId() const { return m_alarmId; }

    /// "&Alarm Ok", also Esc and the window's close button: deletes the alarm
    /// and closes; stays open when the alarm cannot be deleted.
    void reject() override;
    /// "&Todo Ok": marks the task done and deletes the alarm.
    void markTaskDone();
    /// Moves the alarm to moment (shown in the later fields) and closes.
    void setLaterAt(const QDateTime &moment);

    /// What the window shows of the alarm: the item's text, the alarm's
    /// moment as stored, the item's description.
    QString itemText() const;
    QString alarmTimeText() const;
    QString descriptionText() const;

    /// The quick choices of "Later ...": their texts and the moment each
    /// gives from now.
    struct QuickLater {
        const char16_t *text;
        const char16_t *objectName;
        int minutes; // from now; 0 for tomorrow at 08:00
    };
    static const QList<QuickLater> &quickLaterChoices();
    static QDateTime quickLaterMoment(const QuickLater &choice, const QDateTime &now);

private:
    void buildControls();
    bool loadAlarm(int id);
    void setLater();
    void showHelp();
    void showAbout();

    /// Runs the steps of one action in one transaction. steps returns 0, or
    /// the code of the step that failed, which is then reported (firstStep
    /// when the transaction itself could not be run).
    bool write(int firstStep, const std::function<int()> &steps);
    /// Sets the item's link to alarm; 0, or the step code that failed.
    int linkItem(int alarm, int openStep, int updateStep);
    int deleteAlarm();
    void reportError(int step);

    CPrompt *m_prompt;
    CDbError m_error;
    std::unique_ptr<CGenDatabase> m_db;
    std::unique_ptr<CGenRecordSet> m_rs;
    Kind m_kind = Unknown;
    int m_itemId = 0;
    int m_alarmId = -1;

    QLabel *m_title;
    QLineEdit *m_alarmTime;
    QLabel *m_missed;
    QString m_storedAlarmTime;
    QLineEdit *m_eventTime;
    QLabel *m_eventCaption;
    QPlainTextEdit *m_description;
    QDateEdit *m_laterDate;
    QTimeEdit *m_laterTime;
    QPushButton *m_alarmOk;
    QPushButton *m_todoOk;
};
