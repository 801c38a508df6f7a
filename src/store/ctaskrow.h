#pragma once

#include "store/clistrow.h"

#include <QDate>
#include <QDateTime>
#include <QString>

/// One task in memory: a row of the todo list, of the log list and a task
/// cell of the agenda. Loaded from the columns of selectText() by position
/// (Column). Columns a query lacks read as empty (the log list supplies
/// only the first eight, logSelectText()).
class CTaskRow : public CListRow
{
public:
    /// The columns of selectText() and, up to DescriptionColumn, of
    /// logSelectText(true), by position.
    enum Column {
        IdColumn,          // ID
        NumberColumn,      // Numero
        StatusColumn,      // Status
        PriorityColumn,    // Importance
        NicknameColumn,    // the user's Initiales
        DueColumn,         // Quand: the due day (the day done in the log)
        TextColumn,        // Tache
        ProjectNameColumn, // the project's Nom
        ProjectColumn,     // Projet
        DescriptionColumn, // Description
        TopProjectColumn,  // UpProjet
        AlarmColumn,       // Alarme
        DueTimeColumn,     // the due time of tTacheDue
        CreatedColumn,     // DateCreate, which no list shows
    };

    /// A new task in the given project under the given top project (for a
    /// top project its own ID); the todo list passes the project selected
    /// in the tree.
    explicit CTaskRow(int projectId = 0, int topProjectId = 0);

    /// Compares what the lists show: every value but the due date itself
    /// and the display text.
    bool Equals(const CListRow &other) const override;
    void CopyFrom(const CListRow &other) override;
    /// Reads the current row of rs; with showDayCount the due date text
    /// becomes a count of days from today ("today", "1 day", "ov. 3 days").
    bool LoadRow(const CGenRecordSet &rs) override;
    /// The select of the columns of Column, from tTache with its user and
    /// project, without condition; DISTINCT when distinct is set. Without
    /// withDescription the description column is there but empty: a long
    /// list that shows no description need not copy every one.
    static QString selectText(bool distinct = false, bool withDescription = true);
    /// The select of the columns up to ProjectNameColumn (with
    /// withProjectAndDescription up to DescriptionColumn) from tLogTache with
    /// its user and project, without condition.
    static QString logSelectText(bool withProjectAndDescription = false);
    /// Writes the task to tTache in one transaction, adding its row when
    /// isNew. A new task, or one moved under another top project, takes
    /// that top project's next number (MaxTaches + 1). changed is set when
    /// the list must be reloaded: number, project, user, text, due date or
    /// status changed (also the due time). Fails without writing anything when no user has the
    /// task's nickname.
    bool SaveRow(CGenDatabase &db, bool &changed, bool isNew) override;
    /// Reads the task's stored values again by its ID; false when the task,
    /// its project or its user is gone.
    bool reload(CGenDatabase &db);
    /// Takes each value in which edited differs from before (see saveEdits).
    void takeEdits(const CTaskRow &edited, const CTaskRow &before);

    /// The text of a due date that lies days after today (before it when
    /// negative): "today", "1 day", "2 days", "ov. 1 day", "ov. 3 days".
    static QString dayCountText(int days);
    /// The due date text for a due day seen on today.
    static QString dayCountText(const QDate &due, const QDate &today);

    int projectId = 0;
    int topProjectId = 0;
    int alarmId = 0;
    int id = 0;
    int status = 1;    // 1 open, 2 done, 3 marked for removal
    int priority = 2;  // 1 high, 2 normal, 3 low
    QDateTime dueDate; // 00:00 of the due day once loaded; now for a new task
    QString number;
    QString dueDateText; // "%Y-%m-%d", a day count, or empty for no due date
    QString dueTime;     // "%H:%M" the task is due on its day, empty for none
    QString nickname;
    QString taskText;
    QString displayText;
    QString description;
    QString projectName;

    /// Whether LoadRow shows due dates as day counts (the option "NbDays").
    bool showDayCount = true;
    /// The day the counts are counted from; today when not set.
    QDate countedFrom;

private:
    /// The Quand text SaveRow stores: the due day, or empty.
    QString storedDueDate() const;
    bool writeRow(CGenDatabase &db, bool &changed, bool isNew);
};
