/*
 * Picks the data file for a command and opens it through a chain of checks, each of which returns
 * its own message: the file exists, opens, holds the expected tables, has a readable version and
 * is not older than the program.
 */
#include "headlessopen.h"

#include "cdatafile.h"
#include "cdberror.h"
#include "cgendatabase.h"
#include "cversioncheck.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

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
    const int dataFile = CVersionCheck::isDataFile(db);
    if (dataFile == 0)
        return u"The file %1 is not a Plenvo data file."_s.arg(path);
    // An unreadable file (-1) gets an empty version, so both failures share the message below.
    const QString version = dataFile > 0 ? CVersionCheck::fileVersion(db, templatePath) : QString();
    if (version.isEmpty())
        return u"Cannot read the version of the data file %1: %2"_s.arg(path, db.error()->message());
    // Refusing older files here keeps CheckVersion from reaching its upgrade question; it can
    // still add priority texts or mend the version row.
    if (version < CVersionCheck::currentVersion()) {
        return u"The data file %1 is of the older version %2. Open it in Plenvo first, which brings it up to "
               "date, then run the command again."_s.arg(path, version);
    }
    CVersionCheck check(db, prompt, templatePath);
    if (!check.CheckVersion())
        return u"Cannot read the data file %1: %2"_s.arg(path, db.error()->message());
    return QString();
}
