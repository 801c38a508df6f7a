#pragma once

#include <QIcon>
#include <QList>
#include <QString>

/// The icon of a resource, or a transparent one of size when the resource is
/// missing, so that cells and buttons keep their layout.
QIcon resourceIcon(const QString &path, int size);

/// The 16 x 16 icons pattern names with the numbers 0 to count - 1, each
/// written with at least width digits.
QList<QIcon> numberedIcons(const QString &pattern, int count, int width);

/// The images the list cells refer to by index (a check box, a bell, ...),
/// shared by the list pane and the today pane.
QList<QIcon> listImages();
