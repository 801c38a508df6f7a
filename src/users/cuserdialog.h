#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;

/// The "User" dialog: a user's nickname and name. OK closes it only when
/// both are filled in and, when a check is set, the nickname is free.
class CUserDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int nicknameTypedLength = 10;
    static constexpr int nicknameStoredLength = 20;
    static constexpr int nameLength = 50;

    explicit CUserDialog(QWidget *parent = nullptr);

    void setUser(const QString &name, const QString &nickname);
    QString name() const;
    QString nickname() const;

    /// taken(nickname) tells whether another user already has the nickname;
    /// OK then shows a message and keeps the dialog open.
    void setNicknameTaken(std::function<bool(const QString &nickname)> taken);

    void accept() override;

private:
    QLineEdit *m_nickname;
    QLineEdit *m_name;
    std::function<bool(const QString &)> m_nicknameTaken;
};
