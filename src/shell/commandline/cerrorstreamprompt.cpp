/*
 * Sends questions and messages alike to the standard error, and answers each question No without
 * waiting for any input.
 */
#include "cerrorstreamprompt.h"

#include <cstdio>

using namespace Qt::StringLiterals;

bool CErrorStreamPrompt::askYesNo(const QString &text)
{
    printError(text + u" No."_s);
    return false;
}

void CErrorStreamPrompt::showMessage(const QString &text)
{
    printError(text);
}

void CErrorStreamPrompt::printError(const QString &text)
{
    std::fprintf(stderr, "plenvo: %s\n", text.toLocal8Bit().constData());
}
