/*
 * Turns one quick entry line into a stored item, or shows what it would store. The parser first
 * loads the projects and users, then makes a draft with a summary, or a refusal, from the line.
 * That draft goes to the store step and to print(), where a stored id of 0 stands for a dry run.
 */
#include "caddcommand.h"

#include "quickentry/cquickentryparser.h"
#include "quickentry/quickentrystore.h"
#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cperiodicrecord.h"
#include "store/headlessopen.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString kindName(QuickEntryDraft::Kind kind)
{
    switch (kind) {
    case QuickEntryDraft::Task:
        return u"task"_s;
    case QuickEntryDraft::Event:
        return u"event"_s;
    case QuickEntryDraft::PeriodicTodo:
        return u"periodic todo"_s;
    case QuickEntryDraft::PeriodicEvent:
        return u"periodic event"_s;
    }
    return QString();
}

/// The number of a stored task as "<project path>:<number>", as --add-task prints it.
QString taskNumber(CGenDatabase &db, const QuickEntryDraft &draft, int taskId)
{
    std::unique_ptr<CGenRecordSet> rs;
    // An empty number is not an error for the caller: print() then leaves it out, and the task
    // stays stored.
    if (!db.OpenFirst(rs, u"SELECT Numero FROM tTache WHERE ID = ?"_s, {taskId}))
        return QString();
    return draft.projectPath + u':' + rs->GetField(0);
}

} // namespace

CAddCommand::CAddCommand()
    : CCommand(u"--add", u"the line", {{u"dry-run", false}, {u"new-project", false}, {u"format", true}})
{
}

QString CAddCommand::checkArguments()
{
    if (subject().trimmed().isEmpty())
        return u"the line is empty"_s;
    // Without --format, m_json keeps its initial false and the output is text.
    if (has(u"format")) {
        if (value(u"format") != u"text" && value(u"format") != u"json")
            return u"unknown format %1: choose one of text, json"_s.arg(quotedForMessage(value(u"format")));
        m_json = value(u"format") == u"json";
    }
    return QString();
}

int CAddCommand::execute(CGenDatabase &db, const QString &dataFile)
{
    CQuickEntryParser parser;
    if (!parser.load(db))
        return fail(u"Cannot read the projects and users of %1: %2"_s.arg(dataFile, db.error()->message()));
    // The clock is read once, so that parsing and storing work from the same moment even when
    // midnight passes between them.
    const QDateTime now = CClock::now();
    const QuickEntryParse parse = parser.parse(subject(), now);
    if (!parse.ok())
        return nothingToDo(parse.refusal);
    // This comes before the check for a new project, so a dry run of a line with an unknown
    // project still succeeds; its JSON tells of it in newProject.
    if (has(u"dry-run")) {
        print(parse.draft, parse.summary, 0, QString());
        return Done;
    }
    // Must stay ahead of the store step: a mistyped project name ends here with nothing written.
    if (parse.draft.newProject && !has(u"new-project"))
        return nothingToDo(
            u"%1 has no project %2: add --new-project to make it."_s.arg(dataFile,
                                                                         quotedForMessage(parse.draft.projectPath)));
    const QuickEntryStored stored = storeQuickEntry(db, parse.draft, now);
    if (stored.id == 0)
        return fail(u"Cannot add \"%1\" to %2: %3"_s.arg(subject(), dataFile, db.error()->message()));
    // Only tasks are looked up for a number; for the other kinds it stays empty.
    const QString number = stored.kind == QuickEntryDraft::Task ? taskNumber(db, parse.draft, stored.id) : QString();
    print(parse.draft, parse.summary, stored.id, number);
    return Done;
}

void CAddCommand::print(const QuickEntryDraft &draft, const QString &summary, int storedId, const QString &number) const
{
    if (!m_json) {
        QString line = (storedId == 0 ? u"Would store: "_s : u"Stored: "_s) + summary;
        if (!number.isEmpty())
            line += u" ("_s + number + u')';
        std::printf("%s\n", line.toUtf8().constData());
        return;
    }
    // These keys are in every object. The ones below are added only when they apply, so a reader
    // has to test whether they are there. For a dry run, stored is false and id is absent.
    QJsonObject item{{u"kind"_s, kindName(draft.kind)}, {u"text"_s, draft.text},     {u"summary"_s, summary},
                     {u"stored"_s, storedId != 0},      {u"user"_s, draft.nickname}, {u"priority"_s, draft.priority}};
    if (draft.date.isValid())
        item.insert(u"date"_s, draft.date.toString(Qt::ISODate));
    if (draft.time.isValid())
        item.insert(u"time"_s, draft.time.toString(u"HH:mm"_s));
    if (!draft.isEvent()) {
        item.insert(u"project"_s, draft.projectPath);
        item.insert(u"newProject"_s, draft.newProject);
    }
    if (draft.alarm.isValid())
        item.insert(u"alarm"_s, draft.alarm.toString(u"yyyy-MM-dd HH:mm"_s));
    if (draft.isPeriodic()) {
        item.insert(u"periodicity"_s, CPeriodicRecord::periodicityText(draft.periodicity, draft.param1, draft.param2));
        item.insert(u"periodicAlarm"_s, draft.periodicAlarm);
    }
    if (storedId != 0)
        item.insert(u"id"_s, storedId);
    if (!number.isEmpty())
        item.insert(u"number"_s, number);
    // The compact form keeps the whole object on one line, so a script can read one line per item.
    std::printf("%s\n", QJsonDocument(item).toJson(QJsonDocument::Compact).constData());
}
