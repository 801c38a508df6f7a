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

    /// The same with details for whoever wants them (what the engine found,
    /// for one): a message box keeps them behind a button, in a scrolling box.
    virtual bool askYesNoWithDetails(const QString &text, const QString &details)
    {
        return askYesNo(withDetails(text, details));
    }
    virtual void showMessageWithDetails(const QString &text, const QString &details)
    {
        showMessage(withDetails(text, details));
    }

protected:
    static QString withDetails(const QString &text, const QString &details)
    {
        return details.isEmpty() ? text : text + QStringLiteral("\n\n") + details;
    }
};
