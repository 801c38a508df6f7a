// The main window's "&Event\tCtrl+E" in the list of all events.
#include "agenda/ceventdialog.h"
#include "appstate/cappstate.h"
#include "appstate/commandids.h"
#include "eventdialogdriver.h"
#include "lists/crowstylelistctrl.h"
#include "qstringprinter.h"
#include "scriptedprompt.h"
#include "shell/cframecommands.h"
#include "shell/cmainframe.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "testdatafile.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Goes the whole way from the menu action to the list: a data file with one user is opened in the
// main frame, the action is triggered, the dialog is filled and confirmed, and the new row is read
// back from the list.
TEST(NewEventCommand, CreatesAnEventInTheListOfAllEvents)
{
    // The test types only the text, so this fixed day is where the 2026-12-16 expected in column 2
    // comes from.
    CClock::setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 30)));
    ScriptedPrompt prompt;
    appState().prompt = &prompt;
    TestDataFile file;
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Default user', 'ME')"_s);

    CMainFrame frame;
    ASSERT_TRUE(frame.OpenDataFile(file.path()));
    QAction *newEvent = frame.commands().action(CommandId::NewEvent);
    ASSERT_NE(newEvent, nullptr);
    ASSERT_TRUE(frame.listPane()->ShowMode(ListModeId::AllEvents, 0));
    frame.updateCommands();
    EXPECT_TRUE(newEvent->isEnabled());

    // The first function opens the dialog, the second works on it while it is open; the result
    // tells whether a dialog came up at all.
    const bool opened = withEventDialog([&] { newEvent->trigger(); },
                                        [](CEventDialog &dialog) {
                                            EventDialogControls controls(dialog);
                                            controls.eventText->setText(u"Made with Ctrl+E"_s);
                                            click(controls.ok);
                                        });
    EXPECT_TRUE(opened);
    const CRowStyleListCtrl *list = frame.listPane()->listControl();
    // Checked with ASSERT because the cell checks below read row 0.
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->cellText(0, 5), u"Made with Ctrl+E"_s);
    EXPECT_EQ(list->cellText(0, 2), u"2026-12-16"_s);

    CClock::setNow(QDateTime());
}

} // namespace
