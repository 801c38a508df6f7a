#pragma once

#include <QString>

/// Questions and messages to the user. The main program answers them with
/// message boxes; tests answer from a script.
class CPrompt
{
public:
    virtual ~CPrompt() = default;

    /// A Yes/No question; true for Yes.
    virtual bool askYesNo(const QString &text) = 0;
    /// A message with an OK button.
    virtual void showMessage(const QString &text) = 0;
};
