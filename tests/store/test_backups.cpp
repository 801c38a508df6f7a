/*
 * Takes backups of a data file and restores them, in this process and in a child process that is
 * killed on the way. The fixture gives each test its own work.plv and an empty backups folder; a
 * CBackupStore made for that path takes and lists the copies, and restoreDataFile() puts one back.
 * Whether a file survived is judged by its hash or by the content of its tables. The tests that
 * restore over the data file or kill a child close their own connection first, so that nothing
 * else holds the file meanwhile.
 */
#include "qstringprinter.h"
#include "storetesthelpers.h"
#include "testdatafile.h"
#include "wholetables.h"

#include "store/cbackupjob.h"
#include "store/cbackupstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>


#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

// Comparing hashes instead of bytes keeps the output of a failed check short, even for a file of
// 20000 tasks.
QByteArray fileHash(const QString &path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

/// count tasks with long descriptions, in one transaction.
void addTasks(TestDataFile &file, int count, const QString &text)
{
    // The recursive query counts from 1 to count, and printf repeats the x 300 times, so 20000
    // tasks carry 6,000,000 characters of description. The text is put into the SQL as it is, so
    // it must not contain a single quote.
    file.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
              "INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, Status, UpProjet) "
              "SELECT i, '%2 ' || i, printf('%.300c', 'x'), 1, 2, 1, 1, 1 FROM n"_s.arg(count).arg(text));
}

QStringList hiddenFiles(const QString &folder)
{
    // Hidden files are included so that a leftover whose name starts with a dot is seen too. A
    // folder that does not exist gives an empty list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A QProcess kills a child that is still running when it is destroyed, so a test that returns
// early leaves none behind.
struct Child {
    QProcess process;
    QList<QByteArray> lines;
    /// Starts the child and waits until it reports that the copy began.
    bool start(const QStringList &arguments)
    {
        process.start(QStringLiteral(BACKUP_CHILD), arguments);
        if (!process.waitForStarted(10000))
            return false;
        // Output can arrive in pieces, so this waits until a whole line is there. The ten seconds
        // count for each wait, not for the sum.
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(10000))
                return false;
        }
        // Any other first line, such as an error text, counts as a failed start.
        return process.readLine().trimmed() == "copying";
    }
    /// Waits until the child prints line; false when it ends first.
    bool waitForLine(const QByteArray &line)
    {
        for (;;) {
            // Lines already received are used up before waiting again, because they would not
            // announce themselves a second time. Ten seconds of silence also end the wait with
            // false.
            while (process.canReadLine()) {
                const QByteArray read = process.readLine().trimmed();
                lines.append(read);
                if (read == line)
                    return true;
            }
            if (!process.waitForReadyRead(10000))
                return false;
        }
    }
    // SIGKILL cannot be caught, so the child has no chance to tidy up. Waiting for its end makes
    // sure that it has let go of its files before the caller looks at them.
    void kill()
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(10000);
    }
};

class BackupTest : public ::testing::Test
{
protected:
    // Cleared before a test as well as after it, since a run that was cut short leaves backups
    // behind and the tests count files.
    void SetUp() override { QDir(CBackupStore::backupsRoot()).removeRecursively(); }
    void TearDown() override { QDir(CBackupStore::backupsRoot()).removeRecursively(); }

    TestDataFile file{u"work.plv"_s};
};

} // namespace

TEST_F(BackupTest, ABackupIsACheckedCopyInTheFolderOfTheDataFile)
{
    addTasks(file, 300, u"Task"_s);
    file.exec(u"INSERT INTO tEvent (Event, Qui) VALUES ('Party', 1), ('Dentist', 1)"_s);
    file.exec(u"INSERT INTO tLogTache (Tache, Qui) VALUES ('Done', 1)"_s);
    CBackupStore store(file.path(), 10);
    EXPECT_EQ(store.folder(), qEnvironmentVariable("XDG_DATA_HOME") + u"/plenvo/backups/work.plv"_s);
    QString error;
    // A few pages a step: the copy takes many steps.
    std::unique_ptr<CBackupJob> job = store.start(&error, 4);
    ASSERT_TRUE(job) << error.toStdString();
    int steps = 0;
    EXPECT_EQ(job->run([&](const CBackupJob &) { ++steps; }), CBackupJob::State::Done) << job->error().toStdString();
    // 300 descriptions of 300 characters are 90,000 bytes, or 22 pages of 4096 bytes; at four
    // pages a step that takes at least six steps.
    EXPECT_GT(steps, 5);
    job.reset();

    const QList<CBackupEntry> entries = store.list(true);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries.first().path.endsWith(u".plv"_s));
    // The time of the backup may differ by five seconds either way, to allow for a slow run.
    EXPECT_LE(qAbs(entries.first().taken.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(entries.first().tasks, 300);
    EXPECT_EQ(entries.first().events, 2);
    EXPECT_EQ(entries.first().logRows, 1);
    EXPECT_TRUE(store.hasBackupOn(QDate::currentDate()));
    EXPECT_FALSE(store.hasBackupOn(QDate::currentDate().addDays(-1)));
    // The backup is the only file in the folder, so no journal or temporary copy is left.
    EXPECT_EQ(hiddenFiles(store.folder()), QStringList{QFileInfo(entries.first().path).fileName()});

    CDbError error2;
    CGenDatabase backup(&error2);
    ASSERT_EQ(backup.OpenDatabase(entries.first().path), 1);
    EXPECT_EQ(wholeTables(backup), wholeTables(file.db));
}

TEST_F(BackupTest, OnlyTheNewestAreKeptAndNoneWhenSwitchedOff)
{
    CBackupStore store(file.path(), 3);
    QString error;
    // Five backups with a limit of three: the two oldest must go. They are taken in quick
    // succession, so their names have to differ even within one second.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(store.takeNow(&error)) << error.toStdString();
    const QList<CBackupEntry> entries = store.list();
    ASSERT_EQ(entries.size(), 3);
    // The list starts with the newest, and a newer name sorts after an older one as text.
    EXPECT_GT(QFileInfo(entries.at(0).path).fileName(), QFileInfo(entries.at(1).path).fileName());

    QDir(CBackupStore::backupsRoot()).removeRecursively();
    // Keeping 0 is not an error: takeNow() succeeds, but makes neither a backup nor the folder.
    CBackupStore off(file.path(), 0);
    EXPECT_TRUE(off.takeNow(&error));
    EXPECT_TRUE(off.list().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(off.folder()));
}

TEST_F(BackupTest, TheKeptNumberIsASettingOfTenByDefault)
{
    EXPECT_EQ(CBackupStore::keepSetting(), CBackupStore::defaultKeep);
    EXPECT_EQ(CBackupStore::defaultKeep, 10);
    CBackupStore::setKeepSetting(0);
    EXPECT_EQ(CBackupStore::keepSetting(), 0);
    // The setting outlasts this test, so the default is put back for those that follow.
    CBackupStore::setKeepSetting(CBackupStore::defaultKeep);
}

TEST_F(BackupTest, AFileThatIsNoDatabaseGivesNoBackup)
{
    const QString junk = file.dir() + u"/junk.plv"_s;
    QFile out(junk);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file needs content, because SQLite takes an empty file for a new, empty database.
    out.write(QByteArray(8192, 'j'));
    out.close();
    CBackupStore store(junk, 10);
    QString error;
    EXPECT_FALSE(store.takeNow(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(store.list().isEmpty());
    EXPECT_TRUE(hiddenFiles(store.folder()).isEmpty()) << hiddenFiles(store.folder()).join(u' ').toStdString();
}

TEST_F(BackupTest, KilledDuringABackupTheDataFileIsUntouchedAndNoHalfBackupCounts)
{
    addTasks(file, 20000, u"Task"_s);
    // Closed before hashing, so that the hash is that of a file at rest.
    ASSERT_EQ(file.db.CloseDatabase(), 1);
    const QByteArray before = fileHash(file.path());
    CBackupStore store(file.path(), 10);

    Child child;
    ASSERT_TRUE(child.start({u"backup"_s, file.path(), u"2"_s, u"2"_s}));
    QThread::msleep(100);
    child.kill();
    EXPECT_EQ(fileHash(file.path()), before);
    // The killed copy is still in the folder, as the check of the hidden files shows, but list()
    // must not offer it as a backup.
    EXPECT_TRUE(store.list().isEmpty());
    const QStringList left = hiddenFiles(store.folder());
    EXPECT_FALSE(left.isEmpty()) << "the killed copy was under way";

    // The next backup sweeps what the killed one left.
    QString error;
    ASSERT_TRUE(store.takeNow(&error)) << error.toStdString();
    EXPECT_EQ(store.list().size(), 1);
    EXPECT_EQ(hiddenFiles(store.folder()).size(), 1);
    EXPECT_EQ(fileHash(file.path()), before);
}

TEST_F(BackupTest, ARestoreReplacesTheFileWhole)
{
    addTasks(file, 50, u"Old"_s);
    CBackupStore store(file.path(), 10);
    QString error;
    ASSERT_TRUE(store.takeNow(&error));
    const QStringList backedUp = wholeTables(file.db);
    // Changes the file after the backup, so that a restore that did nothing would fail the
    // comparison.
    file.exec(u"DELETE FROM tTache WHERE ID % 2 = 0"_s);
    ASSERT_EQ(file.db.CloseDatabase(), 1);

    ASSERT_TRUE(restoreDataFile(store.list().first().path, file.path(), &error)) << error.toStdString();
    ASSERT_EQ(file.db.OpenDatabase(file.path()), 1);
    EXPECT_EQ(wholeTables(file.db), backedUp);
    EXPECT_EQ(hiddenFiles(file.dir()), QStringList{u"work.plv"_s});
}

TEST_F(BackupTest, ARestoreKilledInTheMiddleLeavesTheOldFileOrTheRestoredOne)
{
    addTasks(file, 20000, u"Kept"_s);
    CBackupStore store(file.path(), 10);
    QString error;
    ASSERT_TRUE(store.takeNow(&error));
    const QString backup = store.list().first().path;
    const QStringList restored = wholeTables(file.db);
    // Each remaining task is renamed, so the old and the restored content have no task name in
    // common and a mix of them could not pass for either.
    file.exec(u"DELETE FROM tTache WHERE ID > 100; UPDATE tTache SET Tache = 'Changed'"_s);
    const QStringList old = wholeTables(file.db);
    ASSERT_EQ(file.db.CloseDatabase(), 1);
    const QByteArray oldBytes = fileBytes(file.path());
    // Opening for writing empties the file first, and the bytes are on disk when the lambda
    // returns. Each round thus starts from the same old file.
    const auto resetFile = [&] {
        QFile reset(file.path());
        ASSERT_TRUE(reset.open(QIODevice::WriteOnly));
        reset.write(oldBytes);
    };
    // An integrity check of a sound database gives the single row "ok". The connection closes on
    // return, before the next round overwrites the file.
    const auto fileNow = [&] {
        CDbError readError;
        CGenDatabase db(&readError);
        EXPECT_EQ(db.OpenDatabase(file.path()), 1);
        std::unique_ptr<CGenRecordSet> rs;
        EXPECT_EQ(db.OpenFirst(rs, u"PRAGMA integrity_check"_s), 1);
        EXPECT_EQ(rs ? rs->GetField(0) : QString(), u"ok"_s);
        return wholeTables(db);
    };

    // Killed after a step of each phase: the old file up to the rename, the restored one from it on.
    using Phase = CBackupJob::Phase;
    // The child gets the phase as a number and prints "stopped" once it stands there, so the kill
    // hits a known point, not a guessed moment.
    for (const Phase phase : {Phase::Copying, Phase::Copied, Phase::Checked, Phase::Renamed}) {
        const int stopAt = static_cast<int>(phase);
        SCOPED_TRACE(stopAt);
        resetFile();
        Child child;
        ASSERT_TRUE(child.start({u"restore"_s, backup, file.path(), u"0"_s, QString::number(stopAt)}));
        ASSERT_TRUE(child.waitForLine("stopped"));
        child.kill();
        const QStringList now = fileNow();
        // The tables are reduced to one word, so a failure prints "a mix" and not thousands of
        // rows. Killed at Checked the word must be "old", at Renamed "restored".
        EXPECT_EQ(now == restored ? u"restored"_s : now == old ? u"old"_s : u"a mix"_s,
                  phase == Phase::Renamed ? u"restored"_s : u"old"_s);
    }

    // Killed at any moment within a step: one of the two files, never a mix.
    for (int killAfterMs : {0, 2, 5, 10, 20, 40}) {
        SCOPED_TRACE(killAfterMs);
        resetFile();
        Child child;
        ASSERT_TRUE(child.start({u"restore"_s, backup, file.path(), u"1"_s}));
        QThread::msleep(static_cast<unsigned long>(killAfterMs));
        child.kill();
        const QStringList now = fileNow();
        EXPECT_TRUE(now == old || now == restored) << "a mix of the two files";
    }
}
