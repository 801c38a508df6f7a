/*
 * Runs the helper program that holds the lock, so the lock lasts as long as that process.
 */
#include "filelock.h"

#include "testdatafile.h"

bool FileLock::lock(const QString &path, int milliseconds)
{
    m_process.start(QStringLiteral(FILE_LOCKER), {path, QString::number(milliseconds)});
    if (!m_process.waitForStarted(10000))
        return false;
    // The ten seconds apply to each wait for output.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000))
            return false;
    }
    return m_process.readLine() == "locked\n";
}

bool FileLock::waitForRelease(int timeoutMs)
{
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

void FileLock::release()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits for the process to end, so the lock is gone when release returns.
    m_process.waitForFinished();
}

FileLock::~FileLock()
{
    release();
}
