/*
 * Tests how data files are opened, created from the template and remembered for the next start.
 * CGenDatabase is tested directly for the engine's refusals, and through CDataFile for what the
 * user is told, which ScriptedPrompt records in place of dialogs. Most cases compare the bytes of
 * a file before and after, because a refused file must stay as it was. Settings such as the
 * remembered file outlive a test, so a test that reads one sets it first.
 */
#include "filelock.h"
#include "scriptedprompt.h"
#include "storetesthelpers.h"
#include "store/cdatafile.h"
#include "store/cgendatabase.h"
#include "core/csettings.h"
#include "testdatafile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Replaces what the path held; empty content leaves a file of zero bytes. The file is closed on
// return, so the engine finds all of it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

/// Makes a file that even root cannot write (the immutable flag), or one
/// without write permission for other users; undone when it goes.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &path)
        : m_path(path)
    {
        // Permissions do not stop root, so root needs the immutable flag. Other users may not set
        // that flag, but for them the missing write permission is enough.
        if (geteuid() != 0) {
            m_done = QFile::setPermissions(path, QFile::ReadOwner);
            return;
        }
        m_done = setImmutable(true);
    }
    ~ReadOnlyFile()
    {
        // The flag goes first: while it is set, the permissions cannot be changed and the file
        // cannot be deleted with its folder.
        if (geteuid() == 0)
            setImmutable(false);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }
    // False where the file system has no such flag or refuses it; the test is then skipped.
    bool isDone() const { return m_done; }

private:
    bool setImmutable(bool on)
    {
        // Read access is enough to change the flags, and an immutable file could not be opened for
        // writing to clear them again.
        const int fd = ::open(m_path.toUtf8().constData(), O_RDONLY);
        if (fd < 0)
            return false;
        // The present flags are read first so that only this one bit changes. If reading fails
        // nothing is set, as that would wipe the others.
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    QString m_path;
    bool m_done = false;
};

struct BadFile {
    const char *name;
    std::function<void(const QString &path)> make; // null: the path is missing
    QString message;                               // the engine's message
};

} // namespace

TEST(DataFileOpening, BadFilesAreRefusedWithTheEngineMessageAndLeftAsTheyWere)
{
    const QByteArray database = fileBytes(templatePath());
    // The cases below cut the template at 4096 bytes and damage what follows, which needs more
    // than one page to have an effect.
    ASSERT_GT(database.size(), 4096);
    const std::vector<BadFile> cases = {
        {"missing", nullptr, u"unable to open database file"_s},
        {"empty", [](const QString &p) { writeFile(p, QByteArray()); }, u"file is not a database"_s},
        {"text", [](const QString &p) { writeFile(p, QByteArray(5000, 'x')); }, u"file is not a database"_s},
        {"half a header", [&](const QString &p) { writeFile(p, database.left(50)); },
         u"database disk image is malformed"_s},
        {"first page only", [&](const QString &p) { writeFile(p, database.left(4096)); },
         u"database disk image is malformed"_s},
        {"half", [&](const QString &p) { writeFile(p, database.left(database.size() / 2)); },
         u"database disk image is malformed"_s},
        {"damaged pages",
         [&](const QString &p) {
             QByteArray damaged = database;
             // The first page stays whole, so the engine recognises a database and reports damage
             // instead of "file is not a database".
             for (qsizetype i = 4096; i < damaged.size(); i += 7)
                 damaged[i] = char(0xA5);
             writeFile(p, damaged);
         },
         u"database disk image is malformed"_s},
        {"directory", [](const QString &p) { QDir().mkpath(p); }, u"unable to open database file"_s},
    };
    for (const BadFile &bad : cases) {
        SCOPED_TRACE(bad.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bad.plv"_s);
        if (bad.make)
            bad.make(path);
        const QByteArray before = fileBytes(path);

        CDbError error;
        CGenDatabase db(&error);
        EXPECT_EQ(db.OpenDatabase(path), 0);
        EXPECT_EQ(error.code(), 1);
        // Only the beginning is compared, as details of the damage may follow.
        EXPECT_TRUE(error.message().startsWith(bad.message)) << error.message().toStdString();
        // Damage is named by its first line, so that the main window can offer a rebuild.
        EXPECT_EQ(db.lastDamage().isEmpty(), bad.message != u"database disk image is malformed"_s)
            << db.lastDamage().toStdString();
        EXPECT_FALSE(db.lastDamage().contains(u'\n'));
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(db.CountRows(u"SELECT 1"_s), -1) << "nothing is open";

        EXPECT_EQ(fileBytes(path), before) << "byte for byte as it was";
        EXPECT_EQ(QFile::exists(path), bool(bad.make));
        // Folders are listed as well as files, because in the "directory" case bad.plv is itself a
        // folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                  bad.make ? QStringList{u"bad.plv"_s} : QStringList{})
            << "no journal or other file is left";
    }
}

TEST(DataFileOpening, AFileThatCannotBeWrittenIsRefused)
{
    TestDataFile file;
    file.db.CloseDatabase();
    const QByteArray before = fileBytes(file.path());
    // Declared after the data file, so it goes first and makes the file writable again before that
    // is cleaned up.
    ReadOnlyFile readOnly(file.path());
    if (!readOnly.isDone())
        GTEST_SKIP() << "this file system cannot make a file read-only for this user";
    EXPECT_EQ(file.db.OpenDatabase(file.path()), 0);
    EXPECT_EQ(file.error.code(), 1);
    EXPECT_EQ(file.error.message(), u"attempt to write a readonly database"_s);
    EXPECT_FALSE(file.db.IsOpen());
    EXPECT_EQ(fileBytes(file.path()), before);
}

TEST(DataFileOpening, AFailedOpeningClosesTheFileOpenBefore)
{
    TestDataFile file;
    ASSERT_TRUE(file.db.IsOpen());
    // The old file is closed even though the new one cannot be opened: after a failure nothing is
    // open, and no later query can reach the wrong file. The same object can then open a file
    // again, as the next lines show.
    EXPECT_EQ(file.db.OpenDatabase(QDir(file.dir()).filePath(u"missing.plv"_s)), 0);
    EXPECT_FALSE(file.db.IsOpen());
    EXPECT_EQ(file.db.OpenDatabase(file.path()), 1);
    EXPECT_EQ(file.db.path(), file.path());
}

TEST(DataFileOpening, OpenShowsCannotOpenAndForgetsTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"text.plv"_s);
    writeFile(path, "not a data file");
    // Another file is remembered first, so that the "%%nofile" found below must have been written
    // by the failed opening.
    CDataFile::rememberFile(u"/somewhere/earlier.plv"_s);

    CDbError error;
    CGenDatabase db(&error);
    ScriptedPrompt prompt;
    CDataFile files(db, prompt, templatePath());
    EXPECT_FALSE(files.open(path));
    EXPECT_EQ(prompt.messages, QStringList{u"Cannot open: "_s + path});
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_EQ(error.code(), 1);
    EXPECT_EQ(error.message(), u"file is not a database"_s);
    EXPECT_EQ(CDataFile::rememberedFile(), u"%%nofile"_s);
    EXPECT_EQ(fileBytes(path), QByteArray("not a data file"));
}

TEST(DataFileOpening, ACurrentFileOpensWithoutQuestion)
{
    TestDataFile file;
    file.db.CloseDatabase();
    const QByteArray before = fileBytes(file.path());
    ScriptedPrompt prompt;
    CDataFile files(file.db, prompt, templatePath());
    ASSERT_TRUE(files.open(file.path())) << file.error.message().toStdString();
    EXPECT_TRUE(file.db.IsOpen());
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_TRUE(prompt.messages.isEmpty());
    // Closed before the bytes are compared, so that the file is at rest and anything the opening
    // changed is in it.
    file.db.CloseDatabase();
    EXPECT_EQ(fileBytes(file.path()), before) << "nothing to change in a file of the current version";
}

TEST(DataFileOpening, AFileInUseIsWaitedForAndKeptForTheNextStart)
{
    TestDataFile file;
    file.db.CloseDatabase();
    CDataFile::rememberFile(file.path());

    // Another program holds the file a little longer than a second: the
    // opening waits for it, then opens it.
    {
        // Lives in this block only, so that it is gone before the second half takes its own lock
        // on the same file.
        FileLock lock;
        ASSERT_TRUE(lock.lock(file.path(), 1500));
        ScriptedPrompt prompt;
        CDataFile files(file.db, prompt, templatePath());
        int waits = 0;
        // Called while the file is busy: true goes on waiting, false gives up. The count shows
        // that the opening really met the lock and did not just come after it.
        files.setBusyWait([&](const QString &path) {
            EXPECT_EQ(path, file.path());
            ++waits;
            return true;
        });
        EXPECT_TRUE(files.open(file.path())) << file.error.message().toStdString();
        EXPECT_GT(waits, 0);
        EXPECT_TRUE(prompt.messages.isEmpty());
        EXPECT_EQ(file.error.code(), 0) << "no error of the wait is left to show";
        file.db.CloseDatabase();
    }

    // The user gives up waiting: the file is in use, and stays remembered.
    FileLock lock;
    // Taken without a time, so it is held until the test ends, and only the answer of the callback
    // can end the wait.
    ASSERT_TRUE(lock.lock(file.path()));
    ScriptedPrompt prompt;
    CDataFile files(file.db, prompt, templatePath());
    files.setBusyWait([](const QString &) { return false; });
    EXPECT_FALSE(files.open(file.path()));
    EXPECT_FALSE(file.db.IsOpen());
    EXPECT_EQ(prompt.messages, QStringList{u"Cannot open: %1: it is in use by another program."_s.arg(file.path())});
    // Unlike a file that is no database, which is forgotten, a busy file is sound and may well
    // open at the next start.
    EXPECT_EQ(CDataFile::rememberedFile(), file.path());
}

TEST(DataFileCreation, ANewFileIsAByteCopyOfTheTemplate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"new.plv"_s);
    // The target already exists with other content, so a creation that refused, appended or kept
    // the old file would be noticed.
    writeFile(path, "an older file that is replaced");
    CDbError error;
    CGenDatabase db(&error);
    ScriptedPrompt prompt;
    CDataFile files(db, prompt, templatePath());
    ASSERT_TRUE(files.createFromTemplate(path));
    EXPECT_EQ(fileBytes(path), fileBytes(templatePath()));
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_TRUE(files.open(path));
}

TEST(DataFileCreation, FailuresShowCannotCreateFileAndKeepTheOpenFile)
{
    TestDataFile open;
    QTemporaryDir dir;
    const QString missingTemplate = dir.filePath(u"none/plenvo.plh"_s);
    const QString templateFolder = dir.filePath(u"folder.plh"_s);
    // A folder exists but cannot be read as a file, so it tests a failure that a mere check for
    // existence would miss.
    QDir().mkpath(templateFolder);
    const QString noFolder = dir.filePath(u"no/such/folder/new.plv"_s);
    const QString existing = dir.filePath(u"existing.plv"_s);
    writeFile(existing, "kept");

    struct Case {
        const char *name;
        QString source;
        QString target;
        QString shown;
    };
    // The message names the path that failed: the template in the first two cases, the target in
    // the last two.
    const std::vector<Case> cases = {
        {"template missing", missingTemplate, dir.filePath(u"a.plv"_s), u"Cannot create file: "_s + missingTemplate},
        {"template is a folder", templateFolder, existing, u"Cannot create file: "_s + templateFolder},
        {"target folder missing", templatePath(), noFolder, u"Cannot create file: "_s + noFolder},
        {"target is a folder", templatePath(), templateFolder, u"Cannot create file: "_s + templateFolder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompt prompt;
        CDataFile files(open.db, prompt, c.source);
        EXPECT_FALSE(files.createFromTemplate(c.target));
        EXPECT_EQ(prompt.messages, QStringList{c.shown});
        EXPECT_TRUE(open.db.IsOpen()) << "the open file stays open";
        EXPECT_EQ(open.db.path(), open.path());
    }
    // The target of the "template is a folder" case: the source must prove readable before an
    // existing target is touched, or the user would lose that file for nothing.
    EXPECT_EQ(fileBytes(existing), QByteArray("kept"));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"a.plv"_s)));
}

TEST(DataFileCreation, AFullDiskIsNamedAsSuch)
{
    // A small file system of its own; only where this test may mount one.
    QTemporaryDir dir;
    // True only if the program started, ended within ten seconds and returned 0; a missing mount
    // program therefore leads to the skip as well.
    const auto run = [](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    // The template must be larger than these 64k, or the creation would succeed.
    if (!run(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, dir.path()}))
        GTEST_SKIP() << "cannot mount a small file system here";
    const QString target = dir.filePath(u"new.plv"_s);
    {
        // These objects end with the block, before the unmounting, which would fail if a file were
        // still open there.
        TestDataFile open;
        ScriptedPrompt prompt;
        CDataFile files(open.db, prompt, templatePath());
        EXPECT_FALSE(files.createFromTemplate(target));
        EXPECT_EQ(prompt.messages, QStringList{u"Cannot create file: "_s + target + u": the disk is full."_s});
    }
    // Hidden files are listed too, so a temporary copy under a dotted name would also be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no half-written file";
    EXPECT_TRUE(run(u"umount"_s, {dir.path()}));
}

TEST(DataFileCreation, TheFileToOpenNextIsRemembered)
{
    CDataFile::rememberFile(u"/home/me/plans.plv"_s);
    EXPECT_EQ(CDataFile::rememberedFile(), u"/home/me/plans.plv"_s);
    // Section and key are spelled out here because stored settings use them: under another name,
    // the file a user had last would no longer be found.
    EXPECT_EQ(CSettings::readString(u"Dossiel"_s, u"Filename"_s), u"/home/me/plans.plv"_s);
    EXPECT_EQ(CDataFile::noFile(), u"%%nofile"_s);
    EXPECT_EQ(CDataFile::defaultExtension(), u"plv"_s);
}
