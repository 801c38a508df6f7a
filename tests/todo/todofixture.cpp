/*
 * Puts a list pane and a project tree on a test data file and fills that file with plain SQL, so a
 * test controls exactly which users, projects and tasks exist. Rows are added first, a user before
 * the tasks that rely on the default user, and showTodo() then loads the list. Further helpers
 * read back what the list and its header display. Task dialogs are answered by a timer that runs
 * while the dialog blocks the calling code.
 */
#include "todofixture.h"

#include "appstate/cappstate.h"
#include "lists/crowstylelistctrl.h"
#include "core/cclock.h"
#include "core/csettings.h"
#include "todo/ctaskdialog.h"
#include "todo/ctodomode.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>

using namespace Qt::StringLiterals;

const QDateTime TodoFixture::now(QDate(2001, 3, 5), QTime(10, 0));

void TodoFixture::SetUp()
{
    CClock::setNow(now);
    QSettings(CSettings::organisation(), CSettings::application()).clear();
    appState().prompt = &prompt;
    pane.resize(900, 500);
    // The second argument would be the client of a description pane; the null pointer leaves the
    // list without one here.
    pane.Attach(&tree, nullptr);
    pane.SetDatabase(&file.db);
}

void TodoFixture::TearDown()
{
    CClock::setNow(QDateTime());
}

// The highest ID is taken as that of the row just inserted. The first user added is remembered and
// becomes the owner of tasks that name no user.
int TodoFixture::addUser(const QString &name, const QString &nickname)
{
    file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES (%1, %2)"_s.arg(CGenDatabase::quote(name),
                                                                                   CGenDatabase::quote(nickname)));
    const int id = file.intValue(u"SELECT MAX(ID) FROM tCollaborateur"_s);
    if (!m_firstUser)
        m_firstUser = id;
    return id;
}

int TodoFixture::addProject(const QString &name, int parent)
{
    file.exec(u"INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES (%1, 0, %2)"_s.arg(CGenDatabase::quote(name))
                  .arg(parent));
    return file.intValue(u"SELECT MAX(ID) FROM tProjet"_s);
}

// Climbs from parent to parent until UpProjet is 0. With project 3 under 2 and 2 under 1, it
// returns 1 for all three, so a top project is its own result.
int TodoFixture::topProjectOf(int project)
{
    for (;;) {
        const int parent = file.intValue(u"SELECT UpProjet FROM tProjet WHERE ID = %1"_s.arg(project));
        if (parent == 0)
            return project;
        project = parent;
    }
}

int TodoFixture::addTask(const Task &task)
{
    // Without a user in the task and without an earlier addUser(), Qui would be stored as 0.
    const int user = task.user ? task.user : m_firstUser;
    // Numero stays empty and the creation date lies two months before the fixed day. UpProjet
    // takes the topmost project, not the direct parent.
    file.exec(u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
              "UpProjet, Alarme) VALUES ('', %1, %2, %3, %4, %5, '2001-01-01 00:00:00', %6, %7, %8, 0)"_s
                  .arg(CGenDatabase::quote(task.text), CGenDatabase::quote(task.description))
                  .arg(task.project)
                  .arg(task.priority)
                  .arg(user)
                  .arg(CGenDatabase::quote(task.quand))
                  .arg(task.status)
                  .arg(topProjectOf(task.project)));
    return file.intValue(u"SELECT MAX(ID) FROM tTache"_s);
}

void TodoFixture::showTodo()
{
    ASSERT_TRUE(pane.ShowMode(ListModeId::Todo, 0));
}

CTodoMode &TodoFixture::todo() const
{
    return *dynamic_cast<CTodoMode *>(pane.mode(ListModeId::Todo));
}

QStringList TodoFixture::column(int column) const
{
    QStringList texts;
    const CRowStyleListCtrl *list = pane.listControl();
    for (int row = 0; row < list->rowCount(); ++row)
        texts.append(list->cellText(row, column));
    return texts;
}

// Needs the complete text of the task. Of several equal texts the topmost row counts, and -1 means
// that the task is not shown.
int TodoFixture::rowOf(const QString &taskText) const
{
    return int(column(CTodoMode::TaskColumn).indexOf(taskText));
}

QString TodoFixture::countText() const
{
    const auto *label = pane.findChild<QLabel *>(u"countText"_s);
    // An empty result can mean an empty label or no label of that name.
    return label ? label->text() : QString();
}

QString TodoFixture::projectLine() const
{
    const auto *line = pane.findChild<QLineEdit *>(u"projectLine"_s);
    return line ? line->text() : QString();
}

// A modal dialog keeps action() from returning, so the answer has to come from inside its event
// loop. The timer is started beforehand and looks for an active CTaskDialog every 10 ms; other
// modal windows are left alone.
bool TodoFixture::withTaskDialog(const std::function<void()> &action,
                                 const std::function<bool(CTaskDialog &)> &onDialog)
{
    bool opened = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<CTaskDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before onDialog runs: if that processes events, another tick would hand over the
        // same dialog again. It also means that one dialog is answered per call.
        poll.stop();
        opened = true;
        if (onDialog(*dialog))
            dialog->accept();
        else
            dialog->reject();
    });
    poll.start();
    action();
    // Ends the polling when action() returned without opening a task dialog.
    poll.stop();
    return opened;
}
