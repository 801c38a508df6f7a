// The tool commands of the main window on a real data file: options, find,
// user list, version check, About and the user guide, and the description
// pane and the lines between rows as the window wires them.
#include "../lists/testlistmode.h"
#include "appstate/cappstate.h"
#include "appstate/commandids.h"
#include "framefixture.h"
#include "lists/cmaintreeview.h"
#include "lists/cprojecttree.h"
#include "lists/crowstylelistctrl.h"
#include "shell/cframecommands.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "core/csettings.h"
#include "testdatafile.h"
#include "tools/caboutdlg.h"
#include "tools/cdownloaddialog.h"
#include "tools/cfinddialog.h"
#include "tools/coptionsdialog.h"
#include "tools/ctexteditview.h"
#include "users/cuserdialog.h"
#include "users/cuserlistdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <set>

using namespace Qt::StringLiterals;

namespace {

namespace Id = CommandId;

// The fixed time from which each test starts; a test that needs time to pass moves the clock by
// hand.
const QDateTime firstMoment(QDate(2027, 3, 8), QTime(9, 0));

/// Runs each statement on the data file at path through a connection of its own.
void writeFile(const QString &path, const QStringList &statements)
{
    // The database gets a pointer to the error object, which is therefore declared first and
    // destroyed last. The connection ends with this function, so to the window the change looks
    // like one made by another program.
    CDbError error;
    CGenDatabase db(&error);
    ASSERT_TRUE(db.OpenDatabase(path));
    // The first statement that fails ends the function, but not the test that called it.
    for (const QString &sql : statements)
        ASSERT_TRUE(db.Execute(sql)) << sql.toStdString();
}

/// Takes the URLs the program asks the desktop to open as files.
class FileOpener : public QObject
{
    Q_OBJECT

public:
    // Qt finds the slot by its name at run time, which is why the class needs Q_OBJECT and open
    // must stay a slot of that name.
    FileOpener() { QDesktopServices::setUrlHandler(u"file"_s, this, "open"); }
    // The handler is registered for the whole program and must not point to an object that is
    // gone.
    ~FileOpener() override { QDesktopServices::unsetUrlHandler(u"file"_s); }

    // Collects the URLs in the order of the requests; tests clear it before each command they
    // check.
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// Gives each test a data file with two users, two projects and five tasks. SetUp does not open the
// window: a test calls startFrame() itself, so that it can set options, the user filter or more
// rows first.
class FrameToolsTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        CClock::setNow(firstMoment);
        path = newDataFile(u"tools.plv"_s);
        // The rows are chosen for the search for "garden": task 1 has it in its description, 2 and
        // 4 in their title. Task 3 belongs to the project Garden but does not contain the word, so
        // a search that looked at project names would wrongly show it.
        writeFile(
            path,
            {
                u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Default user', 'me'), (2, 'Ann Other', 'ann')"_s,
                u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 0, 0), (2, 'Garden', 0, 0)"_s,
                u"INSERT INTO tTache (ID, Tache, Description, Projet, Qui, Status) VALUES"
                " (1, 'Buy seeds', 'for the GARDEN beds', 1, 1, 1),"
                " (2, 'Garden party', '', 2, 1, 1),"
                " (3, 'Paint the fence', 'a wide brush', 2, 1, 1),"
                " (4, 'Water the Gardenia', '', 1, 2, 1),"
                " (5, 'Tax return', 'forms', 1, 2, 1)"_s,
            });
        // The tests call startFrame() without a path; the window takes the file from here.
        rememberFile(path);
    }
    /// Runs act once on the next modal dialog of type T, as soon as it is
    /// up; a dialog that does not come within five seconds is given up.
    template<typename T>
    void onDialog(std::function<void(T &)> act)
    {
        // Owned by the test, so that a dialog still awaited goes with it.
        auto *poll = new QTimer(&m_pendingDialogs);
        // A try every 10 ms and at most 500 tries make up the five seconds.
        poll->setInterval(10);
        // Shared because the lambda cannot change what it captured by value; it counts through the
        // pointer.
        auto tries = std::make_shared<int>(0);
        // A modal dialog blocks the code that opened it, so act has to run from a timer inside the
        // dialog's event loop. That is why onDialog must be called before the command that opens
        // the dialog.
        QObject::connect(poll, &QTimer::timeout, [poll, act, tries] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            // A dialog of another type counts as not there yet, so the wait goes on past it.
            if (!dialog && ++*tries < 500)
                return;
            // Stopped before act runs: act may open another dialog, and in its event loop the
            // timer would fire again.
            poll->stop();
            // The timer is still sending its signal here, so it may not be deleted directly.
            poll->deleteLater();
            // After a timeout act is skipped. Tests notice this because the values act would have
            // set keep their start value.
            if (dialog)
                act(*dialog);
        });
        poll->start();
    }

    TestTaskMode &mode(ListModeId id) { return static_cast<TestTaskMode &>(*frame->listPane()->mode(id)); }
    CFrameCommands &commands() { return frame->commands(); }
    // Looked up by object name on each call, so it needs an open window.
    QComboBox *userFilter() { return frame->listPane()->findChild<QComboBox *>(u"userFilter"_s); }

    QStringList userFilterEntries()
    {
        QStringList entries;
        for (int i = 0; i < userFilter()->count(); ++i)
            entries.append(userFilter()->itemText(i));
        return entries;
    }

    /// The IDs the list shows, in list order.
    QList<int> shownTasks()
    {
        // Column 0 holds the ID as text.
        QList<int> ids;
        const CRowStyleListCtrl *list = frame->listPane()->listControl();
        for (int row = 0; row < list->rowCount(); ++row)
            ids.append(list->cellText(row, 0).toInt());
        return ids;
    }

    /// Links the window's project tree to the todo list, as the tree pane
    /// does, counting the rebuilds the list pane asks for.
    CProjectTree &linkProjectTree()
    {
        // Must come after startFrame(), since the tree belongs to the window.
        CProjectTree *tree = frame->treePane()->tree();
        tree->Init(u"tProjet"_s, u"Nom"_s, u"UpProjet"_s, u"Nom"_s);
        frame->listPane()->setProjectTreeLink({&tree->client(), [tree](long id) { return tree->PathText(int(id)); },
                                               [tree] { return tree->EnsureBuilt(); },
                                               [this, tree] {
                                                   // Counts just the rebuilds that come through the
                                                   // link. The first load below calls the tree
                                                   // directly, so a test starts with treeRebuilds at 0.
                                                   ++treeRebuilds;
                                                   return tree->LoadWithFilter(QString());
                                               }});
        EXPECT_TRUE(tree->LoadWithFilter(QString()));
        return *tree;
    }

    /// Runs the find command by way of trigger, typing text and pressing OK
    /// or Cancel.
    void find(const std::function<void()> &trigger, const QString &text, bool ok = true)
    {
        // Set up before trigger(), which does not return until the dialog is closed.
        onDialog<CFindDialog>([this, text, ok](CFindDialog &dialog) {
            // Taken while the dialog is open; once it has closed the flag is back on, and the
            // tests check both.
            timerWorkInDialog = appState().timerWork;
            QTest::keyClicks(dialog.findChild<QLineEdit *>(u"findText"_s), text);
            dialog.findChild<QPushButton *>(ok ? u"okButton"_s : u"cancelButton"_s)->click();
        });
        trigger();
    }

    QString path;
    int treeRebuilds = 0;
    // Starts as true so that a dialog that never appeared fails the check for false.
    bool timerWorkInDialog = true;

private:
    // Parent of the polling timers. As a member of the derived class it is destroyed before the
    // members of the base class.
    QObject m_pendingDialogs;
};

TEST_F(FrameToolsTest, OptionsAreStoredAndTheListPaneFollowsThem)
{
    // Both rounds make the same entries in the dialog and differ in the button pressed. The second
    // also shows what happens on Cancel: the list is reloaded and the user filter refilled, but no
    // option changes.
    for (const bool ok : {true, false}) {
        // Clears what the OK round stored, so that an option found after Cancel must have been
        // written by that round.
        QSettings(CSettings::organisation(), CSettings::application()).remove(u"Options"_s);
        appState().options = COptions();
        appState().userFilter = 0;
        startFrame();
        const QString nickname = ok ? u"zed"_s : u"zoe"_s;
        // Opening the window fills the list already, so the count is compared with its value just
        // before the command.
        const int fillsBefore = mode(ListModeId::Todo).fills;
        onDialog<COptionsDialog>([&](COptionsDialog &dialog) {
            timerWorkInDialog = appState().timerWork;
            // A user added meanwhile (by another program) shows in the refilled filter.
            EXPECT_TRUE(frame->database().Execute(
                u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('New one', '%1')"_s.arg(nickname)));
            // This is the box inside the dialog; the list pane has another one of the same name.
            auto *users = dialog.findChild<QComboBox *>(u"userFilter"_s);
            users->setCurrentIndex(users->findText(u"ann"_s));
            dialog.findChild<QCheckBox *>(u"line"_s)->setChecked(true);
            dialog.findChild<QCheckBox *>(u"status"_s)->setChecked(false);
            dialog.findChild<QCheckBox *>(u"autoDownload"_s)->setChecked(true);
            auto *days = dialog.findChild<QLineEdit *>(u"autoDownloadDays"_s);
            // Typed keys are added to the text already there, so the field is emptied first.
            days->clear();
            QTest::keyClicks(days, u"7"_s);
            dialog.findChild<QDialogButtonBox *>()
                ->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                ->click();
        });
        commands().action(Id::Options)->trigger();

        EXPECT_FALSE(timerWorkInDialog) << ok;
        EXPECT_TRUE(appState().timerWork) << ok;
        EXPECT_GT(mode(ListModeId::Todo).fills, fillsBefore) << ok << ": the list is reloaded";
        EXPECT_TRUE(userFilterEntries().contains(nickname)) << ok << ": the user filter is refilled";
        EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'|').toStdString();
        if (ok) {
            const QList<std::pair<QString, int>> expected = {
                {u"Qui"_s, 2},
                {u"Status"_s, 0},
                {u"AllSub"_s, 1},
                {u"AutoDelete"_s, 0},
                {u"AutoPurge"_s, 0},
                {u"AutoDeleteDays"_s, 60},
                {u"Line"_s, 1},
                {u"NbDays"_s, 1},
                {u"PrintLow"_s, 1},
                {u"AutoDeleteAgenda"_s, 1},
                {u"AutoDownload"_s, 1},
                {u"AutoDeleteAgendaDays"_s, 60},
                {u"AutoDownloadDays"_s, 7},
            };
            // An option added to the program must be added to the list above as well, or the test
            // stops here.
            ASSERT_EQ(CAppState::optionNames().size(), expected.size());
            for (const auto &[key, value] : expected)
                EXPECT_EQ(setting(u"Options"_s, key), QString::number(value)) << key.toStdString();
            EXPECT_EQ(appState().userFilter, 2);
            EXPECT_EQ(userFilter()->currentText(), u"ann"_s);
            EXPECT_TRUE(frame->listPane()->listControl()->gridLines()) << "lines between tasks at once";
        } else {
            for (const QString &key : CAppState::optionNames())
                EXPECT_TRUE(setting(u"Options"_s, key).isEmpty()) << key.toStdString() << " written on Cancel";
            // User 0 stands for no restriction, shown as "All".
            EXPECT_EQ(appState().userFilter, 0);
            EXPECT_EQ(userFilter()->currentText(), u"All"_s);
            EXPECT_FALSE(frame->listPane()->listControl()->gridLines());
        }
    }
}

TEST_F(FrameToolsTest, LinesBetweenTasksInTheTodoListAndTheLogOnly)
{
    // Set before the window opens, so that the first list shown already has to follow it.
    appState().options.line = 1;
    startFrame();
    const struct {
        int id;
        bool lines;
    } views[] = {
        {Id::ViewTodo, true},          {Id::ViewAgendaDay, false}, {Id::ViewLog, true},
        {Id::ViewPeriodicTodo, false}, {Id::ViewAgendaAll, false}, {Id::ViewTodo, true},
    };
    EXPECT_TRUE(frame->listPane()->listControl()->gridLines()) << "the todo list shown at opening";
    for (const auto &view : views) {
        commands().run(view.id);
        EXPECT_EQ(frame->listPane()->listControl()->gridLines(), view.lines) << view.id;
    }

    onDialog<COptionsDialog>([](COptionsDialog &dialog) {
        dialog.findChild<QCheckBox *>(u"line"_s)->setChecked(false);
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    commands().run(Id::Options);
    EXPECT_FALSE(frame->listPane()->listControl()->gridLines());
    commands().run(Id::ViewLog);
    EXPECT_FALSE(frame->listPane()->listControl()->gridLines());
}

TEST_F(FrameToolsTest, FindShowsTheTasksOfEveryProjectWithTheText)
{
    startFrame();
    linkProjectTree();
    QToolButton *findButton = frame->listPane()->findChild<QToolButton *>(u"modeButton3"_s);
    ASSERT_NE(findButton, nullptr);

    // Reaches the command in four ways: menu action, key, button in the list pane and direct run.
    // Each search replaces the one before, and the empty text at the end lifts the restriction.
    const struct {
        const char *name;
        std::function<void()> trigger;
        QString text;
        QList<int> shown;
    } cases[] = {
        {"menu, mixed case, text or description, inside words",
         [this] { commands().action(Id::Find)->trigger(); },
         u"gARDen"_s,
         {1, 2, 4}},
        {"Ctrl+F, description only",
         [this] { QTest::keyClick(frame->listPane()->listControl(), Qt::Key_F, Qt::ControlModifier); },
         u"BRUSH"_s,
         {3}},
        {"find button, no match", [findButton] { findButton->click(); }, u"nowhere"_s, {}},
        {"empty text: every task", [this] { commands().run(Id::Find); }, QString(), {1, 2, 3, 4, 5}},
    };
    for (const auto &c : cases) {
        // A dialog closed leaves no window active here; the keys need one.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        // Read anew for each case, because the count goes on rising; one search must add exactly
        // one rebuild.
        const int rebuilds = treeRebuilds;
        // Set back to true, or the false left by the case before would hide a dialog that did not
        // come.
        timerWorkInDialog = true;
        find(c.trigger, c.text);
        EXPECT_EQ(shownTasks(), c.shown) << c.name;
        // The text is kept in lower case, "gARDen" as "garden".
        EXPECT_EQ(mode(ListModeId::Todo).findText(), c.text.toLower()) << c.name;
        EXPECT_EQ(treeRebuilds, rebuilds + 1) << c.name << ": the tree is rebuilt";
        EXPECT_FALSE(timerWorkInDialog) << c.name;
        EXPECT_TRUE(appState().timerWork) << c.name;
    }
}

TEST_F(FrameToolsTest, CancelledFindChangesNothing)
{
    startFrame();
    CProjectTree &tree = linkProjectTree();
    // Narrows the list to project 2, so that a search carried out by mistake would show: "seeds"
    // is found in task 1, which belongs to the other project.
    ASSERT_TRUE(tree.SelectProject(2));
    const QList<int> shown = shownTasks();
    ASSERT_EQ(shown, (QList<int>{2, 3}));
    const QString filter = mode(ListModeId::Todo).filter();
    const int fills = mode(ListModeId::Todo).fills;

    find([this] { commands().run(Id::Find); }, u"seeds"_s, false);
    EXPECT_EQ(shownTasks(), shown);
    EXPECT_EQ(mode(ListModeId::Todo).filter(), filter);
    // An unchanged count shows that the list was not even reloaded with the same rows.
    EXPECT_EQ(mode(ListModeId::Todo).fills, fills);
    EXPECT_TRUE(mode(ListModeId::Todo).findText().isEmpty());
    // The load made while linking is not counted, so 0 means that the cancelled search asked for
    // no rebuild.
    EXPECT_EQ(treeRebuilds, 0);
    EXPECT_EQ(appState().currentProject, 2);
}

TEST_F(FrameToolsTest, SearchOutlivesTimedRefreshesUntilAProjectIsChosen)
{
    startFrame();
    CProjectTree &tree = linkProjectTree();
    find([this] { commands().run(Id::Find); }, u"garden"_s);
    ASSERT_EQ(shownTasks(), (QList<int>{1, 2, 4}));

    // Another program renames a found task: the timed refresh redraws it in place.
    writeFile(path, {u"UPDATE tTache SET Tache = 'Buy more seeds' WHERE ID = 1"_s});
    // The clock is moved and OnTimer called by hand, so the test does not have to wait for a real
    // timer.
    CClock::setNow(firstMoment.addSecs(6));
    frame->listPane()->OnTimer();
    // Row 0 is task 1 and column 1 its title. The new title lacks "garden" as the old one did; the
    // task is found by its description.
    EXPECT_EQ(frame->listPane()->listControl()->cellText(0, 1), u"Buy more seeds"_s);
    EXPECT_EQ(shownTasks(), (QList<int>{1, 2, 4}));
    EXPECT_EQ(mode(ListModeId::Todo).findText(), u"garden"_s);

    // Choosing a project ends the search: task 3 appears although it lacks the word, while 1 and
    // 4, of the project Home, disappear.
    ASSERT_TRUE(tree.SelectProject(2));
    EXPECT_EQ(shownTasks(), (QList<int>{2, 3})) << "the project's tasks, without the search";
    EXPECT_TRUE(mode(ListModeId::Todo).findText().isEmpty());
}

TEST_F(FrameToolsTest, UserListRefillsTheUserFilterAndReloadsTheList)
{
    // Set before the window opens, so that the filter starts on ann, the user with ID 2.
    appState().userFilter = 2;
    startFrame();
    ASSERT_EQ(userFilter()->currentText(), u"ann"_s);
    const int fills = mode(ListModeId::Todo).fills;
    onDialog<CUserListDialog>([this](CUserListDialog &list) {
        timerWorkInDialog = appState().timerWork;
        // The inner wait is set up before New is clicked, because that click does not return until
        // the user dialog is closed. After that the list dialog can be closed.
        onDialog<CUserDialog>([](CUserDialog &user) {
            QTest::keyClicks(user.findChild<QLineEdit *>(u"nicknameEdit"_s), u"bea"_s);
            QTest::keyClicks(user.findChild<QLineEdit *>(u"nameEdit"_s), u"Bea Newcomer"_s);
            user.findChild<QPushButton *>(u"okButton"_s)->click();
        });
        list.findChild<QPushButton *>(u"newButton"_s)->click();
        list.findChild<QPushButton *>(u"closeButton"_s)->click();
    });
    commands().action(Id::UserList)->trigger();

    // The names follow "All" in alphabetical order, not in the order of entry, which was me, ann,
    // bea.
    EXPECT_EQ(userFilterEntries(), (QStringList{u"All"_s, u"ann"_s, u"bea"_s, u"me"_s}));
    // Refilling the box must not lose the user chosen before.
    EXPECT_EQ(userFilter()->currentText(), u"ann"_s);
    EXPECT_GT(mode(ListModeId::Todo).fills, fills);
    EXPECT_FALSE(timerWorkInDialog);
    EXPECT_TRUE(appState().timerWork);
}

TEST_F(FrameToolsTest, AboutAndVersionCheckOpenAsDialogsOfTheWindow)
{
    startFrame();
    const struct {
        int id;
        const char *className;
        QString title;
    } cases[] = {
        {Id::About, "CAboutDlg", u"About Plenvo"_s},
        {Id::Download, "CDownloadDialog", u"Download..."_s},
    };
    for (const auto &c : cases) {
        QString shown;
        QString title;
        QWidget *parent = nullptr;
        timerWorkInDialog = true;
        // Waits for any dialog, so that a wrong one is reported by its class name instead of by a
        // timeout. The values are copied out because the dialog is looked at only while it is
        // open.
        onDialog<QDialog>([&](QDialog &dialog) {
            shown = QString::fromLatin1(dialog.metaObject()->className());
            title = dialog.windowTitle();
            parent = dialog.parentWidget();
            timerWorkInDialog = appState().timerWork;
            dialog.reject();
        });
        commands().action(c.id)->trigger();
        EXPECT_EQ(shown, QString::fromLatin1(c.className));
        EXPECT_EQ(title, c.title);
        // With the main window as its parent, the dialog stays in front of it.
        EXPECT_EQ(parent, frame.get());
        EXPECT_FALSE(timerWorkInDialog) << c.className;
        EXPECT_TRUE(appState().timerWork) << c.className;
    }
    EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_F(FrameToolsTest, HelpOpensTheUserGuidePageOfTheListShown)
{
    // The place where the program looks for an installed guide. The test copies the pages there
    // from the folder beside the programs.
    const QString guide =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(u"doc/plenvo/guide"_s);
    ASSERT_TRUE(QDir().mkpath(guide));
    for (const QString &page : QDir(binDir() + u"/guide"_s).entryList(QDir::Files))
        QFile::copy(binDir() + u"/guide/"_s + page, guide + u'/' + page);
    // Created before any help command, so that file URLs are recorded here and not passed to the
    // desktop.
    FileOpener opener;
    startFrame();

    // HelpTopics leads to the index whatever the view, while Help and ContextHelp follow the list
    // shown. Different agenda views share one page.
    const struct {
        int id;
        int view;
        const char16_t *page;
    } cases[] = {
        {Id::HelpTopics, Id::ViewTodo, u"index.html"},
        {Id::Help, Id::ViewTodo, u"tasks.html"},
        {Id::ContextHelp, Id::ViewLog, u"lists.html"},
        {Id::Help, Id::ViewAgendaWeek5, u"agenda.html"},
        {Id::Help, Id::ViewAgendaAll, u"agenda.html"},
        {Id::ContextHelp, Id::ViewPeriodicEvent, u"periodic.html"},
        {Id::HelpTopics, Id::ViewPeriodicTodo, u"index.html"},
    };
    for (const auto &c : cases) {
        commands().run(c.view);
        opener.urls.clear();
        commands().action(c.id)->trigger();
        // Ends the test if nothing was opened, because first() may not be called on an empty list.
        ASSERT_EQ(opener.urls.size(), 1) << c.id;
        EXPECT_EQ(opener.urls.first().toLocalFile(), guide + u'/' + QString::fromUtf16(c.page)) << c.id;
    }
    EXPECT_TRUE(prompt.messages.isEmpty());

    // Without a data file the guide still opens.
    frame->OpenDataFile(u"%%nofile"_s);
    opener.urls.clear();
    // The same command gave a page of its own for a list; without a file it falls back to the
    // index.
    commands().action(Id::Help)->trigger();
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_TRUE(opener.urls.first().toLocalFile().endsWith(u"/index.html"_s));

    // A guide that is not installed is reported, not opened.
    QDir(guide).removeRecursively();
    opener.urls.clear();
    commands().action(Id::HelpTopics)->trigger();
    EXPECT_TRUE(opener.urls.isEmpty());
    // Comparing the whole list also shows that the message came once and that none came before it.
    EXPECT_EQ(prompt.messages, QStringList{u"The user guide is not installed: the page index.html was not found."_s});
}

TEST_F(FrameToolsTest, DescriptionPaneShowsTheItemOfTheListShown)
{
    writeFile(path,
              {u"INSERT INTO tLogTache (ID, Tache, Description, Projet, Qui, Status) "
               "VALUES (9, 'Old task', 'Finished long ago', 1, 1, 2)"_s});
    startFrame();
    CTextEditView *description = frame->descriptionPane();
    CListMode &todo = mode(ListModeId::Todo);
    ASSERT_EQ(todo.nextClient(), &description->client());

    ASSERT_TRUE(description->client().Notify(u"3"_s));
    EXPECT_EQ(description->toPlainText(), u"a wide brush"_s);
    EXPECT_FALSE(description->isReadOnly());

    commands().run(Id::ViewLog);
    EXPECT_TRUE(description->toPlainText().isEmpty()) << "the log's first load empties the pane";
    // ID 9 exists in the log table alone, so the text also shows that the pane now reads from
    // there.
    ASSERT_TRUE(description->client().Notify(u"9"_s));
    EXPECT_EQ(description->toPlainText(), u"Finished long ago"_s);
    EXPECT_TRUE(description->isReadOnly());

    frame->OpenDataFile(u"%%nofile"_s);
    // With no file open there is no item to describe, so the whole pane is disabled.
    EXPECT_FALSE(description->isEnabled());
}

} // namespace

#include "test_frametools.moc"
