/*
 * Takes a data file from its path to an open connection that has passed the version check, and
 * makes new files by copying a template. open() is one loop: try to open, check the version, and
 * on failure rebuild, wait or give up. rebuildDamaged() is the branch for a file the engine
 * reports as damaged. Giving up also writes the settings, so that the path is not tried at the
 * next start, except when the file was merely in use.
 */
#include "cdatafile.h"

#include "cdatafilerebuild.h"
#include "cgendatabase.h"
#include "cprompt.h"
#include "core/csettings.h"
#include "cversioncheck.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

using namespace Qt::StringLiterals;

CDataFile::CDataFile(CGenDatabase &db, CPrompt &prompt, const QString &templatePath)
    : m_db(db)
    , m_prompt(prompt)
    , m_templatePath(templatePath)
{
}

QString CDataFile::noFile()
{
    return u"%%nofile"_s;
}

QString CDataFile::fileFilter()
{
    return u"Plenvo files (*.plv)"_s;
}

QString CDataFile::defaultExtension()
{
    return u"plv"_s;
}

void CDataFile::rememberFile(const QString &path)
{
    CSettings::writeString(u"Dossiel"_s, u"Filename"_s, path);
}

QString CDataFile::rememberedFile()
{
    return CSettings::readString(u"Dossiel"_s, u"Filename"_s);
}

bool CDataFile::open(const QString &path)
{
    // While waiting is shown, each try gives up soon, so that the window
    // answers (and the wait can be cancelled) between tries.
    constexpr int busyTryMs = 250;
    // Allows one rebuild per call: if the rebuilt file is still reported as damaged, the loop goes
    // on to the plain failure message instead of asking again.
    bool rebuilt = false;
    for (;;) {
        if (m_busyWait)
            m_db.setBusyTimeout(busyTryMs);
        bool opened = m_db.OpenDatabase(path) != 0;
        bool checked = false;
        if (opened) {
            CVersionCheck check(m_db, m_prompt, m_templatePath);
            checked = check.CheckVersion();
            if (!checked)
                m_db.CloseDatabase();
        }
        // Put back before any branch leaves the loop body, so that the short timeout does not
        // outlast the try.
        m_db.setBusyTimeout(CGenDatabase::busyTimeoutMs);
        if (checked) {
            // What failed while the file was in use is over.
            if (m_db.error())
                m_db.error()->clear();
            return true;
        }
        if (!opened && !rebuilt && !m_db.lastDamage().isEmpty()) {
            rebuilt = rebuildDamaged(path);
            if (rebuilt)
                continue;
            // Reached when the user declined or the rebuild failed; the latter has shown its own
            // message, so nothing more is said here.
            rememberFile(noFile());
            return false;
        }
        if (!m_db.lastFailureWasBusy()) {
            m_prompt.showMessage(opened ? u"Cannot open this file!"_s : u"Cannot open: "_s + path);
            rememberFile(noFile());
            return false;
        }
        if (!m_busyWait || !m_busyWait(path)) {
            m_prompt.showMessage(u"Cannot open: %1: it is in use by another program."_s.arg(path));
            return false;
        }
    }
}

bool CDataFile::rebuildDamaged(const QString &path)
{
    // One sentence for the user; what the engine found is behind the details.
    if (!m_prompt.askYesNoWithDetails(
            u"The data file %1 is damaged. A copy of it as it is now is kept in the folder of the backups. Do you "
            "want to rebuild it now from the rows that can still be read?"_s.arg(path),
            m_db.lastDamage()))
        return false;
    CDataFileRebuild rebuilt(path);
    if (!rebuilt.build() || !rebuilt.replace()) {
        m_prompt.showMessage(u"The data file could not be rebuilt and stays as it was: %1"_s.arg(rebuilt.error()));
        return false;
    }
    m_prompt.showMessage(rebuilt.report());
    return true;
}

bool CDataFile::createFromTemplate(const QString &path)
{
    const QString cannotCreate = u"Cannot create file: %1"_s;
    QFile source(m_templatePath);
    if (!source.open(QIODevice::ReadOnly)) {
        m_prompt.showMessage(cannotCreate.arg(m_templatePath));
        return false;
    }
    // The copy replaces the target only once it is complete.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) {
        m_prompt.showMessage(cannotCreate.arg(path));
        return false;
    }
    const QByteArray content = source.readAll();
    // Returning without commit() discards the temporary file, so whatever stood at path before is
    // untouched, also when the template can be read only in part.
    if (source.error() != QFile::NoError) {
        m_prompt.showMessage(cannotCreate.arg(source.errorString()));
        return false;
    }
    if (target.write(content) != content.size() || !target.commit()) {
        // Qt often calls a full disk "Unknown error": say what it is.
        const QStorageInfo disk(QFileInfo(path).absolutePath());
        // With 200 KiB to write and 50 KiB available, the disk counts as full; when the volume of
        // the folder cannot be determined, Qt's own error text is shown.
        const bool full = disk.isValid() && disk.bytesAvailable() < content.size();
        m_prompt.showMessage(cannotCreate.arg(full ? path + u": the disk is full."_s : target.errorString()));
        return false;
    }
    return true;
}
