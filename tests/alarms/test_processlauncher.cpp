#include "alarms/cprocesslauncher.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;

TEST(ProcessLauncher, ReportsTheSystemErrorOfAProgramThatCannotBeStarted)
{
    QTemporaryDir dir;
    const QString notExecutable = dir.filePath(u"bellwick"_s);
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    const QString garbage = dir.filePath(u"garbage"_s);
    QFile garbageFile(garbage);
    ASSERT_TRUE(garbageFile.open(QIODevice::WriteOnly));
    garbageFile.write("\x01\x02\x03 not a program");
    garbageFile.close();
    garbageFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const struct {
        QString program;
        int error;
    } cases[] = {
        {dir.filePath(u"missing"_s), ENOENT},
        {notExecutable, EACCES},
        {garbage, ENOEXEC},
        {u"sh"_s, ENOENT},   // never looked up on PATH
    };
    CProcessLauncher launcher;
    for (const auto &c : cases)
        EXPECT_EQ(launcher.start(c.program, {u"/tmp/file.plv"_s, u"1"_s}, QPoint(0, 0)), c.error)
            << c.program.toStdString();
}
