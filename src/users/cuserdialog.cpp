#include "cuserdialog.h"

#include "appstate/cappstate.h"
#include "store/cprompt.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CUserDialog::CUserDialog(QWidget *parent)
    : QDialog(parent)
    , m_nickname(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_mail(new QLineEdit(this))
{
    setWindowTitle(u"User"_s);
    setObjectName(u"userDialog"_s);

    m_nickname->setObjectName(u"nicknameEdit"_s);
    m_nickname->setMaxLength(nicknameTypedLength);
    m_name->setObjectName(u"nameEdit"_s);
    m_name->setMaxLength(nameLength);
    m_name->setMinimumWidth(m_name->fontMetrics().averageCharWidth() * 40);
    m_mail->setObjectName(u"mailEdit"_s);
    m_mail->setMaxLength(mailLength);
    m_mail->setPlaceholderText(u"Optional: name@example.org"_s);
    m_mail->setToolTip(u"The address other calendar programs know the user by; may be left empty"_s);

    auto *fields = new QFormLayout;
    // QFormLayout makes each label the buddy of its field: the access keys reach the fields.
    fields->addRow(u"N&ickname"_s, m_nickname);
    fields->addRow(u"&Name"_s, m_name);
    fields->addRow(u"&Mail address"_s, m_mail);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"okButton"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cancelButton"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &CUserDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CUserDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

void CUserDialog::setUser(const QString &name, const QString &nickname, const QString &mail)
{
    // A stored nickname may be longer than one can type; it is shown whole.
    m_nickname->setMaxLength(qMax(nicknameTypedLength, int(nickname.size())));
    m_name->setText(name);
    m_nickname->setText(nickname);
    m_mail->setMaxLength(qMax(mailLength, int(mail.size())));
    m_mail->setText(mail);
}

QString CUserDialog::name() const
{
    return m_name->text().left(nameLength);
}

QString CUserDialog::nickname() const
{
    // The stored limit applies here, not the typed one: 14 characters come back whole, 25 come
    // back as the first 20.
    return m_nickname->text().left(nicknameStoredLength);
}

QString CUserDialog::mail() const
{
    return m_mail->text().trimmed();
}

bool CUserDialog::isMailAddress(const QString &text)
{
    static const QRegularExpression form(u"^[^@\\s]+@[^@\\s]+$"_s);
    return text.isEmpty() || form.match(text).hasMatch();
}

void CUserDialog::setNicknameTaken(std::function<bool(const QString &)> taken)
{
    m_nicknameTaken = std::move(taken);
}

void CUserDialog::accept()
{
    if (name().isEmpty() || nickname().isEmpty()) {
        appState().prompt->showMessage(u"Name and nickname must not be empty!"_s);
        (nickname().isEmpty() ? m_nickname : m_name)->setFocus();
        return;
    }
    if (!isMailAddress(mail())) {
        appState().prompt->showMessage(
            u"\"%1\" is not a mail address. Leave the mail address empty, or write it as name@example.org."_s.arg(
                mail()));
        m_mail->setFocus();
        m_mail->selectAll();
        return;
    }
    if (m_nicknameTaken && m_nicknameTaken(nickname())) {
        appState().prompt->showMessage(u"This short name is already use! Please choose an other one."_s);
        m_nickname->setFocus();
        m_nickname->selectAll();
        return;
    }
    QDialog::accept();
}
