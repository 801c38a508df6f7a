#pragma once

#include "store/cperiodicrecord.h"

#include <QDialog>

#include <array>

class CGenDatabase;
class CPeriodicRecord;
class CPriorityUpDown;
class CProjectTree;
class CUserCombo;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

/// The "Periodic event or todo..." dialog: edits one periodic rule in
/// memory, its kind, periodicity and day, how many days ahead occurrences
/// are copied, whether a todo repeats from its due dates or from completion,
/// the project (todos) or time (events), priority, text, user, description
/// and alarm flag.
///
/// OK writes the values into the record; saving it is the caller's.
/// "&Delete" removes the rule's row at once and ends the dialog like Cancel.
/// The dialog's project tree changes the application's current project
/// while it is open; it is put back however the dialog ends.
class CPeriodicDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int textLength = 50;
    static constexpr int descriptionLength = 250;
    static constexpr int maxDayNumber = CPeriodicRecord::mostDayNumber;
    static constexpr int maxMonthlyDay = 28;
    static constexpr int maxDaysBefore = CPeriodicRecord::mostDaysBefore;

    /// record is the caller's and is written only on OK; db is the open data
    /// file, read by the project tree and the user combo.
    CPeriodicDialog(CPeriodicRecord *record, CGenDatabase *db, QWidget *parent = nullptr);
    ~CPeriodicDialog() override;

    void done(int result) override;

private:
    void buildControls();
    void loadRecord();
    void onOk();
    void onDelete();
    void onPeriodicityClicked(int periodicity);

    /// Enables the project tree, how a todo repeats, "All day" and the time
    /// by the kind.
    void applyKindRules();
    /// Fills and enables the list and the day number for the periodicity.
    void applyPeriodicityRules();
    void updateAlarmIcon();
    /// Selects the user of the record: the entry equal to its nickname, or
    /// one that begins with it; for a new rule the user last chosen.
    void selectUser(const QString &nickname);

    int shownKind() const;
    int shownPeriodicity() const;
    /// Reads an integer of first to last from field; otherwise shows the
    /// validation message, puts the focus there and fails.
    bool readInteger(QLineEdit *field, int first, int last, int &value);
    /// Shows message and keeps the dialog open with the focus on field.
    void refuse(const QString &message, QWidget *field);

    CPeriodicRecord *m_record;
    CGenDatabase *m_db;
    int m_savedProject;
    int m_savedTopProject;

    QRadioButton *m_todo = nullptr;
    QRadioButton *m_event = nullptr;
    QButtonGroup *m_periodicityGroup = nullptr;
    std::array<QRadioButton *, 4> m_periodicity{};
    QLineEdit *m_dayNumber = nullptr;
    QLabel *m_dayLabel = nullptr;
    QLabel *m_listLabel = nullptr;
    QComboBox *m_list = nullptr;
    QLineEdit *m_daysBefore = nullptr;
    QRadioButton *m_fromDueDate = nullptr;
    QRadioButton *m_fromCompletion = nullptr;
    CProjectTree *m_tree = nullptr;
    QCheckBox *m_allDay = nullptr;
    QTimeEdit *m_time = nullptr;
    CPriorityUpDown *m_priority = nullptr;
    QLineEdit *m_text = nullptr;
    CUserCombo *m_user = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QCheckBox *m_alarm = nullptr;
    QLabel *m_alarmIcon = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_delete = nullptr;
};
