/*
 * Asks and informs through modal message boxes over m_parent, waiting for the answer; Enter means
 * Yes, and closing a question without choosing counts as No.
 */
#include "cmessageboxprompt.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

CMessageBoxPrompt::CMessageBoxPrompt(QWidget *parent)
    : m_parent(parent)
{
}

bool CMessageBoxPrompt::askYesNo(const QString &text)
{
    return QMessageBox::question(m_parent, u"Plenvo"_s, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
        == QMessageBox::Yes;
}

void CMessageBoxPrompt::showMessage(const QString &text)
{
    QMessageBox::information(m_parent, u"Plenvo"_s, text);
}
