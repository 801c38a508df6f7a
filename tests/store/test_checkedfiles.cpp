/*
 * Checks when a data file may be taken as sound without another full check. A successful opening
 * remembers the state in which the file was checked, and isKnownSound() holds only while the file
 * is still in that state. The tests bring a file to that point, change it or its surroundings, and
 * ask again. The order matters: the modification time must already lie well back when the file is
 * opened for the check, so settle() comes between closing and opening.
 */
#include "storetesthelpers.h"
#include "store/ccheckedfiles.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "testdatafile.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

/// Sets the modification time of path an hour back, as for a file last
/// written long ago.
void settle(const QString &path)
{
    // Opened for reading and writing because WriteOnly would empty the file. Nothing is written,
    // so closing leaves the time that was set.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

/// A data file found sound by a full check, closed and settled.
struct CheckedFile {
    CheckedFile()
    {
        // The insertion changes the file, so the time is set back only after the closing. The
        // opening that follows is the one whose check is remembered.
        data.exec(u"INSERT INTO tTache (Tache) VALUES ('Call Bob')"_s);
        data.db.CloseDatabase();
        settle(data.path());
        EXPECT_EQ(data.db.OpenDatabase(data.path()), 1);
        data.db.CloseDatabase();
    }
    TestDataFile data;
};

} // namespace

TEST(CheckedFiles, AFileIsKnownSoundOnlyInTheStateItWasCheckedIn)
{
    const struct {
        const char *name;
        void (*change)(const QString &path);
        bool stillKnown;
    } cases[] = {
        {"left as it was", [](const QString &) {}, true},
        {"written by another connection",
         [](const QString &path) {
             CDbError error;
             CGenDatabase other(&error);
             ASSERT_EQ(other.OpenDatabase(path), 1);
             ASSERT_EQ(other.Execute(u"UPDATE tTache SET Tache = 'Call Anna'"_s), 1);
             // Closed without the time to settle: not remembered again.
         },
         false},
        {"touched",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Moves the time from an hour ago to a minute ago and leaves size and content alone,
             // so the modification time by itself must count as a change.
             ASSERT_TRUE(
                 file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
         },
         false},
        {"with a hot journal beside it",
         [](const QString &path) {
             // SQLite takes a journal with content beside a database for an interrupted
             // transaction. The data file itself has not changed here, so a look at its own state
             // would not be enough.
             QFile journal(path + u"-journal"_s);
             ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
             journal.write("x");
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CheckedFile file;
        // Makes sure that the file was remembered to begin with; otherwise the cases that expect
        // false would pass without testing anything.
        ASSERT_TRUE(CCheckedFiles::isKnownSound(file.data.path()));
        c.change(file.data.path());
        EXPECT_EQ(CCheckedFiles::isKnownSound(file.data.path()), c.stillKnown);
    }
}

TEST(CheckedFiles, AFileChangedJustNowIsNotRemembered)
{
    TestDataFile data;
    data.db.CloseDatabase();
    // The same opening as in CheckedFile but without settle(): the file passes the check, yet its
    // last change is too recent to be remembered.
    ASSERT_EQ(data.db.OpenDatabase(data.path()), 1);
    data.db.CloseDatabase();
    EXPECT_FALSE(CCheckedFiles::isKnownSound(data.path()))
        << "bytes changed in place within the file system's time steps would look unchanged";
}

TEST(CheckedFiles, AFileDamagedSinceItWasFoundSoundIsCheckedAgainAndRefused)
{
    CheckedFile file;
    ASSERT_TRUE(CCheckedFiles::isKnownSound(file.data.path()));
    QByteArray bytes = fileBytes(file.data.path());
    // Starts after the first 4096 bytes, so the header stays valid and the file still passes for a
    // database. Every seventh byte is overwritten and the size stays the same.
    for (qsizetype i = 4096; i < bytes.size(); i += 7)
        bytes[i] = char(0xA5);
    QFile out(file.data.path());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // The damage must be on disk before the database is opened.
    out.close();

    EXPECT_EQ(file.data.db.OpenDatabase(file.data.path()), 0);
    EXPECT_EQ(file.data.error.code(), 1);
    EXPECT_FALSE(file.data.db.lastDamage().isEmpty());
    EXPECT_FALSE(CCheckedFiles::isKnownSound(file.data.path()));
}
