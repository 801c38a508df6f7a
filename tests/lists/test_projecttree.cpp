// The project tree on real data files: building it with sub-projects in any
// order, path texts, project filters, the selection and the todo list it
// drives, adding, renaming and removing projects, and its popup menu.
#include "../todo/todofixture.h"
#include "appstate/cappstate.h"
#include "lists/crowstylelistctrl.h"
#include "qstringprinter.h"
#include "todo/ctodomode.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The tree as text: "Top(Sub(SubSub),Sub2),Top2".
QString treeText(const QTreeWidgetItem *item)
{
    // The item's own text is left out, so the invisible root gives just the top projects. Children
    // come in shown order, which lets a test check sorting and nesting in one comparison.
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem *child = item->child(i);
        if (!child)
            continue;
        // A child with children of its own adds its branch in brackets; a leaf adds nothing. Top
        // holding Sub and Sub2 reads "Top(Sub,Sub2)", and an empty tree reads as an empty string.
        children.append(child->text(0) + (child->childCount() ? u'(' + treeText(child) + u')' : QString()));
    }
    return children.join(u',');
}

// Helpers that look at the project tree from two sides: the items it shows and the rows stored in
// the data file. Most checks compare the two, because a change has to reach both.
class ProjectTreeTest : public TodoFixture
{
protected:
    QString shownTree() const { return treeText(tree.invisibleRootItem()); }
    QTreeWidgetItem *itemOf(int project) const
    {
        // The iterator takes only a non-const tree, hence the cast; nothing is changed through it.
        // It walks the whole tree depth first, so sub-projects in collapsed branches are found
        // too. A project that isn't shown gives null.
        QTreeWidgetItemIterator it(const_cast<CProjectTree *>(&tree));
        for (; *it; ++it) {
            // The project ID is kept as user data of column 0. An item without such data would
            // read as 0, so 0 is no use as an ID to look for.
            if ((*it)->data(0, Qt::UserRole).toInt() == project)
                return *it;
        }
        return nullptr;
    }
    // The label editor open now; closed ones may linger until deleted.
    QLineEdit *labelEditor() const
    {
        // A widget counts as visible only when its parents are shown as well, so a test has to
        // call tree.show() before it can expect an editor here.
        for (QLineEdit *editor : tree.findChildren<QLineEdit *>(u"projectNameEditor"_s)) {
            if (editor->isVisible())
                return editor;
        }
        return nullptr;
    }
    int projectCount() { return file.intValue(u"SELECT COUNT(*) FROM tProjet"_s); }
    int taskCount() { return file.intValue(u"SELECT COUNT(*) FROM tTache"_s); }
};

// One table content and the tree expected from it. Parents are given by row position, because the
// real IDs are known only when the case runs.
struct BuildCase {
    const char *name;
    // Rows of tProjet in the order they are inserted: name and the index
    // (1-based) of the parent row, 0 for a top project, negative for an ID
    // that no row has.
    std::vector<std::pair<QString, int>> rows;
    // The expected tree in the notation of treeText; empty when no project may appear.
    QString shown;
};

TEST_F(ProjectTreeTest, BuildsTheTreeWhateverOrderTheRowsComeIn)
{
    const BuildCase cases[] = {
        {"empty table", {}, QString()},
        {"sub-project read before its parent",
         {{u"Work"_s, 0}, {u"Zeta"_s, 1}, {u"Alpha"_s, 2}},
         u"Work(Zeta(Alpha))"_s},
        {"siblings in name order, without regard to case",
         {{u"Home"_s, 0}, {u"b"_s, 1}, {u"A"_s, 1}, {u"c"_s, 1}, {u"Garden"_s, 0}},
         u"Garden,Home(A,b,c)"_s},
        {"orphans and a loop of parents are never shown",
         {{u"Home"_s, 0},
          {u"Lost"_s, -999},
          {u"Kitchen"_s, 1},
          {u"Loop one"_s, 5},
          {u"Loop two"_s, 4},
          {u"Under lost"_s, 2}},
         u"Home(Kitchen)"_s},
    };
    for (const BuildCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting the rows leaves the counter in sqlite_sequence alone, so IDs go on rising from
        // case to case. That is why parents are worked out from the counter and not from 1.
        file.exec(u"DELETE FROM tProjet"_s);
        std::vector<int> ids;
        // IDs of the rows to come are known ahead: the table only grows.
        const int nextId = file.intValue(u"SELECT seq FROM sqlite_sequence WHERE name = 'tProjet'"_s) + 1;
        for (const auto &[name, parent] : c.rows) {
            // With nextId 10, parent 2 becomes 11, the ID of the second row, even if that row is
            // not inserted yet. Parent -999 becomes the ID 999, which has no row, and 0 stays 0
            // for a top project.
            const int parentId = parent > 0 ? nextId + parent - 1 : parent < 0 ? -parent : 0;
            ids.push_back(addProject(name, parentId));
        }
        // The rows are written behind the tree's back, so it shows them only after this load.
        ASSERT_TRUE(tree.LoadWithFilter(QString()));
        EXPECT_EQ(shownTree(), c.shown);
    }
}

// The tree's own current project and the one in the application state are two separate values. A
// rebuild resets the latter to 0 and clears the selection, while the tree remembers its project by
// ID.
TEST_F(ProjectTreeTest, RebuildLeavesNothingSelectedAndKeepsTheTreesCurrentProject)
{
    const int garden = addProject(u"Garden"_s);
    const int house = addProject(u"House"_s);
    const int kitchen = addProject(u"Kitchen"_s, house);

    ASSERT_TRUE(tree.LoadWithFilter(QString()));
    // Without a current project the first top project in name order becomes it.
    EXPECT_EQ(tree.currentProject(), garden);
    EXPECT_EQ(tree.currentTopProject(), garden);
    EXPECT_EQ(appState().currentProject, 0);

    // Selecting brings both values together: the application state now holds Kitchen as the
    // current project and House as its parent.
    ASSERT_TRUE(tree.SelectProject(kitchen));
    EXPECT_EQ(appState().currentProject, kitchen);
    EXPECT_EQ(appState().currentParentProject, house);
    EXPECT_EQ(tree.TopProjectOf(kitchen), house);
    EXPECT_EQ(tree.ProjectName(kitchen), u"Kitchen"_s);

    // Kitchen is still in the table, so the tree keeps it as current after this second build,
    // instead of falling back to Garden as the first build did.
    ASSERT_TRUE(tree.LoadWithFilter(QString()));
    EXPECT_EQ(appState().currentProject, 0);
    EXPECT_EQ(appState().currentParentProject, 0);
    EXPECT_EQ(tree.currentProject(), kitchen);
    EXPECT_EQ(tree.currentTopProject(), house);
    EXPECT_EQ(tree.selectedItems().size(), 0);

    // An ID without a project is answered with false, an empty text or 0 and needs no check by the
    // caller beforehand.
    EXPECT_FALSE(tree.SelectProject(999));
    EXPECT_EQ(tree.ProjectName(999), QString());
    EXPECT_EQ(tree.TopProjectOf(999), 0);
    EXPECT_EQ(tree.PathText(999), QString());
}

TEST_F(ProjectTreeTest, LongPathsShowTheirEnd)
{
    // The lengths matter here. "Company\Development department" has 30 characters and fits into
    // 50. With "\Release planning 2001" it has 52, so the front is dropped up to a "\" and "..."
    // put before the rest, which makes 48.
    const int company = addProject(u"Company"_s);
    const int development = addProject(u"Development department"_s, company);
    const int release = addProject(u"Release planning 2001"_s, development);
    const int week = addProject(u"Week 12"_s, release);
    const int a = addProject(u"A"_s);
    // "A\" and 50 times x make 52 characters. The cut falls inside the name, so 3 dots and 47
    // characters remain, exactly the limit of 50.
    const int fifty = addProject(QString(50, u'x'), a);
    ASSERT_TRUE(tree.LoadWithFilter(QString()));

    const struct {
        int project;
        QString path;
    } cases[] = {
        {development, u"Company\\Development department"_s},
        {release, u"...\\Development department\\Release planning 2001"_s},
        {week, u"...\\Release planning 2001\\Week 12"_s},
        // No "\" near the end: the last 47 characters.
        {fifty, u"..."_s + QString(47, u'x')},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tree.PathText(c.project), c.path);
        EXPECT_LE(tree.PathText(c.project).size(), 50);
    }

    // The todo list's header shows the path of the selected project.
    addUser(u"Ann"_s, u"AS"_s);
    showTodo();
    ASSERT_TRUE(tree.SelectProject(week));
    EXPECT_EQ(projectLine(), u"...\\Release planning 2001\\Week 12"_s);
}

TEST_F(ProjectTreeTest, ProjectFilterCoversTheBranch)
{
    // Three levels show that the filter goes down the whole branch and not just to direct
    // children. "Other" has to stay out of it.
    const int top = addProject(u"Top"_s);
    const int sub = addProject(u"Sub"_s, top);
    const int subSub = addProject(u"SubSub"_s, sub);
    addProject(u"Other"_s);
    ASSERT_TRUE(tree.LoadWithFilter(QString()));

    // The %d stands for a project ID. The format is repeated for each project of the branch,
    // parent first, and the parts are joined with OR.
    const QString format = u"tTache.Projet = %d"_s;
    EXPECT_EQ(tree.ProjectFilter(format, top, false),
              u"tTache.Projet = %1 OR tTache.Projet = %2 OR tTache.Projet = %3"_s.arg(top).arg(sub).arg(subSub));
    // With true as the last argument the sub-projects are left out. The leaf below gives the same
    // short form even with false, since there is nothing beneath it.
    EXPECT_EQ(tree.ProjectFilter(format, top, true), u"tTache.Projet = %1"_s.arg(top));
    EXPECT_EQ(tree.ProjectFilter(format, subSub, false), u"tTache.Projet = %1"_s.arg(subSub));
}

TEST_F(ProjectTreeTest, AllSubDecidesWhetherSubProjectsTasksShow)
{
    addUser(u"Ann"_s, u"AS"_s);
    const int top = addProject(u"Top"_s);
    const int sub = addProject(u"Sub"_s, top);
    addTask({.text = u"In top"_s, .project = top});
    addTask({.text = u"In sub"_s, .project = sub});
    showTodo();

    // The first two cases select the same project with a different option, so the list has to be
    // filtered again even though the selection doesn't move. The third shows that a sub-project
    // never brings in its parent's tasks.
    const struct {
        int allSub;
        int selected;
        QStringList shown;
    } cases[] = {
        {1, top, {u"In sub"_s, u"In top"_s}},
        {0, top, {u"In top"_s}},
        {1, sub, {u"In sub"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.allSub);
        // The option must be set before the project is selected, because selecting is what fills
        // the list here.
        appState().options.allSub = c.allSub;
        ASSERT_TRUE(tree.SelectProject(c.selected));
        QStringList shown = column(CTodoMode::TaskColumn);
        // The order of the list is not the point, so the texts are sorted; the expected lists
        // above have to be in alphabetical order for that reason.
        shown.sort();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(projectLine(), tree.PathText(c.selected));
    }
}

// The steps build on each other: the project added first becomes the parent of the second, and
// later edits start from the names that earlier ones stored. Moving a block changes what the
// following ones find.
TEST_F(ProjectTreeTest, NewProjectsAreNamedByLabelEditing)
{
    ASSERT_TRUE(tree.LoadWithFilter(QString()));
    // The label editor counts as open only if it is visible, which needs a shown tree.
    tree.show();
    // An empty table: no current project, so no sub-project either.
    tree.AddProject(false, QString());
    EXPECT_EQ(projectCount(), 0);

    // An empty name means that the user is to type one: the row is stored at once as "New project"
    // and its label opens for editing.
    tree.AddProject(true, QString());
    ASSERT_EQ(projectCount(), 1);
    // IDs only grow, so the highest one belongs to the row just added.
    const int id = file.intValue(u"SELECT MAX(ID) FROM tProjet"_s);
    EXPECT_EQ(file.value(u"SELECT Nom FROM tProjet"_s), u"New project"_s);
    EXPECT_EQ(appState().currentProject, id);
    EXPECT_NE(labelEditor(), nullptr);

    QLineEdit *editor = labelEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), u"New project"_s);
    // Selecting the text first makes the keys replace "New project" instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, u"Holidays"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(file.value(u"SELECT Nom FROM tProjet WHERE ID = %1"_s.arg(id)), u"Holidays"_s);
    EXPECT_EQ(itemOf(id)->text(0), u"Holidays"_s);

    // A sub-project of the current project, shown under it and selected.
    tree.AddProject(false, u"Tickets"_s);
    const int sub = file.intValue(u"SELECT MAX(ID) FROM tProjet"_s);
    // The new row hangs below the project that was current at the time of the call, here Holidays.
    EXPECT_EQ(file.intValue(u"SELECT UpProjet FROM tProjet WHERE ID = %1"_s.arg(sub)), id);
    EXPECT_EQ(shownTree(), u"Holidays(Tickets)"_s);
    EXPECT_EQ(appState().currentProject, sub);
    EXPECT_EQ(appState().currentParentProject, id);
    EXPECT_EQ(tree.PathText(sub), u"Holidays\\Tickets"_s);
    // A name given by the caller is final, so no label editor opens.
    EXPECT_EQ(labelEditor(), nullptr);

    // A label left by clicking another project names the edited one; an
    // emptied label keeps the name.
    const struct {
        QString typed;
        QString stored;
    } edits[] = {{u"Flights"_s, u"Flights"_s}, {QString(), u"Flights"_s}};
    // The second edit relies on the first: an emptied label has to leave "Flights", the name
    // stored one round earlier.
    for (const auto &edit : edits) {
        ASSERT_TRUE(tree.SelectProject(sub));
        tree.editItem(itemOf(sub));
        QLineEdit *subEditor = labelEditor();
        ASSERT_NE(subEditor, nullptr);
        subEditor->setText(edit.typed);
        // No Return key is sent. Moving the selection to another project is what ends the editing
        // and stores the text.
        ASSERT_TRUE(tree.SelectProject(id));
        QCoreApplication::processEvents();
        EXPECT_EQ(file.value(u"SELECT Nom FROM tProjet WHERE ID = %1"_s.arg(sub)), edit.stored);
        EXPECT_EQ(itemOf(sub)->text(0), edit.stored);
    }

    // A build while a label is edited keeps what was typed; what was added
    // is read back.
    tree.editItem(itemOf(id));
    ASSERT_NE(labelEditor(), nullptr);
    labelEditor()->setText(u"Summer"_s);
    // The typed text has to be stored before the rows are read. Otherwise the rebuild would bring
    // back "Holidays" and the input would be lost.
    ASSERT_TRUE(tree.LoadWithFilter(QString()));
    EXPECT_EQ(shownTree(), u"Summer(Flights)"_s);
    EXPECT_EQ(file.value(u"SELECT Nom FROM tProjet WHERE ID = %1"_s.arg(id)), u"Summer"_s);
}

TEST_F(ProjectTreeTest, RenamingCutsTheNameAndRebuildsThePathsBelow)
{
    const int top = addProject(u"Top"_s);
    const int sub = addProject(u"Sub"_s, top);
    const int subSub = addProject(u"SubSub"_s, sub);
    ASSERT_TRUE(tree.LoadWithFilter(QString()));
    ASSERT_TRUE(tree.SelectProject(sub));

    // 18 characters and 42 times n make 60, which is 10 more than a project name may have.
    const QString sixty = u"Sixty characters: "_s + QString(42, u'n');
    ASSERT_EQ(sixty.size(), 60);
    // The cut has to show up in three places: the stored row, the item's text and the name the
    // tree returns for the ID.
    ASSERT_TRUE(tree.RenameCurrent(sixty));
    const QString fifty = sixty.left(50);
    EXPECT_EQ(file.value(u"SELECT Nom FROM tProjet WHERE ID = %1"_s.arg(sub)), fifty);
    EXPECT_EQ(itemOf(sub)->text(0), fifty);
    EXPECT_EQ(tree.ProjectName(sub), fifty);
    // Each path is built from its parent's shortened one.
    EXPECT_EQ(tree.PathText(sub), u"..."_s + QString(u"Top\\"_s + fifty).mid(7));
    // The parent's path is already 50 characters long and has no "\" in it. "\SubSub" makes it 57,
    // and the only "\" left to cut at is the one before SubSub, so nothing of the parent remains.
    EXPECT_EQ(tree.PathText(subSub), u"...\\SubSub"_s);

    // An added top project's name is cut the same way.
    tree.AddProject(true, sixty);
    EXPECT_EQ(file.value(u"SELECT Nom FROM tProjet WHERE ID = (SELECT MAX(ID) FROM tProjet)"_s), fifty);
}

// Spaces at the ends, double spaces and a tab are part of the name and are not tidied up. Only a
// label made up of blanks is refused, and it then leaves the name stored by the case before, so
// the order of the cases counts.
TEST_F(ProjectTreeTest, LabelEditingStoresTheNameAsTyped)
{
    const int top = addProject(u"Top"_s);
    ASSERT_TRUE(tree.LoadWithFilter(QString()));
    tree.show();
    const struct {
        QString typed;
        QString stored;
    } cases[] = {
        {u"  Two  spaces  "_s, u"  Two  spaces  "_s},
        {u"Tab\tinside"_s, u"Tab\tinside"_s},
        {u"   "_s, u"Tab\tinside"_s}, // a blank label keeps the name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ASSERT_TRUE(tree.SelectProject(top));
        tree.editItem(itemOf(top));
        ASSERT_NE(labelEditor(), nullptr);
        labelEditor()->setText(c.typed);
        QTest::keyClick(labelEditor(), Qt::Key_Return);
        // Pending events are handled before the checks, so that anything the closing editor has
        // queued is done by then.
        QCoreApplication::processEvents();
        EXPECT_EQ(file.value(u"SELECT Nom FROM tProjet WHERE ID = %1"_s.arg(top)), c.stored);
        EXPECT_EQ(itemOf(top)->text(0), c.stored);
    }
}

TEST_F(ProjectTreeTest, TheHeadersProjectLineFollowsRenames)
{
    const int top = addProject(u"Top"_s);
    ASSERT_TRUE(tree.LoadWithFilter(QString()));
    pane.show();
    tree.show();
    showTodo();
    ASSERT_TRUE(tree.SelectProject(top));
    ASSERT_EQ(projectLine(), u"Top"_s);

    // This rename involves no label editor; the steps after it go through the editor. The header
    // has to follow on both ways.
    ASSERT_TRUE(tree.RenameCurrent(u"Top two"_s));
    EXPECT_EQ(projectLine(), u"Top two"_s);

    // A failed ASSERT leaves just this lambda and not the test, so the header checks after each
    // call still run and fail on their own.
    const auto typeLabel = [&](const QString &name) {
        ASSERT_NE(labelEditor(), nullptr);
        labelEditor()->setText(name);
        QTest::keyClick(labelEditor(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    tree.AddProject(true, QString());
    typeLabel(u"Holidays"_s);
    EXPECT_EQ(projectLine(), u"Holidays"_s);

    // Holidays is current after its label was typed, so the new project goes below it and the
    // header shows both names.
    tree.AddProject(false, QString());
    typeLabel(u"Flights"_s);
    EXPECT_EQ(projectLine(), u"Holidays\\Flights"_s);

    // F2 on the current project.
    QTest::keyClick(&tree, Qt::Key_F2);
    // This works only if F2 has opened the label of Flights, since typeLabel expects an editor to
    // be there already.
    typeLabel(u"Trains"_s);
    EXPECT_EQ(projectLine(), u"Holidays\\Trains"_s);
}

TEST_F(ProjectTreeTest, PopupMenuOffersTheNewEntries)
{
    const int top = addProject(u"Top"_s);
    addProject(u"Other"_s);
    ASSERT_TRUE(tree.LoadWithFilter(QString()));
    tree.resize(300, 200);
    tree.show();
    // The item's rectangle is used as a click position below, so the window has to be on screen
    // and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));

    QStringList entries;
    // The entries are checked right after sendEvent, so this timer must fire while that call is
    // still busy with the open menu. It has to be started beforehand, as no test code runs in
    // between.
    QTimer::singleShot(50, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Without a menu only the lambda ends; entries then stays empty and the comparison below
        // fails.
        ASSERT_NE(menu, nullptr);
        for (const QAction *action : menu->actions())
            entries.append(action->isSeparator() ? u"-"_s : action->text());
        // The entry is found by its object name, not its text. Triggering an action from code
        // doesn't close the menu, so close() has to follow to let the blocked call return.
        menu->findChild<QAction *>(u"command32773"_s)->trigger();
        menu->close();
    });
    const QPoint onTop = tree.visualItemRect(itemOf(top)).center();
    // The event carries the position twice, within the viewport and on the screen. It goes to the
    // viewport, because item rectangles are measured there.
    QContextMenuEvent click(QContextMenuEvent::Mouse, onTop, tree.viewport()->mapToGlobal(onTop));
    QApplication::sendEvent(tree.viewport(), &click);

    // The text after the tab in each entry is its shortcut, and separators are written as "-", so
    // both the order and the grouping of the entries are checked.
    EXPECT_EQ(entries,
              (QStringList{u"&File...\tCtrl+N"_s, u"-"_s, u"&Project...\tCtrl+R"_s, u"&Sub-project...\tCtrl+S"_s,
                           u"-"_s, u"&Task...\tCtrl+T"_s, u"-"_s, u"&Event\tCtrl+E"_s, u"-"_s,
                           u"Pe&riodic event...\tCtrl+Q"_s}));
    // The clicked project was selected and got the new sub-project.
    EXPECT_EQ(shownTree(), u"Other,Top(New project)"_s);
    EXPECT_EQ(file.intValue(u"SELECT UpProjet FROM tProjet WHERE Nom = 'New project'"_s), top);
}

// Adds two users and a chain of three projects, Top, Sub and SubSub. The middle one gets removed,
// so there is both a branch below it to go and a parent above it to stay.
class ProjectRemovalTest : public ProjectTreeTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the rows added next go into its data file.
        ProjectTreeTest::SetUp();
        ann = addUser(u"Ann"_s, u"AS"_s);
        bob = addUser(u"Bob"_s, u"BO"_s);
        top = addProject(u"Top"_s);
        sub = addProject(u"Sub"_s, top);
        subSub = addProject(u"SubSub"_s, sub);
        showTodo();
    }

    int ann = 0;
    int bob = 0;
    int top = 0;
    int sub = 0;
    int subSub = 0;
};

TEST_F(ProjectRemovalTest, RefusedWhileThePeriodicTodosOrTasksRemain)
{
    const QString periodic = u"The project contents periodic todos and cannot be removed!"_s;
    const QString notEmpty = u"The project is not empty and cannot be removed!"_s;
    // Each item left behind belongs to SubSub while Sub is the one to be removed, so contents
    // further down must be found as well. The task's status makes no difference to the message.
    const struct {
        const char *name;
        int taskStatus; // 0: no task
        bool periodicTodo;
        QString message;
    } cases[] = {
        {"a periodic todo below", 0, true, periodic},
        {"a done task of another user", 2, false, notEmpty},
        {"an open task of another user", 1, false, notEmpty},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied, so that each case has exactly one reason for the refusal.
        file.exec(u"DELETE FROM tTache"_s);
        file.exec(u"DELETE FROM tPeriodique"_s);
        if (c.taskStatus)
            addTask({.text = u"Left"_s, .project = subSub, .status = c.taskStatus, .user = bob});
        if (c.periodicTodo)
            file.exec(u"INSERT INTO tPeriodique (Type, ProjetID, Prio, Tache, Qui, Periodicite) "
                      "VALUES (0, %1, 2, 'Weekly', %2, 1)"_s.arg(subSub)
                          .arg(ann));
        // The list shows only Ann's tasks; Bob's still keep the project.
        appState().userFilter = ann;
        ASSERT_TRUE(tree.SelectProject(sub));
        // The prompt collects its texts, so those of the case before have to go before a new call
        // is judged.
        prompt.messages.clear();
        prompt.questions.clear();

        tree.RemoveCurrent();
        EXPECT_EQ(prompt.messages, QStringList{c.message});
        // The refusal comes before any question, so the user never confirms something that then
        // doesn't happen.
        EXPECT_TRUE(prompt.questions.isEmpty());
        EXPECT_EQ(projectCount(), 3);
        EXPECT_EQ(todo().extraCondition(), QString());
    }
}

TEST_F(ProjectRemovalTest, MarkedTasksGoFirstThenTheProjects)
{
    const QString marked = u"The tasks in the list are going to be deleted. Do you want to continue?"_s;
    const QString removeProject = u"You are going to delete some project. Do you want to continue?"_s;
    // The order is fixed: the last case really removes Sub, which the others still have to select.
    // In the second one the tasks are gone although the projects stay, so a No to the later
    // question doesn't undo the first step.
    const struct {
        const char *name;
        QList<bool> answers;
        QStringList questions;
        int projectsLeft;
        int tasksLeft;
    } cases[] = {
        {"No to the marked tasks", {false}, {marked}, 3, 2},
        {"No to the projects", {true, false}, {marked, removeProject}, 3, 0},
        {"Yes to both", {true, true}, {marked, removeProject}, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        file.exec(u"DELETE FROM tTache"_s);
        addTask({.text = u"Marked"_s, .project = sub, .status = 3});
        // This task belongs to another user and to the project below, and it has to be deleted all
        // the same.
        addTask({.text = u"Marked too"_s, .project = subSub, .status = 3, .user = bob});
        ASSERT_TRUE(tree.SelectProject(sub));
        prompt.answers = c.answers;
        prompt.questions.clear();

        tree.RemoveCurrent();
        EXPECT_EQ(prompt.questions, c.questions);
        EXPECT_TRUE(prompt.messages.isEmpty());
        // Yes to both takes Sub together with SubSub, which leaves 1 of 3 projects.
        EXPECT_EQ(projectCount(), c.projectsLeft);
        EXPECT_EQ(taskCount(), c.tasksLeft);
    }
    // The parent of the removed project is selected afterwards.
    EXPECT_EQ(shownTree(), u"Top"_s);
    EXPECT_EQ(appState().currentProject, top);
    // value(0) gives null for an empty selection, so a missing selection fails the check instead
    // of reading past the end.
    EXPECT_EQ(tree.selectedItems().value(0), itemOf(top));

    // A top project leaves nothing selected.
    prompt.answers = {true};
    // The marked tasks are already gone, so one Yes, to the question about the projects, is enough
    // here.
    tree.RemoveCurrent();
    EXPECT_EQ(projectCount(), 0);
    EXPECT_EQ(appState().currentProject, 0);
}

} // namespace

namespace {

// Compares pictures of an empty tree with and without the focus. No fixture is used, since no
// project is needed.
TEST(ProjectTreeFocus, TheTreeShowsItHasTheFocusWithNoProjectCurrent)
{
    QWidget window;
    // The window is the parent of both widgets and deletes them with itself.
    auto *tree = new CProjectTree(&window);
    auto *other = new QLineEdit(&window);
    tree->setGeometry(0, 0, 200, 150);
    other->setGeometry(0, 160, 200, 30);
    window.show();
    // Widgets get the keyboard focus only in an active window, so without this wait the focus
    // checks could fail by chance.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage without = tree->grab().toImage();
    tree->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(tree->hasFocus());
    // With no current item, the difference between the pictures can't come from a highlighted row.
    ASSERT_FALSE(tree->currentIndex().isValid());
    EXPECT_NE(tree->grab().toImage(), without) << "the focus is drawn";
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Once the focus has left, the picture must be the same as at the start, so no trace of the
    // frame stays behind.
    EXPECT_EQ(tree->grab().toImage(), without);
}

} // namespace
