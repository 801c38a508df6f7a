/*
 * Saves each tutorial task into a new data file at a fixed clock time and checks the stored rows.
 * A user and a project are inserted first, since the tasks refer to them by ID.
 */
#include "store/tutorialtasks.h"
#include "core/cclock.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TutorialTasks, SevenNumberedTasksOfTheExampleUser)
{
    CClock::setNow(QDateTime(QDate(2001, 3, 5), QTime(10, 0)));
    TestDataFile file;
    // No ID is given here or for the project; as the first row of its table each gets 1, the value
    // passed on below.
    file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('New user of Plenvo', 'You')"_s);
    file.exec(u"INSERT INTO tProjet (Nom, UpProjet) VALUES ('Tutorial', 0)"_s);

    // Numbers run from 1 to tutorialTaskCount. Both neighbours are refused, and the list of
    // exactly seven rows below shows that they stored nothing.
    EXPECT_FALSE(saveTutorialTask(file.db, 0, 1, 1));
    EXPECT_FALSE(saveTutorialTask(file.db, tutorialTaskCount + 1, 1, 1));
    for (int n = 1; n <= tutorialTaskCount; ++n)
        ASSERT_TRUE(saveTutorialTask(file.db, n, 1, 1)) << n << file.error.message().toStdString();

    EXPECT_EQ(file.value(u"SELECT group_concat(Numero || ':' || Importance, ',') FROM tTache"_s),
              u"1:1,2:2,3:2,4:2,5:2,6:2,7:2"_s);
    // Quand has to be an empty string, as NULL would not match the comparison.
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tTache WHERE Qui = 1 AND Projet = 1 AND UpProjet = 1 AND "
                            "Status = 1 AND Quand = '' AND Alarme = 0"_s),
              tutorialTaskCount);
    EXPECT_EQ(file.value(u"SELECT Tache || '|' || Description FROM tTache WHERE Numero = 3"_s),
              u"Create a new user|Choose menu 'edit->userlist', click on new, enter user name and nick name, "
              "click ok"_s);
    EXPECT_EQ(file.value(u"SELECT Tache FROM tTache WHERE Numero = 7"_s), u"Add a sub-project"_s);
    EXPECT_EQ(file.intValue(u"SELECT MaxTaches FROM tProjet WHERE ID = 1"_s), tutorialTaskCount);
    CClock::setNow(QDateTime());
}

} // namespace
