/*
 * Builds data files of older versions from fresh copies of the template, runs the version check on
 * them and compares the result with another fresh copy. makeVersion takes a copy back to an older
 * state, a ScriptedPrompt supplies the answers and records what was asked, and CVersionCheck or
 * CDataFile does the work under test. The tables of steps and versions near the top drive both the
 * building of the old files and what is expected afterwards, so they must agree with each other.
 * The later tests cover a refused upgrade, a newer file, the conversion of repeating tasks, and
 * upgrades that fail part way.
 */
#include "scriptedprompt.h"
#include "storetesthelpers.h"
#include "core/cclock.h"
#include "store/cdatafile.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cversioncheck.h"
#include "testdatafile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;

namespace {

// Tests compare this with the prompt's whole list of questions, so both the exact wording and the
// number of times it is asked count.
const QString updateQuestion = u"Your file version is older than the program one. Do you want to update your file?"_s;

/// The tables each upgrade step replaces, by step number.
const std::vector<std::pair<int, QString>> replacedTables = {
    {2, u"tPrintAgenda"_s},
    {3, u"tPrintAlarm"_s},
    {4, u"tPrintTodo"_s},
    {4, u"tPeriodique"_s},
};

// The column names in table order, joined into one text. Two tables compare equal here when their
// names and order match; column types and constraints are not looked at.
QString columnsOf(TestDataFile &file, const QString &table)
{
    return file.value(u"SELECT group_concat(name, ',') FROM pragma_table_info('%1')"_s.arg(table));
}

/// The indexes that step 5 adds to older files.
const QStringList addedIndexes = {u"ixTacheStatusProjetQui"_s, u"ixTacheStatusAlarme"_s};

/// The tables that step 6 adds to a file of version 01.04.00; step 7 adds
/// the others.
const QStringList addedIn0105 = {u"tEventEnd"_s, u"tIcalSource"_s, u"tTacheDue"_s};

/// The tables of a file of version 01.04.00.
const QStringList tablesOf0104 = {
    u"tAlarmClaim"_s, u"tAlarme"_s,     u"tCollaborateur"_s, u"tEvent"_s,       u"tIcalUid"_s,
    u"tLogTache"_s,   u"tPeriodique"_s, u"tPrint"_s,         u"tPrintAgenda"_s, u"tPrintAlarm"_s,
    u"tPrintCst"_s,   u"tPrintTodo"_s,  u"tProjet"_s,        u"tSyncAccount"_s, u"tSyncCollection"_s,
    u"tSyncItem"_s,   u"tTache"_s,      u"tTacheChange"_s,   u"tVersion"_s,
};

/// Turns a fresh copy of the template into a file of an older version: the
/// tables that later versions replaced get an old definition, the others a
/// marker row that an upgrade step must not remove.
void makeVersion(TestDataFile &file, const QString &version, const std::set<int> &steps)
{
    // The indexes go only when step 5 is due, so the comparison of schema names after the upgrade
    // fails unless that step creates them again.
    if (steps.count(5)) {
        for (const QString &index : addedIndexes)
            file.exec(u"DROP INDEX "_s + index);
    }
    if (steps.count(7)) {
        for (const QString &table : CGenDatabase::TableNamesIn(templatePath())) {
            // What stays depends on both later steps. With steps {7} (01.05.00) tTacheDue is kept,
            // with {6, 7} (01.04.00) it is dropped; a template table in neither list is dropped in
            // both cases.
            const bool older = tablesOf0104.contains(table) || (!steps.count(6) && addedIn0105.contains(table));
            if (!older)
                file.exec(u"DROP TABLE "_s + table);
        }
    }
    // The oldest version is known by having no version table at all, so there is no row to write
    // its number into. The other versions keep the table and only get their number changed.
    if (version == u"01.00.00"_s) {
        file.exec(u"DROP TABLE tVersion"_s);
        file.exec(u"DROP TABLE tEvent"_s);
    } else {
        file.exec(u"UPDATE tVersion SET strVersion = '%1'"_s.arg(version));
    }
    // Step 4 stands twice in the list, so both of its tables are made old together. A replaced
    // table starts with the row ID 1 and an untouched one gets the row ID 77, which lets a test
    // tell afterwards which of the two happened.
    for (const auto &[step, table] : replacedTables) {
        if (steps.count(step)) {
            file.exec(u"DROP TABLE %1"_s.arg(table));
            file.exec(u"CREATE TABLE %1 (ID INTEGER, OldColumn TEXT)"_s.arg(table));
            file.exec(u"INSERT INTO %1 VALUES (1, 'old')"_s.arg(table));
        } else {
            file.exec(u"INSERT INTO %1 (ID) VALUES (77)"_s.arg(table));
        }
    }
}

// version goes into the file's version row while steps decides its tables, so a case is only sound
// when the two describe the same age of file.
struct VersionCase {
    QString version;
    std::set<int> steps; // the steps that apply
    QString after;       // the version once upgraded
};

// Each case needs the steps of the case after it, plus any of its own; 01.02.00 and 01.03.00 need
// the same ones. The last two need none: 01.06.00 is where upgrades end, and 01.07.00 is newer and
// must keep its number.
const std::vector<VersionCase> &versionCases()
{
    static const std::vector<VersionCase> cases = {
        {u"01.00.00"_s, {1, 2, 3, 4, 5, 6, 7}, u"01.06.00"_s},
        {u"01.01.00"_s, {2, 3, 4, 5, 6, 7}, u"01.06.00"_s},
        {u"01.01.01"_s, {3, 4, 5, 6, 7}, u"01.06.00"_s},
        {u"01.01.02"_s, {4, 5, 6, 7}, u"01.06.00"_s},
        {u"01.02.00"_s, {5, 6, 7}, u"01.06.00"_s},
        {u"01.03.00"_s, {5, 6, 7}, u"01.06.00"_s},
        {u"01.04.00"_s, {6, 7}, u"01.06.00"_s},
        {u"01.05.00"_s, {7}, u"01.06.00"_s},
        {u"01.06.00"_s, {}, u"01.06.00"_s},
        {u"01.07.00"_s, {}, u"01.07.00"_s},
    };
    return cases;
}

/// A copy of the template without table, for upgrades that must fail.
QString templateWithout(const QTemporaryDir &dir, const QString &table)
{
    // The copy lies inside dir, so dir must outlive every use of the returned path: QTemporaryDir
    // removes its contents when it goes.
    const QString path = dir.filePath(u"broken.plh"_s);
    QFile::copy(templatePath(), path);
    // QFile::copy takes the permissions along, so a copy of a read-only template could not be
    // changed without this.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    CDbError error;
    CGenDatabase db(&error);
    EXPECT_TRUE(db.OpenDatabase(path));
    EXPECT_TRUE(db.Execute(u"DROP TABLE "_s + table));
    return path;
}

} // namespace

/// Ways a version row is found damaged; the version then comes from the tables.
const std::vector<std::pair<const char *, QString>> &versionRowDamages()
{
    // The first entry has no SQL and leaves the row alone, which gives the undamaged case to
    // measure the others against.
    static const std::vector<std::pair<const char *, QString>> damages = {
        {"version row as written", QString()},
        {"no version row", u"DELETE FROM tVersion"_s},
        {"empty version", u"UPDATE tVersion SET strVersion = ''"_s},
        {"NULL version", u"UPDATE tVersion SET strVersion = NULL"_s},
        {"version -1", u"UPDATE tVersion SET strVersion = '-1'"_s},
    };
    return damages;
}

// Runs each version with each kind of row damage that can apply to it. A damaged row must not
// change the outcome: the steps, the single question and the final version are the same as with
// the row intact.
TEST(VersionCheck, UpgradesEveryKnownVersionAfterOneQuestion)
{
    for (const VersionCase &c : versionCases())
        for (const auto &[damage, damageSql] : versionRowDamages()) {
            // A file without a version table, and a newer one, have no row to damage.
            if (!damageSql.isEmpty() && (c.version == u"01.00.00"_s || c.version > CVersionCheck::currentVersion()))
                continue;
            // The version numbers are zero-padded, so the text comparison above orders them
            // correctly: "01.07.00" is greater than "01.06.00".
            SCOPED_TRACE(c.version.toStdString() + ", " + damage);
            TestDataFile file;
            makeVersion(file, c.version, c.steps);
            // The damage has to follow makeVersion, which writes the version row itself.
            if (!damageSql.isEmpty())
                file.exec(damageSql);
            // Takes away one priority text in every case, so that even a file with no steps to run
            // has something to be completed.
            file.exec(u"DELETE FROM tPrintCst WHERE ID = 2"_s);

            ScriptedPrompt prompt({true});
            CVersionCheck check(file.db, prompt, templatePath());
            // A failure here ends the whole test, not just this case, because the checks below
            // need an upgraded file.
            ASSERT_TRUE(check.CheckVersion()) << file.error.message().toStdString();

            // Seven steps for 01.00.00 still lead to one question, and a file of the current
            // version with a damaged row leads to none.
            EXPECT_EQ(prompt.questions, c.steps.empty() ? QStringList() : QStringList{updateQuestion});
            // Comparing the full list also proves that there is exactly one version row, so a
            // deleted row is written anew and a damaged one is not joined by a second.
            EXPECT_EQ(rowsOf(file.db, u"SELECT tVersion.[strVersion] FROM tVersion"_s), QStringList{c.after});
            EXPECT_EQ(rowsOf(file.db, u"SELECT * FROM tPrintCst ORDER BY ID"_s),
                      QStringList({u"1|++"_s, u"2|"_s, u"3|-"_s}))
                << "missing priority texts are added";
            EXPECT_EQ(columnsOf(file, u"tEvent"_s), u"ID,Event,Description,Importance,Qui,Quand,Alarme,Temps"_s);
            for (const auto &[step, table] : replacedTables) {
                SCOPED_TRACE(table.toStdString());
                TestDataFile fresh;
                EXPECT_EQ(columnsOf(file, table), columnsOf(fresh, table));
                // For 01.01.02, where step 4 is the first due, tPrintTodo must hold ID 1 while
                // tPrintAgenda still holds its marker 77.
                EXPECT_EQ(rowsOf(file.db, u"SELECT ID FROM "_s + table),
                          QStringList{c.steps.count(step) ? u"1"_s : u"77"_s})
                    << "a table is replaced exactly when its step applies, and keeps its rows";
            }
            // Names starting with sqlite_ are SQLite's own, such as automatic indexes, and are
            // left out. The inner ORDER BY makes the joined text independent of the order in which
            // tables were created, which differs after an upgrade.
            const QString schemaNames =
                u"SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                "WHERE type IN ('table', 'index') AND name NOT LIKE 'sqlite_%' ORDER BY name)"_s;
            TestDataFile fresh;
            EXPECT_EQ(file.value(schemaNames), fresh.value(schemaNames))
                << "every table and index of the template is there";
        }
}

// Answering no must leave the file closed, its bytes unchanged and its path no longer remembered.
// The versions without steps are skipped, since they ask nothing.
TEST(VersionCheck, NoLeavesTheFileAtItsVersionAndClosed)
{
    for (const VersionCase &c : versionCases()) {
        if (c.steps.empty())
            continue;
        SCOPED_TRACE(c.version.toStdString());
        TestDataFile file;
        makeVersion(file, c.version, c.steps);
        if (c.version != u"01.00.00"_s) {
            // A file whose version table needs nothing stays byte for byte.
            file.db.CloseDatabase();
        } else {
            // Without a version table, the table and its first row come before the question.
            ScriptedPrompt first({false});
            // Answering no here lets the check write its version table without upgrading. The
            // bytes taken below then contain it already, and the second run has nothing left to
            // add.
            CVersionCheck(file.db, first, templatePath()).CheckVersion();
            file.db.CloseDatabase();
        }
        const QByteArray before = fileBytes(file.path());

        ScriptedPrompt prompt({false});
        CDataFile files(file.db, prompt, templatePath());
        // Remembering the path first gives the refused opening something to replace; otherwise the
        // check for the no-file marker could pass without proving anything.
        CDataFile::rememberFile(file.path());
        EXPECT_FALSE(files.open(file.path()));
        EXPECT_EQ(prompt.questions, QStringList{updateQuestion});
        EXPECT_EQ(prompt.messages, QStringList{u"Cannot open this file!"_s});
        EXPECT_FALSE(file.db.IsOpen());
        EXPECT_EQ(CDataFile::rememberedFile(), u"%%nofile"_s);
        EXPECT_EQ(fileBytes(file.path()), before);

        // The refusal closed the file, so it is opened again to read its version, and only after
        // its bytes were compared.
        ASSERT_EQ(file.db.OpenDatabase(file.path()), 1);
        EXPECT_EQ(file.value(u"SELECT strVersion FROM tVersion"_s), c.version);
    }
}

// A version above the program's own is accepted without a question or a message, and opening and
// closing must not write a single byte.
TEST(VersionCheck, ANewerFileIsOpenedUnchanged)
{
    TestDataFile file;
    file.exec(u"UPDATE tVersion SET strVersion = '02.00.00'"_s);
    file.db.CloseDatabase();
    const QByteArray before = fileBytes(file.path());
    ScriptedPrompt prompt;
    CDataFile files(file.db, prompt, templatePath());
    ASSERT_TRUE(files.open(file.path())) << file.error.message().toStdString();
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_EQ(file.value(u"SELECT strVersion FROM tVersion"_s), u"02.00.00"_s);
    file.db.CloseDatabase();
    EXPECT_EQ(fileBytes(file.path()), before);
}

TEST(VersionCheck, RepeatingTaskAlarmsBecomeEvents)
{
    TestDataFile file;
    makeVersion(file, u"01.00.00"_s, {1, 2, 3, 4});
    // Fixes today's date, which tasks 5 and 6 get as their event day because their alarms hold no
    // readable date.
    CClock::setNow(QDateTime(QDate(2024, 6, 7), QTime(8, 15)));
    // The doubled quote stores O'Brien, a value that breaks SQL put together without quoting. Task
    // 3 belongs to this user.
    file.exec(
        u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Jane Doe', 'JD'), (2, 'Pat', 'O''Brien')"_s);
    struct Case {
        int task;
        QString dateAlarme;
        int periode;
        int user;
        QString quand; // the event's day; empty: the task stays a task
        QString temps;
    };
    // Dotted dates have the day first, and two-digit years fall in either century: 05.03.01 is 5
    // March 2001 and 31.12.99 is 31 December 1999. Keep the tasks in ascending order, because the
    // expected lists are built in this order and compared with sorted rows.
    const std::vector<Case> cases = {
        {1, u"05.03.01 14:30:00"_s, 1, 1, u"2001-03-05"_s, u"14:30"_s},
        {2, u"05.03.01"_s, 2, 1, u"2001-03-05"_s, QString()},
        {3, u"2001-03-05 14:30:00"_s, 1, 2, u"2001-03-05"_s, u"14:30"_s},
        {4, u"05.03.2001 09:05:00"_s, 3, 1, u"2001-03-05"_s, u"09:05"_s},
        {5, QString(), 1, 1, u"2024-06-07"_s, QString()},
        {6, u"garbage text"_s, 1, 1, u"2024-06-07"_s, QString()},
        {7, u"05.03.01 14:30:00"_s, 0, 1, QString(), QString()}, // not repeating
        {8, u"05.03.01 14:30:00"_s, 1, 9, QString(), QString()}, // no such user
        // Without seconds, or with part of them: the hour and minute stand at
        // their places all the same.
        {9, u"05.03.01 14:30"_s, 1, 1, u"2001-03-05"_s, u"14:30"_s},
        {11, u"06.03.01 07:45:1"_s, 1, 1, u"2001-03-06"_s, u"07:45"_s},
        {12, u"31.12.99 23:59"_s, 1, 1, u"1999-12-31"_s, u"23:59"_s},
    };
    for (const Case &c : cases) {
        // The alarm's ID is ten times the task's, so an event that stored the task's number in
        // place of the alarm's would show up.
        file.exec(u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (%1, %2, %3, 2)"_s.arg(c.task * 10)
                      .arg(CGenDatabase::quote(c.dateAlarme))
                      .arg(c.periode));
        // One arg() fills every %1 at once: task 3 gets ID and Numero 3, the text "Task 3" and the
        // description "About 3".
        file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, Importance, Qui, Quand, Status, "
                  "UpProjet, Alarme) VALUES (%1, %1, 'Task %1', 'About %1', 1, 3, %2, '', 1, 1, %3)"_s.arg(c.task)
                      .arg(c.user)
                      .arg(c.task * 10));
    }

    ScriptedPrompt prompt({true});
    CVersionCheck check(file.db, prompt, templatePath());
    ASSERT_TRUE(check.CheckVersion()) << file.error.message().toStdString();
    CClock::setNow(QDateTime());

    QStringList expectedEvents;
    QStringList expectedTasks;
    for (const Case &c : cases) {
        if (c.quand.isEmpty()) {
            expectedTasks.append(QString::number(c.task));
            continue;
        }
        // Task 4 gives "Task 4|About 4|3|1|2001-03-05|40|09:05". Task 5 has no time, so its line
        // ends in "2024-06-07|50|".
        expectedEvents.append(
            u"Task %1|About %1|3|%2|%3|%4|%5"_s.arg(c.task).arg(c.user).arg(c.quand).arg(c.task * 10).arg(c.temps));
    }
    EXPECT_EQ(rowsOf(file.db,
                     u"SELECT Event, Description, Importance, Qui, Quand, Alarme, Temps FROM tEvent "
                     "ORDER BY Alarme"_s),
              expectedEvents);
    // Only tasks 7 and 8 may be left, which shows that a converted task is removed and not merely
    // copied.
    EXPECT_EQ(rowsOf(file.db, u"SELECT ID FROM tTache ORDER BY ID"_s), expectedTasks);
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tAlarme"_s), int(cases.size())) << "the alarms move with them";
}

// The template lacks tPeriodique, the second table of step 4. Replacing tPrintTodo must therefore
// be rolled back with it, while steps 2 and 3 keep their results.
TEST(VersionCheck, AFailedStepIsUndoneAndTheStepsBeforeItStayDone)
{
    QTemporaryDir dir;
    const QString broken = templateWithout(dir, u"tPeriodique"_s);
    TestDataFile file;
    makeVersion(file, u"01.01.00"_s, {2, 3, 4});

    ScriptedPrompt prompt({true});
    CVersionCheck check(file.db, prompt, broken);
    EXPECT_FALSE(check.CheckVersion());
    EXPECT_EQ(file.error.code(), 11);
    EXPECT_EQ(prompt.questions, QStringList{updateQuestion});

    TestDataFile fresh;
    EXPECT_EQ(columnsOf(file, u"tPrintAgenda"_s), columnsOf(fresh, u"tPrintAgenda"_s)) << "step 2 stays done";
    EXPECT_EQ(columnsOf(file, u"tPrintAlarm"_s), columnsOf(fresh, u"tPrintAlarm"_s)) << "step 3 stays done";
    EXPECT_EQ(columnsOf(file, u"tPrintTodo"_s), u"ID,OldColumn"_s) << "step 4 is undone as a whole";
    EXPECT_EQ(rowsOf(file.db, u"SELECT * FROM tPrintTodo"_s), QStringList{u"1|old"_s});
    // The version row keeps the old number although steps 2 and 3 are in place, so a later check
    // sees 01.01.00 again.
    EXPECT_EQ(file.value(u"SELECT strVersion FROM tVersion"_s), u"01.01.00"_s);
}

TEST(VersionCheck, AMissingTemplateFailsTheUpgrade)
{
    QTemporaryDir dir;
    TestDataFile file;
    makeVersion(file, u"01.01.02"_s, {4});
    ScriptedPrompt prompt({true});
    // The directory is empty, so the template path names no file. Step 4 is the first one due
    // here, and the old tPrintTodo must survive the failure.
    CVersionCheck check(file.db, prompt, dir.filePath(u"plenvo.plh"_s));
    EXPECT_FALSE(check.CheckVersion());
    EXPECT_EQ(file.error.code(), 11);
    EXPECT_EQ(file.value(u"SELECT strVersion FROM tVersion"_s), u"01.01.02"_s);
    EXPECT_EQ(columnsOf(file, u"tPrintTodo"_s), u"ID,OldColumn"_s);
}

TEST(VersionCheck, AFileThatIsNoDataFileIsRefusedUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"other.db"_s);
    {
        // The inner scope ends this database object before the file's bytes are read for the
        // comparison.
        CDbError error;
        CGenDatabase db(&error);
        QFile::copy(templatePath(), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_EQ(db.OpenDatabase(path), 1);
        for (const QString &table : {u"tPrintCst"_s, u"tVersion"_s, u"tTache"_s})
            ASSERT_EQ(db.Execute(u"DROP TABLE "_s + table), 1);
    }
    const QByteArray before = fileBytes(path);
    CDbError error;
    CGenDatabase db(&error);
    // The prompt is ready to say yes, so the refusal cannot come from a declined upgrade.
    ScriptedPrompt prompt({true});
    CDataFile files(db, prompt, templatePath());
    EXPECT_FALSE(files.open(path));
    EXPECT_EQ(prompt.messages, QStringList{u"Cannot open this file!"_s});
    EXPECT_EQ(error.code(), 8);
    EXPECT_EQ(fileBytes(path), before);
}
