/*
 * Asks for one line of text and returns it through text() after the dialog is accepted. A caller
 * can put in an earlier search with setText() before showing it; nothing is checked, so an empty
 * text is accepted as well.
 */
#include "cfinddialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CFindDialog::CFindDialog(QWidget *parent)
    : QDialog(parent)
    , m_text(new QLineEdit(this))
{
    setWindowTitle(u"Find"_s);
    m_text->setObjectName(u"findText"_s);
    m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(u'x') * 40);
    auto *label = new QLabel(u"Find..."_s, this);
    label->setBuddy(m_text);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(u"&OK"_s, QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"okButton"_s);
    // Enter in the text field presses this button.
    ok->setDefault(true);
    buttons->addButton(u"&Cancel"_s, QDialogButtonBox::RejectRole)->setObjectName(u"cancelButton"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFindDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFindDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    // Holds the dialog at the size its contents need, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString CFindDialog::text() const
{
    return m_text->text();
}

void CFindDialog::setText(const QString &text)
{
    m_text->setText(text);
    // Selected as a whole, so that typing replaces the old text and Enter alone searches for it
    // again.
    m_text->selectAll();
}
