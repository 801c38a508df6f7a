#pragma once

#include "caldavtestserver.h"

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

/// A Radicale calendar server of its own for one test: a free port on
/// 127.0.0.1, its own storage folder and one user from an htpasswd file.
/// Stopped when the object goes.
class RadicaleServer : public CalDavTestServer
{
public:
    struct Options {
        QString user = QStringLiteral("anna");
        QString password = QStringLiteral("s3cret pass");
        /// Serve https with a certificate made for the test.
        bool tls = false;
        /// More users of the htpasswd file, by name and password.
        QList<QPair<QString, QString>> otherUsers;
        /// The text of a rights file (rights type from_file); empty: each
        /// user reaches only the collections of their own (owner_only).
        QString rights;
    };

    RadicaleServer();
    explicit RadicaleServer(const Options &options);
    ~RadicaleServer() override;

    /// Starts the server and waits until it accepts connections; false (and
    /// a message in error()) when it did not come up.
    bool start() override;
    /// Ends the server at once, as a crash or a pulled cable would.
    void kill() override;
    /// Starts it again on the same port and storage.
    bool restart() override;
    /// Stops it, makes it a new certificate and starts it again (tls only).
    bool renewCertificate();
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    QUrl url() const override;
    QString user() const override { return m_options.user; }
    QString password() const override { return m_options.password; }
    QString storageDir() const { return m_dir.filePath(QStringLiteral("collections")); }
    /// The SHA-256 of the server's certificate (tls only).
    QByteArray certificateDigest() const override { return m_certificateDigest; }

private:
    bool writeFiles();
    bool makeCertificate();

    Options m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_certificateDigest;
};
