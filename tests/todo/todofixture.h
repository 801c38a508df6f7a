#pragma once

#include "lists/cprojecttree.h"
#include "scriptedprompt.h"
#include "shell/cmainlistview.h"
#include "testdatafile.h"

#include <QDateTime>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

class CTaskDialog;
class CTodoMode;

/// The list pane with its todo list and a project tree on a fresh data file,
/// wired as in the main window, on a fixed day (5 March 2001, 10:00), with
/// the options at their defaults and questions answered by prompt.
class TodoFixture : public ::testing::Test
{
protected:
    static const QDateTime now;

    void SetUp() override;
    void TearDown() override;

    int addUser(const QString &name, const QString &nickname);
    /// A project under parent (0: a top project); its ID.
    int addProject(const QString &name, int parent = 0);
    struct Task {
        QString text;
        int project = 0;
        int status = 1;
        int priority = 2;
        QString quand{};
        int user = 0; // 0: the first user added
        QString description{};
    };
    /// A task stored as the program stores one, under its project's top project.
    int addTask(const Task &task);
    int topProjectOf(int project);

    /// Builds the tree and shows the todo list.
    void showTodo();
    CTodoMode &todo() const;
    /// The texts of a column of the list, top to bottom.
    QStringList column(int column) const;
    int rowOf(const QString &taskText) const;
    QString countText() const;
    QString projectLine() const;

    /// Runs action while whatever modal dialog it opens is handed to
    /// onDialog (then accepted when onDialog returns true, rejected
    /// otherwise); false when no dialog was opened.
    bool withTaskDialog(const std::function<void()> &action, const std::function<bool(CTaskDialog &)> &onDialog);

    TestDataFile file;
    ScriptedPrompt prompt;
    CMainListView pane;
    CProjectTree tree;

private:
    int m_firstUser = 0;
};
