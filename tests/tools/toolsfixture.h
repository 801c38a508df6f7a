#pragma once

#include "scriptedprompt.h"

#include <gtest/gtest.h>

/// Every test of the tools starts with empty settings, the default options
/// and a fresh prompt script.
class ToolsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Empty settings, default options, a fresh prompt script.
    void resetState();

    ScriptedPrompt &prompt();
};
