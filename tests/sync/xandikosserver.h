#pragma once

#include "caldavtestserver.h"

#include <QProcess>
#include <QTemporaryDir>

/// A Xandikos calendar server of its own for one test (/usr/bin/xandikos):
/// a free port on 127.0.0.1 and its own storage folder (git repositories).
/// Xandikos leaves logins to a proxy before it: it takes any user and
/// password. Stopped when the object goes.
class XandikosServer : public CalDavTestServer
{
public:
    XandikosServer();
    ~XandikosServer() override;

    bool start() override;
    void kill() override;
    bool restart() override;

    QUrl url() const override;
    QString user() const override { return QStringLiteral("anna"); }
    QString password() const override { return QStringLiteral("s3cret pass"); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
