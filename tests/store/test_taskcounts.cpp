// The todo header's counts: kept, adjusted after this program's own writes
// of tasks it noted, counted again after any other write, and always what a
// full count says.
#include "storetesthelpers.h"
#include "testdatafile.h"

#include "store/crecordedchange.h"
#include "store/ctaskcounts.h"
#include "store/cundojournal.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The IDs are given explicitly because the steps below address tasks by number. Tasks 1, 4 and 5
// start open, task 2 is ticked and task 3 is marked for removal.
void fillTasks(TestDataFile &file)
{
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Ann', 'AS'), (2, 'Pat', 'PO')"_s);
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'House', 0, 0), (2, 'Work', 0, 0)"_s);
    // Task 6 has no user row: the list does not show it, nor count it.
    file.exec(u"INSERT INTO tTache (ID, Tache, Projet, Qui, Status, Importance, Quand) VALUES "
              "(1, 'a', 1, 1, 1, 1, ''), (2, 'b', 1, 1, 2, 2, ''), (3, 'c', 1, 2, 3, 2, ''), "
              "(4, 'd', 2, 1, 1, 2, ''), (5, 'e', 2, 2, 1, 2, '2020-01-01'), (6, 'f', 1, 9, 1, 1, '')"_s);
}

struct Counts {
    // No real count is -1, so an output that read left untouched stands out in a failure message.
    int open = -1;
    int done = -1;
    bool operator==(const Counts &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Counts.
void PrintTo(const Counts &counts, std::ostream *os)
{
    *os << counts.open << " open, " << counts.done << " done";
}

Counts readCounts(CTaskCounts &counts, CGenDatabase &db, const QString &condition)
{
    Counts read;
    EXPECT_TRUE(counts.read(db, condition, read.open, read.done));
    return read;
}

/// The counts read by a pass over every task, as nothing was kept.
Counts fullCount(CGenDatabase &db, const QString &condition)
{
    // A new object has nothing to keep or adjust, which makes its result the reference for the
    // others.
    CTaskCounts fresh;
    return readCounts(fresh, db, condition);
}

struct Step {
    const char *what;
    /// The tasks noted before the write.
    QList<int> noted;
    std::function<void(TestDataFile &, CUndoJournal &)> write;
    // How the read after the write must have got its numbers: adjusted from the note, or counted
    // again.
    CTaskCounts::Read expected;
};

void recordTick(TestDataFile &file, int id, int status)
{
    // Needs a name: the object has to live until the function returns so that the UPDATE runs
    // within the recorded change. An unnamed temporary would be gone before it.
    const CRecordedChange step(file.db, u"Check task"_s);
    file.exec(u"UPDATE tTache SET Status = %1 WHERE ID = %2"_s.arg(status).arg(id));
}

void otherProgramTick(TestDataFile &file, CUndoJournal &)
{
    // Writes through its own opening of the same path instead of file.db, so the counts must
    // notice the change from the database itself.
    OtherProgram other(file.path());
    ASSERT_TRUE(other.exec("UPDATE tTache SET Status = 2 WHERE ID = 4"));
}

TEST(TaskCounts, FollowEveryWriteExactlyAndCountAgainOnlyWhenTheyMust)
{
    using Read = CTaskCounts::Read;
    const Step steps[] = {
        {"a tick", {1}, [](TestDataFile &f, CUndoJournal &) { recordTick(f, 1, 2); }, Read::Adjusted},
        {"a tick of a task in another project",
         {4},
         [](TestDataFile &f, CUndoJournal &) { recordTick(f, 4, 2); },
         Read::Adjusted},
        {"a mark for removal", {2}, [](TestDataFile &f, CUndoJournal &) { recordTick(f, 2, 3); }, Read::Adjusted},
        {"an untick", {3}, [](TestDataFile &f, CUndoJournal &) { recordTick(f, 3, 1); }, Read::Adjusted},
        {"a tick of a task not counted",
         {6},
         [](TestDataFile &f, CUndoJournal &) { recordTick(f, 6, 2); },
         Read::Adjusted},
        {"a remove of the marked tasks",
         {3},
         [](TestDataFile &f, CUndoJournal &) {
             {
                 // The inner block ends this change before the next one begins. One note covers
                 // both writes: task 3 goes from status 3 to 2 and is then deleted.
                 const CRecordedChange unmark(f.db, u"Remove tasks"_s);
                 f.exec(u"UPDATE tTache SET Status = 2 WHERE ID = 3"_s);
             }
             const CRecordedChange step(f.db, u"Remove tasks"_s);
             f.exec(u"DELETE FROM tTache WHERE ID = 3"_s);
         },
         Read::Adjusted},
        {"an undo of a tick",
         {},
         [](TestDataFile &f, CUndoJournal &journal) {
             // The undo leaves the task as it was, yet nothing was noted, so the result has to
             // come from a new count.
             recordTick(f, 5, 2);
             QString message;
             ASSERT_TRUE(journal.undo(&message)) << message.toStdString();
         },
         Read::Counted},
        {"another program's write", {}, otherProgramTick, Read::Counted},
        {"another program's write after a note", {4}, otherProgramTick, Read::Counted},
        {"a write of a task not noted",
         {1},
         [](TestDataFile &f, CUndoJournal &) { recordTick(f, 4, 2); },
         Read::Counted},
        {"a user removed after a tick",
         {1},
         [](TestDataFile &f, CUndoJournal &) {
             recordTick(f, 1, 2);
             // Tasks without a user row are not counted, so this takes tasks 3 and 5 out of the
             // counts without writing to tTache. The note for task 1 cannot cover that.
             f.exec(u"DELETE FROM tCollaborateur WHERE ID = 2"_s);
         },
         Read::Counted},
        {"a write of no task",
         {},
         [](TestDataFile &f, CUndoJournal &) { f.exec(u"INSERT INTO tEvent (Event) VALUES ('x')"_s); },
         Read::Adjusted},
    };
    // The last condition depends on the status itself, so a tick can move a task out of it: tasks
    // 1 and 5 match at first, and ticking task 1 leaves just task 5.
    const QString conditions[] = {
        QString(),
        u"tTache.Projet = 1"_s,
        u"(tTache.Status = 1) AND ((tTache.Importance = 1) OR (tTache.Quand <> ''))"_s,
    };
    for (const Step &step : steps) {
        for (const QString &condition : conditions) {
            SCOPED_TRACE(std::string(step.what) + ", condition " + condition.toStdString());
            // Every pair of step and condition gets its own file, journal and counts, so no step
            // builds on another's writes.
            TestDataFile file;
            fillTasks(file);
            CUndoJournal journal{file.db};
            CTaskCounts counts;
            const Counts before = readCounts(counts, file.db, condition);
            ASSERT_EQ(before, fullCount(file.db, condition));
            EXPECT_EQ(counts.lastRead(), Read::Counted);

            // Has to run before the write, while the old state of the noted tasks can still be
            // read.
            counts.noteBeforeWrite(file.db, step.noted);
            step.write(file, journal);
            const Counts after = readCounts(counts, file.db, condition);
            EXPECT_EQ(after, fullCount(file.db, condition));
            EXPECT_EQ(counts.lastRead(), step.expected);

            // With no write in between, the same numbers must come back without touching the tasks
            // again.
            EXPECT_EQ(readCounts(counts, file.db, condition), after);
            EXPECT_EQ(counts.lastRead(), Read::Kept);
        }
    }
}

// The kept counts know task 1 with status 1, but the note sees status 2. Adjusting from 2 to 3
// would miss the step from 1 to 2, so the note must be dropped and the tasks counted again.
TEST(TaskCounts, ANoteTakenAfterAnUncountedWriteIsNotUsed)
{
    TestDataFile file;
    fillTasks(file);
    CTaskCounts counts;
    const QString condition = u"tTache.Projet = 1"_s;
    readCounts(counts, file.db, condition);
    // Task 1 written without a note, then noted as it stands afterwards.
    recordTick(file, 1, 2);
    counts.noteBeforeWrite(file.db, {1});
    recordTick(file, 1, 3);
    EXPECT_EQ(readCounts(counts, file.db, condition), fullCount(file.db, condition));
    EXPECT_EQ(counts.lastRead(), CTaskCounts::Read::Counted);
}

// Kept numbers belong to the condition they were read with. Even a proper note cannot carry them
// from all tasks over to project 2.
TEST(TaskCounts, AnotherConditionIsCountedAgain)
{
    TestDataFile file;
    fillTasks(file);
    CTaskCounts counts;
    readCounts(counts, file.db, QString());
    counts.noteBeforeWrite(file.db, {1});
    recordTick(file, 1, 2);
    const QString condition = u"tTache.Projet = 2"_s;
    EXPECT_EQ(readCounts(counts, file.db, condition), fullCount(file.db, condition));
    EXPECT_EQ(counts.lastRead(), CTaskCounts::Read::Counted);
}

} // namespace
