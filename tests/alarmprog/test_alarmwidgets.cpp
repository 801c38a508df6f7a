// The controls the alarm windows share.
#include "alarmprog/alarmwidgets.h"
#include "qstringprinter.h"

#include <QTest>
#include <QTimeEdit>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Types into the edit made by laterTimeEdit and compares the resulting time. The colon may be left
// out and three digits are enough: "930" gives 9:30, "1919" gives 19:19. The Up key must then move
// it off the last case's 7:45.
TEST(AlarmWidgets, TheLaterTimeTakesTheTimeItsTypedDigitsSpell)
{
    QWidget parent;
    QTimeEdit *time = laterTimeEdit(&parent);
    time->setTime(QTime(18, 0));
    parent.show();
    time->setFocus();
    const struct {
        const char *typed;
        QTime time;
    } cases[] = {{"1919", QTime(19, 19)}, {"930", QTime(9, 30)}, {"7:45", QTime(7, 45)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        time->selectAll();
        QTest::keyClick(time, Qt::Key_Home); // typing starts anew
        QTest::keyClicks(time, QString::fromLatin1(c.typed));
        EXPECT_EQ(time->time(), c.time);
    }
    // The arrow keys still step the time.
    QTest::keyClick(time, Qt::Key_Up);
    EXPECT_NE(time->time(), QTime(7, 45));
}
