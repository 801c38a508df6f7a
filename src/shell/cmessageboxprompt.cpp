/*
 * Shows the questions and messages of CPrompt as modal message boxes over the parent widget. Both
 * question methods return true for Yes alone, and the plain forms use the ready-made boxes while
 * the detailed ones build their own.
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
    // Enter picks Yes, the default button; closing the box or pressing Escape counts as No.
    return QMessageBox::question(m_parent, u"Plenvo"_s, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

void CMessageBoxPrompt::showMessage(const QString &text)
{
    QMessageBox::information(m_parent, u"Plenvo"_s, text);
}

bool CMessageBoxPrompt::askYesNoWithDetails(const QString &text, const QString &details)
{
    QMessageBox box(QMessageBox::Question, u"Plenvo"_s, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setDetailedText(details);
    return box.exec() == QMessageBox::Yes;
}

void CMessageBoxPrompt::showMessageWithDetails(const QString &text, const QString &details)
{
    // The details, however long, stay in the box's scrolling text behind "Show Details...".
    QMessageBox box(QMessageBox::Information, u"Plenvo"_s, text, QMessageBox::Ok, m_parent);
    box.setDetailedText(details);
    box.exec();
}
