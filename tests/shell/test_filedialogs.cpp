/*
 * Checks that .plv is added to a typed file name that has no extension.
 */
#include "shell/cfiledialogs.h"

#include <gtest/gtest.h>

TEST(FileDialogs, DataFileExtensionAddedOnlyToANameWithout)
{
    // The dot in u.d belongs to a folder, so plans still gets .plv.
    const std::pair<const char *, const char *> cases[] = {
        {"/home/u/plans", "/home/u/plans.plv"},
        {"/home/u/plans.plv", "/home/u/plans.plv"},
        {"/home/u/plans.db", "/home/u/plans.db"},
        {"/home/u.d/plans", "/home/u.d/plans.plv"},
        {"", ""},
    };
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(CFileDialogs::withDataFileExtension(QString::fromUtf8(typed)), QString::fromUtf8(expected)) << typed;
}
