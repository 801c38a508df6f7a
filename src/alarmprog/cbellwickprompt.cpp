/*
 * Asks questions and shows warnings in modal message boxes, each blocking its caller until it is
 * answered.
 */
#include "cbellwickprompt.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

QWidget *CBellwickPrompt::parentWindow() const
{
    // Until the window is visible, as during loading, a box gets no parent.
    return m_window && m_window->isVisible() ? m_window : nullptr;
}

bool CBellwickPrompt::askYesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Question, u"Bellwick"_s, text, QMessageBox::Yes | QMessageBox::No, parentWindow());
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Escape or closing the box counts as No.
    return box.exec() == QMessageBox::Yes;
}

void CBellwickPrompt::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, u"Bellwick"_s, text, QMessageBox::Ok, parentWindow());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}
