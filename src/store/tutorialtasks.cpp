/*
 * Builds one example task from a fixed table of texts and saves it through CTaskRow as a new row.
 */
#include "tutorialtasks.h"

#include "store/ctaskrow.h"

using namespace Qt::StringLiterals;

namespace {

struct TutorialTask {
    const char16_t *title;
    const char16_t *text;
    int priority;
};

// In numbering order. The bound is tutorialTaskCount: one entry too many does not compile, but one
// too few leaves null texts and priority 0 without a word, so change the count and the table
// together.
const TutorialTask tutorialTasks[tutorialTaskCount] = {
    {u"Click on this task", u"The description is shown by selecting a task", 1},
    {u"Check a task", u"Click on the rectangle to check a task", 2},
    {u"Create a new user", u"Choose menu 'edit->userlist', click on new, enter user name and nick name, click ok", 2},
    {u"Add a new task",
     u"Select a project for your task and double click on a free position of the list to add a new task", 2},
    {u"Edit a task", u"Display the task to edit by clicking on the concerned project and the double click on the task",
     2},
    {u"Add a new project", u"Choose menu 'file->new->project' and the enter the project name", 2},
    {u"Add a sub-project", u"Click on a project with the left mouse button and choose 'sub-project'", 2},
};

} // namespace

bool saveTutorialTask(CGenDatabase &db, int n, int projectId, int topProjectId)
{
    // n counts from 1: 7 reads tutorialTasks[6], while 0 or 8 would read outside the table.
    if (n < 1 || n > tutorialTaskCount)
        return false;
    const TutorialTask &tutorial = tutorialTasks[n - 1];
    CTaskRow task(projectId, topProjectId);
    task.taskText = QString::fromUtf16(tutorial.title);
    task.displayText = task.taskText;
    task.description = QString::fromUtf16(tutorial.text);
    task.priority = tutorial.priority;
    task.nickname = u"You"_s;
    bool changed = false;
    return task.SaveRow(db, changed, true);
}
