/*
 * Tests recording changes to a data file as named steps, and undoing and redoing them. A
 * CRecordedChange marks the writes made during its lifetime on one connection; when it ends, the
 * journal attached to that connection holds them as a step. Most tests take a snapshot of the
 * tables, record a step, undo or redo it and compare with the snapshot. Others change the same
 * file through a second connection or limit its size, to check that a refused undo leaves every
 * row alone and says why.
 */
#include "store/ctransaction.h"
#include "storetesthelpers.h"
#include "testdatafile.h"
#include "wholetables.h"

#include "store/crecordedchange.h"
#include "store/cundojournal.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A project, a user, two tasks and an event to change.
void fillSample(TestDataFile &file)
{
    // The IDs are fixed because the scripts and the expected messages below refer to these very
    // rows.
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 2, 0)"_s);
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (7, 'Ann Lee', 'AL')"_s);
    // Task 11 has status 3, which makes it the one row that the "move to log" script moves. Each
    // task also has a NULL column, so that undo has to cope with NULL as well as with text.
    file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
              "Status, UpProjet, Alarme) VALUES (10, 1, 'Paint door', 'blue', 1, 2, 7, '2026-01-02 00:00:00', NULL, "
              "1, 1, 0), (11, 2, 'Fix tap', NULL, 1, 1, 7, '2026-01-03 00:00:00', '2026-02-01', 3, 1, 0)"_s);
    file.exec(u"INSERT INTO tEvent (ID, Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
              "(20, 'Dentist', '', 2, 7, '2026-03-04 09:00:00', 0, '0:30')"_s);
    // The event's alarm was acknowledged: the row goes with the event.
    file.exec(u"INSERT INTO tAlarmAck (Kind, Item, Alarm, Acknowledged, Snoozed) VALUES "
              "(2, 20, '2026-03-04 08:45:00', '2026-03-04 08:46:10', NULL)"_s);
}

struct Script {
    const char *name;
    const char16_t *sql;
};

// Each entry is recorded as one step, even when it holds several statements. The last one inserts
// project 2 and deletes it again, so all that remains to undo in the project rows is MaxTaches of
// project 1 going from 2 to 5.
const Script scripts[] = {
    {"insert", u"INSERT INTO tTache (Numero, Tache, Projet, Qui, Status, UpProjet) VALUES (3, 'New', 1, 7, 1, 1)"},
    {"update one column", u"UPDATE tTache SET Description = 'green' WHERE ID = 10"},
    {"update to null", u"UPDATE tTache SET Description = NULL, Importance = 3 WHERE ID = 10"},
    {"delete", u"DELETE FROM tEvent WHERE ID = 20"},
    {"move to log",
     u"INSERT INTO tLogTache SELECT ID, Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
     "Status, UpProjet FROM tTache WHERE Status = 3; DELETE FROM tTache WHERE Status = 3"},
    {"hand items to another user",
     u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (8, 'Bo', 'BO'); UPDATE tTache SET Qui = 8; "
     "UPDATE tEvent SET Qui = 8; DELETE FROM tCollaborateur WHERE ID = 7"},
    {"insert, change and delete in one step",
     u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (2, 'Work', 0, 0); UPDATE tProjet SET Nom = "
     "'Office' WHERE ID = 2; UPDATE tProjet SET MaxTaches = 5 WHERE ID = 1; DELETE FROM tProjet WHERE ID = 2"},
};

class UndoJournalTest : public ::testing::Test
{
protected:
    // The journal already exists at this point, but the sample is written outside any
    // CRecordedChange and so does not become a step.
    void SetUp() override { fillSample(file); }

    void record(const QString &name, const QString &sql)
    {
        // Lives until the function returns, which ends the step; callers can therefore look at the
        // journal right after the call.
        CRecordedChange change(file.db, name);
        file.exec(sql);
    }

    TestDataFile file;
    // Has to stay below the file: members are built in order and destroyed in reverse, so the
    // database exists before the journal and outlives it.
    CUndoJournal journal{file.db};
};

} // namespace

TEST(SessionSupport, TheSystemLibraryHasTheSessionExtension)
{
    EXPECT_TRUE(CUndoJournal::isSupported()) << CUndoJournal::unsupportedReason().toStdString();
    EXPECT_TRUE(CUndoJournal::unsupportedReason().isEmpty());
    // SQLite offers the session functions only when it was built with both of these options, and
    // the answer comes from the library actually loaded.
    EXPECT_TRUE(sqlite3_compileoption_used("ENABLE_SESSION"));
    EXPECT_TRUE(sqlite3_compileoption_used("ENABLE_PREUPDATE_HOOK"));
}

TEST_F(UndoJournalTest, UndoRestoresEveryRowAndRedoGivesTheAfterStateBack)
{
    for (const Script &script : scripts) {
        SCOPED_TRACE(script.name);
        const QStringList before = wholeTables(file.db);
        record(QString::fromLatin1(script.name), QString::fromUtf16(script.sql));
        const QStringList after = wholeTables(file.db);
        // A script that changed nothing would make the comparison after the undo pass without
        // proving anything.
        ASSERT_NE(after, before);
        ASSERT_TRUE(journal.canUndo());
        EXPECT_EQ(journal.undoName(), QString::fromLatin1(script.name));

        QString message;
        ASSERT_TRUE(journal.undo(&message)) << message.toStdString();
        EXPECT_EQ(wholeTables(file.db), before);
        EXPECT_FALSE(journal.canUndo());
        EXPECT_EQ(journal.redoName(), QString::fromLatin1(script.name));

        ASSERT_TRUE(journal.redo(&message)) << message.toStdString();
        EXPECT_EQ(wholeTables(file.db), after);
        // A step must survive the full round trip, so it is undone once more after the redo. This
        // also puts the sample rows back for the next script.
        ASSERT_TRUE(journal.undo(&message)) << message.toStdString();
        EXPECT_EQ(wholeTables(file.db), before);
        // Drops the step that could still be redone, so each script starts with an empty journal.
        journal.clear();
    }
}

TEST_F(UndoJournalTest, StepsUndoInTurnManyLevelsDeep)
{
    // Entry i holds the tables after i steps, so entry 0 is the untouched sample and there are six
    // entries in the end.
    std::vector<QStringList> states{wholeTables(file.db)};
    for (int i = 0; i < 5; ++i) {
        // The number replaces both placeholders: step 2 writes 'd2' and 'e2'. Each step changes
        // the same task again and adds one event.
        record(u"Step %1"_s.arg(i),
               u"UPDATE tTache SET Description = 'd%1' WHERE ID = 10; INSERT INTO tEvent "
               "(Event, Qui) VALUES ('e%1', 7)"_s.arg(i));
        states.push_back(wholeTables(file.db));
    }
    EXPECT_EQ(journal.undoCount(), 5);
    for (int i = 4; i >= 0; --i) {
        EXPECT_EQ(journal.undoName(), u"Step %1"_s.arg(i));
        ASSERT_TRUE(journal.undo());
        // Undoing "Step 4" leaves steps 0 to 3 in place, which is entry 4.
        EXPECT_EQ(wholeTables(file.db), states[static_cast<size_t>(i)]);
    }
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(journal.redo());
        EXPECT_EQ(wholeTables(file.db), states[static_cast<size_t>(i)]);
    }
}

TEST_F(UndoJournalTest, ANewStepDropsWhatCouldBeRedone)
{
    record(u"First"_s, u"UPDATE tTache SET Tache = 'a' WHERE ID = 10"_s);
    ASSERT_TRUE(journal.undo());
    ASSERT_TRUE(journal.canRedo());
    // Recording after an undo starts a new branch, so "First" can no longer be redone.
    record(u"Second"_s, u"UPDATE tTache SET Tache = 'b' WHERE ID = 10"_s);
    EXPECT_FALSE(journal.canRedo());
    EXPECT_EQ(journal.undoName(), u"Second"_s);
}

TEST_F(UndoJournalTest, NestedStepsAndMergedStepsAreOneStep)
{
    const QStringList before = wholeTables(file.db);
    {
        CRecordedChange outer(file.db, u"Outer"_s);
        file.exec(u"UPDATE tTache SET Tache = 'a' WHERE ID = 10"_s);
        // Ends before the outer change, as locals are destroyed in reverse order. Its delete joins
        // the outer step, and its name is not used.
        CRecordedChange inner(file.db, u"Inner"_s);
        file.exec(u"DELETE FROM tEvent"_s);
    }
    EXPECT_EQ(journal.undoCount(), 1);
    EXPECT_EQ(journal.undoName(), u"Outer"_s);
    ASSERT_TRUE(journal.undo());
    EXPECT_EQ(wholeTables(file.db), before);

    // Typing in one item's description, saved three times, is one step.
    for (const char *text : {"x", "xy", "xyz"}) {
        // Every pass ends its own change; the third argument is the key by which they merge. All
        // three carry "task 10", so one undo goes from 'xyz' straight back to 'blue'.
        CRecordedChange typed(file.db, u"Typing"_s, u"task 10"_s);
        file.exec(u"UPDATE tTache SET Description = '%1' WHERE ID = 10"_s.arg(QLatin1StringView(text)));
    }
    {
        // Has the same name but another key, and so becomes a step of its own.
        CRecordedChange typed(file.db, u"Typing"_s, u"task 11"_s);
        file.exec(u"UPDATE tTache SET Description = 'other' WHERE ID = 11"_s);
    }
    EXPECT_EQ(journal.undoCount(), 2);
    ASSERT_TRUE(journal.undo());
    ASSERT_TRUE(journal.undo());
    EXPECT_EQ(wholeTables(file.db), before);
}

TEST_F(UndoJournalTest, FailedWorkAndUnrecordedTablesLeaveNoStep)
{
    // Rolled back: the rows are as before, so there is nothing to undo.
    {
        CRecordedChange change(file.db, u"Failed"_s);
        // Returning false rolls the transaction back, and runInTransaction passes the false on.
        // The change ends only after that, when no row differs any more.
        EXPECT_FALSE(runInTransaction(file.db, [&] {
            file.exec(u"DELETE FROM tTache"_s);
            return false;
        }));
    }
    EXPECT_FALSE(journal.canUndo());
    {
        CRecordedChange change(file.db, u"Report"_s);
        // The print tables are not recorded, even inside a CRecordedChange.
        file.exec(u"INSERT INTO tPrintTodo (tIndex, Projet) VALUES (1, 'x'); INSERT INTO tPrint VALUES (1, 'x')"_s);
    }
    EXPECT_FALSE(journal.canUndo());
    // A recorded table, but written without a CRecordedChange.
    file.exec(u"UPDATE tTache SET Tache = 'unrecorded' WHERE ID = 10"_s);
    EXPECT_FALSE(journal.canUndo());
}

TEST_F(UndoJournalTest, AChangeByAnotherConnectionRefusesTheUndoAndChangesNothing)
{
    // The command is recorded on the journal's connection, then the other statement runs on a
    // second connection to the same file. The last field is the text by which the message must
    // name the row in conflict.
    struct Case {
        const char *name;
        const char16_t *command;
        const char16_t *other;
        const char16_t *named;
    };
    // A change to another column of the same row is enough to refuse the undo, and one conflicting
    // row blocks the whole step. The message uses the current name where the row exists, such as
    // "Fix the tap", and still finds "Party" after that row is gone. An alarm is named by the task
    // or event it belongs to.
    const Case cases[] = {
        {"same column", u"UPDATE tTache SET Description = 'mine' WHERE ID = 10",
         u"UPDATE tTache SET Description = 'theirs' WHERE ID = 10", u"the task \"Paint door\""},
        {"another column of the row", u"UPDATE tTache SET Description = 'mine' WHERE ID = 10",
         u"UPDATE tTache SET Status = 3 WHERE ID = 10", u"the task \"Paint door\""},
        {"inserted row changed", u"INSERT INTO tEvent (ID, Event, Qui) VALUES (21, 'Party', 7)",
         u"UPDATE tEvent SET Alarme = 4 WHERE ID = 21", u"the event \"Party\""},
        {"inserted row removed", u"INSERT INTO tEvent (ID, Event, Qui) VALUES (21, 'Party', 7)",
         u"DELETE FROM tEvent WHERE ID = 21", u"the event \"Party\""},
        {"deleted row back again", u"DELETE FROM tProjet WHERE ID = 1",
         u"INSERT INTO tProjet (ID, Nom) VALUES (1, 'Garden')", u"the project \"Garden\""},
        {"one row of many", u"UPDATE tTache SET Qui = 7, Importance = 3",
         u"UPDATE tTache SET Tache = 'Fix the tap' WHERE ID = 11", u"the task \"Fix the tap\""},
        {"alarm of a new task moved",
         u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (30, '2026-01-05 08:00:00'); UPDATE tTache SET Alarme = 30 "
         "WHERE ID = 10",
         u"UPDATE tAlarme SET DateAlarme = '2026-01-05 08:05:00' WHERE ID = 30",
         u"the alarm of the task \"Paint door\""},
        {"alarm of a new event removed",
         u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (31, '2026-03-04 08:45:00'); INSERT INTO tEvent (ID, Event, "
         "Qui, Alarme) VALUES (21, 'Party', 7, 31)",
         u"DELETE FROM tAlarme WHERE ID = 31", u"the alarm of the event \"Party\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a new file, because the other connection's change stays in it.
        TestDataFile data;
        fillSample(data);
        CUndoJournal ownJournal(data.db);
        {
            CRecordedChange change(data.db, u"Edit"_s);
            data.exec(QString::fromUtf16(c.command));
        }
        CDbError otherError;
        // A separate connection with its own error object, so its writes go past the journal.
        CGenDatabase other(&otherError);
        ASSERT_EQ(other.OpenDatabase(data.path()), 1);
        ASSERT_EQ(other.Execute(QString::fromUtf16(c.other)), 1);
        // Taken after both writes: a refused undo has to keep the step's own change as well as the
        // other one.
        const QStringList changed = wholeTables(data.db);

        QString message;
        EXPECT_FALSE(ownJournal.undo(&message));
        EXPECT_EQ(wholeTables(data.db), changed);
        EXPECT_TRUE(message.contains(QString::fromUtf16(c.named))) << message.toStdString();
        EXPECT_TRUE(message.startsWith(u"Cannot undo \"Edit\""_s)) << message.toStdString();
        // After a conflict the step is dropped for good, unlike after a full disk, where it stays.
        EXPECT_FALSE(ownJournal.canUndo());
        EXPECT_FALSE(ownJournal.canRedo());
    }
}

TEST_F(UndoJournalTest, AChangeByAnotherConnectionRefusesTheRedo)
{
    record(u"Rename"_s, u"UPDATE tProjet SET Nom = 'House' WHERE ID = 1"_s);
    ASSERT_TRUE(journal.undo());
    CDbError otherError;
    CGenDatabase other(&otherError);
    ASSERT_EQ(other.OpenDatabase(file.path()), 1);
    ASSERT_EQ(other.Execute(u"UPDATE tProjet SET MaxTaches = 9 WHERE ID = 1"_s), 1);
    const QStringList changed = wholeTables(file.db);
    QString message;
    EXPECT_FALSE(journal.redo(&message));
    EXPECT_EQ(wholeTables(file.db), changed);
    // The undo has already put the old name back, so the message says "Home" and not "House".
    EXPECT_TRUE(message.startsWith(u"Cannot redo \"Rename\": the project \"Home\""_s)) << message.toStdString();
}

TEST_F(UndoJournalTest, ChangesElsewhereInTheFileDoNotStandInTheWay)
{
    record(u"Rename"_s, u"UPDATE tProjet SET Nom = 'House' WHERE ID = 1"_s);
    CDbError otherError;
    CGenDatabase other(&otherError);
    ASSERT_EQ(other.OpenDatabase(file.path()), 1);
    // Touches a task and an alarm, neither of which is in the recorded step, so the undo goes
    // through and keeps these changes.
    ASSERT_EQ(other.Execute(u"UPDATE tTache SET Tache = 'Paint doors' WHERE ID = 10; INSERT INTO tAlarme "
                            "(DateAlarme) VALUES ('2026-05-05 10:00:00')"_s),
              1);
    EXPECT_TRUE(journal.undo());
    EXPECT_EQ(file.value(u"SELECT Nom FROM tProjet WHERE ID = 1"_s), u"Home"_s);
    EXPECT_EQ(file.value(u"SELECT Tache FROM tTache WHERE ID = 10"_s), u"Paint doors"_s);
}

TEST_F(UndoJournalTest, StepsAreForgottenWithTheirFileAndWithoutAJournalNothingIsRecorded)
{
    int notified = 0;
    journal.setChangeListener([&] { ++notified; });
    record(u"Rename"_s, u"UPDATE tProjet SET Nom = 'House' WHERE ID = 1"_s);
    EXPECT_EQ(notified, 1);
    TestDataFile second(u"second.plv"_s);
    // Opens another file on the journal's own connection. The recorded step belongs to rows of the
    // first file and must not be applied to this one.
    ASSERT_EQ(file.db.OpenDatabase(second.path()), 1);
    EXPECT_FALSE(journal.undo());
    EXPECT_FALSE(journal.canUndo());

    // The other file's connection has no journal: its writes are kept as they are.
    CRecordedChange unrecorded(second.db, u"Nothing"_s);
    second.exec(u"INSERT INTO tProjet (Nom) VALUES ('x')"_s);
    EXPECT_EQ(second.db.undoJournal(), nullptr);
}

TEST_F(UndoJournalTest, AFullDiskIsReportedAndTheUndoWorksOnceThereIsRoom)
{
    // Rows of some size, so that putting them back needs pages the file does not have.
    for (int i = 0; i < 200; ++i)
        file.exec(
            u"INSERT INTO tEvent (Event, Description, Qui) VALUES ('e%1', '%2', 7)"_s.arg(i).arg(QString(400, u'x')));
    record(u"Delete events"_s, u"DELETE FROM tEvent"_s);
    // Rebuilds the file without the pages that the delete freed; otherwise the undo could reuse
    // them and would not run out of room. It stands outside the recorded step, as VACUUM cannot
    // run inside a transaction.
    file.exec(u"VACUUM"_s);
    const QStringList removed = wholeTables(file.db);
    const QString pages = file.value(u"PRAGMA page_count"_s);
    // Fixes the limit at the present size, so the first write that needs a new page fails as on a
    // full disk.
    file.exec(u"PRAGMA max_page_count = %1"_s.arg(pages));

    // The second round shows that the first failure left the step and the connection usable.
    for (const char *undoOrRedo : {"undo", "undo again"}) {
        SCOPED_TRACE(undoOrRedo);
        QString message;
        EXPECT_FALSE(journal.undo(&message));
        EXPECT_EQ(message,
                  u"Cannot undo \"Delete events\": the disk is full. Nothing was undone; free some space "
                  "and undo again."_s);
        EXPECT_EQ(wholeTables(file.db), removed);
        EXPECT_TRUE(journal.canUndo()) << "the step stays to be tried again";
        // SQLite returns nonzero here only while no transaction is open.
        EXPECT_TRUE(sqlite3_get_autocommit(file.db.handle())) << "no transaction is left open";
    }

    file.exec(u"PRAGMA max_page_count = 1000000"_s);
    QString message;
    ASSERT_TRUE(journal.undo(&message)) << message.toStdString();
    // The 200 events added above and the one from the sample.
    EXPECT_EQ(file.value(u"SELECT COUNT(*) FROM tEvent"_s), u"201"_s);
    ASSERT_TRUE(journal.redo(&message)) << message.toStdString();
    EXPECT_EQ(file.value(u"SELECT COUNT(*) FROM tEvent"_s), u"0"_s);
}
