// The time a user types into a time field, character by character.
#include "qstringprinter.h"
#include "store/ctypedtime.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(TypedTime, DigitsAndAColonSpellTheTime)
{
    // The last two of three or four digits are minutes, so "930" is 9:30, but "93" would be hour
    // 93 and gives no time. In "191907" the first four digits complete 19:19, the next 0 starts
    // anew, and "07" reads as 7:00.
    const struct {
        const char *typed;
        QTime time;
    } cases[] = {
        {"1919", QTime(19, 19)},
        {"19:19", QTime(19, 19)},
        {"930", QTime(9, 30)},
        {"0815", QTime(8, 15)},
        {"7", QTime(7, 0)},
        {"19", QTime(19, 0)},
        {"19:", QTime(19, 0)},
        {"9:5", QTime(9, 5)},
        {"2400", QTime()},
        {"1960", QTime()},
        {"93", QTime()},
        {"0000", QTime(0, 0)},
        // A digit after a complete time starts the next one.
        {"191907", QTime(7, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        CTypedTime typed;
        // Each character is accepted even where the result is no valid time, as in "2400".
        for (const char *at = c.typed; *at; ++at)
            EXPECT_TRUE(typed.type(QChar::fromLatin1(*at)));
        EXPECT_EQ(typed.time(), c.time);
    }
}

TEST(TypedTime, OtherKeysStartAnew)
{
    CTypedTime typed;
    EXPECT_TRUE(typed.takeKey(u"1"_s, true));
    EXPECT_TRUE(typed.takeKey(u"9"_s, true));
    // A refused key also discards the digits typed so far, here "19".
    EXPECT_FALSE(typed.takeKey(u"x"_s, true));
    EXPECT_EQ(typed.typed(), QString());
    EXPECT_TRUE(typed.takeKey(u"8"_s, true));
    // The flag is false here, so even a digit is refused, and the 8 before it is dropped.
    EXPECT_FALSE(typed.takeKey(u"3"_s, false)) << "a key with Ctrl or Alt is a command";
    EXPECT_EQ(typed.typed(), QString());
    EXPECT_FALSE(typed.takeKey(u":"_s, true)) << "no time starts with a colon";
    EXPECT_FALSE(typed.takeKey(QString(), true));
    EXPECT_TRUE(CTypedTime::endsTyping(QEvent::FocusIn));
    EXPECT_FALSE(CTypedTime::endsTyping(QEvent::KeyPress));
}
