/*
 * Checks what a quick entry leaves in the data file. Lines are parsed to a draft, the draft is
 * stored, and the rows are read back with SQL, alarms through the scheduler. Further tests check
 * that one undo step removes the whole entry and that a failed store leaves the counted rows as
 * they were. The clock is set to the same moment that is passed to the parser and the store, so
 * the expected dates hold on any day.
 */
#include "qstringprinter.h"
#include "quickentryfile.h"

#include "alarms/calarmscheduler.h"
#include "quickentry/cquickentryparser.h"
#include "quickentry/quickentrystore.h"
#include "core/cclock.h"
#include "store/cundojournal.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class QuickEntryStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::setNow(QuickEntryFile::now());
        ASSERT_TRUE(parser.load(file.db));
    }
    // The clock's time is shared by the whole process, so it must not stay set for later tests.
    void TearDown() override { CClock::setNow(QDateTime()); }

    QuickEntryDraft draftOf(const QString &line)
    {
        const QuickEntryParse parse = parser.parse(line, QuickEntryFile::now());
        // An EXPECT, because a failed ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(parse.ok()) << parse.refusal.toStdString();
        return parse.draft;
    }
    QuickEntryStored store(const QString &line)
    {
        const QuickEntryStored stored = storeQuickEntry(file.db, draftOf(line), QuickEntryFile::now());
        // An ID of 0 means that nothing was stored; the database's error text then tells why.
        EXPECT_NE(stored.id, 0) << file.error.message().toStdString();
        return stored;
    }
    // The Alarme column of the item holds a reference to its alarm, which the scheduler turns into
    // the moment of ringing.
    QDateTime alarmOf(const QString &table, int id)
    {
        QDateTime when;
        CAlarmScheduler scheduler(&file.db);
        scheduler.GetAlarmTime(file.intValue(u"SELECT Alarme FROM %1 WHERE ID = %2"_s.arg(table).arg(id)), when);
        return when;
    }
    /// The rows of every table a quick entry writes, as one text.
    QString rowCounts()
    {
        QStringList counts;
        for (const char *table : {"tTache", "tTacheDue", "tEvent", "tAlarme", "tPeriodique", "tProjet"})
            counts << file.value(u"SELECT COUNT(*) FROM %1"_s.arg(QLatin1StringView(table)));
        // Storing a task also raises a counter in its top project, which no row count shows, so
        // the counters are part of the text.
        counts << file.value(u"SELECT group_concat(MaxTaches) FROM tProjet"_s);
        return counts.join(u' ');
    }

    QuickEntryFile file;
    CQuickEntryParser parser;
};

// Work starts with MaxTaches 4, so the task gets number 5 and the counter follows. The number
// comes from the top project (3), although the task itself lies in Kitchen (4).
TEST_F(QuickEntryStore, TaskTakesItsTopProjectsNextNumberAndItsAlarm)
{
    const QuickEntryStored stored = store(u"Fix the tap fri #Work/Kitchen !1 remind 7:30"_s);
    EXPECT_EQ(stored.kind, QuickEntryDraft::Task);
    EXPECT_EQ(file.value(u"SELECT Numero || ' ' || Tache || ' ' || Projet || ' ' || UpProjet || ' ' || Importance "
                         "|| ' ' || Qui || ' ' || Quand || ' ' || Status FROM tTache WHERE ID = %1"_s.arg(stored.id)),
              u"5 Fix the tap 4 3 1 1 2027-01-08 1"_s);
    EXPECT_EQ(file.intValue(u"SELECT MaxTaches FROM tProjet WHERE ID = 3"_s), 5);
    EXPECT_EQ(alarmOf(u"tTache"_s, stored.id), QDateTime(QDate(2027, 1, 8), QTime(7, 30)));
    // A due day without a time adds no row to tTacheDue.
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTacheDue"_s), 0);
}

TEST_F(QuickEntryStore, TaskDueAtATimeKeepsTheTime)
{
    const QuickEntryStored stored = store(u"Send the report in 3 days 15h #Work @sam"_s);
    EXPECT_EQ(file.value(u"SELECT Quand || ' ' || Qui FROM tTache WHERE ID = %1"_s.arg(stored.id)), u"2027-01-07 2"_s);
    EXPECT_EQ(file.value(u"SELECT Temps FROM tTacheDue WHERE Tache = %1"_s.arg(stored.id)), u"15:00"_s);
}

// The alarm is stored as 30 minutes before the start, not as a moment; the scheduler works out
// 14:30 from the event's 15:00.
TEST_F(QuickEntryStore, EventKeepsItsAlarmAsMinutesBefore)
{
    const QuickEntryStored stored = store(u"meet Anna at 3pm on thu remind 30m"_s);
    EXPECT_EQ(stored.kind, QuickEntryDraft::Event);
    EXPECT_EQ(file.value(u"SELECT Event || ' ' || Quand || ' ' || Temps FROM tEvent WHERE ID = %1"_s.arg(stored.id)),
              u"meet Anna 2027-01-07 15:00"_s);
    EXPECT_EQ(alarmOf(u"tEvent"_s, stored.id), QDateTime(QDate(2027, 1, 7), QTime(14, 30)));
    EXPECT_EQ(file.value(u"SELECT Periode || ' ' || Parametre FROM tAlarme"_s), u"0 30"_s);
}

TEST_F(QuickEntryStore, EventWithALengthKeepsItsEnd)
{
    const QuickEntryStored stored = store(u"Party at 22:00 sat for 4h30m"_s);
    // The end has a day of its own because it can pass midnight: 22:00 on the 9th plus 4h30m is
    // 02:30 on the 10th.
    EXPECT_EQ(file.value(u"SELECT Jour || ' ' || Temps FROM tEventEnd WHERE Event = %1"_s.arg(stored.id)),
              u"2027-01-10 02:30"_s);
    const QuickEntryStored plain = store(u"meet Anna at 3pm on thu"_s);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEventEnd WHERE Event = %1"_s.arg(plain.id)), 0);
}

// Storing a rule also makes its coming occurrence as an ordinary task or event, and the rule notes
// the date of that copy, here Saturday 9 January.
TEST_F(QuickEntryStore, PeriodicRuleIsStoredAndItsComingOccurrenceCopied)
{
    const QuickEntryStored stored = store(u"Water the plants every week on sat #Home/Garden"_s);
    EXPECT_EQ(stored.kind, QuickEntryDraft::PeriodicTodo);
    EXPECT_EQ(file.value(
                  u"SELECT Type || ' ' || ProjetID || ' ' || Tache || ' ' || Periodicite || ' ' || Param1 || "
                  "' ' || JourAvantCopie || ' ' || DateDerniereCopie FROM tPeriodique WHERE ID = %1"_s.arg(stored.id)),
              u"0 2 Water the plants 1 5 6 2027-01-09"_s);
    EXPECT_EQ(file.value(u"SELECT Tache || ' ' || Projet || ' ' || UpProjet || ' ' || Quand FROM tTache"_s),
              u"Water the plants 2 1 2027-01-09"_s);

    // A rule given its first day has its first occurrence on that day.
    const QuickEntryStored event = store(u"Standup every day at 9:00 today remind 0m"_s);
    EXPECT_EQ(file.value(
                  u"SELECT Type || ' ' || Heure || ' ' || Alarme FROM tPeriodique WHERE ID = %1"_s.arg(event.id)),
              u"1 09:00 1"_s);
    // The rule starts today, so today's occurrence is copied and tomorrow's as well. The inner
    // SELECT puts the rows in order for group_concat.
    EXPECT_EQ(file.value(u"SELECT group_concat(Quand || ' ' || Temps, ', ') FROM (SELECT * FROM tEvent ORDER BY "
                         "Quand)"_s),
              u"2027-01-04 09:00, 2027-01-05 09:00"_s);
}

// Two levels are missing, so Shed is made under Home (1) and Roof under Shed. The task's UpProjet
// is still Home, the top project, whose counter at 0 gives it number 1.
TEST_F(QuickEntryStore, NewProjectIsMadeWithTheTask)
{
    const QuickEntryStored stored = store(u"Paint the shed sat #Home/Shed/Roof"_s);
    const int roof = file.intValue(u"SELECT Projet FROM tTache WHERE ID = %1"_s.arg(stored.id));
    EXPECT_EQ(file.value(u"SELECT p.Nom || ' ' || u.Nom || ' ' || u.UpProjet FROM tProjet p JOIN tProjet u ON "
                         "p.UpProjet = u.ID WHERE p.ID = %1"_s.arg(roof)),
              u"Roof Shed 1"_s);
    EXPECT_EQ(file.value(u"SELECT Numero || ' ' || UpProjet FROM tTache WHERE ID = %1"_s.arg(stored.id)), u"1 1"_s);
}

TEST_F(QuickEntryStore, OneUndoStepTakesEverythingBack)
{
    // Created before the first store, so that the journal is there to record each entry.
    CUndoJournal journal(file.db);
    const struct {
        const char16_t *line;
    } lines[] = {{u"Fix the tap fri #Work/Kitchen !1 remind 7:30"}, {u"Send the report 15h #Work"},
                 {u"meet Anna at 3pm on thu remind 30m"},           {u"Party at 22:00 sat for 4h30m"},
                 {u"Standup every day at 9:00 today remind 0m"},    {u"Paint the shed sat #Home/Shed"}};
    for (const auto &entry : lines) {
        const QString line = QString::fromUtf16(entry.line);
        SCOPED_TRACE(line.toStdString());
        const QString before = rowCounts();
        store(line);
        // Shows that the entry did change something; otherwise the comparison after the undo would
        // prove nothing.
        EXPECT_NE(rowCounts(), before);
        EXPECT_EQ(journal.undoName(), u"Quick entry"_s);
        QString why;
        ASSERT_TRUE(journal.undo(&why)) << why.toStdString();
        EXPECT_EQ(rowCounts(), before);
        // Nothing may be left to undo, which shows that the entry was a single step.
        EXPECT_FALSE(journal.canUndo());
        journal.clear();
    }
}

TEST_F(QuickEntryStore, FailureStoresNothing)
{
    QuickEntryDraft draft = draftOf(u"Fix the tap fri #Home/Shed remind 7:30"_s);
    // The parser refuses unknown nicknames, so the draft is spoilt by hand to reach a failure in
    // the store. It also asks for a new project and an alarm, and neither may remain.
    draft.nickname = u"nobody"_s;
    const QString before = rowCounts();
    EXPECT_EQ(storeQuickEntry(file.db, draft, QuickEntryFile::now()).id, 0);
    EXPECT_EQ(rowCounts(), before);
}

} // namespace
