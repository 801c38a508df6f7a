/*
 * Runs the check, the repair and the rebuild of a data file on small databases with known
 * contents. Sound rows go in first, then references are broken by SQL or bytes of the closed file
 * are overwritten, and the results are compared with snapshots taken beforehand. A repair changes
 * the open database inside one recorded step, so the undo journal can take it back. A rebuild
 * works from the path: it reads the damaged file first and takes its place after the database is
 * closed.
 */
#include "damagedfile.h"
#include "storetesthelpers.h"
#include "testdatafile.h"
#include "wholetables.h"

#include "store/cbackupstore.h"
#include "store/cdatafilecheck.h"
#include "store/cdatafilerebuild.h"
#include "store/crecordedchange.h"
#include "store/cundojournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Joins each finding with its row count, such as "tasks of a missing user: 2", in the order of
// findings(), so one list comparison covers wording, counts and order.
QStringList findingTexts(const CDataFileCheck &check)
{
    QStringList texts;
    for (const CDataFileCheck::Finding &finding : check.findings())
        texts << u"%1: %2"_s.arg(finding.text).arg(finding.rows);
    return texts;
}

// Users 1 and 2, projects Home (1) with Garden (2), one alarm per item.
void fillSound(TestDataFile &file)
{
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Ann', 'AN'), (2, 'Bo', 'BO')"_s);
    // UpProjet 0 marks a top project, and Garden names Home as its top. Home's counter of 3 is
    // above the task numbers 1 and 2 used below.
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 3, 0), (2, 'Garden', 0, 1)"_s);
    file.exec(u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (1, '2026-05-01 10:00:00'), (2, '2026-05-02 10:00:00')"_s);
    // Task 2 lies in Garden but carries Home in UpProjet, as Garden itself does. Its Alarme 0
    // means no alarm; alarm 2 belongs to the event below, so both alarms have an owner.
    file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Projet, Qui, Status, UpProjet, Alarme) VALUES "
              "(1, 1, 'Paint', 1, 1, 1, 1, 1), (2, 2, 'Dig', 2, 2, 1, 1, 0)"_s);
    file.exec(u"INSERT INTO tEvent (ID, Event, Qui, Quand, Alarme) VALUES (1, 'Dentist', 2, '2026-05-02', 2)"_s);
    file.exec(u"INSERT INTO tLogTache (ID, Tache, Projet, Qui, UpProjet) VALUES (1, 'Done', 2, 1, 1)"_s);
}

/// How many rows of tTache with an ID from 1 to last the file at path gives when each is read by its ID.
int tasksReadableById(const QString &path, int last)
{
    // Both pointers start as null because the cleanup below also runs when opening or preparing
    // failed, and SQLite accepts null in finalize and close.
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    int readable = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT * FROM tTache WHERE ID = ?", -1, &stmt, nullptr) == SQLITE_OK) {
        for (int id = 1; id <= last; ++id) {
            // A search by ID goes down the table's tree to one leaf, so a ruined leaf costs its
            // own rows, while a scan in order would stop there.
            sqlite3_bind_int(stmt, 1, id);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                ++readable;
            // The statement has to be reset before the next ID can be bound, also after a step
            // that failed on a damaged page.
            sqlite3_reset(stmt);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return readable;
}

} // namespace

TEST(DataFileCheck, ASoundFileHasNothingToReport)
{
    TestDataFile file;
    fillSound(file);
    CDataFileCheck check(file.db);
    ASSERT_TRUE(check.run());
    EXPECT_TRUE(check.isClean()) << findingTexts(check).join(u'\n').toStdString();
    EXPECT_TRUE(check.report().startsWith(u"The data file is sound"_s));
}

TEST(DataFileCheck, FindsEveryBrokenReferenceAndTheRepairIsOneStepToUndo)
{
    TestDataFile file;
    fillSound(file);
    // One fault per task: project 9, user 7 and alarm 8 do not exist, task 6 names Garden as its
    // top project although Garden lies under Home, and task 7 has NULL for its user.
    file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Projet, Qui, Status, UpProjet, Alarme) VALUES "
              "(3, 3, 'Lost', 9, 1, 1, 9, 0), (4, 4, 'Nobody', 1, 7, 1, 1, 0), (5, 5, 'Rings', 1, 1, 1, 1, 8), "
              "(6, 6, 'Misfiled', 2, 1, 1, 2, 0), (7, 7, 'No user', 1, NULL, 1, 1, 0)"_s);
    file.exec(u"INSERT INTO tEvent (ID, Event, Qui, Alarme) VALUES (2, 'Orphan user', 5, 0)"_s);
    file.exec(u"INSERT INTO tPeriodique (ID, Type, ProjetID, Tache, Qui, Alarme) VALUES (1, 0, 9, 'Water', 1, 0)"_s);
    // This row is broken twice, by project 9 and by user 6, and so counts in two findings.
    file.exec(u"INSERT INTO tLogTache (ID, Tache, Projet, Qui, UpProjet) VALUES (2, 'Old', 9, 6, 9)"_s);
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (3, 'Shed', 0, 42)"_s);
    file.exec(u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (3, '2026-06-01 08:00:00')"_s);

    CDataFileCheck check(file.db);
    ASSERT_TRUE(check.run());
    EXPECT_TRUE(check.damage().isEmpty());
    // The two tasks of a missing user are 4 and 7, so NULL counts as missing. Task 3 is not
    // counted as misfiled as well, since its project 9 has no top project to compare with.
    EXPECT_EQ(findingTexts(check),
              (QStringList{
                  u"tasks of a missing project: 1"_s,
                  u"tasks of a missing user: 2"_s,
                  u"tasks with a missing alarm: 1"_s,
                  u"events of a missing user: 1"_s,
                  u"periodic todos of a missing project: 1"_s,
                  u"log rows of a missing project: 1"_s,
                  u"log rows of a missing user: 1"_s,
                  u"sub-projects of a missing project: 1"_s,
                  u"alarms that no task, event or periodic item has: 1"_s,
                  u"tasks filed under another top project than their project's: 1"_s,
              }));
    EXPECT_TRUE(check.report().contains(u"The repair can be undone."_s));

    // The journal is set up and the tables are copied before the repair starts, so the undo at the
    // end has a recorded step and a state to be measured against.
    CUndoJournal journal(file.db);
    const QStringList broken = wholeTables(file.db);
    {
        // The step ends with this block, before the journal is asked for its name and told to undo
        // it.
        const CRecordedChange step(file.db, u"Repair data file"_s);
        ASSERT_TRUE(check.repair()) << file.error.message().toStdString();
    }
    ASSERT_TRUE(check.run());
    EXPECT_TRUE(check.isClean()) << findingTexts(check).join(u'\n').toStdString();
    // Tasks without a valid user go to user 1, whether the reference was wrong or NULL.
    EXPECT_EQ(file.value(u"SELECT Qui FROM tTache WHERE ID = 4"_s), u"1"_s);
    EXPECT_EQ(file.value(u"SELECT Qui FROM tTache WHERE ID = 7"_s), u"1"_s);
    EXPECT_EQ(file.value(u"SELECT Alarme FROM tTache WHERE ID = 5"_s), u"0"_s);
    EXPECT_EQ(file.value(u"SELECT UpProjet FROM tTache WHERE ID = 6"_s), u"1"_s);
    EXPECT_EQ(file.value(u"SELECT UpProjet FROM tProjet WHERE ID = 3"_s), u"0"_s);
    // The repair creates this project for items whose own is gone. Its ID comes from the engine,
    // so it is read back, not assumed.
    const QString recovered = file.value(u"SELECT ID FROM tProjet WHERE Nom = 'Recovered items'"_s);
    EXPECT_EQ(file.value(u"SELECT Projet FROM tTache WHERE ID = 3"_s), recovered);
    EXPECT_EQ(file.value(u"SELECT ProjetID FROM tPeriodique WHERE ID = 1"_s), recovered);
    // Alarm 3, which nothing refers to, is deleted; alarms 1 and 2 remain.
    EXPECT_EQ(file.value(u"SELECT COUNT(*) FROM tAlarme"_s), u"2"_s);
    // The counters of the top projects pass the numbers of the tasks moved or refiled into them.
    EXPECT_EQ(file.value(u"SELECT MaxTaches FROM tProjet WHERE ID = "_s + recovered), u"3"_s);
    // Home's counter rises from 3 to 7 because task 7 is filed under it, while the new project
    // holds just task 3 and so gets 3.
    EXPECT_EQ(file.value(u"SELECT MaxTaches FROM tProjet WHERE ID = 1"_s), u"7"_s);
    // The sound rows stay as they were.
    EXPECT_EQ(file.value(u"SELECT Qui || Projet || UpProjet || Alarme FROM tTache WHERE ID = 1"_s), u"1111"_s);

    ASSERT_EQ(journal.undoName(), u"Repair data file"_s);
    ASSERT_TRUE(journal.undo());
    // The undo has to bring back the deleted alarm and remove the created project too, so whole
    // tables are compared.
    EXPECT_EQ(wholeTables(file.db), broken);
}

// Keys of an index that no longer match their rows pass the quick check of
// every opening and show in the check of the file; a page whose cells cannot
// be found any more keeps the file from opening at all. Both are rebuilt.
TEST(DataFileCheck, ADamagedFileIsRebuiltFromTheRowsThatCanBeReadAndTheDamagedOneKept)
{
    if (!sqlite3_compileoption_used("ENABLE_DBSTAT_VTAB"))
        GTEST_SKIP() << "The SQLite library has no dbstat table to find a page with.";
    struct Case {
        const char *damaged;
        // Tells whether OpenDatabase still accepts the file; rowsLost tells whether the damage hit
        // table rows or merely index keys, which can be made again from the rows.
        bool opens;
        bool rowsLost;
    };
    for (const Case &damage : {Case{"index keys", true, false}, Case{"table page", false, true}}) {
        SCOPED_TRACE(damage.damaged);
        QDir(CBackupStore::backupsRoot()).removeRecursively();
        TestDataFile file;
        fillSound(file);
        // Adds IDs 3 to 3000 to the two sound tasks. The 80 letters of padding spread the table
        // over many pages, so one ruined leaf takes a small part of the rows.
        file.exec(u"WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                  "INSERT INTO tTache (ID, Numero, Tache, Projet, Qui, Status, UpProjet, Quand) "
                  "SELECT i, i, printf('Task %d %.80c', i, 'x'), 1, 1, 1, 1, '2026-05-01' FROM n"_s);
        const QStringList sound = wholeTables(file.db);
        const QString schema = u"SELECT group_concat(type || ' ' || name || ' ' || IFNULL(sql, ''), ';') FROM "
                               "(SELECT * FROM sqlite_master ORDER BY name)"_s;
        const QString soundSchema = file.value(schema);
        // The file is closed before its bytes are changed, so no connection holds pages of it or
        // writes over the damage.
        ASSERT_EQ(file.db.CloseDatabase(), 1);
        if (damage.opens) {
            ASSERT_TRUE(damageIndexKeys(file.path(), u"ixTacheQuand"_s));
        } else {
            // A leaf of tasks is overwritten with zeros, as by a write that never reached the disk.
            ASSERT_TRUE(damagePage(file.path(), leafPageOf(file.path(), u"tTache"_s),
                                   [](QByteArray &page) { page.fill('\0'); }));
        }
        ASSERT_NE(integrityOf(file.path()), u"ok"_s);
        EXPECT_EQ(file.db.OpenDatabase(file.path()), damage.opens ? 1 : 0);
        if (damage.opens) {
            CDataFileCheck check(file.db);
            ASSERT_TRUE(check.run());
            ASSERT_FALSE(check.damage().isEmpty());
            EXPECT_TRUE(check.report().contains(u"Rebuild"_s)) << check.report().toStdString();
        }
        // Both are taken before the rebuild, since replace() puts another file at this path.
        const QByteArray damagedBytes = fileBytes(file.path());
        const int readable = tasksReadableById(file.path(), 3000);

        // The rebuilt file that takes its place is no more open to others than the data file.
        const mode_t mask = ::umask(022);
        // The umask belongs to the whole process, so the guard restores it even when an ASSERT
        // leaves the test early.
        const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
        // Qt on Unix reports the rights of a file's owner under both the Owner and the User flags,
        // so both are needed for the equality below.
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        ASSERT_TRUE(QFile::setPermissions(file.path(), ownerOnly));
        CDataFileRebuild rebuild(file.path());
        ASSERT_TRUE(rebuild.build()) << rebuild.error().toStdString();
        EXPECT_EQ(rebuild.lostRows(), damage.rowsLost);
        EXPECT_EQ(fileBytes(file.path()), damagedBytes) << "build only reads the data file";
        ASSERT_EQ(file.db.CloseDatabase(), 1);
        ASSERT_TRUE(rebuild.replace()) << rebuild.error().toStdString();
        EXPECT_EQ(QFile::permissions(file.path()), ownerOnly);
        EXPECT_EQ(fileBytes(rebuild.damagedCopy()), damagedBytes);
        EXPECT_TRUE(rebuild.report().contains(rebuild.damagedCopy())) << rebuild.report().toStdString();
        // Hidden files are listed too, so a leftover working file or journal would show here. The
        // damaged copy lies outside this folder.
        EXPECT_EQ(QDir(QFileInfo(file.path()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{u"test.plv"_s});

        ASSERT_EQ(file.db.OpenDatabase(file.path()), 1);
        EXPECT_EQ(file.value(u"PRAGMA integrity_check"_s), u"ok"_s);
        CDataFileCheck check(file.db);
        ASSERT_TRUE(check.run());
        EXPECT_TRUE(check.isClean()) << check.report().toStdString();
        // The tables, indexes and triggers are made anew as they were.
        EXPECT_EQ(file.value(schema), soundSchema);
        const QStringList rebuilt = wholeTables(file.db);
        if (!damage.rowsLost) {
            EXPECT_EQ(rebuilt, sound);
            continue;
        }
        // Only rows of the damaged page are missing; every other row is as it was.
        const int tasks = file.intValue(u"SELECT COUNT(*) FROM tTache"_s);
        // Between 1 and 99 tasks may be missing, which bounds the loss to about what one page can
        // hold.
        EXPECT_LT(tasks, 3000);
        EXPECT_GT(tasks, 2900);
        // Every row that can still be read by its ID is kept, those after the damaged page too.
        EXPECT_EQ(tasks, readable);
        for (const QString &row : rebuilt)
            EXPECT_TRUE(sound.contains(row)) << row.toStdString();
        // With 2960 tasks left, for example, the list must be exactly 40 rows shorter, so no other
        // table may have lost a row.
        EXPECT_EQ(rebuilt.size(), sound.size() - (3000 - tasks));
    }
    QDir(CBackupStore::backupsRoot()).removeRecursively();
}
