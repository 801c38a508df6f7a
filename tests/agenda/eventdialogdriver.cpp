/*
 * Lets a test operate the event dialog as a user would. withEventDialog starts a timer and then
 * calls open, which blocks in the dialog's own event loop; the timer fires inside that loop, finds
 * the dialog and passes it to act. There act can build an EventDialogControls, check complete
 * before using its pointers, and press controls with click. Closing the dialog lets open return,
 * and with it withEventDialog.
 */
#include "eventdialogdriver.h"

#include "agenda/ceventdialog.h"
#include "lists/cpriorityupdown.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// findChild gives null both for an unknown name and for a widget of another class, so a control
// that changes its type counts as missing too.
EventDialogControls::EventDialogControls(CEventDialog &dialog)
    : date(dialog.findChild<QDateEdit *>(u"date"_s))
    , allDay(dialog.findChild<QCheckBox *>(u"allDay"_s))
    , time(dialog.findChild<QTimeEdit *>(u"time"_s))
    , priority(dialog.findChild<CPriorityUpDown *>(u"priority"_s))
    , priorityUp(dialog.findChild<QToolButton *>(u"priorityUp"_s))
    , priorityDown(dialog.findChild<QToolButton *>(u"priorityDown"_s))
    , priorityIcon(dialog.findChild<QLabel *>(u"priorityIcon"_s))
    , eventText(dialog.findChild<QLineEdit *>(u"eventText"_s))
    , user(dialog.findChild<QComboBox *>(u"user"_s))
    , description(dialog.findChild<QPlainTextEdit *>(u"description"_s))
    , alarm(dialog.findChild<QCheckBox *>(u"alarm"_s))
    , alarmIcon(dialog.findChild<QLabel *>(u"alarmIcon"_s))
    , amount(dialog.findChild<QLineEdit *>(u"amount"_s))
    , unit(dialog.findChild<QComboBox *>(u"unit"_s))
    , beforeEvent(dialog.findChild<QRadioButton *>(u"beforeEvent"_s))
    , dateTime(dialog.findChild<QRadioButton *>(u"dateTime"_s))
    , alarmDate(dialog.findChild<QDateEdit *>(u"alarmDate"_s))
    , alarmTime(dialog.findChild<QTimeEdit *>(u"alarmTime"_s))
    , ok(dialog.findChild<QPushButton *>(u"ok"_s))
    , cancel(dialog.findChild<QPushButton *>(u"cancel"_s))
    , deleteButton(dialog.findChild<QPushButton *>(u"delete"_s))
{
}

bool EventDialogControls::complete() const
{
    const QList<const QWidget *> all = {
        date,        allDay,   time,        priority,  priorityUp, priorityDown, priorityIcon,
        eventText,   user,     description, alarm,     alarmIcon,  amount,       unit,
        beforeEvent, dateTime, alarmDate,   alarmTime, ok,         cancel,       deleteButton,
    };
    return !all.contains(nullptr);
}

bool withEventDialog(const std::function<void()> &open, const std::function<void(CEventDialog &)> &act)
{
    bool opened = false;
    QTimer poll;
    poll.setInterval(5);
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<CEventDialog *>(QApplication::activeModalWidget());
        // With 5 ms between ticks, 1000 tries come to about 5 seconds. A modal widget of another
        // class counts as no dialog.
        if (!dialog) {
            // Give up after a few seconds rather than hang the test.
            if (++tries > 1000)
                poll.stop();
            return;
        }
        // Stopped before act, which may run an event loop itself and must not be entered a second
        // time. act may close the dialog but not destroy it, as its visibility is read afterwards.
        poll.stop();
        opened = true;
        act(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the event dialog was left open";
            dialog->reject();
        }
    });
    poll.start();
    open();
    poll.stop();
    return opened;
}

// Clicks at half height and at most 10 pixels from the left: x is 10 in a widget 200 pixels wide,
// and 7 in one 14 wide.
void click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    // Near the left edge: check boxes and radio buttons react only on their
    // indicator and text, which a layout may leave narrower than the widget.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(qMin(10, widget->width() / 2), widget->height() / 2));
}
