/*
 * Runs a Xandikos server as a child process on a free local port for the tests to talk to. start()
 * chooses the port and leaves the launch to restart(), which reuses port and folder, so a server
 * that was killed comes back at the same address with the same data. Failures found here leave
 * their reason in m_error.
 */
#include "xandikosserver.h"

using namespace Qt::StringLiterals;

XandikosServer::XandikosServer()
{
    // Its log of every request is shown only when asked for.
    if (qEnvironmentVariableIsSet("PLENVO_TEST_XANDIKOS_LOG"))
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        m_process.setStandardErrorFile(QProcess::nullDevice());
}

XandikosServer::~XandikosServer()
{
    kill();
}

QUrl XandikosServer::url() const
{
    return QUrl(u"http://127.0.0.1:%1/"_s.arg(m_port));
}

bool XandikosServer::start()
{
    if (!m_dir.isValid()) {
        m_error = u"no temporary folder"_s;
        return false;
    }
    m_port = freePort();
    if (m_port == 0) {
        m_error = u"no free port"_s;
        return false;
    }
    return restart();
}

bool XandikosServer::restart()
{
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(u"/usr/bin/xandikos"_s,
                    {u"-d"_s, m_dir.path(), u"--defaults"_s, u"-l"_s, u"127.0.0.1"_s, u"-p"_s,
                     QString::number(m_port)});
    if (!m_process.waitForStarted(10000)) {
        m_error = u"xandikos did not start: "_s + m_process.errorString();
        return false;
    }
    return waitUntilListening(m_process, m_port, u"xandikos"_s);
}

void XandikosServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits for the process to be gone, so that a following restart() can start it again on the
    // same port.
    m_process.waitForFinished(5000);
}
