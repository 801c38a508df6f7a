// The todo list after another data file is opened in the main window: what
// it shows comes from the new file alone.
#include "appstate/cappstate.h"
#include "lists/cmaintreeview.h"
#include "lists/cprojecttree.h"
#include "lists/crowstylelistctrl.h"
#include "qstringprinter.h"
#include "scriptedprompt.h"
#include "shell/cmainframe.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "store/cdatafile.h"
#include "core/csettings.h"
#include "testdatafile.h"
#include "todo/ctodomode.h"

#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the real main window on two small data files. Project IDs are the same in both, so a
// selection carried over from the first file would pick a project of the second and be noticed.
class OpenAnotherFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::setNow(QDateTime(QDate(2001, 3, 5), QTime(9, 0)));
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        // Set before the window is made, so that its messages are recorded here and do not wait
        // for an answer.
        appState().prompt = &prompt;
        fill(first, {u"Alpha"_s, u"Alpha two"_s});
        fill(second, {u"Beta"_s, u"Gamma"_s});
    }
    void TearDown() override
    {
        // The window goes first, so that whatever it may save while closing is cleared with the
        // rest of the settings.
        frame.reset();
        CClock::setNow(QDateTime());
        QSettings(CSettings::organisation(), CSettings::application()).clear();
    }

    /// Top projects 1, 2, ... with one task each, named after its project.
    static void fill(TestDataFile &file, const QStringList &projects)
    {
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Ann', 'AN')"_s);
        for (int id = 1; id <= projects.size(); ++id) {
            const QString name = CGenDatabase::quote(projects[id - 1]);
            file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (%1, %2, 1, 0)"_s.arg(id).arg(name));
            // The ID fills three places: task, project and top project. SQL joins the quoted name
            // to ' task', so project 'Beta' gets 'Beta task'.
            file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Projet, UpProjet, Importance, Qui, Status, Quand) "
                      "VALUES (%1, 1, %2 || ' task', %1, %1, 2, 1, 1, '')"_s.arg(id)
                          .arg(name));
        }
    }

    QStringList shownTasks() const
    {
        const CRowStyleListCtrl &list = *frame->listPane()->listControl();
        QStringList texts;
        for (int row = 0; row < list.rowCount(); ++row)
            texts.append(list.cellText(row, CTodoMode::TaskColumn));
        // Sorted, so the tests depend on which tasks are shown and not on the list's own order.
        texts.sort();
        return texts;
    }
    QString projectLine() const { return frame->listPane()->findChild<QLineEdit *>(u"projectLine"_s)->text(); }

    TestDataFile first{u"first.plv"_s};
    TestDataFile second{u"second.plv"_s};
    ScriptedPrompt prompt;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(OpenAnotherFileTest, TheTodoListShowsAllTasksOfTheNewFileAndNoProjectOfTheOldOne)
{
    // Remembered before the window exists, so that it opens this file by itself when it starts.
    CDataFile::rememberFile(first.path());
    frame = std::make_unique<CMainFrame>();
    frame->show();
    (void)QTest::qWaitFor([&] { return !frame->timer(CMainFrame::StartupTimer).isActive(); }, 3000);
    ASSERT_TRUE(appState().fileOpen);
    CProjectTree &tree = *frame->treePane()->tree();
    // Narrows the list to one project. Project 2 of the second file is Gamma, so a filter left in
    // place would later hide 'Beta task'.
    ASSERT_TRUE(tree.SelectProject(2));
    ASSERT_EQ(shownTasks(), QStringList{u"Alpha two task"_s});
    ASSERT_EQ(projectLine(), u"Alpha two"_s);

    ASSERT_TRUE(frame->OpenDataFile(second.path()));

    EXPECT_EQ(frame->listPane()->currentModeId(), ListModeId::Todo);
    // The tree, the list and the project line each have to let go of the old project, so all three
    // are checked.
    EXPECT_TRUE(tree.selectedItems().isEmpty());
    EXPECT_EQ(shownTasks(), (QStringList{u"Beta task"_s, u"Gamma task"_s}));
    EXPECT_EQ(projectLine(), u"All"_s);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'|').toStdString();
}

} // namespace
