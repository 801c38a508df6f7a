#include "appstate/cappstate.h"
#include "appstate/ctimerworkpause.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    bool timerWork;
    bool fileOpenBefore;
    bool fileOpenAfter; // what the command left
    bool expected;
};

const Case cases[] = {
    {true, true, true, true},     // a dialog on an open file
    {false, true, true, false},   // inside another pause
    {true, true, false, false},   // the command closed the file (a failed opening)
    {false, false, true, true},   // the command opened a file where none was open
    {false, false, false, false}, // nothing open before or after
};

} // namespace

TEST(TimerWorkPause, ClearsDuringTheCommandAndRestoresOrFollowsTheFile)
{
    CAppState &app = appState();
    for (const Case &c : cases) {
        app.timerWork = c.timerWork;
        app.fileOpen = c.fileOpenBefore;
        {
            CTimerWorkPause pause;
            EXPECT_FALSE(app.timerWork);
            app.fileOpen = c.fileOpenAfter;
        }
        EXPECT_EQ(app.timerWork, c.expected) << c.timerWork << c.fileOpenBefore << c.fileOpenAfter;
    }
}
