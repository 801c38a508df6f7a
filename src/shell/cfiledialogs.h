#pragma once

#include <QString>

class QWidget;

/// Asks the user for a data file to create or to open. The main window goes
/// through this interface so that tests can answer without a dialog.
class CFileDialogs
{
public:
    virtual ~CFileDialogs() = default;

    /// A path for a new data file (confirming before an existing file is
    /// replaced), empty when cancelled.
    virtual QString askNewFile(QWidget *parent, const QString &startFolder) = 0;
    /// The path of an existing data file, empty when cancelled.
    virtual QString askExistingFile(QWidget *parent, const QString &startFolder) = 0;

    /// path with the data file extension added when its name has none.
    static QString withDataFileExtension(const QString &path);
};

/// The file dialogs of Qt, with the data file filter and default extension.
class CQtFileDialogs : public CFileDialogs
{
public:
    QString askNewFile(QWidget *parent, const QString &startFolder) override;
    QString askExistingFile(QWidget *parent, const QString &startFolder) override;
};
