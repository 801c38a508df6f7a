// The description pane below the list pane, wired as the main window wires
// it, on a real data file: what it shows for the selected row, what it
// stores when the focus leaves it and into which item, the read-only log.
#include "../lists/testlistmode.h"
#include "lists/crowstylelistctrl.h"
#include "shell/cmainlistview.h"
#include "store/cgenrecordset.h"
#include "testdatafile.h"
#include "tools/ctexteditview.h"

#include <QLineEdit>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <array>

using namespace Qt::StringLiterals;

namespace {

/// A test list over one table of tasks that tells its next client the ID of
/// the selected row, as the lists of the program do.
class SelectingTaskMode : public TestTaskMode
{
public:
    SelectingTaskMode(const QString &name, const QString &table)
        : TestTaskMode(name)
        , m_table(table)
    {
    }

    // After the base class has handled the selection, the ID of the row goes to the next client as
    // decimal text. A hit without a row, or a list without a client, tells nothing.
    void OnRowSelected(ListHit &hit) override
    {
        TestTaskMode::OnRowSelected(hit);
        const auto *task = static_cast<const TestTaskRow *>(RowAt(hit));
        if (task && nextClient())
            nextClient()->Notify(QString::number(task->id));
    }

    QString BuildQuery(const QString &filter, int variant) override
    {
        QString sql = TestTaskMode::BuildQuery(filter, variant);
        return sql.replace(u"tTache"_s, m_table);
    }

private:
    QString m_table;
};

// Three tasks with the IDs 1 to 3 lie in tTache, so row n of the list shows task n + 1. The log
// has a single item with ID 7. The window holds the pane, the description and a line edit whose
// only job is to take the focus away.
class DescriptionPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int id = 1; id <= 3; ++id) {
            file.exec(u"INSERT INTO tTache (ID, Tache, Description, Projet, Qui, Status) "
                      "VALUES (%1, 'Task %1', 'About task %1', 1, 1, 1)"_s.arg(id));
        }
        file.exec(u"INSERT INTO tLogTache (ID, Tache, Description, Projet, Qui, Status) "
                  "VALUES (7, 'Done task', 'How it was done', 1, 1, 2)"_s);

        const std::array<QString, 5> names = {u"AGENDA_1"_s, u"TODO"_s, u"LOG"_s, u"AGENDA_ALL"_s, u"PERIODIC_TODO"_s};
        // The numbers 0 to 4 are the list modes in the order of the names above. Only the log
        // reads tLogTache; the others share tTache.
        for (int number = 0; number < 5; ++number) {
            const QString table = ListModeId(number) == ListModeId::Log ? u"tLogTache"_s : u"tTache"_s;
            pane->setMode(ListModeId(number), std::make_unique<SelectingTaskMode>(names[std::size_t(number)], table));
        }
        pane->Attach(nullptr, &description->client());
        // This connection makes the description read-only or editable as the list pane decides;
        // without it the log test would have nothing to rely on.
        QObject::connect(pane, &CMainListView::descriptionEditable, description, &CTextEditView::setEditable);
        pane->SetDatabase(&file.db);

        auto *layout = new QVBoxLayout(&window);
        elsewhere->setObjectName(u"elsewhere"_s);
        layout->addWidget(elsewhere);
        layout->addWidget(pane);
        layout->addWidget(description);
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        // The tests work through focus changes, which need an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(pane->ShowMode(ListModeId::Todo, 0));
    }

    void selectRow(int row) { pane->listControl()->selectRow(row); }

    /// Gives the pane the focus and types text at its end, key by key.
    void typeInPane(const QString &text)
    {
        description->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(description->hasFocus());
        // The focus alone does not set the cursor; without this step the text could land in front
        // of the existing one.
        description->moveCursor(QTextCursor::End);
        QTest::keyClicks(description, text);
    }

    /// Gives the pane the focus and replaces its text, as a paste over a selection does.
    void replaceInPane(const QString &text)
    {
        description->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(description->hasFocus());
        description->selectAll();
        // Inserts in one step without key events, so the text is longer than the limit at once and
        // not character by character.
        description->insertPlainText(text);
    }

    // Moving the focus to the line edit is what triggers the storing; no test calls a save
    // function.
    void leavePane()
    {
        elsewhere->setFocus(Qt::TabFocusReason);
        ASSERT_FALSE(description->hasFocus());
    }

    QString storedTask(int id) { return file.value(u"SELECT Description FROM tTache WHERE ID = %1"_s.arg(id)); }

    // Declared before the window, so it is destroyed after it: the widgets can still reach the
    // database while they go. The line edit, the pane and the description are children of the
    // window, which deletes them.
    TestDataFile file;
    QWidget window;
    QLineEdit *elsewhere = new QLineEdit(&window);
    CMainListView *pane = new CMainListView(&window);
    CTextEditView *description = new CTextEditView(&window);
};

TEST_F(DescriptionPaneTest, ShowsTheSelectedItemAndIsEmptiedByEveryReload)
{
    EXPECT_TRUE(description->toPlainText().isEmpty());
    EXPECT_TRUE(description->isReadOnly()) << "no item shown: no typing that would be lost";

    selectRow(1);
    EXPECT_EQ(description->toPlainText(), u"About task 2"_s);
    // The ID that the row passed on ends up in the condition of the query: row 1 gives ID 2.
    EXPECT_TRUE(description->shownQuery().endsWith(u"tTache.[ID] = 2"_s)) << description->shownQuery().toStdString();
    EXPECT_FALSE(description->isReadOnly());

    selectRow(2);
    EXPECT_EQ(description->toPlainText(), u"About task 3"_s);

    // A forced refresh reloads the list: no row is selected afterwards.
    pane->RefreshCurrent();
    // After the reload the description must forget its item completely, text and query alike, and
    // refuse typing until a row is chosen again.
    EXPECT_TRUE(description->toPlainText().isEmpty());
    EXPECT_TRUE(description->shownQuery().isEmpty());
    EXPECT_TRUE(description->isReadOnly());
    EXPECT_EQ(file.error.code(), 0);
}

TEST_F(DescriptionPaneTest, LeavingThePaneStoresTheTextCutTo250Characters)
{
    const QString astral = QString::fromUtf8("\xF0\x9F\x93\x85"); // two UTF-16 units
    // The limit counts UTF-16 units. In the last case 249 letters are followed by a character of
    // two units, numbers 250 and 251; a cut after 250 would keep half of it, so the whole
    // character is dropped and 249 units are stored.
    const struct {
        const char *name;
        QString typed;
        QString stored;
    } cases[] = {
        {"short text", u"Call the plumber"_s, u"Call the plumber"_s},
        {"300 characters", QString(300, u'x'), QString(250, u'x')},
        {"exactly 250", QString(250, u'y'), QString(250, u'y')},
        {"several lines", u"first\nsecond"_s, u"first\nsecond"_s},
        {"emptied", QString(), QString()},
        {"a character across the limit is not split", QString(249, u'z') + astral + u"tail"_s, QString(249, u'z')},
    };
    for (const auto &c : cases) {
        selectRow(0);
        replaceInPane(c.typed);
        leavePane();
        EXPECT_EQ(storedTask(1), c.stored) << c.name;
        EXPECT_EQ(description->toPlainText(), c.stored) << c.name << ": the pane shows what was stored";
        // The neighbouring task must keep its text whatever is stored for the first one.
        EXPECT_EQ(storedTask(2), u"About task 2"_s) << c.name;
        // Moves to another row, so that choosing row 0 in the next round is a real change and
        // loads the stored text anew.
        selectRow(1);
    }

    // Typed key by key, beyond the limit.
    selectRow(2);
    typeInPane(QString(260, u'k'));
    leavePane();
    // "About task 3" has 12 characters. With 260 typed ones the text reaches 272, and the cut to
    // 250 leaves room for 238 of them.
    EXPECT_EQ(storedTask(3), u"About task 3"_s + QString(250 - 12, u'k'));
    EXPECT_EQ(description->toPlainText().size(), 250);
    EXPECT_EQ(file.error.code(), 0);
}

TEST_F(DescriptionPaneTest, TextGoesIntoTheItemItWasTypedIn)
{
    // The focus leaves first, then another row is chosen.
    selectRow(0);
    typeInPane(u" today"_s);
    leavePane();
    selectRow(1);
    EXPECT_EQ(storedTask(1), u"About task 1 today"_s);
    EXPECT_EQ(storedTask(2), u"About task 2"_s);
    EXPECT_EQ(description->toPlainText(), u"About task 2"_s);

    // Another row is chosen while the pane still has the focus.
    typeInPane(u" soon"_s);
    // No focus change comes first here: the change of row itself has to store the text under the
    // old ID before the new description is loaded.
    selectRow(2);
    EXPECT_EQ(storedTask(2), u"About task 2 soon"_s);
    EXPECT_EQ(storedTask(3), u"About task 3"_s);
    EXPECT_EQ(description->toPlainText(), u"About task 3"_s);
    leavePane();
    EXPECT_EQ(storedTask(3), u"About task 3"_s) << "an untouched description is not written";

    // The list reloads under the pane while the user types.
    selectRow(2);
    typeInPane(u" later"_s);
    // Reloading clears the selection, so the typed text must be written before the description is
    // emptied.
    pane->RefreshCurrent();
    EXPECT_EQ(storedTask(3), u"About task 3 later"_s);
    EXPECT_TRUE(description->toPlainText().isEmpty());
    // Leaving the emptied description must not write its blank text into a task; the two checks
    // below look at the others.
    leavePane();
    EXPECT_EQ(storedTask(1), u"About task 1 today"_s);
    EXPECT_EQ(storedTask(2), u"About task 2 soon"_s);
    EXPECT_EQ(file.error.code(), 0);
}

TEST_F(DescriptionPaneTest, NothingIsStoredForAnItemThatIsGone)
{
    selectRow(1);
    typeInPane(u" and more"_s);
    // The row vanishes behind the list while typed text is still waiting to be stored.
    file.exec(u"DELETE FROM tTache WHERE ID = 2"_s);
    leavePane();
    // Three tasks less one leaves two: storing must not insert the deleted task again, and the
    // next check makes sure the text did not end up in another row.
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 2);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache WHERE Description LIKE '*and more*'"_s), 0);
    EXPECT_EQ(file.error.code(), 0);
}

TEST_F(DescriptionPaneTest, LogDescriptionIsShownButCannotBeEdited)
{
    ASSERT_TRUE(pane->ShowMode(ListModeId::Log, 0));
    // Changing the mode also changes the table from which the description is read.
    EXPECT_TRUE(description->client().queryFormat().contains(u"FROM tLogTache"_s));
    selectRow(0);
    EXPECT_EQ(description->toPlainText(), u"How it was done"_s);
    EXPECT_TRUE(description->isReadOnly());

    // Typing and deleting a selection are separate ways to change a text; both must have no effect
    // on the display or the file.
    typeInPane(u"changed"_s);
    description->selectAll();
    QTest::keyClick(description, Qt::Key_Delete);
    leavePane();
    EXPECT_EQ(description->toPlainText(), u"How it was done"_s);
    EXPECT_EQ(file.value(u"SELECT Description FROM tLogTache WHERE ID = 7"_s), u"How it was done"_s);

    // Back in the todo list the pane takes typing again.
    ASSERT_TRUE(pane->ShowMode(ListModeId::Todo, 0));
    selectRow(0);
    EXPECT_FALSE(description->isReadOnly());
    typeInPane(u"!"_s);
    leavePane();
    EXPECT_EQ(storedTask(1), u"About task 1!"_s);
}

TEST_F(DescriptionPaneTest, ClosingTheWindowKeepsWhatWasTyped)
{
    selectRow(0);
    typeInPane(u" before closing"_s);
    // The focus is still in the description, and the test does not move it; closing alone has to
    // store the text.
    window.close();
    EXPECT_EQ(storedTask(1), u"About task 1 before closing"_s);
}

TEST_F(DescriptionPaneTest, AnotherDataFileGetsNothingOfTheItemShownBefore)
{
    // The second file has a task with the same ID 1 as the item shown, so a late write of the
    // typed text would hit it and be noticed.
    TestDataFile other(u"other.plv"_s);
    other.exec(u"INSERT INTO tTache (ID, Tache, Description, Projet, Qui, Status) "
               "VALUES (1, 'Other task', 'Other description', 1, 1, 1)"_s);
    selectRow(0);
    typeInPane(u" typed"_s);
    // Switches the file with unsaved text in the description. Text and query must be gone
    // afterwards, so that losing the focus has nothing left to write.
    pane->SetDatabase(&other.db);
    EXPECT_TRUE(description->toPlainText().isEmpty());
    EXPECT_TRUE(description->shownQuery().isEmpty());
    leavePane();
    EXPECT_EQ(other.value(u"SELECT Description FROM tTache WHERE ID = 1"_s), u"Other description"_s);
}

} // namespace
