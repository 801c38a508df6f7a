/*
 * Plays the user's part in a test, keeping each text and taking scripted answers from the front.
 */
#include "scriptedprompt.h"

ScriptedPrompt::ScriptedPrompt(QList<bool> scripted)
    : answers(std::move(scripted))
{
}

bool ScriptedPrompt::askYesNo(const QString &text)
{
    questions.append(text);
    return !answers.isEmpty() && answers.takeFirst();
}

void ScriptedPrompt::showMessage(const QString &text)
{
    messages.append(text);
}
