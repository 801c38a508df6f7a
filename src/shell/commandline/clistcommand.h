#pragma once

#include "ccommand.h"
#include "clistoutput.h"

#include "appstate/listmodes.h"

#include <QByteArray>
#include <QHash>
#include <QVariantList>

class CGenRecordSet;
class CProjectPaths;

/// plenvo --list <todo|todo-all|agenda|events|log> [--from DATE] [--days N]
///     [--user NICK] [--project PATH] [--format text|csv|json] [<data file>]
/// writes a list of the data file on the standard output:
///  - todo: the open tasks; todo-all: every task of the todo list, done and
///    marked ones too; by project, status, priority and due date;
///  - agenda: the events and the open tasks due on the days from --from
///    (today by default) for --days (1 by default), by day and time;
///  - events: every event (or those of the days asked for), by day and time;
///  - log: the finished tasks of the log (or those finished on the days
///    asked for), by the day they were finished.
/// --user keeps the items of one user; --project the tasks of a project and
/// of its sub-projects. Writes are never made.
class CListCommand : public CCommand
{
public:
    CListCommand();

    /// Writes the list to out instead of the standard output.
    void setOutput(std::FILE *out) { m_out = out; }

protected:
    QString checkArguments() override;
    int execute(CGenDatabase &db, const QString &dataFile) override;
    bool onlyReads() const override { return true; }
    bool isSubject(const QString &text) const override { return listCommandNames().contains(text); }

private:
    /// The WHERE clause of a list, its values bound in order.
    struct Conditions {
        QString sql;
        QVariantList values;
        void add(const QString &condition, const QVariantList &conditionValues = {});
    };

    /// Adds the condition of the days asked for on column, none for all days.
    void addDays(Conditions &conditions, const QString &column) const;
    bool readAlarms(CGenDatabase &db);
    bool writeTasks(CGenDatabase &db, const Conditions &conditions, CListOutput &out);
    bool writeEvents(CGenDatabase &db, const Conditions &conditions, CListOutput &out);
    bool writeLog(CGenDatabase &db, const Conditions &conditions, CListOutput &out);
    bool writeAgenda(CGenDatabase &db, const Conditions &taskConditions, const Conditions &eventConditions,
                     CListOutput &out);
    /// The moment of alarm alarmId to the minute, null for none.
    QByteArrayView alarmMinute(int alarmId) const;
    /// The path of project id as UTF-8, read once per project.
    QByteArrayView projectPath(int id);

    ListModeId m_mode = ListModeId::Todo;
    bool m_everyStatus = false; // the done and marked tasks too
    CListOutput::Format m_format = CListOutput::Format::Text;
    QDate m_from;
    int m_days = 0; // 0: from m_from on, or every day when m_from is not set
    std::FILE *m_out = stdout;
    const CProjectPaths *m_paths = nullptr;
    QHash<int, QByteArray> m_pathTexts;
    QHash<int, QByteArray> m_alarms; // DateAlarme by ID
};
