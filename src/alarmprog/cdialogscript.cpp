/*
 * Plays a list of steps against a dialog from a timer and reports on standard error. Each tick of
 * poll() queues at most one piece of work: answer() for an open message box, otherwise runStep()
 * for the next step. The flag m_pending stops later ticks from queuing more until that work
 * begins. Message boxes come before steps and before any wait, so a step that opens a box can
 * finish.
 */
#include "cdialogscript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimeEdit>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int pollMs = 10;

// Line breaks inside a text become a literal \n, so each report stays on one line for whoever
// reads the output.
void print(const QString &line)
{
    QString text = line;
    text.replace(u'\n', u"\\n"_s);
    std::fputs(text.toUtf8().append('\n').constData(), stderr);
    // Flushed at once, so that a reader can follow the run while the program is still going.
    std::fflush(stderr);
}

} // namespace

CDialogScript::CDialogScript(QDialog *dialog, const QString &script)
    : m_dialog(dialog)
    , m_steps(script.split(u';', Qt::SkipEmptyParts))
{
    // Ticks arrive only while an event loop runs, be it the dialog's own or that of a message box
    // opened before it.
    connect(&m_poll, &QTimer::timeout, this, &CDialogScript::poll);
    m_poll.start(pollMs);
}

bool CDialogScript::isRequested()
{
    return qEnvironmentVariableIsSet("BELLWICK_SCRIPT");
}

QString CDialogScript::requestedScript()
{
    return qEnvironmentVariable("BELLWICK_SCRIPT");
}

void CDialogScript::poll()
{
    // Each action runs from the event queue rather than from this timer, so
    // that a message box it opens is answered by the next ticks.
    if (m_pending)
        return;
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        // Keeps the next ticks from queuing a second answer to the same box.
        m_pending = true;
        QMetaObject::invokeMethod(
            this, [this, box] { answer(box); }, Qt::QueuedConnection);
        return;
    }
    // The window runs modal; announced by a notification alone it stays
    // hidden, and the steps run all the same.
    if (modal ? modal != m_dialog : m_dialog->isVisible())
        return;
    // After "wait 500" no step runs until a tick finds at least 500 ms elapsed; message boxes are
    // still answered meanwhile, as they are handled above.
    if (m_waitMs > 0 && m_waitClock.elapsed() < m_waitMs)
        return;
    m_waitMs = 0;
    if (!m_untilPath.isEmpty() && !QFileInfo::exists(m_untilPath))
        return;
    m_untilPath.clear();
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the step runs, not after: a click may open a message box and return
            // only once it is closed, and the ticks that answer it would otherwise stop at
            // m_pending.
            m_pending = false;
            if (m_steps.isEmpty()) {
                print(u"window left open"_s);
                // Ends the dialog's event loop with a result of its own, which tells an unfinished
                // window from one that a step closed.
                m_dialog->done(leftOpenResult);
                return;
            }
            runStep(m_steps.takeFirst().trimmed());
        },
        Qt::QueuedConnection);
}

void CDialogScript::answer(QMessageBox *box)
{
    // Cleared first because the click may lead straight to another box, which needs its own
    // answer.
    m_pending = false;
    print(u"message: "_s + box->text());
    // The default button wins, then the escape button; a box with neither is rejected so that the
    // run does not hang on it.
    QAbstractButton *button = box->defaultButton();
    if (!button)
        button = box->escapeButton();
    if (button)
        button->click();
    else
        box->reject();
}

void CDialogScript::runStep(const QString &step)
{
    const QString verb = step.section(u' ', 0, 0);
    // Everything after the first space belongs to the argument, so a path may contain spaces:
    // "until a b" waits for the file "a b".
    const QString argument = step.section(u' ', 1);
    if (verb == u"dump"_s) {
        dump();
    } else if (verb == u"click"_s) {
        if (auto *button = m_dialog->findChild<QAbstractButton *>(argument))
            button->click();
        else
            print(u"no button "_s + argument);
    } else if (verb == u"date"_s) {
        // This step, the time step and dump() rely on the dialog having fields named laterDate and
        // laterTime.
        m_dialog->findChild<QDateEdit *>(u"laterDate"_s)->setDate(QDate::fromString(argument, Qt::ISODate));
    } else if (verb == u"time"_s) {
        m_dialog->findChild<QTimeEdit *>(u"laterTime"_s)->setTime(QTime::fromString(argument, u"HH:mm"_s));
    } else if (verb == u"escape"_s) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Delivered directly and handled before the call returns, so the event can live on the
        // stack and the dialog needs no keyboard focus.
        QApplication::sendEvent(m_dialog, &press);
    } else if (verb == u"close"_s) {
        m_dialog->close();
    } else if (verb == u"wait"_s) {
        // Text that is not a number gives 0, which means no wait.
        m_waitMs = argument.toLongLong();
        m_waitClock.start();
    } else if (verb == u"until"_s) {
        // Only remembered here; poll() holds back the following steps until the file exists.
        m_untilPath = argument;
    } else {
        print(u"unknown step "_s + step);
    }
}

// Serves both alarm windows: fields that only one of them has are looked up first and left out
// when absent.
void CDialogScript::dump()
{
    print(u"title: "_s + m_dialog->windowTitle());
    if (auto *alarmTime = m_dialog->findChild<QLineEdit *>(u"alarmTime"_s))
        print(u"alarmTime: "_s + alarmTime->text());
    // Nothing inside a hidden window counts as visible, so this line is missing when the alarm is
    // announced by notification alone. The missed label below is tested with isHidden() and is
    // still printed then.
    if (auto *eventTime = m_dialog->findChild<QLineEdit *>(u"eventTime"_s); eventTime && eventTime->isVisible())
        print(u"eventTime: "_s + eventTime->text());
    print(u"description: "_s + m_dialog->findChild<QPlainTextEdit *>(u"description"_s)->toPlainText());
    if (auto *missed = m_dialog->findChild<QLabel *>(u"missed"_s); missed && !missed->isHidden())
        print(u"missed: "_s + missed->text());
    // The window of many alarms: one line per listed alarm, its cells joined by "|".
    if (auto *table = m_dialog->findChild<QTableWidget *>(u"alarms"_s)) {
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column) {
                // A cell without an item is skipped rather than printed empty, so such a row has
                // fewer parts than the table has columns.
                if (const QTableWidgetItem *item = table->item(row, column))
                    cells.append(item->text());
            }
            print(u"row: "_s + cells.join(u'|'));
        }
    }
    QStringList visible;
    const QList<QAbstractButton *> buttons = m_dialog->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        // Buttons without an object name are left out, since a click step could not address them.
        if (button->isVisible() && !button->objectName().isEmpty())
            visible.append(button->objectName());
    }
    print(u"buttons: "_s + visible.join(u' '));
    const QDate date = m_dialog->findChild<QDateEdit *>(u"laterDate"_s)->date();
    const QTime time = m_dialog->findChild<QTimeEdit *>(u"laterTime"_s)->time();
    print(u"later: "_s + date.toString(Qt::ISODate) + u' ' + time.toString(u"HH:mm"_s));
    print(u"position: %1 %2"_s.arg(m_dialog->x()).arg(m_dialog->y()));
    print(u"size: %1 %2"_s.arg(m_dialog->width()).arg(m_dialog->height()));
    if (!m_dialog->isVisible())
        print(u"window: hidden"_s);
    // Printed only if the dialog has been given this property.
    if (const QVariant sound = m_dialog->property("alarmSound"); sound.isValid())
        print(u"sound: "_s + sound.toString());
}
