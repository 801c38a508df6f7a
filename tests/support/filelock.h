#pragma once

#include <QProcess>
#include <QString>

/// A data file held locked by another program (the filelocker helper) for
/// a while, or until this object goes.
class FileLock
{
public:
    /// Locks path for milliseconds (0: until destroyed); true once it is locked.
    bool lock(const QString &path, int milliseconds = 0);
    /// Waits until the other program let the file go.
    bool waitForRelease(int timeoutMs = 30000);
    /// Ends the other program at once, which lets the file go.
    void release();
    ~FileLock();

private:
    QProcess m_process;
};
