/*
 * Remembers timerWork and fileOpen on construction; the destructor compares fileOpen again to
 * choose between the saved value and the file's state.
 */
#include "ctimerworkpause.h"

#include "cappstate.h"

CTimerWorkPause::CTimerWorkPause()
    : m_savedTimerWork(appState().timerWork)
    , m_fileWasOpen(appState().fileOpen)
{
    appState().timerWork = false;
}

CTimerWorkPause::~CTimerWorkPause()
{
    CAppState &app = appState();
    app.timerWork = app.fileOpen == m_fileWasOpen ? m_savedTimerWork : app.fileOpen;
}
