// The journal of task writes that the data file's triggers keep, read by the
// lists to read again only the tasks written.
#include "qstringprinter.h"
#include "store/ctaskchanges.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TaskChanges, EveryWriteOfATaskIsJournaledByWhoeverWrites)
{
    TestDataFile file;
    const qint64 start = CTaskChanges::lastMark(file.db);
    ASSERT_EQ(start, 0);
    file.exec(u"INSERT INTO tTache (ID, Tache) VALUES (7, 'a'), (8, 'b')"_s);
    file.exec(u"UPDATE tTache SET Tache = 'c' WHERE ID = 7"_s);
    file.exec(u"DELETE FROM tTache WHERE ID = 8"_s);
    file.exec(u"INSERT INTO tEvent (Event) VALUES ('not a task')"_s);

    QList<int> ids;
    ASSERT_TRUE(CTaskChanges::writtenSince(file.db, start, 10, ids));
    EXPECT_EQ(ids, (QList<int>{7, 8})) << "each task once, in the order of its first write";
    const qint64 mark = CTaskChanges::lastMark(file.db);
    // The insert of two rows adds two entries, the update and the delete one each and the event
    // none, so the mark is 2 + 1 + 1 = 4.
    EXPECT_EQ(mark, 4);
    ASSERT_TRUE(CTaskChanges::writtenSince(file.db, mark, 10, ids));
    EXPECT_TRUE(ids.isEmpty());

    // False means that the journal cannot name the tasks written. That differs from true with an
    // empty list, which means that no task was written.
    const struct {
        const char *what;
        QString write;
        int mostTasks;
    } cannotTell[] = {
        {"a project written", u"INSERT INTO tProjet (Nom) VALUES ('x')"_s, 10},
        {"a user written", u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Jo', 'JO')"_s, 10},
        {"too many tasks", u"INSERT INTO tTache (Tache) VALUES ('1'), ('2'), ('3')"_s, 2},
        // %1: the mark read before the write.
        {"the entries after the mark removed", u"DELETE FROM tTacheChange WHERE Seq <= %1 + 1"_s, 10},
    };
    for (const auto &c : cannotTell) {
        SCOPED_TRACE(c.what);
        const qint64 before = CTaskChanges::lastMark(file.db);
        // The mark is 4 in the first round, so the ID is 104. The mark rises with every round's
        // insert, which keeps the later IDs free.
        file.exec(u"INSERT INTO tTache (ID, Tache) VALUES (%1, 'x')"_s.arg(before + 100));
        // The delete of the last case also takes the entry of the insert just above: with a mark
        // of 4 it would remove the entries 1 to 5.
        file.exec(QString(c.write).replace(u"%1"_s, QString::number(before)));
        EXPECT_FALSE(CTaskChanges::writtenSince(file.db, before, c.mostTasks, ids));
    }
}

TEST(TaskChanges, PruningKeepsTheLatestEntries)
{
    TestDataFile file;
    for (int id = 1; id <= 30; ++id)
        file.exec(u"INSERT INTO tTache (ID, Tache) VALUES (%1, 'x')"_s.arg(id));
    const qint64 last = CTaskChanges::lastMark(file.db);
    ASSERT_TRUE(CTaskChanges::prune(file.db, 10));
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tTacheChange"_s), 10);
    EXPECT_EQ(CTaskChanges::lastMark(file.db), last) << "the numbering goes on";
    QList<int> ids;
    // Of the entries 1 to 30, 21 to 30 remain. Mark 25 is followed by 26 to 30, all present; mark
    // 15 is followed by 16 to 20, which are gone, so even the larger limit gives no answer.
    EXPECT_TRUE(CTaskChanges::writtenSince(file.db, last - 5, 10, ids));
    EXPECT_EQ(ids, (QList<int>{26, 27, 28, 29, 30}));
    EXPECT_FALSE(CTaskChanges::writtenSince(file.db, last - 15, 100, ids)) << "read before the pruning";

    // An empty journal has the mark 0, so -1 tells a file without the journal table apart.
    file.exec(u"DROP TABLE tTacheChange"_s);
    EXPECT_EQ(CTaskChanges::lastMark(file.db), -1);
    EXPECT_TRUE(CTaskChanges::prune(file.db));
    EXPECT_FALSE(CTaskChanges::writtenSince(file.db, 0, 10, ids));
}

} // namespace
