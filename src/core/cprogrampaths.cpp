/*
 * Builds the paths of files that belong to the program, starting from the executable's directory,
 * which the constructor determines once. The template is looked for in three places in turn; the
 * alarm program's path is returned without a check that it exists.
 */
#include "cprogrampaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

// Without an application object Qt cannot tell the directory, so the /proc link is resolved;
// canonicalPath() drops the file name.
CProgramPaths::CProgramPaths()
    : programDir(QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                              : QFileInfo(u"/proc/self/exe"_s).canonicalPath())
{
}

QString CProgramPaths::templatePath() const
{
    const QString beside = QDir(programDir).filePath(u"plenvo.plh"_s);
    if (QFileInfo::exists(beside))
        return beside;
    // Installed: bin/plenvo and share/plenvo/plenvo.plh under one prefix.
    const QString installed = QDir(programDir).filePath(u"../share/plenvo/plenvo.plh"_s);
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    const QString shared = QStandardPaths::locate(QStandardPaths::GenericDataLocation, u"plenvo/plenvo.plh"_s);
    // The result is never empty: when no place has the template, it names the missing file beside
    // the program.
    return shared.isEmpty() ? beside : shared;
}

QString CProgramPaths::alarmProgramPath() const
{
    return QDir(programDir).filePath(u"bellwick"_s);
}

QString CProgramPaths::exampleFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/plenvo"_s;
    // Creates missing parent folders too, but not the file itself.
    QDir().mkpath(folder);
    return folder + u"/Example.plv"_s;
}
