#pragma once

#include "store/cdberror.h"
#include "store/cgendatabase.h"

#include <QString>
#include <QTemporaryDir>

/// The template data file of the build, beside the programs.
QString templatePath();
/// The directory of the built programs.
QString binDir();

/// A fresh copy of the template in a temporary folder, opened.
class TestDataFile
{
public:
    explicit TestDataFile(const QString &name = QStringLiteral("test.plv"));

    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }

    /// Runs sql, failing the current test when it fails.
    void exec(const QString &sql);
    /// The first column of the first row of sql, empty when none.
    QString value(const QString &sql);
    int intValue(const QString &sql);

    CDbError error;
    CGenDatabase db{&error};

private:
    QTemporaryDir m_dir;
    QString m_path;
};
