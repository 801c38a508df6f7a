#pragma once

#include "store/cbackupstore.h"

#include <QDialog>
#include <QHash>

class QPushButton;
class QTreeWidget;

/// "Restore from backup": the backups of the open data file, newest first,
/// with the time each was taken and its numbers of tasks, events and log
/// rows. A damaged backup (damaged: its path and what was found) says so in
/// its row. The one chosen is what selectedPath() returns after exec().
class CRestoreBackupDialog : public QDialog
{
    Q_OBJECT

public:
    static inline const QString damagedMark = QStringLiteral("damaged");
    CRestoreBackupDialog(const QList<CBackupEntry> &backups, const QHash<QString, QString> &damaged = {},
                         QWidget *parent = nullptr);

    QString selectedPath() const;

private:
    QTreeWidget *m_list;
    QPushButton *m_restore;
};
