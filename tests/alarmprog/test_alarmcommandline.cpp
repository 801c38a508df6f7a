/*
 * Checks how CAlarmCommandLine takes a data file path and an alarm number out of the program's
 * arguments. They are joined with spaces and cut at the last one, so a path with spaces gives the
 * same result quoted, unquoted or in one piece with the number.
 */
#include "alarmprog/calarmcommandline.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(AlarmCommandLine, SplitsAtTheLastSpaceOfTheJoinedArguments)
{
    // The number is read from the front of idText: "17abc" gives 17 and "abc" gives 0. An empty
    // second argument still adds a space to the joined text, so an identifier is there but empty,
    // unlike with the path alone.
    const struct {
        QStringList arguments;
        bool hasIdentifier;
        QString path;
        QString idText;
        int id;
    } cases[] = {
        {{u"/data/tasks.plv"_s, u"17"_s}, true, u"/data/tasks.plv"_s, u"17"_s, 17},
        {{u"/data/my tasks.plv"_s, u"17"_s}, true, u"/data/my tasks.plv"_s, u"17"_s, 17},
        {{u"/data/my"_s, u"tasks.plv"_s, u"17"_s}, true, u"/data/my tasks.plv"_s, u"17"_s, 17},
        {{u"/data/my tasks.plv 17"_s}, true, u"/data/my tasks.plv"_s, u"17"_s, 17},
        {{u"/data/tasks.plv"_s, u"17abc"_s}, true, u"/data/tasks.plv"_s, u"17abc"_s, 17},
        {{u"/data/tasks.plv"_s, u"abc"_s}, true, u"/data/tasks.plv"_s, u"abc"_s, 0},
        {{u"/data/tasks.plv"_s, u"-3"_s}, true, u"/data/tasks.plv"_s, u"-3"_s, -3},
        {{u"/data/tasks.plv"_s, u""_s}, true, u"/data/tasks.plv"_s, u""_s, 0},
        {{u"/data/tasks.plv"_s}, false, u"/data/tasks.plv"_s, QString(), 0},
        {{}, false, QString(), QString(), 0},
    };
    for (const auto &c : cases) {
        const CAlarmCommandLine line(c.arguments);
        // Joined with "|", since spaces would make several of the cases look alike in a failure
        // message.
        const std::string label = c.arguments.join(u'|').toStdString();
        EXPECT_EQ(line.text(), c.arguments.join(u' ')) << label;
        EXPECT_EQ(line.hasIdentifier(), c.hasIdentifier) << label;
        EXPECT_EQ(line.path(), c.path) << label;
        EXPECT_EQ(line.idText(), c.idText) << label;
        EXPECT_EQ(line.id(), c.id) << label;
    }
}
