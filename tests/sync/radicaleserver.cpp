/*
 * Runs a real Radicale process for one test, with its users, rights, certificate, configuration
 * and storage in a temporary folder. A start picks a port, writes the files and then goes through
 * restart, which only launches the process and waits for it. Killing and restarting therefore
 * keeps the port, the users and the stored calendars. The tools htpasswd and, for https, openssl
 * must be installed.
 */
#include "radicaleserver.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslCertificate>

using namespace Qt::StringLiterals;

namespace {

bool runTool(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that cannot be started, takes over 30 seconds, crashes or returns a code other than 0
    // counts as failed. Its error output goes into the message.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + u" failed: "_s + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace

RadicaleServer::RadicaleServer()
    : RadicaleServer(Options())
{
}

RadicaleServer::RadicaleServer(const Options &options)
    : m_options(options)
{
    // What the server writes to its error channel appears in the test's own output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

RadicaleServer::~RadicaleServer()
{
    // The server must be gone before the temporary folder it writes to is removed.
    kill();
}

QUrl RadicaleServer::url() const
{
    return QUrl(u"%1://127.0.0.1:%2/"_s.arg(m_options.tls ? u"https"_s : u"http"_s).arg(m_port));
}

bool RadicaleServer::writeFiles()
{
    const QString users = m_dir.filePath(u"users"_s);
    // bcrypt at its lowest cost: the test's own password needs no strength.
    if (!runTool(u"htpasswd"_s, {u"-B"_s, u"-C"_s, u"4"_s, u"-b"_s, u"-c"_s, users, m_options.user, m_options.password},
                 &m_error))
        return false;
    // These calls leave out -c, which would create the file anew and drop the user added above.
    for (const auto &[user, password] : std::as_const(m_options.otherUsers))
        if (!runTool(u"htpasswd"_s, {u"-B"_s, u"-C"_s, u"4"_s, u"-b"_s, users, user, password}, &m_error))
            return false;
    // The default; a rights text in the options replaces it with a file of its own.
    QString rights = u"type = owner_only\n"_s;
    if (!m_options.rights.isEmpty()) {
        QFile file(m_dir.filePath(u"rights"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(m_options.rights.toUtf8()) < 0)
            return false;
        rights = u"type = from_file\nfile = %1\n"_s.arg(file.fileName());
    }

    QString tls = u"ssl = False\n"_s;
    if (m_options.tls) {
        // The certificate has to exist before the server starts, since the configuration only
        // names its path.
        if (!makeCertificate())
            return false;
        tls = u"ssl = True\ncertificate = %1\nkey = %2\n"_s.arg(m_dir.filePath(u"cert.pem"_s),
                                                                m_dir.filePath(u"key.pem"_s));
    }

    QFile config(m_dir.filePath(u"config"_s));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // The port is written into the file, so it must be chosen before this method runs.
    // PLENVO_TEST_RADICALE_LOG raises the log level when a test needs to be looked into.
    config.write(
        u"[server]\nhosts = 127.0.0.1:%1\n%2"
        "[auth]\ntype = htpasswd\nhtpasswd_filename = %3\nhtpasswd_encryption = bcrypt\ndelay = 0.05\n"
        "[rights]\n%4"
        "[storage]\nfilesystem_folder = %5\n"
        "[web]\ntype = none\n"
        "[logging]\nlevel = %6\n"_s.arg(m_port)
            .arg(tls, users, rights, storageDir(), qEnvironmentVariable("PLENVO_TEST_RADICALE_LOG", u"critical"_s))
            .toUtf8());
    return true;
}

bool RadicaleServer::makeCertificate()
{
    const QString cert = m_dir.filePath(u"cert.pem"_s);
    const QString key = m_dir.filePath(u"key.pem"_s);
    // The address also goes in as a subjectAltName, because TLS clients match an IP address
    // against that entry. The key stays without a passphrase, so the server can load it
    // unattended.
    if (!runTool(u"openssl"_s,
                 {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                  u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s, u"-keyout"_s, key, u"-out"_s,
                  cert},
                 &m_error))
        return false;
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(cert);
    if (certificates.isEmpty()) {
        m_error = u"the test certificate cannot be read"_s;
        return false;
    }
    // Read back from the file, so the digest is that of the certificate the server will present,
    // also after a renewal.
    m_certificateDigest = certificates.first().digest(QCryptographicHash::Sha256);
    return true;
}

bool RadicaleServer::renewCertificate()
{
    // The configuration names the certificate by path, so new files under the same names need only
    // a restart. Clients that kept the old digest now meet another one.
    kill();
    return makeCertificate() && restart();
}

bool RadicaleServer::start()
{
    if (!m_dir.isValid()) {
        m_error = u"no temporary folder"_s;
        return false;
    }
    // A new port for each start, while restart reuses this one.
    m_port = freePort();
    if (m_port == 0 || !writeFiles())
        return false;
    return restart();
}

bool RadicaleServer::restart()
{
    // Radicale itself, started through its Python module so that it does
    // not flush every write to the disk: tests need no durability from it.
    static const QString launcher = uR"(import sys
from radicale import config, log, server
configuration = config.load([(sys.argv[1], False)])
configuration.update({"storage": {"_filesystem_fsync": "False"}}, "test", privileged=True)
log.set_level(configuration.get("logging", "level"))
server.serve(configuration)
)"_s;
    // With -c, Python puts the arguments after the script into sys.argv from index 1, where the
    // launcher finds the configuration file.
    m_process.start(u"/usr/bin/python3"_s, {u"-c"_s, launcher, m_dir.filePath(u"config"_s)});
    if (!m_process.waitForStarted(10000)) {
        m_error = u"radicale did not start: "_s + m_process.errorString();
        return false;
    }
    // A started process may still be loading, so success is reported only once the port answers.
    return waitUntilListening(m_process, m_port, u"radicale"_s);
}

void RadicaleServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits for the end, so that the port is free again before a restart.
    m_process.waitForFinished(5000);
}
