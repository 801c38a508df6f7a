#include "scriptedprompt.h"

ScriptedPrompt::ScriptedPrompt(QList<bool> answers)
    : answers(std::move(answers))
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
