#pragma once

#include <QString>

/// A file that an export writes whole: its content goes to a temporary file
/// beside the target, named ".<name>.XXXXXX", which takes the target's name
/// only when complete, so that a failure leaves no half-written file and
/// keeps an earlier one.
///
/// A symbolic link at the path is followed to the file it names, which is
/// the one replaced; the link stays. Anything else that is not a regular
/// file (a folder, a device, a FIFO, a socket) is refused and left as it is.
///
/// While the temporary file exists, SIGTERM, SIGINT and SIGHUP remove it
/// before the program ends as the signal asks, whenever they come: its name
/// is known to the handler before the file is created. The files are
/// written by one thread at a time, which takes those signals when another
/// thread receives them. Temporary files of the same
/// target left by a program that ended otherwise (SIGKILL, a power cut) are
/// removed by the next export to that target: each writer holds a lock on
/// its temporary file, so that one still being written is left alone.
class COutputFile
{
public:
    explicit COutputFile(const QString &path);
    /// Removes the temporary file unless it was committed.
    ~COutputFile();

    COutputFile(const COutputFile &) = delete;
    COutputFile &operator=(const COutputFile &) = delete;

    /// Why nothing can be written at path (empty when it can): what sits
    /// there is not a regular file, or its links do not end.
    static QString problemWith(const QString &path);

    /// Sweeps stale temporary files of the target and creates a new one.
    /// False with errorText() when the target cannot be written.
    bool open();
    /// The temporary file to write, by name, after open().
    QString temporaryPath() const { return m_temporary; }
    /// The file replaced at commit(): the path with its links followed.
    QString targetPath() const { return m_target; }

    /// Gives the temporary file the target's permissions (a new file those
    /// the user's files get) and renames it to the target.
    bool commit();
    /// Removes the temporary file (also done by the destructor).
    void discard();

    /// Why open() or commit() failed, for a message.
    QString errorText() const { return m_error; }

    /// The temporary files of target that no running writer holds, removed;
    /// returns how many were found.
    static int removeStaleTemporaries(const QString &target);

private:
    bool fail(const QString &reason);

    QString m_path;
    QString m_target;
    QString m_temporary;
    QString m_error;
    int m_fd = -1;
    int m_slot = -1;
};
