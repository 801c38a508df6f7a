/*
 * Finds a guide page on disk, beside the program first, then in the shared data locations; empty
 * when neither has it.
 */
#include "userguide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString userGuidePage(const QString &page)
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(u"guide/"_s + page);
    if (QFileInfo::exists(beside))
        return beside;
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, u"doc/plenvo/guide/"_s + page);
}
