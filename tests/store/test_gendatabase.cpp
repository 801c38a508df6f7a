/*
 * Tests the database layer on real files: opening recordsets, walking and editing their rows,
 * running statements, copying table definitions and recording errors. Most calls answer 1 or 0,
 * while counts and maxima answer -1 on failure, and the code and message go to the CDbError given
 * to the connection. A recordset is opened first, then moved to a row, then put into editing
 * before fields are set and Update stores them. Several tests open a second connection as another
 * program, to check waiting, locking and changes made from outside.
 */
#include "store/cbulkwritecache.h"
#include "store/ceventrecord.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/ctransaction.h"
#include "storetesthelpers.h"
#include "testdatafile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

/// Adds a user row through the layer; its ID.
int addUser(TestDataFile &file, const QString &name, const QString &nickname)
{
    // AddNewRow, SetField and Update must come in this order. Field 0, the ID, is left unset so
    // that the engine gives it.
    std::unique_ptr<CGenRecordSet> rs;
    EXPECT_EQ(file.db.AddNewRow(rs, u"tCollaborateur"_s), 1) << file.error.message().toStdString();
    // The check above notes a failure but does not leave the function, so a missing recordset has
    // to be caught before it is used.
    if (!rs)
        return -1;
    rs->SetField(1, name);
    rs->SetField(2, nickname);
    EXPECT_EQ(file.db.Update(rs.get()), 1) << file.error.message().toStdString();
    // The new row has the largest ID, because the engine gives each user a higher one than before.
    return int(file.db.MaxValue(u"tCollaborateur"_s, u"ID"_s));
}

} // namespace

TEST(GenDatabase, EveryOperationOnAClosedConnectionRecordsCode7)
{
    CDbError error;
    // This connection is never opened, whereas the recordset below comes from the open one of the
    // test file. That gives the failing calls a live recordset which they must leave alone.
    CGenDatabase db(&error);
    std::unique_ptr<CGenRecordSet> kept;
    TestDataFile file;
    ASSERT_EQ(file.db.OpenRecordset(kept, u"SELECT ID FROM tPrintCst"_s), 1);
    CGenRecordSet *const before = kept.get();

    // Each call is wrapped to answer a long, so all fit one list. CountRows and MaxValue stand
    // apart below because they fail with -1, not 0.
    const std::vector<std::pair<const char *, std::function<long()>>> operations = {
        {"OpenRecordset", [&] { return long(db.OpenRecordset(kept, u"SELECT 1"_s)); }},
        {"OpenFirst", [&] { return long(db.OpenFirst(kept, u"SELECT 1"_s)); }},
        {"Exists", [&] { return long(db.Exists(u"SELECT 1"_s)); }},
        {"AddNewRow", [&] { return long(db.AddNewRow(kept, u"tTache"_s)); }},
        {"EditWhere", [&] { return long(db.EditWhere(kept, u"tTache"_s, u"ID"_s, 1)); }},
        {"DeleteWhere", [&] { return long(db.DeleteWhere(u"tTache"_s, u"ID"_s, 1)); }},
        {"DeleteAll", [&] { return long(db.DeleteAll(u"tTache"_s)); }},
        {"CopyTableDef", [&] { return long(db.CopyTableDef(templatePath(), u"tEvent"_s, false)); }},
        {"Execute", [&] { return long(db.Execute(u"DELETE FROM tTache"_s)); }},
        {"Execute with values", [&] { return long(db.Execute(u"DELETE FROM tTache WHERE ID = ?"_s, {1})); }},
    };
    for (const auto &[name, operation] : operations) {
        SCOPED_TRACE(name);
        // An older message is planted before each call, so the empty message expected below shows
        // that the call replaced it.
        error.set(0, u"earlier"_s);
        EXPECT_EQ(operation(), 0);
        EXPECT_EQ(error.code(), 7);
        EXPECT_EQ(error.message(), QString());
        EXPECT_EQ(kept.get(), before) << "the caller's recordset stays";
    }

    error.clear();
    // Zero would be a valid count, so a failed count has to be -1.
    EXPECT_EQ(db.CountRows(u"SELECT 1"_s), -1);
    EXPECT_EQ(error.code(), 7);
    error.clear();
    EXPECT_EQ(db.MaxValue(u"tTache"_s, u"ID"_s), -1);
    EXPECT_EQ(error.code(), 7);
}

TEST(GenDatabase, FailingStatementsRecordTheEngineMessageAndTheirSql)
{
    TestDataFile file;
    std::unique_ptr<CGenRecordSet> rs;
    // The recordset starts out open on a good statement. A failing statement deletes it, unlike a
    // call on a closed connection, which leaves it in place.
    ASSERT_EQ(file.db.OpenRecordset(rs, u"SELECT ID FROM tPrintCst"_s), 1);

    const QString bad = u"SELECT Missing FROM tTache"_s;
    EXPECT_EQ(file.db.OpenRecordset(rs, bad), 0);
    EXPECT_EQ(rs, nullptr) << "the failed recordset is deleted";
    EXPECT_EQ(file.error.code(), 8);
    // The message is the engine's text, a colon and the statement, so a log shows which SQL
    // failed.
    EXPECT_EQ(file.error.message(), u"no such column: Missing: "_s + bad);

    EXPECT_EQ(file.db.OpenFirst(rs, bad), 0);
    EXPECT_EQ(file.error.code(), 8);
    EXPECT_EQ(file.db.Exists(bad), 0);
    EXPECT_EQ(file.error.code(), 8);
    EXPECT_EQ(file.db.CountRows(bad), -1);
    EXPECT_EQ(file.error.code(), 8);
    EXPECT_EQ(file.db.MaxValue(u"tTache"_s, u"Missing"_s), -1);
    EXPECT_EQ(file.error.code(), 8);

    EXPECT_EQ(file.db.AddNewRow(rs, u"tMissing"_s), 0);
    EXPECT_EQ(file.error.code(), 8);
    EXPECT_TRUE(file.error.message().startsWith(u"no such table: tMissing: "_s));

    // A failed delete has its own code, 9, while the same kind of mistake given to Execute records
    // 8.
    EXPECT_EQ(file.db.DeleteWhere(u"tTache"_s, u"Missing"_s, 1), 0);
    EXPECT_EQ(file.error.code(), 9);
    EXPECT_EQ(file.error.message(), u"no such column: tTache.Missing: DELETE FROM tTache WHERE tTache.[Missing] = ?"_s);
    EXPECT_EQ(file.db.Execute(u"UPDATE tTache SET Missing = ?"_s, {1}), 0);
    EXPECT_EQ(file.error.code(), 8);
    EXPECT_EQ(file.error.message(), u"no such column: Missing: UPDATE tTache SET Missing = ?"_s);

    // EditWhere found no row. The engine itself did not fail, so the message is the bare statement
    // without an engine text before it.
    const QString sql = u"SELECT * FROM tTache WHERE tTache.[ID] = ?"_s;
    EXPECT_EQ(file.db.EditWhere(rs, u"tTache"_s, u"ID"_s, 42), 0);
    EXPECT_EQ(file.error.code(), 6);
    EXPECT_EQ(file.error.message(), sql);
}

TEST(GenDatabase, ReadLoopLandsOnTheFirstRowAndStopsAtTheEnd)
{
    TestDataFile file;
    std::unique_ptr<CGenRecordSet> rs;
    // Opened this way, the recordset stands before its first row, so a loop on Next() reads every
    // row, the first included.
    ASSERT_EQ(file.db.OpenRecordset(rs, u"SELECT ID, strText FROM tPrintCst ORDER BY ID"_s), 1);
    EXPECT_EQ(rs->GetField(0), QString()) << "no current row before the first Next";
    QStringList seen;
    while (file.db.Next(rs.get()))
        seen.append(rs->GetField(0) + u'=' + rs->GetField(1));
    // Row 2 has an empty text and still appears; the loop ends on the missing row, not on an empty
    // field.
    EXPECT_EQ(seen, QStringList({u"1=++"_s, u"2="_s, u"3=-"_s}));
    EXPECT_EQ(file.db.Next(rs.get()), 0) << "stays at the end";
    EXPECT_EQ(rs->GetField(0), QString());

    EXPECT_EQ(file.db.MoveLast(rs.get()), 1);
    EXPECT_EQ(rs->GetField(0), u"3"_s);
    EXPECT_EQ(file.db.MoveFirst(rs.get()), 1);
    EXPECT_EQ(rs->GetField(0), u"1"_s);
    // MoveFirst already stands on row 1, so a Next() straight after it goes to row 2. A loop that
    // follows MoveFirst must read before it moves.
    EXPECT_EQ(file.db.Next(rs.get()), 1) << "after MoveFirst, Next moves on";
    EXPECT_EQ(rs->GetField(0), u"2"_s);

    // The third argument moves to the first row at once, which gives the same position as
    // MoveFirst.
    ASSERT_EQ(file.db.OpenRecordset(rs, u"SELECT ID FROM tPrintCst"_s, true), 1);
    EXPECT_EQ(rs->GetField(0), u"1"_s) << "moveFirst stands on the first row";
    EXPECT_EQ(file.db.Next(rs.get()), 1);
    EXPECT_EQ(rs->GetField(0), u"2"_s);

    // A null recordset counts as one without rows, so these calls answer 0 and do not crash.
    EXPECT_EQ(file.db.Next(nullptr), 0);
    EXPECT_EQ(file.db.MoveFirst(nullptr), 0);
    EXPECT_EQ(file.db.MoveLast(nullptr), 0);
}

TEST(GenDatabase, AStatementWithoutRowsIsEmptyEverywhere)
{
    TestDataFile file;
    const QString none = u"SELECT * FROM tTache WHERE tTache.[Status] = 1"_s;
    std::unique_ptr<CGenRecordSet> rs;
    ASSERT_EQ(file.db.OpenRecordset(rs, none), 1);
    EXPECT_EQ(file.db.Next(rs.get()), 0);
    // Asking again past the end must give 0 again and not start over.
    EXPECT_EQ(file.db.Next(rs.get()), 0);
    EXPECT_EQ(file.db.MoveFirst(rs.get()), 0);
    EXPECT_EQ(file.db.MoveLast(rs.get()), 0);
    // OpenFirst answers 0 both for an empty result and for a failed statement. The caller tells
    // them apart by the recordset, which stays open here and is null after a failure.
    EXPECT_EQ(file.db.OpenFirst(rs, none), 0);
    EXPECT_NE(rs, nullptr) << "the recordset stays open for the caller";
    EXPECT_EQ(file.db.Exists(none), 0);
    EXPECT_EQ(file.db.CountRows(none), 0);
    // For MaxValue, -1 can also mean an empty table, so the error code has to be looked at to tell
    // that from a failure.
    EXPECT_EQ(file.db.MaxValue(u"tTache"_s, u"ID"_s), -1);
    EXPECT_EQ(file.error.code(), 0) << "an empty result is no failure";
}

TEST(GenDatabase, LargeValuesAndManyRowsReadBackWhole)
{
    TestDataFile file;
    // The 13 characters repeated 250000 times make 3.25 million, and the accented letters take two
    // bytes each in UTF-8, so a length counted in the wrong unit would cut the text.
    const QString large = QString(u"Ünïcode line\n"_s).repeated(250000); // over 3 MB of text
    // Descriptions are NULL for every third row and otherwise i % 90 letters long: row 4 has four,
    // row 91 has one. Lengths thus change from row to row, and a value read from its neighbour
    // would show.
    file.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
              "INSERT INTO tTache (ID, Numero, Tache, Description) SELECT i, i, 'Task ' || i, "
              "CASE WHEN i % 3 = 0 THEN NULL ELSE printf('%.*c', i % 90, 'x') END FROM n"_s);
    std::unique_ptr<CGenRecordSet> rs;
    // Row 15000 is a multiple of 3, so its NULL is replaced by the large text in the midst of
    // short ones.
    ASSERT_EQ(file.db.EditWhere(rs, u"tTache"_s, u"ID"_s, 15000), 1);
    rs->SetField(3, large);
    ASSERT_EQ(file.db.Update(rs.get()), 1);

    ASSERT_EQ(file.db.OpenRecordset(rs, u"SELECT ID, Numero, Tache, Description FROM tTache ORDER BY ID"_s), 1);
    int rows = 0;
    // Mismatches are counted, not reported one by one, since a single shift in the rows could
    // otherwise print thousands of failures.
    int wrong = 0;
    while (file.db.Next(rs.get())) {
        // The IDs run from 1 without gaps and the rows are ordered by them, so the row count is
        // also the expected ID.
        const int i = ++rows;
        const QString description = i == 15000 ? large : i % 3 == 0 ? QString() : QString(i % 90, u'x');
        if (rs->GetFieldInt(0) != i || rs->GetField(1) != QString::number(i) || rs->GetField(2) != u"Task %1"_s.arg(i)
            || rs->GetField(3) != description)
            ++wrong;
    }
    EXPECT_EQ(rows, 30000);
    EXPECT_EQ(wrong, 0);

    // Edited rows keep their new values beside the others.
    ASSERT_EQ(file.db.MoveFirst(rs.get()), 1);
    // MoveFirst stands on row 1, so the body edits first and the loop header moves on. Rows 1 to 3
    // get the large text with 0, 1 and 2 at its end.
    for (int i = 0; i < 3; ++i, file.db.Next(rs.get())) {
        ASSERT_EQ(file.db.Edit(rs.get()), 1);
        rs->SetField(3, large + QString::number(i));
        ASSERT_EQ(file.db.Update(rs.get()), 1);
    }
    ASSERT_EQ(file.db.MoveFirst(rs.get()), 1);
    // The second walk goes over the same recordset without running the statement again. Row 4 was
    // not edited and must still show its own four letters.
    for (int i = 0; i < 4; ++i, file.db.Next(rs.get()))
        EXPECT_EQ(rs->GetField(3), i < 3 ? large + QString::number(i) : QString(4, u'x'));
    // The file must agree with the recordset: the row with ID 2 was edited in the second round,
    // when i was 1.
    EXPECT_EQ(file.value(u"SELECT Description FROM tTache WHERE ID = 2"_s), large + u"1"_s);
}

TEST(GenDatabase, FieldsOutsideTheColumnsAreEmptyAndIgnored)
{
    TestDataFile file;
    std::unique_ptr<CGenRecordSet> rs;
    ASSERT_EQ(file.db.OpenFirst(rs, u"SELECT tPrintCst.ID, tPrintCst.strText FROM tPrintCst WHERE ID = 1"_s), 1);
    ASSERT_EQ(rs->columnCount(), 2);
    ASSERT_EQ(file.db.Edit(rs.get()), 1);
    // With two columns the valid positions are 0 and 1, so -1 and 2 lie just outside on either
    // side.
    for (const int position : {-1, 2, 1000}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(rs->GetField(position), QString());
        rs->SetField(position, u"x"_s);
        rs->SetFieldInt(position, 7);
    }
    // The ignored fields must not spoil the edit: Update succeeds although nothing was set, and
    // the three rows stay as they were.
    ASSERT_EQ(file.db.Update(rs.get()), 1);
    EXPECT_EQ(rowsOf(file.db, u"SELECT * FROM tPrintCst ORDER BY ID"_s), QStringList({u"1|++"_s, u"2|"_s, u"3|-"_s}));
}

TEST(GenDatabase, EditsTheCurrentRowOfAnySingleTableSelect)
{
    TestDataFile file;
    const int user = addUser(file, u"Jane Doe"_s, u"JD"_s);
    file.exec(u"INSERT INTO tTache (Numero, Tache, Projet, Qui, Status, Alarme) VALUES (1, 'One', 1, %1, 1, 0), "
              "(2, 'Join the DISTINCT group by', 1, %1, 1, 0)"_s.arg(user));
    file.exec(u"INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES ('P', 2, 0)"_s);

    struct Case {
        QString sql;
        // The position counts the columns of the SELECT, not those of the table; the check
        // statement reads the stored value back from the file by name.
        int column;
        QString value;
        QString check;
    };
    // A row can be edited when all selected columns come from one table, even beside a join. Words
    // such as DISTINCT or GROUP BY inside a text or a subquery must not count against the
    // statement, nor lower-case keywords. The cases share one file, so order matters: the fourth
    // finds task 2 by its title and then renames it.
    const std::vector<Case> cases = {
        {u"SELECT tVersion.[strVersion] FROM tVersion"_s, 0, u"01.02.00"_s, u"SELECT strVersion FROM tVersion"_s},
        {u"SELECT * FROM tTache WHERE tTache.[Numero] = 1"_s, 9, u"2"_s,
         u"SELECT Status FROM tTache WHERE Numero = 1"_s},
        {u"SELECT tTache.[ID], tTache.[Status] FROM tTache WHERE tTache.[ID] = 1"_s, 1, u"3"_s,
         u"SELECT Status FROM tTache WHERE ID = 1"_s},
        {u"select Tache from tTache where Tache = 'Join the DISTINCT group by'"_s, 0, u"Renamed"_s,
         u"SELECT Tache FROM tTache WHERE ID = 2"_s},
        {u"SELECT tTache.ID, tTache.Alarme FROM tTache INNER JOIN tProjet ON tTache.Projet = tProjet.ID "
         "WHERE tTache.ID = 2"_s,
         1, u"9"_s, u"SELECT Alarme FROM tTache WHERE ID = 2"_s},
        {u"SELECT tTache.ID, tTache.Qui FROM tTache WHERE tTache.ID IN (SELECT DISTINCT ID FROM tTache) "
         "AND tTache.ID = 1"_s,
         1, u"5"_s, u"SELECT Qui FROM tTache WHERE ID = 1"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        std::unique_ptr<CGenRecordSet> rs;
        ASSERT_EQ(file.db.OpenFirst(rs, c.sql), 1) << file.error.message().toStdString();
        ASSERT_EQ(file.db.Edit(rs.get()), 1) << file.error.message().toStdString();
        rs->SetField(c.column, c.value);
        ASSERT_EQ(file.db.Update(rs.get()), 1) << file.error.message().toStdString();
        // Update has to refresh the recordset too, so the caller need not open it again.
        EXPECT_EQ(rs->GetField(c.column), c.value) << "the recordset shows the stored value";
        EXPECT_EQ(file.value(c.check), c.value);
    }
}

TEST(GenDatabase, RowsThatNoTableHoldsCannotBeEdited)
{
    TestDataFile file;
    // Each source needs at least one row, because OpenFirst has to succeed for the refusal to come
    // from Edit. The log row and the print row serve the last statement, which reads the view.
    const int user = addUser(file, u"Jane Doe"_s, u"JD"_s);
    file.exec(u"INSERT INTO tTache (Numero, Tache, Projet, Qui, Status) VALUES (1, 'One', 1, %1, 1)"_s.arg(user));
    file.exec(u"INSERT INTO tProjet (Nom) VALUES ('P')"_s);
    file.exec(u"INSERT INTO tLogTache (Numero, Importance, Qui, Projet) VALUES (1, 1, %1, 1)"_s.arg(user));
    file.exec(u"INSERT INTO tPrint (LogID, Projet) VALUES (1, 'P')"_s);
    for (const QString &sql : {
             // Here a result row stands for several table rows, for columns of two tables, for a
             // calculated value or for a row of a view, so there is no single stored row that an
             // Update could change.
             u"SELECT DISTINCT tTache.Status FROM tTache"_s,
             u"SELECT tTache.Status FROM tTache GROUP BY tTache.Status"_s,
             u"SELECT tTache.ID, tProjet.Nom FROM tTache INNER JOIN tProjet ON tTache.Projet = tProjet.ID"_s,
             u"SELECT count(*) FROM tTache"_s,
             u"SELECT Status FROM tTache UNION SELECT ID FROM tProjet"_s,
             u"SELECT Quand FROM qryPrintLog"_s,
         }) {
        SCOPED_TRACE(sql.toStdString());
        std::unique_ptr<CGenRecordSet> rs;
        ASSERT_EQ(file.db.OpenFirst(rs, sql), 1) << file.error.message().toStdString();
        // The error is cleared so that code 5 can come from nothing but Edit.
        file.error.clear();
        EXPECT_EQ(file.db.Edit(rs.get()), 0);
        EXPECT_EQ(file.error.code(), 5);
    }
    EXPECT_EQ(file.db.Edit(nullptr), 0);
    EXPECT_EQ(file.db.Update(nullptr), 0);
}

TEST(GenDatabase, UpdateWithoutEditOrAddFailsWithCode4)
{
    TestDataFile file;
    std::unique_ptr<CGenRecordSet> rs;
    // The recordset stands on a valid row, so the refusal below is due to the missing Edit and not
    // to a missing row.
    ASSERT_EQ(file.db.OpenFirst(rs, u"SELECT * FROM tPrintCst"_s), 1);
    EXPECT_EQ(file.db.Update(rs.get()), 0);
    EXPECT_EQ(file.error.code(), 4);
}

TEST(GenDatabase, AddNewRowInsertsAndTheEngineGivesTheId)
{
    TestDataFile file;
    EXPECT_EQ(addUser(file, u"Jane Doe"_s, u"JD"_s), 1);
    EXPECT_EQ(addUser(file, u"John Roe"_s, u"JR"_s), 2);
    // The row with the highest ID is deleted, the one case where a plain largest-plus-one rule
    // would give 2 out again. An old reference to user 2 can therefore not point to a new user.
    file.exec(u"DELETE FROM tCollaborateur WHERE ID = 2"_s);
    EXPECT_EQ(addUser(file, u"Ann Poe"_s, u"AP"_s), 3) << "an identifier is never given twice";

    // Columns left unset stay empty; an empty number is no value at all.
    std::unique_ptr<CGenRecordSet> rs;
    ASSERT_EQ(file.db.AddNewRow(rs, u"tTache"_s), 1);
    rs->SetField(2, u"Only a title"_s);
    rs->SetField(5, QString());
    ASSERT_EQ(file.db.Update(rs.get()), 1);
    // NULL and an empty text both print as nothing in the list, so typeof is needed to show that
    // no value was stored.
    EXPECT_EQ(rowsOf(file.db, u"SELECT ID, Tache, Importance, Quand, typeof(Importance) FROM tTache"_s),
              QStringList({u"1|Only a title|||null"_s}));

    // An engine error while storing the row.
    ASSERT_EQ(file.db.AddNewRow(rs, u"tPrintCst"_s), 1);
    // The ID can also be set by the caller. Row 1 exists already, so the insert fails, and it
    // fails in Update, not in AddNewRow or SetField.
    rs->SetFieldInt(0, 1);
    rs->SetField(1, u"duplicate"_s);
    EXPECT_EQ(file.db.Update(rs.get()), 0);
    EXPECT_EQ(file.error.code(), 4);
    // Unlike the failures of a statement, a failed Update records the engine's text without the
    // SQL.
    EXPECT_EQ(file.error.message(), u"UNIQUE constraint failed: tPrintCst.ID"_s);

    // A view has no rows of its own to add to.
    file.error.clear();
    EXPECT_EQ(file.db.AddNewRow(rs, u"qryPrintLog"_s), 0);
    EXPECT_EQ(file.error.code(), 3);
}

TEST(GenDatabase, AnEditOfARowDeletedMeanwhileFails)
{
    TestDataFile file;
    addUser(file, u"Jane Doe"_s, u"JD"_s);
    std::unique_ptr<CGenRecordSet> rs;
    // The recordset holds its copy of the row and the file is not locked meanwhile, so the other
    // connection can delete the row between the edit and its Update.
    ASSERT_EQ(file.db.EditWhere(rs, u"tCollaborateur"_s, u"ID"_s, 1), 1);
    OtherProgram other(file.path());
    ASSERT_TRUE(other.exec("DELETE FROM tCollaborateur"));
    rs->SetField(1, u"Renamed"_s);
    // An UPDATE that meets no row is no error to SQLite. The layer has to notice it, or the user's
    // change would be lost without a word.
    EXPECT_EQ(file.db.Update(rs.get()), 0);
    EXPECT_EQ(file.error.code(), 4);
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tCollaborateur"_s), 0);
}

TEST(GenDatabase, DeleteWhereDeletesTheRowsHoldingTheValue)
{
    TestDataFile file;
    // User 4 gets a nickname with a quote in it, which the second delete below looks for in other
    // letter case.
    for (int i = 1; i <= 5; ++i)
        addUser(file, u"User %1"_s.arg(i), i == 4 ? u"O'Brien"_s : u"U%1"_s.arg(i));
    ASSERT_EQ(file.db.DeleteWhere(u"tCollaborateur"_s, u"ID"_s, 2), 1);
    ASSERT_EQ(file.db.DeleteWhere(u"tCollaborateur"_s, u"Initiales"_s, u"o'brien"_s), 1)
        << "a text is bound, not spliced into the statement, and compares as its column does";
    EXPECT_EQ(rowsOf(file.db, u"SELECT ID FROM tCollaborateur"_s), QStringList({u"1"_s, u"3"_s, u"5"_s}));
    // The result tells whether the statement ran, not how many rows went, so deleting ID 2 a
    // second time still answers 1.
    ASSERT_EQ(file.db.DeleteWhere(u"tCollaborateur"_s, u"ID"_s, 2), 1) << "no row: still done";
    ASSERT_EQ(file.db.DeleteAll(u"tCollaborateur"_s), 1);
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tCollaborateur"_s), 0);
}

TEST(GenDatabase, MaxValueIsTheLargestValueOfTheColumn)
{
    TestDataFile file;
    EXPECT_EQ(file.db.MaxValue(u"tTache"_s, u"Numero"_s), -1) << "no row";
    // The values include a NULL, which is skipped, and a number given as text. Compared as texts,
    // "9" would beat "12".
    file.exec(u"INSERT INTO tTache (Numero, Projet) VALUES (7, 1), (12, 1), (9, 2), (NULL, 2), ('3', 3)"_s);
    EXPECT_EQ(file.db.MaxValue(u"tTache"_s, u"Numero"_s), 12) << "compared as numbers, not texts";
    EXPECT_EQ(file.db.MaxValue(u"tTache"_s, u"ID"_s), 5);
}

TEST(GenDatabase, ExecuteBindsItsValuesInOrder)
{
    TestDataFile file;
    // Spliced into the statement, this text would end its literal early and bring in a second
    // statement; as a bound value it is stored character by character.
    const QString quoted = u"it's \"quoted\"; DROP TABLE tTache; --"_s;
    // The second value, 2 to the power of 40, does not fit in 32 bits and must not be cut. The
    // empty QVariant is stored as NULL.
    ASSERT_EQ(file.db.Execute(u"INSERT INTO tTache (Tache, Numero, Description) VALUES (?, ?, ?)"_s,
                              {quoted, qint64(1) << 40, QVariant()}),
              1);
    EXPECT_EQ(rowsOf(file.db, u"SELECT Tache, Numero, Description IS NULL FROM tTache"_s),
              QStringList{quoted + u"|1099511627776|1"_s});
    // placeholders() and idValues() have to be given the same number of IDs, since each value
    // needs its own mark. IDs 5 and 9 meet no row, ID 1 does, and the table is empty afterwards.
    EXPECT_EQ(file.db.Execute(u"DELETE FROM tTache WHERE ID IN ("_s + CGenDatabase::placeholders(3) + u')',
                              CGenDatabase::idValues({5, 1, 9})),
              1);
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tTache"_s), 0);
}

TEST(GenDatabase, CountRowsAndExistsCountWhatTheStatementReturns)
{
    TestDataFile file;
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tPrintCst"_s), 3);
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tPrintCst WHERE ID > 1 ORDER BY ID"_s), 2);
    // The count is of the rows the statement returns: DISTINCT folds the three rows of the table
    // into one.
    EXPECT_EQ(file.db.CountRows(u"SELECT DISTINCT 1 FROM tPrintCst"_s), 1);
    EXPECT_EQ(file.db.Exists(u"SELECT * FROM tPrintCst WHERE ID = 3"_s), 1);
    EXPECT_EQ(file.db.Exists(u"SELECT * FROM tPrintCst WHERE ID = 4"_s), 0);
}

TEST(GenDatabase, NumbersReadAsTheirLeadingDigits)
{
    // Reading skips leading blanks, takes a sign and stops at the first character that is no
    // digit, so the date gives 2001 and "abc" gives 0. Numbers too large for an int stop at its
    // limit and do not wrap round.
    const std::vector<std::pair<QString, int>> cases = {
        {u"42"_s, 42},  {u"-7"_s, -7},           {u"+3"_s, 3},
        {u" 12"_s, 12}, {u"12abc"_s, 12},        {u"abc"_s, 0},
        {QString(), 0}, {u"2001-05-03"_s, 2001}, {u"99999999999"_s, 2147483647},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(CGenRecordSet::toInt(text), value) << text.toStdString();

    // A stored value reads the same, whatever its type in the file.
    TestDataFile file;
    // The Value column has no type on purpose: SQLite then keeps texts as texts and numbers as
    // numbers, so both ways of reading are tried.
    file.exec(u"CREATE TABLE tNumbers (ID INTEGER PRIMARY KEY, Value)"_s);
    QList<std::pair<QString, int>> stored(cases.begin(), cases.end());
    // The lowest int is written as a subtraction because 2147483648 alone does not fit an int. The
    // first text begins with a no-break space, which is skipped like a blank.
    stored.append({{u"\u00a0 8"_s, 8}, {u"-0"_s, 0}, {u"-99999999999"_s, -2147483647 - 1}});
    // IDs 0 to 11 go to the texts and 100 to 102 to the numbers below, so ordering by ID gives the
    // rows in the order of the list. A null QString is stored as NULL and reads as 0.
    for (int i = 0; i < int(stored.size()); ++i)
        file.exec(u"INSERT INTO tNumbers (ID, Value) VALUES (%1, %2)"_s.arg(i).arg(
            stored[i].first.isNull() ? u"NULL"_s : CGenDatabase::quote(stored[i].first)));
    file.exec(u"INSERT INTO tNumbers (ID, Value) VALUES (100, -12), (101, 3.75), (102, 2147483648)"_s);
    // A fraction is cut off, so 3.75 reads as 3, and a number one above the largest int reads as
    // the largest.
    stored.append({{u"-12"_s, -12}, {u"3.75"_s, 3}, {u"2147483648"_s, 2147483647}});
    std::unique_ptr<CGenRecordSet> rs;
    ASSERT_EQ(file.db.OpenRecordset(rs, u"SELECT Value FROM tNumbers ORDER BY ID"_s), 1);
    for (const auto &[text, value] : stored) {
        ASSERT_EQ(file.db.Next(rs.get()), 1);
        EXPECT_EQ(rs->GetFieldInt(0), value) << text.toStdString();
    }
}

TEST(GenDatabase, CopyTableDefCopiesTheDefinitionAndKeepsTheRowsOfAReplacedTable)
{
    TestDataFile file;
    file.exec(u"DROP TABLE tEvent"_s);
    file.exec(u"DROP TABLE tPrintAgenda"_s);
    // The old table shares just the ID column with the template's definition, so one value can be
    // carried over and the other has no place to go.
    file.exec(u"CREATE TABLE tPrintAgenda (ID INTEGER, Old TEXT)"_s);
    file.exec(u"INSERT INTO tPrintAgenda VALUES (1, 'kept')"_s);

    ASSERT_EQ(file.db.CopyTableDef(templatePath(), u"tEvent"_s, false), 1) << file.error.message().toStdString();
    EXPECT_EQ(rowsOf(file.db, u"SELECT group_concat(name, ',') FROM pragma_table_info('tEvent')"_s),
              QStringList({u"ID,Event,Description,Importance,Qui,Quand,Alarme,Temps"_s}));
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tEvent"_s), 0);
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM sqlite_master WHERE type = 'index' AND tbl_name = 'tEvent'"_s), 0)
        << "indexes are not copied";

    // An existing table stays unless it is to be replaced.
    ASSERT_EQ(file.db.CopyTableDef(templatePath(), u"tPrintAgenda"_s, false), 1);
    EXPECT_EQ(rowsOf(file.db, u"SELECT * FROM tPrintAgenda"_s), QStringList({u"1|kept"_s}));
    // A replaced table keeps its rows in the columns both definitions have.
    ASSERT_EQ(file.db.CopyTableDef(templatePath(), u"tPrintAgenda"_s, true), 1) << file.error.message().toStdString();
    // The ID is taken over, the column Old is gone with its text, and the new column Jour starts
    // empty.
    EXPECT_EQ(rowsOf(file.db, u"SELECT ID, Jour FROM tPrintAgenda"_s), QStringList({u"1|"_s}));
    EXPECT_EQ(rowsOf(file.db, u"SELECT group_concat(name, ',') FROM pragma_table_info('tPrintAgenda')"_s),
              QStringList({u"ID,Jour,Vide,Temps,Initiales,Event,Description"_s}));

    // A statement kept from before the change sees the new columns.
    std::unique_ptr<CGenRecordSet> rs;
    // Preparing against the old definition would give two columns; seven show that the table's new
    // shape is used.
    ASSERT_EQ(file.db.AddNewRow(rs, u"tPrintAgenda"_s), 1);
    EXPECT_EQ(rs->columnCount(), 7);
}

TEST(GenDatabase, CopyTableDefFailuresLeaveTheTableAsItWas)
{
    TestDataFile file;
    file.exec(u"INSERT INTO tPrint VALUES (1, 'kept')"_s);
    // This path is left without a file, to see that a failed copy does not create one.
    const QString missing = QDir(file.dir()).filePath(u"missing.plh"_s);
    const QString notADatabase = QDir(file.dir()).filePath(u"text.plh"_s);
    {
        // The block closes the file, so all its bytes are written before SQLite tries to open it.
        QFile text(notADatabase);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(4096, 'x'));
    }
    // The three sources fail at different points: there is no file, the file is no database, or
    // the database has no such table.
    const std::vector<std::pair<QString, QString>> cases = {
        {missing, u"tPrint"_s},
        {notADatabase, u"tPrint"_s},
        {templatePath(), u"tMissing"_s},
    };
    for (const auto &[source, table] : cases) {
        SCOPED_TRACE(QString(source + u' ' + table).toStdString());
        file.error.clear();
        // The last argument asks for the table to be replaced, the case in which a failure could
        // cost the rows. They must survive each attempt.
        EXPECT_EQ(file.db.CopyTableDef(source, table, true), 0);
        EXPECT_EQ(file.error.code(), 11);
        EXPECT_FALSE(file.error.message().isEmpty());
        EXPECT_EQ(rowsOf(file.db, u"SELECT * FROM tPrint"_s), QStringList({u"1|kept"_s}));
    }
    // SQLite creates a missing file on opening unless told not to, which would leave an empty
    // database behind.
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(GenDatabase, QuotedTextIsStoredFoundAndComparedLiterally)
{
    TestDataFile file;
    // The second and third nicknames differ in one character, where the second has a percent sign.
    // A comparison by pattern would match both, a literal one tells them apart.
    const QStringList nicknames = {u"O'Brien"_s, u"a%_*?#["_s, u"aX_*?#["_s, u"''"_s, u"x' OR '1'='1"_s};
    for (const QString &nickname : nicknames)
        addUser(file, u"Name of "_s + nickname, nickname);
    for (int i = 0; i < nicknames.size(); ++i) {
        const QString &nickname = nicknames[i];
        SCOPED_TRACE(nickname.toStdString());
        const QString where = u"SELECT tCollaborateur.[ID] FROM tCollaborateur WHERE tCollaborateur.[Initiales] = "_s
            + CGenDatabase::quote(nickname);
        // Exactly one ID is expected. With the last nickname, wrong quoting would turn its OR part
        // into a condition and return every user.
        EXPECT_EQ(rowsOf(file.db, where), QStringList({QString::number(i + 1)}));
        EXPECT_EQ(file.value(u"SELECT Initiales FROM tCollaborateur WHERE ID = %1"_s.arg(i + 1)), nickname);
    }
    // A quote inside the text is doubled and the whole is put in quotes, the way SQL writes a
    // literal.
    EXPECT_EQ(CGenDatabase::quote(u"O'Brien"_s), u"'O''Brien'"_s);
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tCollaborateur WHERE Initiales = "_s
                                + CGenDatabase::quote(u"o'BRIEN"_s)),
              1)
        << "text compares without regard to case";

    // The event record looks its user up by the quoted nickname.
    CEventRecord event;
    event.nickname = u"O'Brien"_s;
    event.eventText = u"Lunch"_s;
    bool changed = false;
    // O'Brien was the first user added, so the event must store user 1, found although its
    // nickname holds a quote.
    ASSERT_TRUE(event.SaveRow(file.db, changed, true)) << file.error.message().toStdString();
    EXPECT_EQ(file.value(u"SELECT Qui FROM tEvent WHERE Event = 'Lunch'"_s), u"1"_s);
}

TEST(GenDatabase, BoundValuesAreReadAsValuesByOneKeptStatement)
{
    TestDataFile file;
    const QStringList nicknames = {u"O'Brien"_s, u"x' OR '1'='1"_s, u"Zoë"_s};
    for (const QString &nickname : nicknames)
        addUser(file, u"Name of "_s + nickname, nickname);
    const QString byNickname = u"SELECT tCollaborateur.[ID] FROM tCollaborateur WHERE tCollaborateur.[Initiales] = ?"_s;
    const QString byId = u"SELECT tCollaborateur.[Initiales] FROM tCollaborateur WHERE tCollaborateur.[ID] = ?"_s;
    std::unique_ptr<CGenRecordSet> rs;
    for (int i = 0; i < nicknames.size(); ++i) {
        SCOPED_TRACE(nicknames[i].toStdString());
        // The same recordset pointer serves both statements in turn, so each opening replaces the
        // one before.
        ASSERT_EQ(file.db.OpenFirst(rs, byNickname, {nicknames[i]}), 1) << file.error.message().toStdString();
        EXPECT_EQ(rs->GetFieldInt(0), i + 1);
        EXPECT_FALSE(file.db.Next(rs.get()));
        ASSERT_EQ(file.db.OpenFirst(rs, byId, {i + 1}), 1);
        EXPECT_EQ(rs->GetField(0), nicknames[i]);
    }
    // In SQL nothing equals NULL, not even another NULL, so the statement runs and returns no row.
    EXPECT_EQ(file.db.OpenFirst(rs, byId, {QVariant()}), 0) << "NULL meets no ID";

    // Running with other values prepares no new statement.
    auto statements = [&] {
        // Walks SQLite's own list of the statements prepared on this connection; passing null
        // gives the first one.
        int count = 0;
        for (sqlite3_stmt *stmt = sqlite3_next_stmt(file.db.handle(), nullptr); stmt;
             stmt = sqlite3_next_stmt(file.db.handle(), stmt))
            ++count;
        return count;
    };
    // Both statements have run by now, so what was to be prepared and kept is already counted. A
    // layer that prepared anew for each ID would add up to 50.
    const int before = statements();
    for (int id = 1; id <= 50; ++id)
        ASSERT_TRUE(file.db.OpenRecordset(rs, byId, QVariantList{id}));
    EXPECT_EQ(statements(), before);

    // A value without its parameter is a failing statement.
    file.error.clear();
    // The statement has one parameter but gets two values. The surplus is an error, since leaving
    // it out in silence would hide a mistake of the caller.
    EXPECT_EQ(file.db.OpenRecordset(rs, byId, QVariantList{1, 2}), 0);
    EXPECT_EQ(file.error.code(), int(DbErrorCode::Statement));
    EXPECT_EQ(rs, nullptr);
}

TEST(GenDatabase, AWriteWaitsForAnotherProgramToFinishItsOwn)
{
    TestDataFile file;
    OtherProgram other(file.path());
    // BEGIN IMMEDIATE takes the write lock at once, so the lock is held before the thread starts
    // and the test does not depend on timing here.
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE; INSERT INTO tPrint VALUES (1, 'other');"));
    std::thread finisher([&other] {
        // The lock is held for 300 milliseconds. The delete on the test's own connection meets it
        // and has to wait, not fail as busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("COMMIT");
    });
    const auto start = std::chrono::steady_clock::now();
    const int result = file.db.DeleteAll(u"tPrint"_s);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The thread is joined before the results are checked: it uses the other connection, and
    // destroying a thread that was not joined ends the program.
    finisher.join();
    EXPECT_EQ(result, 1) << file.error.message().toStdString();
    // The limit is below the 300 milliseconds because the clock is read shortly after the thread
    // was started.
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    // The other program's row was committed first and the waiting delete ran after it, so that row
    // is gone too.
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tPrint"_s), 0);
}

TEST(GenDatabase, ReadingDoesNotKeepOtherProgramsFromWriting)
{
    TestDataFile file;
    for (int i = 0; i < 3; ++i)
        file.exec(u"INSERT INTO tPrint VALUES (%1, 'row')"_s.arg(i));
    std::unique_ptr<CGenRecordSet> rs;
    ASSERT_EQ(file.db.OpenRecordset(rs, u"SELECT * FROM tPrint"_s), 1);
    // The recordset now stands on its first row with two more to read, the state in which an
    // unfinished SELECT would hold its read lock.
    ASSERT_EQ(file.db.Next(rs.get()), 1);
    OtherProgram other(file.path());
    // With the timeout at 0, a lock still held would make the delete fail at once and not merely
    // slow it down.
    EXPECT_TRUE(other.exec("PRAGMA busy_timeout = 0; DELETE FROM tPrint;"));
    // Starts at 1 because one row was read before the delete.
    int rows = 1;
    while (file.db.Next(rs.get()))
        ++rows;
    EXPECT_EQ(rows, 3) << "the recordset keeps the rows it read";
}

TEST(GenDatabase, AStatementRunAgainSeesTablesAnotherProgramChanged)
{
    TestDataFile file;
    file.exec(u"INSERT INTO tPrint VALUES (1, 'first')"_s);
    // The same text is run before and after the change, so a statement kept from the first run
    // would be used again.
    const QString sql = u"SELECT * FROM tPrint"_s;
    EXPECT_EQ(rowsOf(file.db, sql), QStringList{u"1|first"_s});

    OtherProgram other(file.path());
    // The table gains a column through another connection, which gives this layer no notice. It
    // has to find out when the statement runs again.
    ASSERT_TRUE(other.exec("ALTER TABLE tPrint ADD COLUMN Extra TEXT; UPDATE tPrint SET Extra = 'more';"));
    EXPECT_EQ(rowsOf(file.db, sql), QStringList{u"1|first|more"_s});

    std::unique_ptr<CGenRecordSet> rs;
    ASSERT_EQ(file.db.OpenFirst(rs, sql), 1);
    ASSERT_EQ(rs->columnCount(), 3);
    EXPECT_EQ(rs->columnName(2), u"Extra"_s);
    // Editing must know the new column as well: position 2 did not exist when the statement first
    // ran.
    ASSERT_EQ(file.db.Edit(rs.get()), 1);
    rs->SetField(2, u"edited"_s);
    ASSERT_EQ(file.db.Update(rs.get()), 1) << file.error.message().toStdString();
    EXPECT_EQ(rowsOf(file.db, sql), QStringList{u"1|first|edited"_s});
}

TEST(GenDatabase, TransactionsStoreAllOrNothing)
{
    TestDataFile file;
    // The function's answer decides the outcome: false rolls the insert back and is handed on as
    // the result.
    EXPECT_FALSE(runInTransaction(file.db, [&] {
        file.exec(u"INSERT INTO tPrint VALUES (1, 'first')"_s);
        return false;
    }));
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tPrint"_s), 0);

    EXPECT_TRUE(runInTransaction(file.db, [&] {
        file.exec(u"INSERT INTO tPrint VALUES (1, 'outer')"_s);
        // An inner transaction joins the outer one.
        return runInTransaction(file.db, [&] {
            // The inner call succeeds but may not commit by itself, since SQLite does not nest
            // BEGIN; both rows are stored when the outer one ends.
            file.exec(u"INSERT INTO tPrint VALUES (2, 'inner')"_s);
            return true;
        });
    }));
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tPrint"_s), 2);

    {
        // No commit follows, so the delete is undone when the object goes out of scope. An early
        // return inside such a block therefore leaves the file unchanged.
        CTransaction transaction(file.db);
        ASSERT_TRUE(transaction.isActive());
        file.exec(u"DELETE FROM tPrint"_s);
    }
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tPrint"_s), 2) << "rolled back when not committed";
}

TEST(GenDatabase, WriteStampChangesWhenAnyProgramWrites)
{
    TestDataFile file;
    // The value itself carries no meaning; two stamps are compared for equality. Equal means that
    // nothing was written in between.
    const qint64 first = file.db.writeStamp();
    EXPECT_EQ(file.db.writeStamp(), first);
    OtherProgram other(file.path());
    ASSERT_TRUE(other.exec("INSERT INTO tPrint VALUES (1, 'other')"));
    const qint64 second = file.db.writeStamp();
    EXPECT_NE(second, first);
    // Writes of this connection have to change the stamp as well as those of others.
    file.exec(u"DELETE FROM tPrint"_s);
    EXPECT_NE(file.db.writeStamp(), second);
}

TEST(GenDatabase, EveryConnectionUsesJetPatterns)
{
    TestDataFile file;
    // In these patterns # stands for one digit and * for any run of characters. One row fits both
    // patterns: the second has no time, and the third lacks leading zeros.
    file.exec(u"INSERT INTO tEvent (Event, Quand, Temps) VALUES ('timed', '2001-05-03', '09:30'), "
              "('all day', '2001-05-03', ''), ('odd', '2001-5-3', '9:30')"_s);
    for (int connection = 0; connection < 2; ++connection) {
        CDbError error;
        CGenDatabase db(&error);
        ASSERT_EQ(db.OpenDatabase(file.path()), 1);
        EXPECT_EQ(rowsOf(db, u"SELECT Event FROM tEvent WHERE Temps like '##:##' AND Quand like '####-##-##'"_s),
                  QStringList({u"timed"_s}));
        // SQLite functions belong to a connection, so the changed LIKE has to be set up again
        // after each opening, also when the same object is reopened.
        ASSERT_EQ(db.OpenDatabase(file.path()), 1) << "opened again on the same connection";
        EXPECT_EQ(db.CountRows(u"SELECT * FROM tEvent WHERE Event like 'ALL*'"_s), 1);
    }
}

TEST(DbError, CopiesAtMostSizeMinusOneCharacters)
{
    CDbError error;
    EXPECT_EQ(error.get(), 0);
    error.set(8, u"no such table"_s);
    // The size counts one place for an end mark, as in a C buffer: size 3 gives two characters,
    // "no", and size 1 gives an empty text. With 0 or less there is no room at all, and the
    // caller's text stays.
    const std::vector<std::pair<int, QString>> cases = {
        {-1, u"untouched"_s}, {0, u"untouched"_s}, {1, QString()}, {3, u"no"_s}, {100, u"no such table"_s},
    };
    for (const auto &[size, copied] : cases) {
        QString message = u"untouched"_s;
        EXPECT_EQ(error.get(&message, size), 8);
        EXPECT_EQ(message, copied) << size;
    }
    error.clear();
    EXPECT_EQ(error.code(), 0);
    EXPECT_EQ(error.message(), QString());
}

TEST(GenDatabase, ABulkWriteKeepsMorePagesInMemoryUntilItsEnd)
{
    TestDataFile file;
    // SQLite gives the cache size as a negative number when it is measured in KiB and as a
    // positive one when it is counted in pages.
    const auto cacheSize = [&] { return file.intValue(u"PRAGMA cache_size"_s); };
    const int usual = cacheSize();
    // The test needs a usual cache below the 65536 KiB of a bulk write, or the raise would not be
    // seen.
    ASSERT_LT(usual, 0);
    ASSERT_LT(-usual, 65536);
    {
        const CBulkWriteCache bulk(file.db);
        EXPECT_EQ(cacheSize(), -65536);
    }
    // The usual size returns when the object is destroyed at the end of its block.
    EXPECT_EQ(cacheSize(), usual);

    // A connection that keeps more, or counts its cache in pages, keeps its own.
    for (const int own : {-131072, 500}) {
        file.exec(u"PRAGMA cache_size = %1"_s.arg(own));
        {
            const CBulkWriteCache bulk(file.db);
            EXPECT_EQ(cacheSize(), own);
        }
        EXPECT_EQ(cacheSize(), own);
    }
}
