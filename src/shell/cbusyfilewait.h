#pragma once

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

/// The wait for a data file that another program holds while it is being
/// opened: a progress dialog "<file> is in use by another program.
/// Waiting..." that the user can cancel, shown from the first wait until
/// this object goes.
class CBusyFileWait
{
public:
    explicit CBusyFileWait(QWidget *parent);
    ~CBusyFileWait();

    CBusyFileWait(const CBusyFileWait &) = delete;
    CBusyFileWait &operator=(const CBusyFileWait &) = delete;

    /// Shows the dialog for path and lets a moment pass; false once the user
    /// cancelled.
    bool wait(const QString &path);

private:
    QWidget *m_parent;
    QPointer<QProgressDialog> m_dialog;
};
