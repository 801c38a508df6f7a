#pragma once

#include "ccommand.h"

/// plenvo --add-task TEXT [--project PATH] [--due "DATE[ HH:MM]"] [--priority 1-3]
///     [--user NICK] [--alarm DATE-TIME | --alarm-before MINUTES] [--description TEXT]
///     [<data file>]
/// adds an open task as the task dialog does: it takes its top project's
/// next number, and its alarm is written with it in one transaction. An
/// alarm before is counted from the due time (00:00 of a due day without one). The
/// project is by default the first top project, the user the default one.
/// Prints the new task as "<project path>:<number>".
class CAddTaskCommand : public CCommand
{
public:
    CAddTaskCommand();

protected:
    QString checkArguments() override;
    int execute(CGenDatabase &db, const QString &dataFile) override;

private:
    QDate m_due;
    QTime m_dueTime; // invalid without a due time
    int m_priority = 2;
    QDateTime m_alarm;
};
