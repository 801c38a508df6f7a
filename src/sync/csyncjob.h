#pragma once

#include "csyncengine.h"
#include "csyncstate.h"

#include <QString>

#include <atomic>
#include <functional>

class CGenDatabase;

/// One sync of a data file, from its path: opens its own connection (so it
/// may run in a thread of its own), refuses a file of another version,
/// reads the account and syncs with the password given.
class CSyncJob
{
public:
    /// Opens path for a sync; empty when it can be synced, the reason
    /// otherwise. A file of an older version is refused: the upgrade asks
    /// the user first, in the window.
    static QString openDataFile(CGenDatabase &db, const QString &path);
    /// The account of the data file at path; false with the reason in
    /// error when it has none or cannot be read.
    static bool readAccount(const QString &path, CSyncAccountRow *account, QString *error);

    /// The lock that keeps two syncs of the data file at path from running
    /// at once, whichever program starts them.
    static QString lockPath(const QString &path);

    CSyncReport run(const QString &path, const QString &password);

    /// How long run() waits for another sync of the same file to end before
    /// it gives up with a message (0: not at all).
    void setLockWait(int milliseconds) { m_lockWaitMs = milliseconds; }

    void setProgress(std::function<void(const QString &)> progress) { m_progress = std::move(progress); }
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    /// Callable from any thread while run() works.
    void cancel() { m_cancel = true; }

    /// The user of db whose nickname or name is name (without case), 0
    /// when none is.
    static int userNamed(CGenDatabase &db, const QString &name);

private:
    std::function<void(const QString &)> m_progress;
    int m_timeoutMs = 30000;
    int m_lockWaitMs = 0;
    std::atomic<bool> m_cancel{false};
};
