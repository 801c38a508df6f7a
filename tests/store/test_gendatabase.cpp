#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(GenDatabase, ReadLoopLandsOnFirstRowAndEditsSingleTableRows)
{
    TestDataFile file;
    std::unique_ptr<CGenRecordSet> rs;
    ASSERT_EQ(file.db.OpenRecordset(rs, u"SELECT tVersion.[strVersion] FROM tVersion"_s), 1);
    ASSERT_EQ(file.db.Next(rs.get()), 1);
    EXPECT_EQ(rs->GetField(0), u"01.03.00"_s);
    ASSERT_EQ(file.db.Edit(rs.get()), 1);
    rs->SetField(0, u"01.02.00"_s);
    ASSERT_EQ(file.db.Update(rs.get()), 1) << file.error.message().toStdString();
    EXPECT_EQ(file.db.Next(rs.get()), 0);
    EXPECT_EQ(file.value(u"SELECT strVersion FROM tVersion"_s), u"01.02.00"_s);

    ASSERT_EQ(file.db.AddNewRow(rs, u"tCollaborateur"_s), 1);
    rs->SetField(1, u"Name"_s);
    rs->SetField(2, u"O'Brien"_s);
    ASSERT_EQ(file.db.Update(rs.get()), 1);
    EXPECT_EQ(file.db.MaxValue(u"tCollaborateur"_s, u"ID"_s, QString()), 1);
    EXPECT_EQ(file.db.CountRows(u"SELECT * FROM tCollaborateur WHERE Initiales = "_s + CGenDatabase::quote(u"o'brien"_s)), 1);
}
