/*
 * The variants with details log those and then call the plain ones, so texts, details and answers
 * share one path.
 */
#include "scriptedprompt.h"

ScriptedPrompt::ScriptedPrompt(QList<bool> scripted)
    : answers(std::move(scripted))
{
}

bool ScriptedPrompt::askYesNo(const QString &text)
{
    questions.append(text);
    // The emptiness test comes first because takeFirst needs a non-empty list.
    return !answers.isEmpty() && answers.takeFirst();
}

void ScriptedPrompt::showMessage(const QString &text)
{
    messages.append(text);
}

bool ScriptedPrompt::askYesNoWithDetails(const QString &text, const QString &more)
{
    details.append(more);
    return askYesNo(text);
}

void ScriptedPrompt::showMessageWithDetails(const QString &text, const QString &more)
{
    details.append(more);
    showMessage(text);
}
