// What a failed check prints. No file here includes the QString printer: the
// build gives it to every file of every test program.
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(FailureOutput, QStringValuesPrintAsText)
{
    EXPECT_EQ(::testing::PrintToString(u"Zoë's list"_s), "\"Zoë's list\"");
    EXPECT_EQ(::testing::PrintToString(QStringList{u"Home"_s, u"Work"_s}), "[Home, Work]");
}

} // namespace
