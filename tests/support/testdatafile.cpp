/*
 * Gives a test its own writable copy of the template data file and short ways to run SQL on it.
 * The constructor copies the file, then opens it; a failure there counts against the running test.
 */
#include "testdatafile.h"

#include "store/cgenrecordset.h"

#include <QFile>

#include <gtest/gtest.h>

QString binDir()
{
    return QStringLiteral(PLENVO_BIN_DIR);
}

QString templatePath()
{
    return binDir() + QStringLiteral("/plenvo.plh");
}

TestDataFile::TestDataFile(const QString &name)
    : m_path(m_dir.filePath(name))
{
    EXPECT_TRUE(QFile::copy(templatePath(), m_path)) << "template missing: " << templatePath().toStdString();
    // QFile::copy() carries the permissions over, so a read-only template would otherwise give a
    // copy that cannot be written.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(db.OpenDatabase(m_path), 1) << error.message().toStdString();
}

void TestDataFile::exec(const QString &sql)
{
    EXPECT_EQ(db.Execute(sql), 1) << error.message().toStdString();
}

QString TestDataFile::value(const QString &sql)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenFirst(rs, sql))
        return QString();
    return rs->GetField(0);
}

int TestDataFile::intValue(const QString &sql)
{
    return CGenRecordSet::toInt(value(sql));
}
