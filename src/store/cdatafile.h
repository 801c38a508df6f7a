#pragma once

#include <QString>

class CGenDatabase;
class CPrompt;

/// Opening and creating data files for the main program. Messages go through
/// the prompt; the file to open at the next start is kept in the settings
/// ("Dossiel"/"Filename", "%%nofile" for none).
class CDataFile
{
public:
    CDataFile(CGenDatabase &db, CPrompt &prompt, const QString &templatePath);

    /// Opens path and brings it to the current version. On failure shows
    /// "Cannot open: " + path or "Cannot open this file!", leaves no file open
    /// and remembers "%%nofile".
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
    CGenDatabase &m_db;
    CPrompt &m_prompt;
    QString m_templatePath;
};
