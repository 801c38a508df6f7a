#pragma once

#include "appstate/cappstate.h"

#include <QString>

class CPrompt;

/// Keeps the values of the app state that a test may change and puts them
/// back when it goes: every test starts from the state the one before it
/// started from. The test programs keep one around each test.
class CAppStateGuard
{
public:
    CAppStateGuard();
    ~CAppStateGuard();

    CAppStateGuard(const CAppStateGuard &) = delete;
    CAppStateGuard &operator=(const CAppStateGuard &) = delete;

private:
    COptions m_options;
    QString m_dataFilePath;
    QString m_programDir;
    int m_editedAlarmId;
    int m_currentProject;
    int m_currentParentProject;
    int m_userFilter;
    bool m_timerWork;
    bool m_fileOpen;
    CPrompt *m_prompt;
};
