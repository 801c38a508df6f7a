/*
 * Turns a quick entry draft into database rows inside one transaction. storeQuickEntry opens the
 * undo step, settles the project, then hands over to storeTask, storeEvent or storeRule by the
 * draft's kind. Each of these saves its main row through a record class, hands the new id back
 * through a reference and then does the work that depends on that row. A false from any of them
 * makes the whole transaction fail.
 */
#include "quickentrystore.h"

#include "alarms/calarmscheduler.h"
#include "store/ceventrecord.h"
#include "store/cgendatabase.h"
#include "store/cperiodicrecord.h"
#include "store/cprojectpaths.h"
#include "store/cquery.h"
#include "store/crecordedchange.h"
#include "store/ctaskrow.h"
#include "store/ctransaction.h"
#include "store/periodiccopy.h"

using namespace Qt::StringLiterals;

namespace {

// The unit of an event's alarm given in minutes before its start.
constexpr int minutesUnit = 0;

/// The project at path, adding the projects of the path that are missing;
/// 0 on failure.
int projectFor(CGenDatabase &db, const QString &path)
{
    CProjectPaths paths;
    if (!paths.load(db))
        return 0;
    int parent = 0;
    QString walked;
    // With only Home present as id 5, Home/Garden/Pond takes 5 as parent, then inserts Garden
    // under 5 and Pond under Garden's new id. The paths loaded above need no reload, since nothing
    // can exist yet below a project just inserted.
    for (const QString &name : path.split(u'/')) {
        walked = walked.isEmpty() ? name : walked + u'/' + name;
        // A negative result is no usable id, so it fails the call instead of becoming a parent.
        if (const int found = paths.find(walked); found != 0) {
            parent = found;
            if (found < 0)
                return 0;
            continue;
        }
        CQuery insert(db, "INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES (?, 0, ?)");
        insert.bind(1, name);
        insert.bind(2, parent);
        if (!insert.exec())
            return 0;
        parent = int(insert.lastInsertId());
    }
    return parent;
}

bool storeTask(CGenDatabase &db, const QuickEntryDraft &draft, int project, int &id)
{
    // Loaded afresh, because projectFor may have just inserted the project whose top project is
    // needed here.
    CProjectPaths paths;
    if (!paths.load(db))
        return false;
    CTaskRow task(project, paths.topProject(project));
    task.taskText = draft.text;
    task.displayText = draft.text;
    task.priority = draft.priority;
    task.nickname = draft.nickname;
    if (draft.date.isValid()) {
        task.dueDate = QDateTime(draft.date, QTime(0, 0));
        task.dueDateText = draft.date.toString(u"yyyy-MM-dd"_s);
    } else {
        task.dueDateText.clear();
    }
    if (draft.alarm.isValid()) {
        CAlarmScheduler scheduler(&db);
        // The alarm is saved before the task because the task row carries its id; 0 means that it
        // could not be saved.
        task.alarmId = scheduler.SaveAlarm(0, draft.alarm, 0, 0);
        if (task.alarmId == 0)
            return false;
    }
    bool changed = false;
    if (!task.SaveRow(db, changed, true))
        return false;
    id = task.id;
    if (!draft.time.isValid())
        return true;
    // The time of day has a row of its own that holds the task id, so it can only follow SaveRow;
    // a draft without a time gets no such row.
    CQuery due(db, "INSERT INTO tTacheDue (Tache, Temps) VALUES (?, ?)");
    due.bind(1, task.id);
    due.bind(2, draft.time.toString(u"HH:mm"_s));
    return due.exec();
}

bool storeEvent(CGenDatabase &db, const QuickEntryDraft &draft, int &id)
{
    CEventRecord event;
    event.eventText = draft.text;
    event.displayText = draft.text;
    event.priority = draft.priority;
    event.nickname = draft.nickname;
    event.date = QDateTime(draft.date, QTime(0, 0));
    event.dateText = draft.date.toString(u"yyyy-MM-dd"_s);
    event.time = draft.time.toString(u"HH:mm"_s);
    if (draft.alarm.isValid()) {
        CAlarmScheduler scheduler(&db);
        // An alarm at 07:30 for a start at 09:00 is 5400 seconds before it, so 90 minutes.
        const qint64 before = draft.alarm.secsTo(QDateTime(draft.date, draft.time)) / 60;
        event.alarmId = scheduler.SaveAlarm(0, draft.alarm, minutesUnit, int(before));
        if (event.alarmId == 0)
            return false;
    }
    bool changed = false;
    if (!event.SaveRow(db, changed, true))
        return false;
    id = event.id;
    // A length of 0 means that the event has no end to store.
    if (draft.lengthMinutes == 0)
        return true;
    const QDateTime end = draft.end();
    CQuery length(db, "INSERT INTO tEventEnd (Event, Jour, Temps) VALUES (?, ?, ?)");
    length.bind(1, event.id);
    length.bind(2, end.date().toString(u"yyyy-MM-dd"_s));
    length.bind(3, end.time().toString(u"HH:mm"_s));
    return length.exec();
}

bool storeRule(CGenDatabase &db, const QuickEntryDraft &draft, int project, const QDateTime &now, int &id)
{
    const bool todo = draft.kind == QuickEntryDraft::PeriodicTodo;
    CPeriodicRecord rule(todo ? CPeriodicRecord::Todo : CPeriodicRecord::Event, project);
    rule.text = draft.text;
    rule.priority = draft.priority;
    rule.nickname = draft.nickname;
    rule.alarmFlag = draft.periodicAlarm ? 1 : 0;
    rule.periodicity = draft.periodicity;
    rule.param1 = draft.param1;
    rule.param2 = draft.param2;
    rule.time = todo ? QString() : draft.time.toString(u"HH:mm"_s);
    rule.daysBefore = CPeriodicRecord::defaultDaysBefore(draft.periodicity);
    // A rule given a first day has its first occurrence on or after it.
    rule.lastCopyDate = draft.date.isValid() ? QDateTime(draft.date.addDays(-1), QTime(0, 0)) : now;
    bool changed = false;
    if (!rule.SaveRow(db, changed, true))
        return false;
    id = rule.id;
    return copyPeriodicItems(db);
}

} // namespace

QuickEntryStored storeQuickEntry(CGenDatabase &db, const QuickEntryDraft &draft, const QDateTime &now)
{
    QuickEntryStored stored{draft.kind, 0};
    // Declared outside the transaction so that it spans the whole of it, new projects included.
    const CRecordedChange step(db, u"Quick entry"_s);
    const bool saved = runInTransaction(db, [&] {
        stored.id = 0;
        int project = draft.projectId;
        if (draft.newProject) {
            project = projectFor(db, draft.projectPath);
            if (project == 0)
                return false;
        }
        switch (draft.kind) {
        case QuickEntryDraft::Task:
            return storeTask(db, draft, project, stored.id);
        case QuickEntryDraft::Event:
            return storeEvent(db, draft, stored.id);
        case QuickEntryDraft::PeriodicTodo:
        case QuickEntryDraft::PeriodicEvent:
            return storeRule(db, draft, project, now, stored.id);
        }
        return false;
    });
    // A late failure, such as that of an event's end row, comes after the id was set, so it is
    // cleared to tell the caller that nothing was stored.
    if (!saved)
        stored.id = 0;
    return stored;
}
