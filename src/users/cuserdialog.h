#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;

/// The "User" dialog: a user's nickname, name and mail address. OK closes
/// it only when the nickname and name are filled in, the mail address is
/// empty or looks like one, and, when a check is set, the nickname is free.
class CUserDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int nicknameTypedLength = 10;
    static constexpr int nicknameStoredLength = 20;
    static constexpr int nameLength = 50;
    // The longest address mail can be sent to.
    static constexpr int mailLength = 254;

    explicit CUserDialog(QWidget *parent = nullptr);

    void setUser(const QString &name, const QString &nickname, const QString &mail = QString());
    QString name() const;
    QString nickname() const;
    /// The mail address as typed, without the spaces around it.
    QString mail() const;
    /// Whether text is empty or of the form something@something, without
    /// spaces: the address is checked loosely, as its server alone knows it.
    static bool isMailAddress(const QString &text);

    /// taken(nickname) tells whether another user already has the nickname;
    /// OK then shows a message and keeps the dialog open.
    void setNicknameTaken(std::function<bool(const QString &nickname)> taken);

    void accept() override;

private:
    QLineEdit *m_nickname;
    QLineEdit *m_name;
    QLineEdit *m_mail;
    std::function<bool(const QString &)> m_nicknameTaken;
};
