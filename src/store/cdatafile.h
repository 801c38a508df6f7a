#pragma once

#include <QString>

#include <functional>

class CGenDatabase;
class CPrompt;

/// Opening and creating data files for the main program. Messages go through
/// the prompt; the file to open at the next start is kept in the settings
/// ("Dossiel"/"Filename", "%%nofile" for none).
class CDataFile
{
public:
    CDataFile(CGenDatabase &db, CPrompt &prompt, const QString &templatePath);

    /// Waits a moment for a file that another program holds (showing that it
    /// does); false when the user gave up waiting.
    using BusyWait = std::function<bool(const QString &path)>;
    /// Without one, a file in use is given up at once.
    void setBusyWait(const BusyWait &wait) { m_busyWait = wait; }

    /// Opens path and brings it to the current version. While another
    /// program holds the file, the busy wait is asked again and again. On
    /// failure leaves no file open and shows why: for a file in use
    /// "Cannot open: <path>: it is in use by another program.", and the file
    /// stays the one to open at the next start; otherwise "Cannot open: " +
    /// path or "Cannot open this file!", and "%%nofile" is remembered.
    /// A file the engine finds damaged is rebuilt from its readable rows
    /// and opened when the user agrees (the damaged file is kept in the
    /// folder of the backups); otherwise it stays as it was.
    bool open(const QString &path);

    /// Writes a byte copy of the template to path. On failure shows
    /// "Cannot create file: %s" and returns false; an open file stays open.
    bool createFromTemplate(const QString &path);

    /// Remembers path as the file to open at the next start.
    static void rememberFile(const QString &path);
    static QString rememberedFile();

    static QString noFile();
    static QString fileFilter();
    static QString defaultExtension();

private:
    /// Asks whether the damaged file at path is to be rebuilt and rebuilds
    /// it; false when the user declined or the rebuild failed (shown).
    bool rebuildDamaged(const QString &path);

    CGenDatabase &m_db;
    CPrompt &m_prompt;
    QString m_templatePath;
    BusyWait m_busyWait;
};
