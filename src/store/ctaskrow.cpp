/*
 * Moves a task between its database row and memory. LoadRow() fills the fields by column position
 * from the statements built here, and SaveRow() runs writeRow() in a transaction that covers the
 * task, its number and its due time. For edits made on a copy, takeEdits() carries over only the
 * values that were changed there. The due date lives in two fields: the text tells whether there
 * is one, and the date holds the day that is stored.
 */
#include "ctaskrow.h"

#include "core/cclock.h"
#include "store/cdatecalc.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cquery.h"
#include "store/ctransaction.h"
#include "store/itemends.h"
#include "store/rowsaving.h"

#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

// Positions in the statement that SaveRow edits.
enum SavedColumn {
    // Position 0 is the ID. The order must match the column list of the select in writeRow(), or
    // values land in the wrong columns.
    SavedNumero = 1,
    SavedTache,
    SavedDescription,
    SavedProjet,
    SavedImportance,
    SavedQui,
    SavedDateCreate,
    SavedQuand,
    SavedStatus,
    SavedUpProjet,
    SavedAlarme,
};

} // namespace

// The due date text stays empty, so a new task is saved without a due day until that text is set,
// although dueDate holds the present time.
CTaskRow::CTaskRow(int project, int topProject)
    : projectId(project)
    , topProjectId(topProject)
    , dueDate(CClock::now())
{
}

// The cast is unchecked: other must be a CTaskRow. Because the due texts are compared, the same
// day shown once as a count and once as a date makes two rows differ.
bool CTaskRow::Equals(const CListRow &other) const
{
    const auto &o = static_cast<const CTaskRow &>(other);
    return id == o.id && projectId == o.projectId && topProjectId == o.topProjectId && number == o.number
        && status == o.status && priority == o.priority && alarmId == o.alarmId && dueDateText == o.dueDateText
        && nickname == o.nickname && taskText == o.taskText && description == o.description
        && projectName == o.projectName && dueTime == o.dueTime;
}

// Unlike the comparison, the copy includes the due date itself, the display text and the settings
// for day counts, so a later load of the copy shows dates the same way.
void CTaskRow::CopyFrom(const CListRow &other)
{
    const auto &o = static_cast<const CTaskRow &>(other);
    projectId = o.projectId;
    topProjectId = o.topProjectId;
    alarmId = o.alarmId;
    id = o.id;
    status = o.status;
    priority = o.priority;
    dueDate = o.dueDate;
    number = o.number;
    dueDateText = o.dueDateText;
    dueTime = o.dueTime;
    nickname = o.nickname;
    taskText = o.taskText;
    displayText = o.displayText;
    description = o.description;
    projectName = o.projectName;
    showDayCount = o.showDayCount;
    countedFrom = o.countedFrom;
}

QString CTaskRow::dayCountText(int days)
{
    // A long list shows the few hundred counts of its due days again and again.
    static std::unordered_map<int, QString> made;
    constexpr std::size_t mostMade = 20000;
    if (const auto found = made.find(days); found != made.end())
        return found->second;
    // Emptying the whole map bounds its memory; texts are simply made again when next asked for.
    if (made.size() >= mostMade)
        made.clear();
    QString text = u"today"_s;
    if (days != 0) {
        // For -3 the count is 3, the text grows from "3 day" to "3 days", and the prefix makes it
        // "ov. 3 days".
        const int count = days < 0 ? -days : days;
        text = u"%1 day"_s.arg(count);
        if (count > 1)
            text += u's';
        if (days < 0)
            text.prepend(u"ov. "_s);
    }
    return made.emplace(days, text).first->second;
}

QString CTaskRow::dayCountText(const QDate &due, const QDate &today)
{
    // The difference must be positive for a due day after today, as the other overload marks
    // negative counts as overdue.
    return dayCountText(CDateCalc().DaysBetween(due, today));
}

bool CTaskRow::LoadRow(const CGenRecordSet &rs)
{
    const QString quand = rs.GetField(DueColumn);
    const QDate day = CDateCalc::dayOfText(quand);
    // Without a readable day only the text is cleared. dueDate keeps its former value, which does
    // no harm because storedDueDate() looks at the text first.
    if (day.isValid()) {
        dueDate = CDateCalc::localMidnight(day);
        dueDateText = showDayCount ? dayCountText(day, countedFrom.isValid() ? countedFrom : CClock::today())
                                   : CDateCalc::dayText(day);
    } else {
        dueDateText.clear();
    }

    id = rs.GetFieldInt(IdColumn);
    number = rs.GetField(NumberColumn);
    status = rs.GetFieldInt(StatusColumn);
    // A stored status of 4 becomes 1, open. The replaced value is what the next save writes back.
    if (status > 3)
        status = 1;
    // A priority above 3 becomes 1, high, and not the default of 2.
    priority = rs.GetFieldInt(PriorityColumn);
    if (priority > 3)
        priority = 1;
    nickname = rs.GetField(NicknameColumn);
    taskText = rs.GetField(TextColumn);
    displayText = taskText;
    projectName = rs.GetField(ProjectNameColumn);
    projectId = rs.GetFieldInt(ProjectColumn);
    description = rs.GetField(DescriptionColumn);
    topProjectId = rs.GetFieldInt(TopProjectColumn);
    alarmId = rs.GetFieldInt(AlarmColumn);
    dueTime = rs.GetField(DueTimeColumn);
    return true;
}

bool CTaskRow::SaveRow(CGenDatabase &db, bool &changed, bool isNew)
{
    const int oldId = id;
    const QString oldNumber = number;
    changed = false;
    // The number and the top project's MaxTaches are written together, so
    // that two programs saving at once never give out one number twice.
    const bool saved = runInTransaction(db, [&] {
        // Each run of the block starts from the values before the save, so an ID or number taken
        // in an earlier run is not carried into the next.
        changed = false;
        id = oldId;
        number = oldNumber;
        return writeRow(db, changed, isNew);
    });
    // The ID and number assigned during a failed save belong to nothing stored, so the object
    // returns to its former ones.
    if (!saved) {
        id = oldId;
        number = oldNumber;
        changed = false;
    }
    return saved;
}

bool CTaskRow::reload(CGenDatabase &db)
{
    // When no row is found, the fields stay as they were.
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenFirst(rs, selectText() + u" WHERE tTache.[ID] = ?"_s, {id}))
        return false;
    return LoadRow(*rs);
}

// The column order is the contract with Column, which is why an unwanted description is replaced
// by NULL and not dropped. The left join keeps tasks that have no due time; an inner join would
// lose them.
QString CTaskRow::selectText(bool distinct, bool withDescription)
{
    return (distinct ? u"SELECT DISTINCT "_s : u"SELECT "_s)
        + u"tTache.[ID], tTache.[Numero], tTache.[Status], tTache.[Importance], tCollaborateur.[Initiales], "
          "tTache.[Quand], tTache.[Tache], tProjet.[Nom], tTache.[Projet], "_s
        + (withDescription ? u"tTache.[Description]"_s : u"NULL AS [Description]"_s)
        + u", tTache.[UpProjet], tTache.[Alarme], tTacheDue.[Temps], tTache.[DateCreate] FROM (tProjet INNER JOIN "
          "(tTache INNER JOIN tCollaborateur ON tTache.[Qui] = tCollaborateur.[ID]) ON tTache.[Projet] = "
          "tProjet.[ID]) LEFT JOIN tTacheDue ON tTacheDue.[Tache] = tTache.[ID]"_s;
}

// The first ten columns stand in the same order as in selectText(), so LoadRow() can read both
// kinds of result.
QString CTaskRow::logSelectText(bool withProjectAndDescription)
{
    return u"SELECT DISTINCT tLogTache.[ID], tLogTache.[Numero], tLogTache.[Status], tLogTache.[Importance], "
           "tCollaborateur.[Initiales], tLogTache.[Quand], tLogTache.[Tache], tProjet.[Nom]"_s
        + (withProjectAndDescription ? u", tLogTache.[Projet], tLogTache.[Description]"_s : QString())
        + u" FROM tProjet INNER JOIN (tLogTache INNER JOIN tCollaborateur ON tLogTache.[Qui] = tCollaborateur.[ID]) "
          "ON tLogTache.[Projet] = tProjet.[ID]"_s;
}

// A value that edited shares with before is left alone here, so a change made to this row in the
// meantime survives. Project, top project and project name move together, since a mix would
// describe no real project.
void CTaskRow::takeEdits(const CTaskRow &edited, const CTaskRow &before)
{
    if (edited.projectId != before.projectId || edited.topProjectId != before.topProjectId) {
        projectId = edited.projectId;
        topProjectId = edited.topProjectId;
        projectName = edited.projectName;
    }
    takeEdit(status, edited.status, before.status);
    takeEdit(priority, edited.priority, before.priority);
    // The stored days are compared, not the shown texts: "1 day" turns into "today" overnight
    // without any edit.
    if (edited.storedDueDate() != before.storedDueDate()) {
        dueDate = edited.dueDate;
        dueDateText = edited.dueDateText;
    }
    takeEdit(dueTime, edited.dueTime, before.dueTime);
    takeEdit(nickname, edited.nickname, before.nickname);
    if (edited.taskText != before.taskText) {
        taskText = edited.taskText;
        displayText = edited.displayText;
    }
    takeEdit(description, edited.description, before.description);
    takeEdit(alarmId, edited.alarmId, before.alarmId);
}

// An empty text means no due date, whatever dueDate holds.
QString CTaskRow::storedDueDate() const
{
    return dueDateText.isEmpty() ? QString() : dueDate.toString(u"yyyy-MM-dd"_s);
}

// Has to run inside the transaction of SaveRow(): it returns false at the first step that fails
// and leaves it to the caller to undo the earlier ones.
bool CTaskRow::writeRow(CGenDatabase &db, bool &changed, bool isNew)
{
    // The user is looked up before the first write, so an unknown nickname ends the save with
    // nothing to undo.
    QString userId;
    if (!findUserId(db, nickname, userId))
        return false;
    if (isNew) {
        // A new task gets an empty row first, so that new and existing tasks go through the same
        // edit below.
        id = addEmptyRow(db, u"tTache"_s);
        if (!id)
            return false;
    }

    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenFirst(rs,
                      u"SELECT ID, Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
                      "Status, UpProjet, Alarme FROM tTache WHERE tTache.[ID] = ?"_s,
                      {id})
        || !db.Edit(rs.get()))
        return false;

    // Compares the stored top project with the wanted one. If MaxTaches is 41, the task takes
    // number 42 and 42 is stored as the new maximum. A task that stays under its top project keeps
    // its number.
    if (rs->GetFieldInt(SavedUpProjet) != topProjectId) {
        std::unique_ptr<CGenRecordSet> top;
        if (!db.OpenFirst(top, u"SELECT tProjet.[ID], tProjet.[MaxTaches] FROM tProjet WHERE tProjet.[ID] = ?"_s,
                          {topProjectId})
            || !db.Edit(top.get()))
            return false;
        number = QString::number(top->GetFieldInt(1) + 1);
        top->SetField(1, number);
        if (!db.Update(top.get()))
            return false;
        rs->SetField(SavedNumero, number);
        changed = true;
    }
    // This and the comparisons below need the stored values, so they come before the fields are
    // overwritten.
    if (rs->GetFieldInt(SavedProjet) != projectId)
        changed = true;

    const QString quand = storedDueDate();
    // DateCreate is renewed not only for a new task but also when its user, text or due day
    // changes. A change of status or priority alone leaves it as it is.
    if (isNew || rs->GetField(SavedQui) != userId || rs->GetField(SavedTache) != taskText
        || rs->GetField(SavedQuand) != quand) {
        rs->SetField(SavedDateCreate, CClock::today().toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s);
        changed = true;
    }
    if (rs->GetFieldInt(SavedStatus) != status)
        changed = true;

    // Description, priority and alarm are written without setting changed, so an edit of these
    // alone does not ask for a reload of the list.
    rs->SetField(SavedTache, taskText);
    rs->SetField(SavedDescription, description);
    rs->SetFieldInt(SavedProjet, projectId);
    rs->SetFieldInt(SavedImportance, priority);
    rs->SetField(SavedQui, userId);
    rs->SetField(SavedQuand, quand);
    rs->SetFieldInt(SavedStatus, status);
    rs->SetFieldInt(SavedUpProjet, topProjectId);
    rs->SetFieldInt(SavedAlarme, alarmId);
    if (!db.Update(rs.get()))
        return false;
    // A task without a due day has no time of day either.
    const QString storedTime = quand.isEmpty() ? QString() : dueTime;
    // The old time must be read before the last call replaces it. No row counts as an empty time,
    // and a new task is skipped because changed is already set for it.
    if (!isNew) {
        CQuery stored(db, "SELECT Temps FROM tTacheDue WHERE Tache = ?");
        stored.bind(1, id);
        const QString before = stored.next() ? stored.text(0) : QString();
        if (stored.failed())
            return false;
        changed = changed || before != storedTime;
    }
    return writeTaskDueTime(db, id, storedTime);
}
