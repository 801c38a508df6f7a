/*
 * Copies ten fields of the global app state at construction and writes the same ten back at
 * destruction; a field missing from either half would carry one test's change into the next.
 */
#include "appstateguard.h"

CAppStateGuard::CAppStateGuard()
{
    const CAppState &app = appState();
    m_options = app.options;
    m_dataFilePath = app.dataFilePath;
    m_programDir = app.programDir;
    m_editedAlarmId = app.editedAlarmId;
    m_currentProject = app.currentProject;
    m_currentParentProject = app.currentParentProject;
    m_userFilter = app.userFilter;
    m_timerWork = app.timerWork;
    m_fileOpen = app.fileOpen;
    // Only the pointer is kept, so the prompt must outlive the guard to be usable afterwards.
    m_prompt = app.prompt;
}

CAppStateGuard::~CAppStateGuard()
{
    CAppState &app = appState();
    app.options = m_options;
    app.dataFilePath = m_dataFilePath;
    app.programDir = m_programDir;
    app.editedAlarmId = m_editedAlarmId;
    app.currentProject = m_currentProject;
    app.currentParentProject = m_currentParentProject;
    app.userFilter = m_userFilter;
    app.timerWork = m_timerWork;
    app.fileOpen = m_fileOpen;
    app.prompt = m_prompt;
}
