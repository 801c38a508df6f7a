#include "storetesthelpers.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// One expected table. The order of the columns matters, because it is compared with the order in
// which SQLite reports them.
struct TableDefinition {
    QString name;
    QStringList columns;
    // Must agree with the table's CREATE statement in both directions: the word AUTOINCREMENT has
    // to be there when this is true and absent when it is false.
    bool autoNumber;
    /// Text compares without regard to case, as in the tables of the
    /// lists; the sync's own tables compare exactly.
    bool caseFreeText = true;
};

const std::vector<TableDefinition> &tables()
{
    // The flags after the columns are autoNumber and caseFreeText, and an entry that omits the
    // second gets true. So tVersion, with a single false, has no AUTOINCREMENT but case-free text,
    // while tTacheChange, with two, has neither.
    static const std::vector<TableDefinition> definitions = {
        {u"tTache"_s,
         {u"ID"_s, u"Numero"_s, u"Tache"_s, u"Description"_s, u"Projet"_s, u"Importance"_s, u"Qui"_s, u"DateCreate"_s,
          u"Quand"_s, u"Status"_s, u"UpProjet"_s, u"Alarme"_s},
         true},
        {u"tLogTache"_s,
         {u"ID"_s, u"Numero"_s, u"Tache"_s, u"Description"_s, u"Projet"_s, u"Importance"_s, u"Qui"_s, u"DateCreate"_s,
          u"Quand"_s, u"Status"_s, u"UpProjet"_s},
         true},
        {u"tProjet"_s, {u"ID"_s, u"Nom"_s, u"MaxTaches"_s, u"UpProjet"_s}, true},
        {u"tCollaborateur"_s, {u"ID"_s, u"Nom"_s, u"Initiales"_s}, true},
        {u"tEvent"_s,
         {u"ID"_s, u"Event"_s, u"Description"_s, u"Importance"_s, u"Qui"_s, u"Quand"_s, u"Alarme"_s, u"Temps"_s},
         true},
        {u"tPeriodique"_s,
         {u"ID"_s, u"Type"_s, u"ProjetID"_s, u"Prio"_s, u"Tache"_s, u"Description"_s, u"Qui"_s, u"Alarme"_s,
          u"Periodicite"_s, u"Param1"_s, u"Param2"_s, u"Heure"_s, u"JourAvantCopie"_s, u"DateDerniereCopie"_s},
         true},
        {u"tAlarme"_s, {u"ID"_s, u"DateAlarme"_s, u"Periode"_s, u"Parametre"_s}, true},
        {u"tVersion"_s, {u"strVersion"_s}, false},
        {u"tPrintCst"_s, {u"ID"_s, u"strText"_s}, false},
        {u"tPrintTodo"_s, {u"ID"_s, u"tIndex"_s, u"Projet"_s, u"upProjet"_s}, true},
        {u"tPrint"_s, {u"LogID"_s, u"Projet"_s}, false},
        {u"tPrintAgenda"_s,
         {u"ID"_s, u"Jour"_s, u"Vide"_s, u"Temps"_s, u"Initiales"_s, u"Event"_s, u"Description"_s},
         false},
        {u"tPrintAlarm"_s,
         {u"ID"_s, u"Heure"_s, u"Jour1"_s, u"Jour2"_s, u"Jour3"_s, u"Jour4"_s, u"Jour5"_s, u"Jour6"_s, u"Jour7"_s,
          u"Groupe"_s},
         false},
        {u"tAlarmClaim"_s, {u"Alarme"_s, u"DateAlarme"_s, u"ClaimedAt"_s, u"Claimant"_s}, false},
        {u"tTacheChange"_s, {u"Seq"_s, u"TaskID"_s}, false, false},
        {u"tSyncAccount"_s, {u"ID"_s, u"Server"_s, u"UserName"_s, u"Certificate"_s}, true, false},
        {u"tSyncCollection"_s,
         {u"ID"_s, u"Component"_s, u"Url"_s, u"DisplayName"_s, u"Color"_s, u"SyncToken"_s, u"LastSync"_s},
         true,
         false},
        {u"tSyncItem"_s,
         {u"ID"_s, u"CollectionID"_s, u"Href"_s, u"ETag"_s, u"Uid"_s, u"LocalTable"_s, u"LocalID"_s, u"Fingerprint"_s,
          u"LocalSeen"_s},
         true,
         false},
        {u"tIcalUid"_s, {u"ID"_s, u"Kind"_s, u"ItemID"_s, u"UID"_s, u"Recurrence"_s}, true, false},
        {u"tEventEnd"_s, {u"Event"_s, u"Jour"_s, u"Temps"_s}, false},
        {u"tTacheDue"_s, {u"Tache"_s, u"Temps"_s}, false},
        {u"tIcalSource"_s, {u"ID"_s, u"UID"_s, u"Recurrence"_s, u"Source"_s}, true, false},
        {u"tCollaborateurMail"_s, {u"Collaborateur"_s, u"Adresse"_s}, false},
        {u"tAlarmAck"_s, {u"Kind"_s, u"Item"_s, u"Alarm"_s, u"Acknowledged"_s, u"Snoozed"_s}, false},
        {u"tPeriodiqueRepeat"_s, {u"Periodique"_s, u"Mode"_s}, false},
    };
    return definitions;
}

} // namespace

TEST(Template, HoldsEveryTableWithItsColumnsInOrder)
{
    TestDataFile file;
    // Gathers the names during the loop, so that the check after it also finds tables that are in
    // the file but not in the list.
    QStringList expectedTables;
    for (const TableDefinition &table : tables()) {
        SCOPED_TRACE(table.name.toStdString());
        expectedTables.append(table.name);
        EXPECT_EQ(rowsOf(file.db, u"SELECT name FROM pragma_table_info('%1') ORDER BY cid"_s.arg(table.name)),
                  table.columns);
        // sqlite_master keeps the text of the CREATE statement, and the search in it is
        // case-sensitive, so the keyword has to be written in capitals in the schema.
        const QString definition = file.value(u"SELECT sql FROM sqlite_master WHERE name = '%1'"_s.arg(table.name));
        EXPECT_EQ(definition.contains(u"AUTOINCREMENT"_s), table.autoNumber) << definition.toStdString();
    }
    // SQLite creates this table itself as soon as one table uses AUTOINCREMENT, so it belongs to
    // the expected names although no definition lists it.
    expectedTables.append(u"sqlite_sequence"_s);
    // Sorts by character code, as SQLite's ORDER BY does for these names: tAlarmClaim comes before
    // tAlarme because a capital C precedes a small e.
    expectedTables.sort();
    EXPECT_EQ(rowsOf(file.db, u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s), expectedTables);
    EXPECT_EQ(rowsOf(file.db, u"SELECT name FROM sqlite_master WHERE type = 'view'"_s), QStringList{u"qryPrintLog"_s});
}

TEST(Template, TextColumnsCompareWithoutRegardToCase)
{
    TestDataFile file;
    int textColumns = 0;
    for (const TableDefinition &table : tables()) {
        // Skips the sync's tables, whose text compares exactly and would fail the NOCASE check.
        if (!table.caseFreeText)
            continue;
        for (const QString &name : table.columns) {
            const char *type = nullptr;
            const char *collation = nullptr;
            // Reads the declared type and the collation from the schema, so the tables need no
            // rows. Both pointers refer to memory owned by SQLite that lasts only until the next
            // SQLite call, which is why they are used at once. An unknown column gives an error
            // code and ends the test.
            ASSERT_EQ(sqlite3_table_column_metadata(file.db.handle(), nullptr, table.name.toUtf8().constData(),
                                                    name.toUtf8().constData(), &type, &collation, nullptr, nullptr,
                                                    nullptr),
                      SQLITE_OK);
            if (QByteArray(type) == "TEXT") {
                ++textColumns;
                EXPECT_STREQ(collation, "NOCASE") << table.name.toStdString() << '.' << name.toStdString();
            }
        }
    }
    // Keeps the test from passing without checking anything, as it would if no column were
    // declared as TEXT.
    EXPECT_GT(textColumns, 30);
}

TEST(Template, HoldsTheCurrentVersionAndThePriorityTexts)
{
    TestDataFile file;
    EXPECT_EQ(rowsOf(file.db, u"SELECT tVersion.[strVersion] FROM tVersion"_s), QStringList{u"01.06.00"_s});
    // Text 2 has to be an empty string and not NULL: joining NULL with || makes the whole result
    // NULL, and the row would not read "2=".
    EXPECT_EQ(rowsOf(file.db, u"SELECT ID || '=' || strText FROM tPrintCst ORDER BY ID"_s),
              QStringList({u"1=++"_s, u"2="_s, u"3=-"_s}));
    // tVersion and tPrintCst are not in this list, because the checks above require rows in them.
    for (const QString &table :
         {u"tTache"_s, u"tLogTache"_s, u"tProjet"_s, u"tCollaborateur"_s, u"tEvent"_s, u"tPeriodique"_s, u"tAlarme"_s,
          u"tPrintTodo"_s, u"tPrint"_s, u"tPrintAgenda"_s, u"tPrintAlarm"_s})
        EXPECT_EQ(file.db.CountRows(u"SELECT * FROM "_s + table), 0) << table.toStdString();
    // WAL mode is recorded in the database file and keeps recent changes in a second file beside
    // it. In delete mode the journal is removed when a transaction ends, which leaves just the one
    // file.
    EXPECT_EQ(file.value(u"PRAGMA journal_mode"_s), u"delete"_s) << "one self-contained file";
}

TEST(Template, EveryColumnListsFilterAndJoinOnLeadsAnIndex)
{
    TestDataFile file;
    // Pairs of a table and a column that must be the first column of some index on that table.
    const std::vector<std::pair<QString, QString>> indexed = {
        {u"tTache"_s, u"Projet"_s},    {u"tTache"_s, u"UpProjet"_s},
        {u"tTache"_s, u"Status"_s},    {u"tTache"_s, u"Quand"_s},
        {u"tTache"_s, u"Qui"_s},       {u"tTache"_s, u"Alarme"_s},
        {u"tEvent"_s, u"Quand"_s},     {u"tEvent"_s, u"Alarme"_s},
        {u"tProjet"_s, u"UpProjet"_s}, {u"tCollaborateur"_s, u"Initiales"_s},
        {u"tLogTache"_s, u"Quand"_s},  {u"tPeriodique"_s, u"Type"_s},
    };
    for (const auto &[table, name] : indexed) {
        // Joins each index of the table with its columns; seqno 0 is the leading one. An index on
        // (Projet, Status) would count for Projet but not for Status, since SQLite cannot normally
        // seek on a later column alone. Several indexes may lead with the same column, hence at
        // least 1.
        EXPECT_GE(file.db.CountRows(u"SELECT 1 FROM pragma_index_list('%1') AS l, pragma_index_info(l.name) AS i "
                                    "WHERE i.name = '%2' AND i.seqno = 0"_s.arg(table, name)),
                  1)
            << table.toStdString() << '.' << name.toStdString();
    }
}

TEST(Template, QryPrintLogListsTheLogRowsNamedInTPrint)
{
    TestDataFile file;
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Jane Doe', 'JD'), (2, 'John Roe', 'JR')"_s);
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 3, 0), (2, 'Garden', 0, 1)"_s);
    // Importance picks the text from tPrintCst: 1 gives "++" and 3 gives "-". The third row is
    // complete too, so only its absence from tPrint can keep it out of the view.
    file.exec(u"INSERT INTO tLogTache (ID, Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
              "Status, UpProjet) VALUES "
              "(1, 1, 'Paint', 'Blue', 1, 1, 1, '2001-05-01 00:00:00', '2001-05-03', 2, 1), "
              "(2, 2, 'Mow', '', 2, 3, 2, '2001-05-01 00:00:00', '2001-05-04', 2, 1), "
              "(3, 3, 'Not printed', '', 1, 2, 1, '2001-05-01 00:00:00', '2001-05-05', 2, 1)"_s);
    // The log IDs are given as text and must still match the integer IDs of tLogTache.
    file.exec(u"INSERT INTO tPrint VALUES ('1', ''), ('2', 'Top')"_s);

    const QStringList rows = rowsOf(file.db,
                                    u"SELECT DISTINCT qryPrintLog.Quand, qryPrintLog.strText, qryPrintLog.Initiales, "
                                    "qryPrintLog.Numero, qryPrintLog.Tache, qryPrintLog.Description, qryPrintLog.Nom, "
                                    "qryPrintLog.Projet FROM qryPrintLog ORDER BY qryPrintLog.Projet, qryPrintLog.Nom, "
                                    "qryPrintLog.Numero"_s);
    // Nom is the name of the task's project, while the last column is the text from tPrint. It is
    // empty for Paint, which therefore sorts first and ends in a bar; the empty description of Mow
    // leaves two bars in a row.
    EXPECT_EQ(rows, QStringList({u"2001-05-03|++|JD|1|Paint|Blue|Home|"_s, u"2001-05-04|-|JR|2|Mow||Garden|Top"_s}));

    std::unique_ptr<CGenRecordSet> rs;
    // Stops the test on failure, because the lines below use the record set.
    ASSERT_EQ(file.db.OpenRecordset(rs, u"SELECT * FROM qryPrintLog"_s), 1);
    QStringList names;
    for (int i = 0; i < rs->columnCount(); ++i)
        names.append(rs->columnName(i));
    // Selecting * shows the view's own column order and names, which must be plain, without a
    // table prefix.
    EXPECT_EQ(names,
              QStringList({u"Quand"_s, u"strText"_s, u"Initiales"_s, u"Numero"_s, u"Tache"_s, u"Description"_s,
                           u"Nom"_s, u"Projet"_s}));
}

TEST(Template, RunsTheStatementsOfTheListsAndReports)
{
    TestDataFile file;
    // These use square brackets around names, joins nested in parentheses whose inner tables are
    // named from outside, and a column spelled projet where the table has Projet. SQLite has to
    // accept all of it unchanged.
    const QStringList statements = {
        u"SELECT tTache.[ID], tTache.[Numero], tTache.[Status], tTache.[Importance], tCollaborateur.[Initiales], "
        "tTache.[Quand], tTache.[Tache], tProjet.[Nom], tTache.[Projet], tTache.[Description], tTache.[UpProjet], "
        "tTache.[Alarme] FROM tProjet INNER JOIN (tTache INNER JOIN tCollaborateur ON tTache.[Qui] = "
        "tCollaborateur.[ID]) ON tTache.[Projet] = tProjet.[ID]"_s,
        u"SELECT tTache.Quand, tPrintCst.strText, tCollaborateur.Initiales, tTache.Numero, tTache.Tache, "
        "tTache.Description, tPrintTodo.Projet, tPrintTodo.upProjet, tTache.Importance FROM tPrintTodo INNER JOIN "
        "(((tTache INNER JOIN tProjet ON tTache.Projet = tProjet.ID) INNER JOIN tPrintCst ON tTache.Importance = "
        "tPrintCst.ID) INNER JOIN tCollaborateur ON tTache.Qui = tCollaborateur.ID) ON tPrintTodo.tIndex = tTache.ID "
        "GROUP BY tPrintTodo.upProjet, tPrintTodo.Projet, tPrintTodo.ID, tTache.Numero, tTache.Tache, tTache.Quand, "
        "tPrintCst.strText, tCollaborateur.Initiales, tTache.Description, tTache.Importance"_s,
        u"SELECT tPrintTodo.ID, tPrintTodo.tIndex, tPrintTodo.projet, tPrintTodo.upProjet FROM tPrintTodo WHERE "
        "(tPrintTodo.ID=1)"_s,
        u"SELECT tPrintAgenda.* FROM tPrintAgenda ORDER BY tPrintAgenda.ID"_s,
        u"SELECT tPrintAlarm.* FROM tPrintAlarm ORDER BY tPrintAlarm.ID"_s,
        u"SELECT tAlarme.ID, tAlarme.DateAlarme FROM tAlarme INNER JOIN tTache ON tAlarme.ID = tTache.Alarme WHERE "
        "(tTache.Status = 1)"_s,
        u"SELECT tTache.Tache, tTache.Description, tTache.Importance, tCollaborateur.Initiales, tTache.Alarme, "
        "tAlarme.DateAlarme, tAlarme.Periode, tAlarme.Parametre, tTache.ID FROM (tTache INNER JOIN tAlarme ON "
        "tTache.Alarme = tAlarme.ID) INNER JOIN tCollaborateur ON tTache.Qui = tCollaborateur.ID WHERE "
        "(tAlarme.Periode<>0)"_s,
        u"SELECT ID, Type, ProjetID, Prio, Tache, Description, Qui, Alarme, Periodicite, Param1, Param2, Heure, "
        "JourAvantCopie, DateDerniereCopie FROM tPeriodique"_s,
    };
    for (const QString &sql : statements) {
        std::unique_ptr<CGenRecordSet> rs;
        // The tables queried here have no rows in a new file, so 1 means that the statement could
        // be opened and is not a row count. A failure does not stop the loop, so every broken
        // statement is reported in one run.
        EXPECT_EQ(file.db.OpenRecordset(rs, sql), 1) << file.error.message().toStdString();
    }
}
