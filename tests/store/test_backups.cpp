/*
 * Runs backups and restores on real data files and judges them by what is left on disk: names,
 * permissions, digests and whole table contents. The fixture empties the backups root before and
 * after each test and holds one data file, so a test meets only the backups it made itself. A copy
 * that has to be killed runs in a child process, since SIGKILL must end the copier and not the
 * test. Tests that hash or replace the data file close its database first, and open it again where
 * they need to read its tables.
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
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Lets a test compare the content of a large file before and after without keeping its bytes.
QByteArray fileHash(const QString &path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

/// count tasks with long descriptions, in one transaction.
void addTasks(TestDataFile &file, int count, const QString &text)
{
    // The recursive step runs while i < count, so a count of 300 gives rows 1 to 300; a count of 0
    // would still give the first one. printf('%.300c', 'x') repeats the character 300 times, so
    // 20000 tasks make about 6 MB of descriptions. The text is pasted into the SQL as it is and
    // must hold no single quote.
    file.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
              "INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, Status, UpProjet) "
              "SELECT i, '%2 ' || i, printf('%.300c', 'x'), 1, 2, 1, 1, 1 FROM n"_s.arg(count)
                  .arg(text));
}

QStringList hiddenFiles(const QString &folder)
{
    // QDir leaves out names that begin with a dot unless QDir::Hidden is given, and unfinished
    // copies have such names. A folder that does not exist gives an empty list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

/// The copies in a backups folder, hidden ones too: all but the list of those written.
QStringList copiesIn(const QString &folder)
{
    QStringList files = hiddenFiles(folder);
    files.removeAll(u".written"_s);
    return files;
}

QFile::Permissions permissionsOf(const QString &path)
{
    // The User flags say what the user running the test may do, not what the mode of the file is,
    // so they differ between root and others. Without them just the owner, group and other bits
    // are compared.
    return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

void writeFile(const QString &path, const QByteArray &content)
{
    // A file already at the path is cut to nothing first. A failed ASSERT_TRUE leaves only this
    // helper: the test is marked as failed but goes on after the call.
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    out.write(content);
}

/// The id of a process that has ended.
qint64 endedProcessId()
{
    // The id is read between start and end because QProcess reports 0 once the process has
    // finished. The wait at the end also collects the process, so that it does not linger as a
    // zombie whose id still counts as in use.
    QProcess process;
    process.start(u"true"_s, QStringList());
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

/// Sets the time zone of the process for its lifetime, as a trip west or a change of the clocks does.
class TimeZoneChange
{
public:
    // The old zone is saved in the initialiser, which runs before the body overwrites the
    // variable. The change holds for the whole process, so two of these must end in the reverse
    // order of their start.
    explicit TimeZoneChange(const QByteArray &zone)
        : m_before(qgetenv("TZ"))
    {
        setZone(zone);
    }
    ~TimeZoneChange() { setZone(m_before); }

private:
    static void setZone(const QByteArray &zone)
    {
        // The C library may keep the zone it read before, so the new value of TZ counts for
        // certain only after tzset().
        qputenv("TZ", zone);
        ::tzset();
    }
    QByteArray m_before;
};

// A copy or restore running in the BACKUP_CHILD program, followed through the lines it prints.
// Call start() first, then waitForLine() if the kill must fall at a known point, then kill().
struct Child {
    QProcess process;
    QList<QByteArray> lines;
    /// Starts the child and waits until it reports that the copy began.
    bool start(const QStringList &arguments)
    {
        process.start(QStringLiteral(BACKUP_CHILD), arguments);
        if (!process.waitForStarted(10000))
            return false;
        // Output comes in pieces, and waitForReadyRead() may return with half a line, so the loop
        // goes on until a whole line is there. The ten seconds count for each wait, not for all of
        // them together.
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(10000))
                return false;
        }
        return process.readLine().trimmed() == "copying";
    }
    /// Waits until the child prints line; false when it ends first.
    bool waitForLine(const QByteArray &line)
    {
        // Lines already buffered are used up before waiting. The wanted line may have arrived
        // together with an earlier one, and a wait for new output would then run out although the
        // line is there. Ten seconds of silence also give false.
        for (;;) {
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
    // SIGKILL cannot be caught, so the child gets no chance to tidy up, as in a crash. The wait
    // makes sure that it is gone and changes no file while the test looks at them.
    void kill()
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(10000);
    }
};

class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override { QDir(CBackupStore::backupsRoot()).removeRecursively(); }
    void TearDown() override { QDir(CBackupStore::backupsRoot()).removeRecursively(); }

    // The name matters: tests expect it in the name of the backups folder and in that of a
    // restore's partial copy.
    TestDataFile file{u"work.plv"_s};
};

} // namespace

TEST_F(BackupTest, ABackupIsACheckedCopyInTheFolderOfTheDataFile)
{
    addTasks(file, 300, u"Task"_s);
    file.exec(u"INSERT INTO tEvent (Event, Qui) VALUES ('Party', 1), ('Dentist', 1)"_s);
    file.exec(u"INSERT INTO tLogTache (Tache, Qui) VALUES ('Done', 1)"_s);
    CBackupStore store(file.path(), 10);
    // The folder is the file's name and a digest of its whole path.
    EXPECT_TRUE(
        QRegularExpression(u"^%1/plenvo/backups/work\\.plv-[0-9a-f]{12}$"_s.arg(qEnvironmentVariable("XDG_DATA_HOME")))
            .match(store.folder())
            .hasMatch())
        << store.folder().toStdString();
    QString error;
    // A few pages a step: the copy takes many steps.
    std::unique_ptr<CBackupJob> job = store.start(&error, 4);
    ASSERT_TRUE(job) << error.toStdString();
    int steps = 0;
    EXPECT_EQ(job->run([&](const CBackupJob &) { ++steps; }), CBackupJob::State::Done) << job->error().toStdString();
    // The descriptions alone take 300 * 300 = 90,000 bytes, about 22 pages of 4096 bytes. At 4
    // pages a step that is already 6 steps, before the other columns and tables are counted.
    EXPECT_GT(steps, 5);
    job.reset();

    // The counts of tasks, events and log rows are compared below, so list() is called with true;
    // tests that need only the paths leave it out.
    const QList<CBackupEntry> entries = store.list(true);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries.first().path.endsWith(u".plv"_s));
    // The name holds whole seconds and the copy itself takes time, so the two times may differ a
    // little.
    EXPECT_LE(qAbs(entries.first().taken.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(entries.first().tasks, 300);
    EXPECT_EQ(entries.first().events, 2);
    EXPECT_EQ(entries.first().logRows, 1);
    EXPECT_TRUE(store.hasBackupOn(QDate::currentDate()));
    EXPECT_FALSE(store.hasBackupOn(QDate::currentDate().addDays(-1)));
    EXPECT_EQ(copiesIn(store.folder()), QStringList{QFileInfo(entries.first().path).fileName()});
    // Named by the UTC time it was taken, listed in local time.
    EXPECT_EQ(QFileInfo(entries.first().path).fileName(),
              entries.first().taken.toUTC().toString(u"yyyy-MM-dd_HH-mm-ss'Z.plv'"_s));
    EXPECT_EQ(entries.first().taken.timeSpec(), Qt::LocalTime);

    // The database keeps a pointer to its error object, so the error is declared first and
    // destroyed last. Opening the copy by itself shows that it is a complete database, which needs
    // nothing from the data file.
    CDbError error2;
    CGenDatabase backup(&error2);
    ASSERT_EQ(backup.OpenDatabase(entries.first().path), 1);
    EXPECT_EQ(wholeTables(backup), wholeTables(file.db));
}

TEST_F(BackupTest, OnlyTheNewestAreKeptAndNoneWhenSwitchedOff)
{
    // Five backups with three to keep: the two oldest must go. They are likely to fall within the
    // same second, which also tests the numbered names.
    CBackupStore store(file.path(), 3);
    QString error;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(store.takeNow(&error)) << error.toStdString();
    const QList<CBackupEntry> entries = store.list();
    ASSERT_EQ(entries.size(), 3);
    // Newest first, by the time in the name and, within one second, by the
    // number that tells later copies apart ("...Z-2.plv" after "...Z.plv").
    const QRegularExpression named(u"^(.*Z)(?:-([0-9]+))?\\.plv$"_s);
    // The time has a fixed width and sorts as text, but the number must be compared as a number:
    // as text, "-10" would come before "-2". A name without a number counts as 1, so "...Z.plv"
    // gives (time, 1) and is older than "...Z-2.plv" with (time, 2).
    const auto order = [&named](const CBackupEntry &entry) {
        const QRegularExpressionMatch match = named.match(QFileInfo(entry.path).fileName());
        return std::pair(match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt());
    };
    for (int i = 0; i + 1 < int(entries.size()); ++i)
        EXPECT_GT(order(entries.at(i)), order(entries.at(i + 1))) << entries.at(i).path.toStdString();

    QDir(CBackupStore::backupsRoot()).removeRecursively();
    // Keeping 0 means that backups are off: takeNow() then succeeds without writing, so callers
    // need not treat it as a failure. The root was removed just before, so even an empty folder
    // made by this store would be noticed.
    CBackupStore off(file.path(), 0);
    EXPECT_TRUE(off.takeNow(&error));
    EXPECT_TRUE(off.list().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(off.folder()));
}

TEST_F(BackupTest, TheKeptNumberIsASettingOfTenByDefault)
{
    EXPECT_EQ(CBackupStore::keepSetting(), CBackupStore::defaultKeep);
    EXPECT_EQ(CBackupStore::defaultKeep, 10);
    // 0 is a value of its own and must not be read back as "not set", which would give the default
    // of 10.
    CBackupStore::setKeepSetting(0);
    EXPECT_EQ(CBackupStore::keepSetting(), 0);
    // The fixture clears the backups folder but not the settings, so the default is put back here
    // for the tests that follow.
    CBackupStore::setKeepSetting(CBackupStore::defaultKeep);
}

TEST_F(BackupTest, AFileThatIsNoDatabaseGivesNoBackup)
{
    const QString junk = file.dir() + u"/junk.plv"_s;
    QFile out(junk);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(8192, 'j'));
    // Closing writes out what is still buffered, so that the store finds all 8192 bytes.
    out.close();
    CBackupStore store(junk, 10);
    QString error;
    EXPECT_FALSE(store.takeNow(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(store.list().isEmpty());
    // An unfinished copy would not show in list(), so the folder itself is searched too, hidden
    // names included.
    EXPECT_TRUE(copiesIn(store.folder()).isEmpty()) << copiesIn(store.folder()).join(u' ').toStdString();
}

TEST_F(BackupTest, KilledDuringABackupTheDataFileIsUntouchedAndNoHalfBackupCounts)
{
    addTasks(file, 20000, u"Task"_s);
    // With the connection closed here, the child is the only one to use the file, and the digest
    // is that of a file at rest.
    ASSERT_EQ(file.db.CloseDatabase(), 1);
    const QByteArray before = fileHash(file.path());
    CBackupStore store(file.path(), 10);

    Child child;
    ASSERT_TRUE(child.start({u"backup"_s, file.path(), u"2"_s, u"2"_s}));
    // Gives the copy time to write something, while the 20000 tasks keep it from being finished by
    // then.
    QThread::msleep(100);
    child.kill();
    EXPECT_EQ(fileHash(file.path()), before);
    EXPECT_TRUE(store.list().isEmpty());
    // Without this the test could pass for the wrong reason: an empty list proves something only
    // if the kill left a half copy that list() had to pass over.
    const QStringList left = copiesIn(store.folder());
    EXPECT_FALSE(left.isEmpty()) << "the killed copy was under way";

    // The next backup sweeps what the killed one left.
    QString error;
    ASSERT_TRUE(store.takeNow(&error)) << error.toStdString();
    EXPECT_EQ(store.list().size(), 1);
    EXPECT_EQ(copiesIn(store.folder()).size(), 1);
    EXPECT_EQ(fileHash(file.path()), before);
}

TEST_F(BackupTest, ARestoreReplacesTheFileWhole)
{
    addTasks(file, 50, u"Old"_s);
    CBackupStore store(file.path(), 10);
    QString error;
    ASSERT_TRUE(store.takeNow(&error));
    // The tables are read after the backup but before the deletion, so they are what the backup
    // holds and no longer what the file holds at the time of the restore.
    const QStringList backedUp = wholeTables(file.db);
    file.exec(u"DELETE FROM tTache WHERE ID % 2 = 0"_s);
    ASSERT_EQ(file.db.CloseDatabase(), 1);

    ASSERT_TRUE(restoreDataFile(store.list().first().path, file.path(), &error)) << error.toStdString();
    ASSERT_EQ(file.db.OpenDatabase(file.path()), 1);
    EXPECT_EQ(wholeTables(file.db), backedUp);
    // Hidden names are included, so a partial copy or a journal left beside the data file would
    // fail the test.
    EXPECT_EQ(hiddenFiles(file.dir()), QStringList{u"work.plv"_s});
}

TEST_F(BackupTest, ARestoreKilledInTheMiddleLeavesTheOldFileOrTheRestoredOne)
{
    addTasks(file, 20000, u"Kept"_s);
    CBackupStore store(file.path(), 10);
    QString error;
    ASSERT_TRUE(store.takeNow(&error));
    const QString backup = store.list().first().path;
    // The two states must be easy to tell apart: 20000 tasks named "Kept ..." in the backup, and
    // at most 100 named "Changed" in the file to be replaced. A mixture of pages from both could
    // equal neither.
    const QStringList restored = wholeTables(file.db);
    file.exec(u"DELETE FROM tTache WHERE ID > 100; UPDATE tTache SET Tache = 'Changed'"_s);
    const QStringList old = wholeTables(file.db);
    ASSERT_EQ(file.db.CloseDatabase(), 1);
    const QByteArray oldBytes = fileBytes(file.path());
    // Writes back the same old bytes before each round, since an earlier round may have ended with
    // the restored file in place.
    const auto resetFile = [&] {
        QFile reset(file.path());
        ASSERT_TRUE(reset.open(QIODevice::WriteOnly));
        reset.write(oldBytes);
    };
    // Reads the file through a new connection, which sees just what the killed child left on disk
    // and is closed again on return, before the next round rewrites the file. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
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
    for (const Phase phase : {Phase::Copying, Phase::Copied, Phase::Checked, Phase::Renamed}) {
        // The child gets the phase as a number, so both programs must be built with the same enum.
        const int stopAt = static_cast<int>(phase);
        SCOPED_TRACE(stopAt);
        resetFile();
        Child child;
        ASSERT_TRUE(child.start({u"restore"_s, backup, file.path(), u"0"_s, QString::number(stopAt)}));
        // The kill waits for this line, so it falls at the chosen phase however fast the machine
        // is.
        ASSERT_TRUE(child.waitForLine("stopped"));
        child.kill();
        const QStringList now = fileNow();
        // The outcome is turned into a word, so a failure prints "a mix" instead of thousands of
        // rows. For Copying, Copied and Checked the word must be "old", for Renamed "restored".
        EXPECT_EQ(now == restored  ? u"restored"_s
                      : now == old ? u"old"_s
                                   : u"a mix"_s,
                  phase == Phase::Renamed ? u"restored"_s : u"old"_s);
    }

    // Killed at any moment within a step: one of the two files, never a mix.
    for (int killAfterMs : {0, 2, 5, 10, 20, 40}) {
        // The delays spread the kills over the run. Where a kill lands depends on the machine, so
        // either whole file is accepted.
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

TEST_F(BackupTest, FilesOfOneNameInTwoFoldersKeepTheirBackupsApart)
{
    // Has the same file name as the fixture's file but lies in another folder, so the two differ
    // only in their paths.
    TestDataFile other{u"work.plv"_s};
    other.exec(u"INSERT INTO tEvent (Event, Qui) VALUES ('Other', 1)"_s);
    const CBackupStore mine(file.path(), 2);
    const CBackupStore theirs(other.path(), 2);
    EXPECT_NE(mine.folder(), theirs.folder());
    QString error;
    // Three backups of each with two to keep, taken in turn: if the stores shared a folder, each
    // would prune the other's copies.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(mine.takeNow(&error)) << error.toStdString();
        ASSERT_TRUE(theirs.takeNow(&error)) << error.toStdString();
    }
    for (const CBackupStore *store : {&mine, &theirs}) {
        const QList<CBackupEntry> entries = store->list(true);
        ASSERT_EQ(entries.size(), 2);
        for (const CBackupEntry &entry : entries) {
            EXPECT_EQ(QFileInfo(entry.path).absolutePath(), store->folder());
            // The single event was added to the other file only, so the count tells which data
            // file a backup was made from.
            EXPECT_EQ(entry.events, store == &mine ? 0 : 1);
        }
    }
}

TEST_F(BackupTest, OnlyTheBackupsTheStoreWroteArePruned)
{
    // The folder of the backups is a link to a folder that holds files of someone else, named like backups.
    QTemporaryDir elsewhere;
    const CBackupStore store(file.path(), 1);
    ASSERT_TRUE(QDir().mkpath(CBackupStore::backupsRoot()));
    // The link must be there before the first backup, or the store would make a real folder in its
    // place. Only the parent folder is made above for that reason.
    ASSERT_TRUE(QFile::link(elsewhere.path(), store.folder()));
    // One name of each form: UTC, the older local time, and UTC with a number. All are from 2020,
    // so a store that pruned by name and age alone would delete them first.
    const QStringList foreign = {u"2020-01-01_00-00-00Z.plv"_s, u"2020-01-01_00-00-00.plv"_s,
                                 u"2020-01-02_00-00-00Z-2.plv"_s};
    for (const QString &name : foreign)
        writeFile(elsewhere.filePath(name), "not ours");
    QString error;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(store.takeNow(&error)) << error.toStdString();
    for (const QString &name : foreign)
        EXPECT_EQ(fileBytes(elsewhere.filePath(name)), QByteArray("not ours")) << name.toStdString();
    // One of the store's own is kept beside them.
    EXPECT_EQ(copiesIn(elsewhere.path()).size(), foreign.size() + 1)
        << copiesIn(elsewhere.path()).join(u' ').toStdString();
}

TEST_F(BackupTest, BackupsOfEarlierVersionsAreListedRestorableAndLeftInPlace)
{
    addTasks(file, 5, u"Earlier"_s);
    const CBackupStore store(file.path(), 1);
    // Earlier versions kept them in a folder named after the file alone, under local times.
    ASSERT_TRUE(QDir().mkpath(store.olderFolder()));
    const QString earlier = store.olderFolder() + u"/2026-05-01_10-00-00.plv"_s;
    ASSERT_TRUE(QFile::copy(file.path(), earlier));
    QString error;
    // With one to keep, the second backup makes the store prune, which is when the earlier file
    // would be at risk.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(store.takeNow(&error)) << error.toStdString();

    const QList<CBackupEntry> entries = store.list(true);
    // One new backup and the earlier file: the latter is listed but does not use up the one place
    // that is kept.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.last().path, earlier);
    // The name has no Z, so its time is read as local time and not as UTC.
    EXPECT_EQ(entries.last().taken, QDateTime(QDate(2026, 5, 1), QTime(10, 0)));
    EXPECT_EQ(entries.last().tasks, 5);

    // With the table emptied, the five tasks counted below can come only from the restore.
    file.exec(u"DELETE FROM tTache"_s);
    ASSERT_EQ(file.db.CloseDatabase(), 1);
    ASSERT_TRUE(restoreDataFile(earlier, file.path(), &error)) << error.toStdString();
    ASSERT_EQ(file.db.OpenDatabase(file.path()), 1);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 5);
    // A restore copies the backup and does not move it, so it can be used again.
    EXPECT_TRUE(QFileInfo::exists(earlier));
}

TEST_F(BackupTest, TheBackupJustTakenIsKeptWhenTheLocalTimeGoesBack)
{
    const CBackupStore store(file.path(), 2);
    QString error;
    {
        // Limited to this block, so that the zone is back to what it was before the next change
        // saves it.
        const TimeZoneChange east("Asia/Kolkata");
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(store.takeNow(&error)) << error.toStdString();
    }
    // Thirteen and a half hours further west: the local time is far behind that of the backups.
    const TimeZoneChange west("America/Los_Angeles");
    // At 10:00 UTC in winter it is 15:30 in Kolkata and 02:00 in Los Angeles. Under local names
    // the new backup would look more than thirteen hours older than the other two and, with two to
    // keep, would be the one pruned.
    const QStringList before = copiesIn(store.folder());
    ASSERT_TRUE(store.takeNow(&error)) << error.toStdString();
    QStringList taken = copiesIn(store.folder());
    // What remains are the names that were not there before, that is, the backup just taken.
    taken.removeIf([&before](const QString &name) { return before.contains(name); });
    ASSERT_EQ(taken.size(), 1) << "the new backup was pruned at once";
    const QList<CBackupEntry> entries = store.list();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(QFileInfo(entries.first().path).fileName(), taken.first());
    // Shown in the local time of now.
    EXPECT_LE(qAbs(entries.first().taken.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(BackupTest, BackupsAndRestoreCopiesAreNoMoreOpenThanTheDataFile)
{
    // With this mask new files are normally readable by everyone. A stricter mask taken over from
    // the shell would close the copies by itself and the test would prove nothing.
    const mode_t mask = ::umask(022);
    // The mask belongs to the whole process, so it is put back on every way out, also after a
    // failed ASSERT.
    const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
    ASSERT_EQ(file.db.CloseDatabase(), 1);
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(file.path(), ownerOnly));
    const CBackupStore store(file.path(), 10);
    QString error;
    ASSERT_TRUE(store.takeNow(&error)) << error.toStdString();
    const QFile::Permissions folderOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    EXPECT_EQ(permissionsOf(CBackupStore::backupsRoot()), folderOnly);
    EXPECT_EQ(permissionsOf(store.folder()), folderOnly);
    const QString backup = store.list().first().path;
    EXPECT_EQ(permissionsOf(backup), ownerOnly);

    // A restore's copy beside the data file is as closed as the file it replaces, while it is written and after.
    QFile::Permissions partial;
    // The backup is opened to group and others on purpose: the restored file must take its
    // permissions from the file it replaces and not from the backup.
    ASSERT_TRUE(QFile::setPermissions(backup, ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    // The partial copy is looked at in the Copied phase, when it is written but not yet renamed.
    // If that phase were never reported, partial would stay empty and the check below would fail.
    ASSERT_TRUE(restoreDataFile(backup, file.path(), &error, [&](const CBackupJob &job) {
        if (job.phase() == CBackupJob::Phase::Copied)
            partial = permissionsOf(CBackupJob::partialName(file.path()));
    })) << error.toStdString();
    EXPECT_EQ(partial, ownerOnly);
    EXPECT_EQ(permissionsOf(file.path()), ownerOnly);
}

TEST_F(BackupTest, AFullDiskIsSaidSoAndLeavesNoCopy)
{
    // 4000 descriptions of 300 characters are 1,200,000 bytes, far more than the 256k of the file
    // system mounted below.
    addTasks(file, 4000, u"Task"_s);
    const CBackupStore store(file.path(), 10);
    // The folder must exist before something can be mounted on it.
    ASSERT_TRUE(store.makeFolder());
    // A small file system of its own for the backups: only root may mount one.
    if (::mount("tmpfs", QFile::encodeName(store.folder()).constData(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        GTEST_SKIP() << "No small file system can be mounted here: " << strerror(errno);
    // Runs at the end of the test body, before TearDown removes the folders. MNT_DETACH lets the
    // unmount succeed even if a file there is still open.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(store.folder()).constData(), MNT_DETACH); });
    QString error;
    EXPECT_FALSE(store.takeNow(&error));
    EXPECT_TRUE(error.endsWith(u": the disk is full."_s)) << error.toStdString();
    // This is SQLite's text for the code of success. It would appear if the message were made
    // after the real error code had been lost.
    EXPECT_FALSE(error.contains(u"not an error"_s)) << error.toStdString();
    EXPECT_TRUE(store.list().isEmpty());
    EXPECT_EQ(copiesIn(store.folder()), QStringList());
}

TEST_F(BackupTest, TheCopyOfAKilledRestoreIsRemovedLaterAndOnlyIt)
{
    // The name of a partial copy ends in the id of the process that writes it. The id of an ended
    // process marks the copy as abandoned.
    const QString dead = QString::number(endedProcessId());
    const QString left = file.dir() + u"/.work.plv.partial-"_s + dead;
    const QString others = file.dir() + u"/.other.plv.partial-"_s + dead;
    writeFile(left, "half a copy");
    // Carries the same ended id and differs only in the name of the data file, so only that name
    // can spare it.
    writeFile(others, "another program's");
    sweepRestoreLeftovers(file.path());
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(others));
}
