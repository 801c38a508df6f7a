/*
 * Builds the example content in dependent steps: the user row first, then the project, then the
 * tasks, and it stops at the first failure.
 */
#include "examplecontent.h"

#include "cmainlistview.h"
#include "lists/cprojecttree.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/tutorialtasks.h"

using namespace Qt::StringLiterals;

namespace {

bool addExampleUser(CGenDatabase &db)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.AddNewRow(rs, u"tCollaborateur"_s))
        return false;
    rs->SetField(1, u"New user of Plenvo"_s);
    rs->SetField(2, u"You"_s);
    return db.Update(rs.get()) != 0;
}

} // namespace

bool createExampleContent(CGenDatabase &db, CProjectTree &tree, CMainListView &listPane)
{
    if (!addExampleUser(db))
        return false;
    tree.AddProject(true, u"Tutorial"_s);
    const int tutorial = tree.currentProject();
    // The new project is expected to be the current one. Its name is checked before tasks are
    // created, so that a failed addition does not go on with another project.
    if (tree.ProjectName(tutorial) != u"Tutorial"_s)
        return false;
    for (int n = 1; n <= tutorialTaskCount; ++n) {
        if (!listPane.CreateTutorialTask(n))
            return false;
    }
    listPane.FillUserCombo();
    // Selected again, the project shows its new tasks.
    return tree.SelectProject(tutorial);
}
