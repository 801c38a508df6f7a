#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

/// The child of parent of type T named name (a dialog's control, a pane's
/// button); a test failure, and null, when there is none.
template<typename T>
T *control(const QObject &parent, const QString &name)
{
    T *found = parent.findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}
