/*
 * Sets one task to done, named on the command line by its project path and number. checkArguments
 * runs on the argument alone and leaves the two halves in members; execute turns the path into a
 * project ID, looks the number up within that project's branch and saves the row with its new
 * status. A step that fails ends the command before the save.
 */
#include "cdonecommand.h"

#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprojectpaths.h"
#include "store/ctaskrow.h"
#include "store/headlessopen.h"

using namespace Qt::StringLiterals;

namespace {

// The columns CTaskRow loads, in its order.
const QString taskQuery = CTaskRow::selectText();

constexpr int doneStatus = 2;

} // namespace

CDoneCommand::CDoneCommand()
    : CCommand(u"--done", u"the task, as <project path>:<task number>,", {})
{
}

QString CDoneCommand::checkArguments()
{
    // The last colon splits the argument, so a path may hold colons itself: A:B:12 gives the path
    // A:B and the number 12. A colon at position 0 would leave the path empty and is refused like
    // a missing one.
    const qsizetype colon = subject().lastIndexOf(u':');
    const auto number = colon > 0 ? parseNumber(subject().mid(colon + 1), 1, 2147483647) : std::nullopt;
    if (!number)
        return u"%1 names no task: give <project path>:<task number>, as Home:12"_s.arg(quotedForMessage(subject()));
    m_projectPath = subject().left(colon);
    m_number = *number;
    return QString();
}

int CDoneCommand::execute(CGenDatabase &db, const QString &dataFile)
{
    CProjectPaths paths;
    if (!paths.load(db))
        return fail(u"Cannot read the projects of %1: %2"_s.arg(dataFile, db.error()->message()));
    const int project = findProject(paths, m_projectPath, dataFile);
    if (project == 0)
        return Failed;
    const QList<int> branch = paths.withSubProjects(project);

    // Numbers are given out per top project: one task at most has it there.
    std::unique_ptr<CGenRecordSet> rs;
    // The number is matched under the top project while the IN list keeps to the named branch, so
    // a number that belongs to a sibling project is reported as not found.
    if (!db.OpenRecordset(rs,
                          taskQuery + u" WHERE tTache.[UpProjet] = ? AND tTache.[Numero] = ? AND tTache.[Projet] IN ("_s
                              + CGenDatabase::placeholders(branch.size()) + u") ORDER BY tTache.[ID]"_s,
                          QVariantList{paths.topProject(project), m_number} + CGenDatabase::idValues(branch), true))
        return fail(u"Cannot read the tasks of %1: %2"_s.arg(dataFile, db.error()->message()));
    if (rs->rowCount() == 0)
        return fail(
            u"%1 has no task %2 in project %3."_s.arg(dataFile).arg(m_number).arg(quotedForMessage(m_projectPath)));

    CTaskRow task;
    task.showDayCount = false;
    task.LoadRow(*rs);
    if (task.status == doneStatus)
        return nothingToDo(u"Task %1 is done already."_s.arg(subject()));
    task.status = doneStatus;
    bool changed = false;
    if (!task.SaveRow(db, changed, false))
        return fail(u"Cannot mark task %1 done in %2: %3"_s.arg(subject(), dataFile, db.error()->message()));
    return Done;
}
