#pragma once

#include "store/cprompt.h"

#include <QList>
#include <QStringList>

/// Answers questions from a script (No when the script is used up) and
/// records every question and message.
class ScriptedPrompt : public CPrompt
{
public:
    explicit ScriptedPrompt(QList<bool> answers = {});

    bool askYesNo(const QString &text) override;
    void showMessage(const QString &text) override;
    bool askYesNoWithDetails(const QString &text, const QString &details) override;
    void showMessageWithDetails(const QString &text, const QString &details) override;

    QList<bool> answers;
    QStringList questions;
    QStringList messages;
    /// The details of each question or message that had them, in their order.
    QStringList details;
};
