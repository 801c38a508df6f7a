#include "storetesthelpers.h"
#include "testdatafile.h"
#include "wholetables.h"

#include "store/cdatafilecheck.h"
#include "store/crecordedchange.h"
#include "store/cundojournal.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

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
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 3, 0), (2, 'Garden', 0, 1)"_s);
    file.exec(u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (1, '2026-05-01 10:00:00'), (2, '2026-05-02 10:00:00')"_s);
    file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Projet, Qui, Status, UpProjet, Alarme) VALUES "
              "(1, 1, 'Paint', 1, 1, 1, 1, 1), (2, 2, 'Dig', 2, 2, 1, 1, 0)"_s);
    file.exec(u"INSERT INTO tEvent (ID, Event, Qui, Quand, Alarme) VALUES (1, 'Dentist', 2, '2026-05-02', 2)"_s);
    file.exec(u"INSERT INTO tLogTache (ID, Tache, Projet, Qui, UpProjet) VALUES (1, 'Done', 2, 1, 1)"_s);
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
    file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Projet, Qui, Status, UpProjet, Alarme) VALUES "
              "(3, 3, 'Lost', 9, 1, 1, 9, 0), (4, 4, 'Nobody', 1, 7, 1, 1, 0), (5, 5, 'Rings', 1, 1, 1, 1, 8), "
              "(6, 6, 'Misfiled', 2, 1, 1, 2, 0), (7, 7, 'No user', 1, NULL, 1, 1, 0)"_s);
    file.exec(u"INSERT INTO tEvent (ID, Event, Qui, Alarme) VALUES (2, 'Orphan user', 5, 0)"_s);
    file.exec(u"INSERT INTO tPeriodique (ID, Type, ProjetID, Tache, Qui, Alarme) VALUES (1, 0, 9, 'Water', 1, 0)"_s);
    file.exec(u"INSERT INTO tLogTache (ID, Tache, Projet, Qui, UpProjet) VALUES (2, 'Old', 9, 6, 9)"_s);
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (3, 'Shed', 0, 42)"_s);
    file.exec(u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (3, '2026-06-01 08:00:00')"_s);

    CDataFileCheck check(file.db);
    ASSERT_TRUE(check.run());
    EXPECT_TRUE(check.damage().isEmpty());
    EXPECT_EQ(findingTexts(check), (QStringList{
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

    CUndoJournal journal(file.db);
    const QStringList broken = wholeTables(file.db);
    {
        const CRecordedChange step(file.db, u"Repair data file"_s);
        ASSERT_TRUE(check.repair()) << file.error.message().toStdString();
    }
    ASSERT_TRUE(check.run());
    EXPECT_TRUE(check.isClean()) << findingTexts(check).join(u'\n').toStdString();
    EXPECT_EQ(file.value(u"SELECT Qui FROM tTache WHERE ID = 4"_s), u"1"_s);
    EXPECT_EQ(file.value(u"SELECT Qui FROM tTache WHERE ID = 7"_s), u"1"_s);
    EXPECT_EQ(file.value(u"SELECT Alarme FROM tTache WHERE ID = 5"_s), u"0"_s);
    EXPECT_EQ(file.value(u"SELECT UpProjet FROM tTache WHERE ID = 6"_s), u"1"_s);
    EXPECT_EQ(file.value(u"SELECT UpProjet FROM tProjet WHERE ID = 3"_s), u"0"_s);
    const QString recovered = file.value(u"SELECT ID FROM tProjet WHERE Nom = 'Recovered items'"_s);
    EXPECT_EQ(file.value(u"SELECT Projet FROM tTache WHERE ID = 3"_s), recovered);
    EXPECT_EQ(file.value(u"SELECT ProjetID FROM tPeriodique WHERE ID = 1"_s), recovered);
    EXPECT_EQ(file.value(u"SELECT COUNT(*) FROM tAlarme"_s), u"2"_s);
    // The sound rows stay as they were.
    EXPECT_EQ(file.value(u"SELECT Qui || Projet || UpProjet || Alarme FROM tTache WHERE ID = 1"_s), u"1111"_s);

    ASSERT_EQ(journal.undoName(), u"Repair data file"_s);
    ASSERT_TRUE(journal.undo());
    EXPECT_EQ(wholeTables(file.db), broken);
}
