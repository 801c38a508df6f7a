#include "userguide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString userGuidePage(const QString &page)
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    // Beside the programs in the build, under share/doc/plenvo/guide of the
    // prefix they are installed in, or in a data folder of the system.
    for (const QString &folder : {u"guide/"_s, u"../share/doc/plenvo/guide/"_s}) {
        const QString path = programDir.filePath(folder + page);
        if (QFileInfo::exists(path))
            return QDir::cleanPath(path);
    }
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, u"doc/plenvo/guide/"_s + page);
}
