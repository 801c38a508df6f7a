/*
 * Puts the process-wide settings and application state back to a known start before each test;
 * prompt() relies on appState().prompt already pointing at a ScriptedPrompt.
 */
#include "toolsfixture.h"

#include "appstate/cappstate.h"
#include "core/cclock.h"
#include "core/csettings.h"

#include <QSettings>

void ToolsTest::SetUp()
{
    resetState();
}

void ToolsTest::resetState()
{
    QSettings(CSettings::organisation(), CSettings::application()).clear();
    appState().options = COptions();
    appState().userFilter = 0;
    prompt() = ScriptedPrompt();
}

void ToolsTest::TearDown()
{
    CClock::setNow(QDateTime());
}

ScriptedPrompt &ToolsTest::prompt()
{
    return *static_cast<ScriptedPrompt *>(appState().prompt);
}
