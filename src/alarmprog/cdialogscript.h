#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QDialog;
class QMessageBox;

/// Drives the alarm program without a user, for the tests that run it as a
/// process. It is switched on by the environment variable BELLWICK_SCRIPT,
/// which holds steps separated by ";":
///
///   dump              print the window's title, fields (the rows of a list of
///                     alarms), visible buttons, chosen later moment and position
///   click NAME        click the button with object name NAME
///   date YYYY-MM-DD   set the later date
///   time HH:MM        set the later time
///   escape            press Esc
///   close             close the window as its close button does
///   wait MS           let MS milliseconds pass
///   until PATH        wait until the file PATH exists
///
/// Every message box, the window's or one shown before it, is printed as
/// "message: TEXT" and answered with its default button. What is printed
/// goes to standard error. When the steps are used up and the window is still
/// open, the program ends with exit code 3.
class CDialogScript : public QObject
{
public:
    static constexpr int leftOpenResult = 3;

    CDialogScript(QDialog *dialog, const QString &script);

    /// Whether the environment holds a script, and the script.
    static bool isRequested();
    static QString requestedScript();

private:
    void poll();
    void answer(QMessageBox *box);
    void runStep(const QString &step);
    void dump();

    QDialog *m_dialog;
    QStringList m_steps;
    QTimer m_poll;
    QElapsedTimer m_waitClock;
    qint64 m_waitMs = 0;
    QString m_untilPath;
    bool m_pending = false;
};
