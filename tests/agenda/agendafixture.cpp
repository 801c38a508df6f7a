/*
 * Drives the agenda mode without a main window. SetUp fixes the clock, fills a data file and
 * connects the mode to its list, host and description client; a test then adds records, calls show
 * and reads the list back as texts and background indexes. addTask and addEvent write straight to
 * the file and do not tell the mode, so they come before show. withDialogs works apart from the
 * fixture: it answers modal dialogs from a timer, because the call that opens one does not return
 * until it closes.
 */
#include "agendafixture.h"

#include "core/cclock.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

const QDate AgendaTest::wednesday(2026, 12, 16);

void AgendaTest::SetUp()
{
    setToday(wednesday);
    // The doubled quote is SQL for a single one, so user 2 is stored as O'Brien and tests can
    // check that nicknames are quoted properly.
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Ann Smith', 'AS'), "
              "(2, 'Pat O''Brien', 'O''Brien')"_s);
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'House', 0, 0)"_s);
    list.resize(850, 500);
    mode.setListControl(&list);
    mode.setHost(&host);
    mode.setNextClient(&description);
    mode.setDatabase(&file.db);
    description.setDatabase(&file.db);
}

void AgendaTest::TearDown()
{
    CClock::setNow(QDateTime());
}

void AgendaTest::setToday(const QDate &day)
{
    CClock::setNow(QDateTime(day, QTime(10, 0)));
}

void AgendaTest::addEvent(int id, const QDate &day, const QString &time, const QString &text, int user, int alarm)
{
    // The markers are filled one call after another, so text must not itself hold a marker such as
    // %3. A null time becomes '', which stands for an all-day event.
    file.exec(u"INSERT INTO tEvent (ID, Event, Description, Importance, Qui, Quand, Alarme, Temps) "
              "VALUES (%1, %2, 'about %1', 2, %3, '%4', %5, '%6')"_s.arg(id)
                  .arg(CGenDatabase::quote(text))
                  .arg(user)
                  .arg(day.toString(u"yyyy-MM-dd"_s))
                  .arg(alarm)
                  .arg(time));
}

void AgendaTest::addTask(int id, const QString &quand, const QString &text, int status, int user, int alarm)
{
    file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, Importance, Qui, Quand, Status, "
              "UpProjet, Alarme) VALUES (%1, '%1', %2, 'about %1', 1, 2, %3, '%4', %5, 1, %6)"_s.arg(id)
                  .arg(CGenDatabase::quote(text))
                  .arg(user)
                  .arg(quand)
                  .arg(status)
                  .arg(alarm));
}

void AgendaTest::show(int days)
{
    mode.SetDays(days);
    ASSERT_TRUE(mode.Activate()) << file.error.message().toStdString();
}

QStringList AgendaTest::timeTexts() const
{
    return columnTexts(1);
}

QStringList AgendaTest::columnTexts(int column) const
{
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row)
        texts.append(list.cellText(row, column));
    return texts;
}

QList<int> AgendaTest::rowKinds() const
{
    QList<int> kinds;
    for (int row = 0; row < list.rowCount(); ++row)
        kinds.append(list.rowStyle(row).background);
    return kinds;
}

QStringList AgendaTest::headerTexts() const
{
    QStringList texts;
    for (int column = 0; column < list.columnCount(); ++column)
        texts.append(list.headerText(column));
    return texts;
}

int withDialogs(const std::function<void()> &action, const std::function<void(QDialog &)> &handle)
{
    int handled = 0;
    QDialog *last = nullptr;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == last || !dialog->isVisible())
            return;
        // Remembered before handle runs, so that later ticks do not hand over the same dialog
        // twice.
        last = dialog;
        ++handled;
        // handle may destroy the dialog; the guarded pointer turns null then, and isVisible is not
        // called on a dead object.
        const QPointer<QDialog> alive = dialog;
        handle(*dialog);
        if (!alive.isNull() && dialog->isVisible()) {
            ADD_FAILURE() << "a dialog was left open";
            dialog->reject();
        }
    });
    poll.start();
    action();
    poll.stop();
    return handled;
}
