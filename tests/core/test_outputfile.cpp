// What an export may replace: regular files and new names only, links
// followed; and its temporary file, gone unless committed.
#include "core/coutputfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The cases go through links as well as plain paths, because what counts is the target of the link
// and not the name the user chose.
TEST(OutputFile, OnlyRegularFilesAndNewNamesCanBeWritten)
{
    QTemporaryDir dir;
    const QString regular = dir.filePath(u"regular.pdf"_s);
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(regular).open(QIODevice::WriteOnly);
    const QString linkToDevice = dir.filePath(u"null.pdf"_s);
    ASSERT_TRUE(QFile::link(u"/dev/null"_s, linkToDevice));
    // The target new.pdf is not created, so this link leads to a name that is still free and is
    // accepted like one.
    const QString dangling = dir.filePath(u"dangling.pdf"_s);
    ASSERT_TRUE(QFile::link(dir.filePath(u"new.pdf"_s), dangling));
    const struct {
        QString path;
        QString problem;
    } cases[] = {
        {regular, QString()},
        {dir.filePath(u"new.pdf"_s), QString()},
        {dangling, QString()},
        {u"/dev/null"_s, u"it is a device, not a regular file"_s},
        {linkToDevice, u"it is a device, not a regular file"_s},
        {dir.path(), u"it is a folder"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(COutputFile::problemWith(c.path), c.problem);
    }
    // open() has to refuse by the same rule as problemWith() and report the same text.
    COutputFile device(linkToDevice);
    EXPECT_FALSE(device.open());
    EXPECT_EQ(device.errorText(), u"it is a device, not a regular file"_s);
}

TEST(OutputFile, TemporaryFileIsRemovedUnlessCommitted)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"out.pdf"_s);
    {
        COutputFile file(target);
        ASSERT_TRUE(file.open());
        EXPECT_TRUE(QFileInfo(file.temporaryPath()).fileName().startsWith(u".out.pdf."_s));
        // The temporary name begins with a dot, so without QDir::Hidden the listing would miss it
        // and the check after the block would prove nothing.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    COutputFile file(target);
    ASSERT_TRUE(file.open());
    {
        // The content goes in through a second handle on the temporary path. The block closes it,
        // and so flushes it, before commit() puts the file in place.
        QFile part(file.temporaryPath());
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write("content");
    }
    ASSERT_TRUE(file.commit());
    // Exactly one name may remain: the target is there and the temporary file is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"out.pdf"_s});
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "content");
}

} // namespace
