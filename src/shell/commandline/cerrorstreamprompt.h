#pragma once

#include "store/cprompt.h"

/// The prompt of the commands run without a window: nobody is there to
/// answer, so every question is answered No, and every text goes to the
/// standard error as "plenvo: <text>".
class CErrorStreamPrompt : public CPrompt
{
public:
    bool askYesNo(const QString &text) override;
    void showMessage(const QString &text) override;

    /// Writes "plenvo: <text>" and a new line to the standard error.
    static void printError(const QString &text);
};
