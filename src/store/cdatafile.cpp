#include "cdatafile.h"

#include "cgendatabase.h"
#include "cprompt.h"
#include "csettings.h"
#include "cversioncheck.h"

#include <QFile>
#include <QSaveFile>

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
    if (!m_db.OpenDatabase(path)) {
        m_prompt.showMessage(u"Cannot open: "_s + path);
        rememberFile(noFile());
        return false;
    }
    CVersionCheck check(m_db, m_prompt, m_templatePath);
    if (!check.CheckVersion()) {
        m_prompt.showMessage(u"Cannot open this file!"_s);
        m_db.CloseDatabase();
        rememberFile(noFile());
        return false;
    }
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
    if (source.error() != QFile::NoError) {
        m_prompt.showMessage(cannotCreate.arg(source.errorString()));
        return false;
    }
    if (target.write(content) != content.size() || !target.commit()) {
        m_prompt.showMessage(cannotCreate.arg(target.errorString()));
        return false;
    }
    return true;
}
