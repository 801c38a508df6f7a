// Two data files kept in step through one Radicale server.
#include "syncfixture.h"

#include "store/chousekeeping.h"
#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"
#include "sync/csyncjob.h"

#include <QFile>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace {

// Shows the report's own summary when a sync fails. It is an expectation, not an assertion, so the
// test carries on, and as a macro it reports the line of the caller.
#define EXPECT_SYNCED(report) EXPECT_TRUE((report).ok) << qPrintable((report).summary())

// Syncs two data files within the test process and reads the counts in each CSyncReport. The files
// never touch each other: what one has from the other came through the server.
class SyncEngineTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        connect(a);
        connect(b);
    }

    // A sync of file with nothing changed on either side: nothing travels.
    void expectIdle(TestDataFile &file)
    {
        // Holds only for a file that has already taken in the server's latest state. Conflicts are
        // not part of the sum.
        const CSyncReport idle = sync(file);
        EXPECT_SYNCED(idle);
        EXPECT_EQ(idle.sent + idle.received + idle.removedHere + idle.removedThere, 0);
    }

    // Syncs a, b, then a again: what either side changed reaches the other.
    void syncBoth()
    {
        // The first sync of a runs before b's changes are on the server. b then fetches a's
        // changes and sends its own, and the second sync of a collects those.
        EXPECT_SYNCED(sync(a));
        EXPECT_SYNCED(sync(b));
        EXPECT_SYNCED(sync(a));
    }

    TestDataFile a{u"a.plv"_s};
    TestDataFile b{u"b.plv"_s};
};

} // namespace

TEST_F(SyncEngineTest, AddEditCompleteAndDeleteOnEachSideConverge)
{
    // Comma, semicolon and backslash have to be escaped in iCalendar text, so this title comes
    // back intact only if writing and reading agree.
    const int shopping = addTask(a, u"Buy bread, milk; \"fresh\" \\ eggs"_s, u"2026-12-24"_s);
    const int dentist = addEvent(a, u"Dentist"_s, u"2026-12-22"_s, u"10:30"_s);
    // The null time makes this an event without a time of day.
    addEvent(a, u"Holiday"_s, u"2026-12-26"_s, QString());
    addTask(b, u"Call the plumber"_s);

    const CSyncReport first = sync(a);
    EXPECT_SYNCED(first);
    // The task and the two events of a, plus homeProject. The task of b is not on the server yet.
    EXPECT_EQ(first.sent, 3 + homeProject);
    EXPECT_SYNCED(sync(b));
    EXPECT_SYNCED(sync(a));
    EXPECT_EQ(tasks(a).size(), 2);
    EXPECT_EQ(tasks(a), tasks(b));
    EXPECT_EQ(events(a), events(b));
    EXPECT_EQ(serverCount(u"VTODO"_s), 2 + homeProject);
    EXPECT_EQ(serverCount(u"VEVENT"_s), 2);

    // Edit and complete in a, delete in b, edit and add in b.
    a.exec(u"UPDATE tTache SET Tache = 'Buy bread and honey', Status = 2 WHERE ID = %1"_s.arg(shopping));
    // The edits in a and b touch different items, so they can all be merged without a conflict.
    a.exec(u"UPDATE tEvent SET Temps = '11:00', Description = 'Bring the card' WHERE ID = %1"_s.arg(dentist));
    b.exec(u"DELETE FROM tEvent WHERE Event = 'Holiday'"_s);
    b.exec(u"UPDATE tTache SET Importance = 1 WHERE Tache = 'Call the plumber'"_s);
    addEvent(b, u"Concert"_s, u"2026-12-30"_s, u"20:00"_s);
    syncBoth();
    EXPECT_EQ(tasks(a), tasks(b));
    EXPECT_EQ(events(a), events(b));
    EXPECT_EQ(b.value(u"SELECT Status FROM tTache WHERE Tache = 'Buy bread and honey'"_s), u"2"_s);
    EXPECT_EQ(a.intValue(u"SELECT COUNT(*) FROM tEvent WHERE Event = 'Holiday'"_s), 0);
    EXPECT_EQ(a.value(u"SELECT Importance FROM tTache WHERE Tache = 'Call the plumber'"_s), u"1"_s);
    EXPECT_EQ(b.value(u"SELECT Temps FROM tEvent WHERE Event = 'Dentist'"_s), u"11:00"_s);
    // Still two: Holiday is gone and Concert has come.
    EXPECT_EQ(serverCount(u"VEVENT"_s), 2);

    // Delete a task in a: gone from the server and from b.
    a.exec(u"DELETE FROM tTache WHERE Tache = 'Call the plumber'"_s);
    syncBoth();
    EXPECT_EQ(tasks(b), tasks(a));
    // The completed task is left. Completing it does not take it out of the list.
    EXPECT_EQ(tasks(b).size(), 1);
    EXPECT_EQ(serverCount(u"VTODO"_s), 1 + homeProject);

    // Nothing changed: nothing travels.
    expectIdle(a);
}

TEST_F(SyncEngineTest, ChangeOnBothSidesKeepsBothVersions)
{
    addTask(a, u"Paint the door"_s);
    syncBoth();
    // The updates below have no WHERE clause, so there must be exactly one task for them to
    // change.
    ASSERT_EQ(tasks(b).size(), 1);

    a.exec(u"UPDATE tTache SET Tache = 'Paint the door green'"_s);
    b.exec(u"UPDATE tTache SET Tache = 'Paint the door red'"_s);
    // Both edits start from the same synced text. a comes first and finds the server unchanged, so
    // the clash shows up only in the sync of b.
    EXPECT_SYNCED(sync(a));
    const CSyncReport clash = sync(b);
    EXPECT_SYNCED(clash);
    EXPECT_EQ(clash.conflicts, 1);
    EXPECT_TRUE(clash.summary().contains(u"1 conflict"_s)) << qPrintable(clash.summary());
    // Brings both versions from the server back to a, which until now knew just its own.
    EXPECT_SYNCED(sync(a));

    EXPECT_EQ(tasks(a), tasks(b));
    ASSERT_EQ(tasks(a).size(), 2);
    // b changed last: its version is the task, a's the copy with the note.
    EXPECT_EQ(
        a.intValue(
            u"SELECT COUNT(*) FROM tTache WHERE Tache = 'Paint the door red' AND COALESCE(Description, '') = ''"_s),
        1);
    // The version that lost is kept as a task of its own, marked by the note in its description.
    EXPECT_TRUE(
        a.value(u"SELECT Description FROM tTache WHERE Tache = 'Paint the door green'"_s).startsWith(u"Conflict: "_s));
    EXPECT_EQ(serverCount(u"VTODO"_s), 2 + homeProject);
}

TEST_F(SyncEngineTest, ChangeWinsOverRemovalOnTheOtherSide)
{
    addTask(a, u"Water the plants"_s);
    syncBoth();
    a.exec(u"UPDATE tTache SET Tache = 'Water the plants twice'"_s);
    b.exec(u"DELETE FROM tTache"_s);
    // b goes first, so its removal comes before a's change. The sync of a then has to put the task
    // back, and the last one returns it to b.
    EXPECT_SYNCED(sync(b));
    EXPECT_SYNCED(sync(a));
    EXPECT_SYNCED(sync(b));
    EXPECT_EQ(tasks(b), tasks(a));
    // Equal lists would also result if both files had lost the task, so the size is checked too.
    EXPECT_EQ(tasks(b).size(), 1);
}

TEST_F(SyncEngineTest, TaskCopiedToTheLogIsCompletedOnTheServer)
{
    addTask(a, u"File the taxes"_s);
    syncBoth();
    a.exec(u"UPDATE tTache SET Status = 2"_s);
    ASSERT_TRUE(CHousekeeping(a.db).CopyToLog());
    // The copy takes the row out of tTache. Seen from that table alone, the task looks just like a
    // deleted one, so the sync has to consult the log before it removes anything from the server.
    ASSERT_EQ(a.intValue(u"SELECT COUNT(*) FROM tTache"_s), 0);

    const CSyncReport report = sync(a);
    EXPECT_SYNCED(report);
    EXPECT_EQ(report.removedThere, 0) << "a task in the log stays on the server";
    EXPECT_SYNCED(sync(b));
    EXPECT_EQ(b.value(u"SELECT Status FROM tTache WHERE Tache = 'File the taxes'"_s), u"2"_s);
    EXPECT_EQ(serverCount(u"VTODO"_s), 1 + homeProject);

    // b's own copy to the log changes nothing more, on either side.
    ASSERT_TRUE(CHousekeeping(b.db).CopyToLog());
    syncBoth();
    // One more round, to show that neither file sends the logged task back or takes it in again.
    EXPECT_SYNCED(sync(b));
    EXPECT_EQ(serverCount(u"VTODO"_s), 1 + homeProject);
    // One log row in each file: the task did not enter a log a second time through the other
    // file's copy.
    EXPECT_EQ(a.intValue(u"SELECT COUNT(*) FROM tLogTache"_s), 1);
    EXPECT_EQ(b.intValue(u"SELECT COUNT(*) FROM tLogTache"_s), 1);
    const CSyncReport quiet = sync(a);
    EXPECT_EQ(quiet.sent + quiet.received, 0) << qPrintable(quiet.summary());
}

// One way a completed task can get into the log, given as SQL run around the copy.
struct LoggedTaskCase {
    const char *name;
    const char *beforeCopy; // what is done to the task after its last sync
    const char *afterCopy;  // and to the file after the copy to the log
    const char *text;       // the task's text on the other side afterwards
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same one as the struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const LoggedTaskCase &c, std::ostream *os)
{
    *os << c.name;
}

// SyncEngineTest takes no parameter, so the interface that supplies GetParam is added as a second
// base.
class LoggedTaskTest : public SyncEngineTest, public ::testing::WithParamInterface<LoggedTaskCase>
{
};

TEST_P(LoggedTaskTest, IsFoundInTheLogAndCompletedOnTheServer)
{
    const LoggedTaskCase &c = GetParam();
    addTask(a, u"File the taxes"_s);
    syncBoth();
    a.exec(QString::fromUtf8(c.beforeCopy));
    ASSERT_TRUE(CHousekeeping(a.db).CopyToLog());
    // An empty text means there is nothing to run after the copy.
    if (*c.afterCopy)
        a.exec(QString::fromUtf8(c.afterCopy));

    const CSyncReport report = sync(a);
    EXPECT_SYNCED(report);
    EXPECT_EQ(report.removedThere, 0) << "a task in the log stays on the server";
    EXPECT_SYNCED(sync(b));
    // Title and status are read as one text, so the first case expects "File the taxes today 2",
    // where 2 is the completed status.
    EXPECT_EQ(b.value(u"SELECT Tache || ' ' || Status FROM tTache"_s), QString::fromUtf8(c.text) + u" 2"_s);
    EXPECT_EQ(serverCount(u"VTODO"_s), 1 + homeProject);
}

// The last argument names each test after its case. GoogleTest accepts just letters, digits and
// underscores there, and no name twice.
INSTANTIATE_TEST_SUITE_P(
    SyncEngine, LoggedTaskTest,
    ::testing::Values(
        // The UID goes with the task, whatever changed in it since.
        LoggedTaskCase{"ChangedThenCopied", "UPDATE tTache SET Tache = 'File the taxes today', Status = 2", "",
                       "File the taxes today"},
        // A log row copied before the UIDs went with the tasks is found by
        // what it carried of the task.
        LoggedTaskCase{"LogRowWithoutUid", "UPDATE tTache SET Status = 2", "DELETE FROM tIcalUid WHERE Kind = 3",
                       "File the taxes"}),
    [](const ::testing::TestParamInfo<LoggedTaskCase> &param) { return std::string(param.param.name); });

TEST_F(SyncEngineTest, WrongPasswordChangesNothing)
{
    addTask(a, u"Secret plans"_s);
    // Closed so that the bytes read next are those of a file at rest, with no open connection
    // still to write to it.
    a.db.CloseDatabase();
    QFile file(a.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    const CSyncReport report = sync(a, u"not the password"_s);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.authenticationFailed);
    EXPECT_EQ(report.summary(), u"The server 127.0.0.1 refused the user name or the password."_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte by byte: a refused login may not even leave a note of the attempt in the data
    // file.
    EXPECT_EQ(file.readAll(), before) << "the data file must stay as it was";
    EXPECT_EQ(serverCount(u"VTODO"_s), 0);
}

TEST_F(SyncEngineTest, PeriodicRulesTravelWithTheirRecurrence)
{
    // Weekly on Wednesdays, monthly on the 15th at 10:30, yearly on 24 December.
    addRule(a, {0, u"Water the plants"_s, 1, 2, 0, QString()});
    // The leading 1 makes this rule an event, while the rules with 0 become tasks. The 2 means
    // monthly and 15 is the day.
    addRule(a, {1, u"Pay the rent"_s, 2, 15, 0, u"10:30"_s});
    // Yearly is 3, and the month counts from 0, so 24 and 11 mean 24 December.
    addRule(b, {0, u"Buy the tree"_s, 3, 24, 11, QString(), u"2026-01-01"_s});
    syncBoth();
    ASSERT_EQ(rules(a).size(), 3);
    // Joined into one text so that a failure prints the rules in readable form.
    EXPECT_EQ(rules(b).join(u'\n').toStdString(), rules(a).join(u'\n').toStdString());
    EXPECT_TRUE(tasks(b).isEmpty()) << "a rule arrives as a rule, not as its occurrences";
    EXPECT_TRUE(events(b).isEmpty());
    // The two task rules are stored as VTODO and the rent, which has a time, as the single VEVENT.
    ASSERT_EQ(serverCount(u"VTODO"_s), 2 + homeProject);
    const QList<QByteArray> events = serverItems(u"VEVENT"_s);
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].contains("RRULE:FREQ=MONTHLY;BYMONTHDAY=15")) << events[0].constData();
    EXPECT_TRUE(events[0].contains("20270115T103000")) << events[0].constData();

    // Edited on one side, the rule arrives on the other.
    b.exec(u"UPDATE tPeriodique SET Tache = 'Water the plants and the herbs', Periodicite = 0, Param1 = 0 "
           "WHERE Tache = 'Water the plants'"_s);
    a.exec(u"UPDATE tPeriodique SET Heure = '11:00', DateDerniereCopie = '2027-01-15' WHERE Tache = 'Pay the rent'"_s);
    // b sends its edit first, so the sync of a has one rule to fetch and one to send. They are
    // different rules, hence no conflict.
    EXPECT_SYNCED(sync(b));
    const CSyncReport edits = sync(a);
    EXPECT_SYNCED(edits);
    EXPECT_EQ(edits.received, 1);
    EXPECT_EQ(edits.sent, 1);
    EXPECT_EQ(edits.conflicts, 0);
    EXPECT_SYNCED(sync(b));
    EXPECT_EQ(rules(b).join(u'\n').toStdString(), rules(a).join(u'\n').toStdString());
    EXPECT_EQ(a.value(u"SELECT Periodicite FROM tPeriodique WHERE Tache = 'Water the plants and the herbs'"_s), u"0"_s);
    EXPECT_EQ(b.value(u"SELECT Heure || ' ' || DateDerniereCopie FROM tPeriodique WHERE Tache = 'Pay the rent'"_s),
              u"11:00 2027-01-15"_s);
    // With 15 January noted as the last copy, the next 15th is in February, so the event on the
    // server now starts on 2027-02-15 at the new time, 11:00.
    EXPECT_TRUE(serverItems(u"VEVENT"_s).value(0).contains("20270215T110000"));

    // Removed on one side, gone from the server and from the other.
    a.exec(u"DELETE FROM tPeriodique WHERE Tache = 'Buy the tree'"_s);
    syncBoth();
    EXPECT_EQ(rules(b).join(u'\n').toStdString(), rules(a).join(u'\n').toStdString());
    EXPECT_EQ(rules(b).size(), 2);
    EXPECT_EQ(serverCount(u"VTODO"_s), 1 + homeProject);
    // b last synced in the middle of syncBoth. This shows that the sync of a after it left nothing
    // new on the server.
    expectIdle(b);
}

TEST_F(SyncEngineTest, LargeFirstUploadGoesInOneRequestAndSyncsOnAsUsual)
{
    constexpr int tasksHere = 120;
    constexpr int eventsHere = 60;
    a.exec(u"BEGIN"_s);
    for (int i = 0; i < tasksHere; ++i)
        addTask(a, u"Task %1"_s.arg(i), u"2027-02-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')));
    // Odd numbers get a time and even ones none, so both kinds of event are in the upload. Meeting
    // 3, changed further down, starts out at 09:15.
    for (int i = 0; i < eventsHere; ++i)
        addEvent(a, u"Meeting %1"_s.arg(i), u"2027-01-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')),
                 i % 2 ? u"09:15"_s : QString());
    a.exec(u"COMMIT"_s);

    const CSyncReport first = sync(a);
    EXPECT_SYNCED(first);
    EXPECT_EQ(first.sent, tasksHere + eventsHere + homeProject);
    // At least 180 items in fewer than 20 requests is possible only if many items share a request.
    EXPECT_LT(first.requests, 20) << "one request per item";
    EXPECT_EQ(serverCount(u"VTODO"_s), tasksHere + homeProject);
    EXPECT_EQ(serverCount(u"VEVENT"_s), eventsHere);

    // The calendars keep their names and kinds.
    CDavClient client({server.url(), server.user(), server.password(), {}});
    CCalDavSession session(client);
    std::vector<CCalendarCollection> found;
    QUrl home;
    // Asks the server afresh, so the names and kinds checked below are the ones it holds after the
    // upload.
    ASSERT_TRUE(session.discover(&found, &home)) << qPrintable(session.error());
    // The upload may neither drop a calendar nor leave an extra one behind.
    ASSERT_EQ(found.size(), 2u);
    for (const CCalendarCollection &calendar : found) {
        const bool isTasks = calendar.url.path() == tasksUrl.path();
        EXPECT_EQ(calendar.displayName, isTasks ? u"Plenvo tasks"_s : u"Plenvo events"_s);
        EXPECT_EQ(calendar.components, QStringList{isTasks ? u"VTODO"_s : u"VEVENT"_s});
    }

    // Into a calendar that holds items, new ones go one by one and replace nothing.
    b.exec(u"BEGIN"_s);
    // The titles differ from those of a, so a task of one file cannot pass for one of the other.
    for (int i = 0; i < 60; ++i)
        addTask(b, u"Other task %1"_s.arg(i));
    b.exec(u"COMMIT"_s);
    const CSyncReport other = sync(b);
    EXPECT_SYNCED(other);
    // Just the new tasks. What homeProject counts is already on the server and is received by b
    // instead, as the next count shows.
    EXPECT_EQ(other.sent, 60);
    EXPECT_EQ(other.received, tasksHere + eventsHere + homeProject);
    EXPECT_EQ(serverCount(u"VTODO"_s), tasksHere + 60 + homeProject);
    EXPECT_SYNCED(sync(a));
    EXPECT_EQ(tasks(a), tasks(b));
    EXPECT_EQ(events(a), events(b));

    // The addresses and versions read back are the server's: nothing
    // travels again, and a change replaces its item.
    expectIdle(a);
    // The title is matched in full, so Task 70 and the like stay as they are.
    a.exec(u"UPDATE tTache SET Tache = 'Task 7 changed' WHERE Tache = 'Task 7'"_s);
    a.exec(u"UPDATE tEvent SET Temps = '18:00' WHERE Event = 'Meeting 3'"_s);
    syncBoth();
    EXPECT_EQ(tasks(a), tasks(b));
    EXPECT_EQ(events(a), events(b));
    EXPECT_EQ(b.value(u"SELECT Temps FROM tEvent WHERE Event = 'Meeting 3'"_s), u"18:00"_s);
    // The count is the same as before the edit: the changed task took the place of its old version
    // and was not added beside it.
    EXPECT_EQ(serverCount(u"VTODO"_s), tasksHere + 60 + homeProject);
}

TEST_F(SyncEngineTest, SyncOfAFileAnotherSyncHoldsIsReportedAndChangesNothing)
{
    addTask(a, u"Wait for the other"_s);
    // Takes the lock file that a sync of this data file uses, so the test plays the part of the
    // other sync.
    QLockFile held(CSyncJob::lockPath(a.path()));
    // A timeout of 0 means one try without waiting.
    ASSERT_TRUE(held.tryLock(0));
    const CSyncReport report = sync(a);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.summary().startsWith(u"Another sync of "_s)) << qPrintable(report.summary());
    // Not even homeProject has gone up, so the sync stopped before it sent anything.
    EXPECT_EQ(serverCount(u"VTODO"_s), 0);
    held.unlock();
    // Once the lock is free the same file syncs normally: the refused attempt left nothing in the
    // way.
    EXPECT_SYNCED(sync(a));
    EXPECT_EQ(serverCount(u"VTODO"_s), 1 + homeProject);
}

TEST_F(SyncEngineTest, EndsAndDueTimesTravelBothWaysAndFromAnotherClient)
{
    // Another CalDAV client stores a meeting, a conference and a task due at 17:00.
    CDavClient other({server.url(), server.user(), server.password(), {}});
    // Stores one component as another client would, in an object named name. The name is appended
    // directly to the calendar's path, which therefore has to end in a slash.
    const auto put = [&](const QUrl &calendar, const QByteArray &name, const QByteArray &component) {
        QUrl url = calendar;
        url.setPath(calendar.path() + QString::fromLatin1(name));
        const CDavReply reply =
            other.send({"PUT",
                        url,
                        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n" + component + "END:VCALENDAR\r\n",
                        {{"Content-Type", "text/calendar; charset=utf-8"}}});
        // 201 answers a newly created object, 204 one that was replaced.
        EXPECT_TRUE(reply.status == 201 || reply.status == 204) << reply.status << reply.error.toStdString();
    };
    put(eventsUrl, "meeting.ics",
        "BEGIN:VEVENT\r\nUID:meeting-1\r\nDTSTAMP:20261218T100000Z\r\nDTSTART:20270111T100000\r\n"
        "DTEND:20270111T113000\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\n");
    // Five days from 11 January last through the 15th. The file stores that last day, while a
    // DTEND would name the day after it, the 16th.
    put(eventsUrl, "conference.ics",
        "BEGIN:VEVENT\r\nUID:conference-1\r\nDTSTAMP:20261218T100000Z\r\nDTSTART;VALUE=DATE:20270111\r\n"
        "DURATION:P5D\r\nSUMMARY:Conference\r\nEND:VEVENT\r\n");
    put(tasksUrl, "report.ics",
        "BEGIN:VTODO\r\nUID:report-1\r\nDTSTAMP:20261218T100000Z\r\nDUE:20270111T170000\r\n"
        "SUMMARY:Send the report\r\nEND:VTODO\r\n");
    EXPECT_SYNCED(sync(a));
    // Reads each event that has an end as one text. The inner query sorts by title so that
    // Conference comes before Meeting in the joined result.
    const auto ends = [](TestDataFile &file) {
        return file.value(u"SELECT group_concat(e.Event || ' ' || Quand || ' ' || e.Temps || '-' || n.Jour || ' ' || "
                          "n.Temps, ';') FROM (SELECT * FROM tEvent ORDER BY Event) e JOIN tEventEnd n ON "
                          "n.Event = e.ID"_s);
    };
    const auto dueTimes = [](TestDataFile &file) {
        return file.value(u"SELECT group_concat(t.Tache || ' ' || Quand || ' ' || d.Temps, ';') FROM tTache t "
                          "JOIN tTacheDue d ON d.Tache = t.ID"_s);
    };
    // The conference has no times, so its start is followed by a bare space and a hyphen, and its
    // end by a space alone.
    EXPECT_EQ(ends(a), u"Conference 2027-01-11 -2027-01-15 ;Meeting 2027-01-11 10:00-2027-01-11 11:30"_s);
    EXPECT_EQ(dueTimes(a), u"Send the report 2027-01-11 17:00"_s);

    // The end changed here reaches the server and the other data file.
    a.exec(u"UPDATE tEventEnd SET Temps = '12:15' WHERE Event = (SELECT ID FROM tEvent WHERE Event = 'Meeting')"_s);
    a.exec(u"UPDATE tTacheDue SET Temps = '16:00'"_s);
    const CSyncReport pushed = sync(a);
    EXPECT_SYNCED(pushed);
    // The meeting and the report were changed and homeProject comes on top. The conference was not
    // touched and is not sent.
    EXPECT_EQ(pushed.sent, 2 + homeProject);
    // Without this flag the loop would pass even if the meeting had vanished from the server.
    bool meetingSeen = false;
    for (const QByteArray &item : serverItems(u"VEVENT"_s)) {
        if (item.contains("SUMMARY:Meeting")) {
            meetingSeen = true;
            // The property name and the time are looked for separately, as parameters such as a
            // time zone may stand between them.
            EXPECT_TRUE(item.contains("DTEND") && item.contains("T121500")) << item.constData();
        }
        if (item.contains("SUMMARY:Conference")) {
            // Both forms end the conference on the 15th, so either is accepted.
            EXPECT_TRUE(item.contains("DTEND;VALUE=DATE:20270116") || item.contains("DURATION:P5D"))
                << item.constData();
        }
    }
    EXPECT_TRUE(meetingSeen);
    for (const QByteArray &item : serverItems(u"VTODO"_s)) {
        // The project is a VTODO too but has no due time, so it is left out of the check.
        if (!item.contains("X-PLENVO-KIND:PROJECT")) {
            EXPECT_TRUE(item.contains("T160000")) << item.constData();
        }
    }
    EXPECT_SYNCED(sync(b));
    // b never saw the items as the other client wrote them. It gets the end of 12:15 and the
    // unchanged conference from the server.
    EXPECT_EQ(ends(b), u"Conference 2027-01-11 -2027-01-15 ;Meeting 2027-01-11 10:00-2027-01-11 12:15"_s);
    EXPECT_EQ(dueTimes(b), u"Send the report 2027-01-11 16:00"_s);
    expectIdle(a);
}
