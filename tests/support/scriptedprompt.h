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

    QList<bool> answers;
    QStringList questions;
    QStringList messages;
};
