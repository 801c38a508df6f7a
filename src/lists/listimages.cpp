/*
 * Loads numbered icons from the resources into a list in which a missing file still takes up its
 * place, so later indexes do not shift.
 */
#include "listimages.h"

#include <QFile>
#include <QPixmap>

using namespace Qt::StringLiterals;

QIcon resourceIcon(const QString &path, int size)
{
    if (QFile::exists(path))
        return QIcon(path);
    QPixmap empty(size, size);
    empty.fill(Qt::transparent);
    return QIcon(empty);
}

QList<QIcon> numberedIcons(const QString &pattern, int count, int width)
{
    QList<QIcon> icons;
    for (int i = 0; i < count; ++i)
        icons.append(resourceIcon(pattern.arg(QString::number(i).rightJustified(width, u'0')), 16));
    return icons;
}

QList<QIcon> listImages()
{
    return numberedIcons(u":/icons/list/list%1.svg"_s, ListImage::Count, 2);
}
