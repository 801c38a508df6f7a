#pragma once

#include <QHash>
#include <QString>

/// Where account passwords are kept. The desktop's secret store is one; a
/// store that forgets at the end of the session stands in where none runs
/// (and in tests).
class CSecretStore
{
public:
    enum class Result { Found, NotFound, Unavailable };

    virtual ~CSecretStore() = default;
    /// The secret kept under key. Unavailable when the store cannot be
    /// used; why says so in words.
    virtual Result read(const QString &key, QString *secret, QString *why) = 0;
    virtual bool write(const QString &key, const QString &secret, QString *why) = 0;
    virtual void remove(const QString &key) = 0;

    /// The key of an account's password.
    static QString accountKey(const QString &server, const QString &userName) { return userName + u'@' + server; }
};

/// The desktop's secret store (Secret Service or KWallet) through QtKeychain.
/// Never falls back to a file in the clear.
class CKeychainSecretStore : public CSecretStore
{
public:
    Result read(const QString &key, QString *secret, QString *why) override;
    bool write(const QString &key, const QString &secret, QString *why) override;
    void remove(const QString &key) override;
};

/// Kept in memory until the program ends.
class CSessionSecretStore : public CSecretStore
{
public:
    Result read(const QString &key, QString *secret, QString *why) override;
    bool write(const QString &key, const QString &secret, QString *why) override;
    void remove(const QString &key) override { m_secrets.remove(key); }

private:
    QHash<QString, QString> m_secrets;
};
