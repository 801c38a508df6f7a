#pragma once

#include <QString>

/// The data files a full check found sound, each by what tells its bytes
/// changed: device, inode, size, modification time and the engine's change
/// counter in the file's header. A file opened again in that same state
/// needs no new check; a file a program has written since, copied, restored
/// or left with a hot journal is checked again. The list lives in the
/// user's cache folder: losing it only costs a check.
///
/// A file is remembered only once its last change is a few seconds old, so
/// that bytes changed in place within the file system's time granularity
/// (same size, same time) are never taken for the state that was checked.
class CCheckedFiles
{
public:
    /// True when path is in the state it was in when found sound.
    static bool isKnownSound(const QString &path);
    /// Remembers path, found sound (or written through the engine since it
    /// was), in its present state.
    static void rememberSound(const QString &path);

    /// The file the list is kept in.
    static QString listPath();
};
