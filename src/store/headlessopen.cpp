#include "headlessopen.h"

#include "cdatafile.h"
#include "cdberror.h"
#include "cgendatabase.h"
#include "cgenrecordset.h"
#include "cversioncheck.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The version a data file was written with; a file without a version table
// is of the first version.
bool readVersion(CGenDatabase &db, QString *version)
{
    *version = u"01.00.00"_s;
    const int hasTable = db.Exists(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'tVersion'"_s);
    if (hasTable <= 0)
        return hasTable == 0;
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, u"SELECT tVersion.[strVersion] FROM tVersion"_s))
        return false;
    if (db.MoveFirst(rs.get()))
        *version = rs->GetField(0);
    return true;
}

} // namespace

QString commandDataFile(const QString &given)
{
    if (!given.isEmpty())
        return given;
    const QString remembered = CDataFile::rememberedFile();
    return remembered == CDataFile::noFile() ? QString() : remembered;
}

QString openForCommand(CGenDatabase &db, CPrompt &prompt, const QString &templatePath, const QString &path)
{
    if (!QFileInfo(path).isFile())
        return u"The data file %1 does not exist."_s.arg(path);
    if (!db.OpenDatabase(path))
        return u"Cannot open the data file %1: %2"_s.arg(path, db.error()->message());
    QString version;
    if (!readVersion(db, &version))
        return u"Cannot read the version of the data file %1: %2"_s.arg(path, db.error()->message());
    if (version < CVersionCheck::currentVersion()) {
        return u"The data file %1 is of the older version %2. Open it in Plenvo first, which brings it up to "
               "date, then run the command again."_s.arg(path, version);
    }
    CVersionCheck check(db, prompt, templatePath);
    if (!check.CheckVersion())
        return u"Cannot read the data file %1: %2"_s.arg(path, db.error()->message());
    return QString();
}
