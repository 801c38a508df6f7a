#pragma once

#include "store/cbackupstore.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

/// "Restore from backup": the backups of the open data file, newest first,
/// with the time each was taken and its numbers of tasks, events and log
/// rows. The one chosen is what selectedPath() returns after exec().
class CRestoreBackupDialog : public QDialog
{
    Q_OBJECT

public:
    CRestoreBackupDialog(const QList<CBackupEntry> &backups, QWidget *parent = nullptr);

    QString selectedPath() const;

private:
    QTreeWidget *m_list;
    QPushButton *m_restore;
};
