/*
 * Lists the given backups in a tree, one row each, and lets the user pick one. The constructor
 * does all the work: it fills the rows, marks those whose path is in the damaged table and keeps
 * the Restore button enabled only while a row is current. Nothing is restored here; the caller
 * runs the dialog and then asks selectedPath() for the choice.
 */
#include "crestorebackupdialog.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A negative count stands for an unknown number and is shown as "?", so that it cannot be mistaken
// for 0.
QString countText(int count)
{
    return count < 0 ? u"?"_s : QString::number(count);
}

} // namespace

// Rows keep the order of the list passed in, with no sorting here, and the first one is
// preselected. The caller's order therefore decides the default choice.
CRestoreBackupDialog::CRestoreBackupDialog(const QList<CBackupEntry> &backups, const QHash<QString, QString> &damaged,
                                           QWidget *parent)
    : QDialog(parent)
    , m_list(new QTreeWidget(this))
{
    setObjectName(u"restoreBackupDialog"_s);
    setWindowTitle(u"Restore from backup"_s);

    auto *text = new QLabel(u"The data file is replaced by the backup you choose. The file as it is now is "
                            "backed up first."_s,
                            this);
    text->setWordWrap(true);

    m_list->setObjectName(u"backupList"_s);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({u"Taken"_s, u"Tasks"_s, u"Events"_s, u"Log"_s, u"State"_s});
    const QLocale locale;
    for (const CBackupEntry &backup : backups) {
        auto *row = new QTreeWidgetItem(m_list);
        row->setText(0, locale.toString(backup.taken, QLocale::ShortFormat));
        row->setText(1, countText(backup.tasks));
        row->setText(2, countText(backup.events));
        row->setText(3, countText(backup.logRows));
        for (int column = 1; column < 4; ++column)
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        // The path travels with the row as hidden data in column 0, where selectedPath() reads it.
        // The visible date is formatted for the locale and could not serve as a key.
        row->setData(0, Qt::UserRole, backup.path);
        row->setToolTip(0, backup.path);
        if (damaged.contains(backup.path)) {
            row->setText(4, damagedMark);
            const QString why = u"This backup is damaged and cannot be restored."_s;
            // Replaces the tooltip set above: column 0 keeps the path and adds the reason on a
            // second line, the others show the reason alone.
            for (int column = 0; column < 5; ++column)
                row->setToolTip(column, column == 0 ? backup.path + u'\n' + why : why);
            QFont font = row->font(4);
            font.setBold(true);
            row->setFont(4, font);
        } else {
            row->setText(4, u"sound"_s);
        }
    }
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 5; ++column)
        m_list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // The first column takes the spare width. Left on, this setting would stretch the State column
    // as well.
    m_list->header()->setStretchLastSection(false);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_restore = buttons->addButton(u"&Restore"_s, QDialogButtonBox::AcceptRole);
    m_restore->setObjectName(u"restoreButton"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cancelButton"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    // m_restore must be assigned before this can fire, so the first row is made current only
    // further down.
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { m_restore->setEnabled(current != nullptr); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(520, 360);

    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // Needed for an empty list, where no current item is ever set and the signal above does not
    // come.
    m_restore->setEnabled(m_list->currentItem() != nullptr);
    m_list->setFocus();
}

// Returns an empty string when no row is current. The current row survives Cancel, so the result
// of exec() must be checked before this path is used.
QString CRestoreBackupDialog::selectedPath() const
{
    const QTreeWidgetItem *row = m_list->currentItem();
    return row ? row->data(0, Qt::UserRole).toString() : QString();
}
