/*
 * Holds the application's timerWork flag off for the object's lifetime, then restores it, or
 * follows fileOpen if that changed meanwhile.
 */
#include "ctimerworkpause.h"

#include "cplenvoapp.h"

CTimerWorkPause::CTimerWorkPause()
    : m_savedTimerWork(theApp().timerWork)
    , m_fileWasOpen(theApp().fileOpen)
{
    theApp().timerWork = false;
}

CTimerWorkPause::~CTimerWorkPause()
{
    CPlenvoApp &app = theApp();
    app.timerWork = app.fileOpen == m_fileWasOpen ? m_savedTimerWork : app.fileOpen;
}
