#pragma once

#include "controls.h"
#include "periodicrules.h"
#include "scriptedprompt.h"
#include "testdatafile.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

class CPeriodicDialog;

/// A data file with the users AB (1), ABC (2), ZZ (3) and ZY (4), listed by
/// nickname (AB, ABC, ZY, ZZ), the top projects Home (1) and Work (3) and Home's sub-project
/// Garden (2); the clock stands at Monday 5 March 2001, 10:20; questions
/// and messages go to prompt.
class PeriodicFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    int addRule(const PeriodicRule &rule) { return ::addRule(file, rule); }
    /// The first column of the rows of sql, joined by ",".
    QString column(const QString &sql);
    ScriptedPrompt &messages() { return m_prompt; }

    /// Runs open, which shows a periodic dialog modally, and act on that
    /// dialog once it runs; act must close it. Fails the test when no
    /// dialog came up.
    static void withDialog(const std::function<void(CPeriodicDialog &)> &act, const std::function<void()> &open);

    TestDataFile file;

private:
    ScriptedPrompt m_prompt;
};
