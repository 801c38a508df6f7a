#pragma once

#include "ccommand.h"

/// plenvo --done <project path>:<task number> [<data file>]
/// marks a task done as its tick in the todo list does. The number is the
/// one the todo list shows; the task lies in the project or one of its
/// sub-projects. A task that is done already leaves nothing to do (exit 2).
class CDoneCommand : public CCommand
{
public:
    CDoneCommand();

protected:
    QString checkArguments() override;
    int execute(CGenDatabase &db, const QString &dataFile) override;

private:
    QString m_projectPath;
    int m_number = 0;
};
