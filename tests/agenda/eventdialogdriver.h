#pragma once

#include <QString>

#include <functional>

class CEventDialog;
class CPriorityUpDown;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QToolButton;
class QWidget;

/// The controls of an event dialog, found by their object names.
struct EventDialogControls {
    explicit EventDialogControls(CEventDialog &dialog);

    /// True when every control was found.
    bool complete() const;

    QDateEdit *date;
    QCheckBox *allDay;
    QTimeEdit *time;
    CPriorityUpDown *priority;
    QToolButton *priorityUp;
    QToolButton *priorityDown;
    QLabel *priorityIcon;
    QLineEdit *eventText;
    QComboBox *user;
    QPlainTextEdit *description;
    QCheckBox *alarm;
    QLabel *alarmIcon;
    QLineEdit *amount;
    QComboBox *unit;
    QRadioButton *beforeEvent;
    QRadioButton *dateTime;
    QDateEdit *alarmDate;
    QTimeEdit *alarmTime;
    QPushButton *ok;
    QPushButton *cancel;
    QPushButton *deleteButton;
};

/// Runs open, which is to show an event dialog modally, and hands that
/// dialog to act as soon as it is up; a dialog that act leaves open is
/// cancelled (and the test fails). Returns whether a dialog opened.
bool withEventDialog(const std::function<void()> &open, const std::function<void(CEventDialog &)> &act);

/// Clicks a control with the mouse.
void click(QWidget *widget);
