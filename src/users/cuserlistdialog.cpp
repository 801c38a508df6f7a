#include "cuserlistdialog.h"

#include "appstate/cappstate.h"
#include "cuserdialog.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprompt.h"
#include "store/crecordedchange.h"
#include "store/ctransaction.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProxyStyle>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// This user inherits the items of removed users, so removeUser() refuses to remove it.
constexpr int defaultUserId = 1;
constexpr int idRole = Qt::UserRole;

/// Wider text margins in the cells and the header, alike, so that the
/// right-aligned nickname stays clear of the name beside it.
class RoomyCellStyle : public QProxyStyle
{
public:
    // Both margins come out at 6 pixels: the cells get 5 from the metric plus the one pixel they
    // add, the header gets 6 directly.
    static constexpr int textMargin = 6;

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // Cells put their text one pixel beyond the focus frame margin.
        if (metric == PM_FocusFrameHMargin)
            return textMargin - 1;
        if (metric == PM_HeaderMargin)
            return textMargin;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QPushButton *addButton(QVBoxLayout *column, const QString &text, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    // In a QDialog, Enter would otherwise press an auto-default button; in the list, Enter is to
    // activate the row. The button has no parent yet and gets the dialog when the column joins the
    // dialog's layout.
    button->setAutoDefault(false);
    column->addWidget(button);
    return button;
}

} // namespace

CUserListDialog::CUserListDialog(CGenDatabase &db, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_list(new QTreeWidget(this))
{
    setWindowTitle(u"User list"_s);
    setObjectName(u"userListDialog"_s);

    m_list->setObjectName(u"userList"_s);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({u"Nickname"_s, u"Name"_s, u"Mail address"_s});
    m_list->headerItem()->setTextAlignment(NicknameColumn, Qt::AlignRight | Qt::AlignVCenter);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(NicknameColumn, 100);
    m_list->setColumnWidth(NameColumn, 260);
    m_list->setColumnWidth(MailColumn, 220);
    m_list->setMinimumSize(600, 240);
    auto *style = new RoomyCellStyle;
    style->setParent(m_list);
    m_list->setStyle(style);
    m_list->header()->setStyle(style);

    auto *buttons = new QVBoxLayout;
    auto *create = addButton(buttons, u"&New"_s, u"newButton"_s);
    m_modify = addButton(buttons, u"&Modify"_s, u"modifyButton"_s);
    m_remove = addButton(buttons, u"&Remove"_s, u"removeButton"_s);
    buttons->addStretch();
    auto *close = addButton(buttons, u"&Close"_s, u"closeButton"_s);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(create, &QPushButton::clicked, this, &CUserListDialog::newUser);
    connect(m_modify, &QPushButton::clicked, this, &CUserListDialog::modifyUser);
    connect(m_remove, &QPushButton::clicked, this, &CUserListDialog::removeUser);
    connect(close, &QPushButton::clicked, this, &CUserListDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CUserListDialog::updateButtons);
    connect(m_list, &QTreeWidget::itemActivated, this, &CUserListDialog::modifyUser);

    fillList();
}

void CUserListDialog::fillList()
{
    m_list->clear();
    std::unique_ptr<CGenRecordSet> rs;
    if (m_db.OpenRecordset(rs,
                           u"SELECT tCollaborateur.[Nom], tCollaborateur.[Initiales], tCollaborateur.[ID],"
                           u" COALESCE(tCollaborateurMail.[Adresse], '') FROM tCollaborateur"
                           u" LEFT JOIN tCollaborateurMail ON tCollaborateurMail.[Collaborateur] = tCollaborateur.[ID]"
                           u" ORDER BY tCollaborateur.[Initiales]"_s)) {
        QList<QTreeWidgetItem *> rows;
        while (m_db.Next(rs.get())) {
            auto *row = new QTreeWidgetItem({rs->GetField(1), rs->GetField(0), rs->GetField(3)});
            row->setTextAlignment(NicknameColumn, Qt::AlignRight | Qt::AlignVCenter);
            row->setData(NicknameColumn, idRole, rs->GetFieldInt(2));
            rows.append(row);
        }
        m_list->addTopLevelItems(rows);
    }
    updateButtons();
}

QTreeWidgetItem *CUserListDialog::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

int CUserListDialog::userId(const QTreeWidgetItem *row)
{
    return row->data(NicknameColumn, idRole).toInt();
}

bool CUserListDialog::nicknameTaken(const QString &nickname, int exceptId)
{
    // The column's NOCASE knows the case of ASCII letters only: the nicknames
    // are compared here, folded as Unicode folds case ("ÉLO" is "élo",
    // "STRASSE" is "straße"). A nickname never takes part in the statement.
    std::unique_ptr<CGenRecordSet> rs;
    if (!m_db.OpenRecordset(rs,
                            u"SELECT tCollaborateur.[Initiales] FROM tCollaborateur WHERE tCollaborateur.[ID] <> ?"_s,
                            QVariantList{exceptId}))
        return false;
    const QString folded = foldedCase(nickname);
    while (m_db.Next(rs.get())) {
        if (foldedCase(rs->GetField(0)) == folded)
            return true;
    }
    return false;
}

QString CUserListDialog::foldedCase(const QString &text)
{
    // Upper case first: it spells out what lower case has in one letter
    // ("ß" becomes "SS").
    return text.toUpper().toLower();
}

bool CUserListDialog::writeMail(int id, const QString &mail)
{
    if (mail.isEmpty())
        return m_db.DeleteWhere(u"tCollaborateurMail"_s, u"Collaborateur"_s, id);
    return m_db.Execute(u"INSERT OR REPLACE INTO tCollaborateurMail (Collaborateur, Adresse) VALUES (?, ?)"_s,
                        {id, mail});
}

void CUserListDialog::updateButtons()
{
    const bool selected = selectedRow() != nullptr;
    m_modify->setEnabled(selected);
    m_remove->setEnabled(selected);
}

void CUserListDialog::newUser()
{
    CUserDialog dialog(this);
    dialog.setNicknameTaken([this](const QString &nickname) { return nicknameTaken(nickname, 0); });
    if (dialog.exec() != QDialog::Accepted)
        return;

    const CRecordedChange step(m_db, u"New user"_s);
    int newId = 0;
    const bool added = runInTransaction(m_db, [&] {
        std::unique_ptr<CGenRecordSet> rs;
        if (!m_db.AddNewRow(rs, u"tCollaborateur"_s))
            return false;
        rs->SetField(1, dialog.name());
        rs->SetField(2, dialog.nickname());
        if (!m_db.Update(rs.get()))
            return false;
        newId = int(m_db.MaxValue(u"tCollaborateur"_s, u"ID"_s));
        return writeMail(newId, dialog.mail());
    });
    if (!added)
        return;
    fillList();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = m_list->topLevelItem(i);
        if (userId(row) == newId) {
            m_list->setCurrentItem(row);
            m_list->scrollToItem(row);
            break;
        }
    }
}

void CUserListDialog::modifyUser()
{
    QTreeWidgetItem *row = selectedRow();
    if (!row)
        return;
    const int id = userId(row);
    const QString oldNickname = row->text(NicknameColumn);

    CUserDialog dialog(this);
    dialog.setUser(row->text(NameColumn), oldNickname, row->text(MailColumn));
    // Only another user's nickname is refused, so that a user's own
    // nickname can change case.
    dialog.setNicknameTaken([this, id, oldNickname](const QString &nickname) {
        return nickname != oldNickname && nicknameTaken(nickname, id);
    });
    if (dialog.exec() != QDialog::Accepted)
        return;

    const CRecordedChange step(m_db, u"Edit user"_s);
    const bool stored = runInTransaction(m_db, [&] {
        std::unique_ptr<CGenRecordSet> rs;
        if (!m_db.EditWhere(rs, u"tCollaborateur"_s, u"ID"_s, id))
            return false;
        rs->SetField(1, dialog.name());
        rs->SetField(2, dialog.nickname());
        return m_db.Update(rs.get()) && writeMail(id, dialog.mail());
    });
    if (!stored)
        return;
    row->setText(NicknameColumn, dialog.nickname());
    row->setText(NameColumn, dialog.name());
    row->setText(MailColumn, dialog.mail());
}

void CUserListDialog::removeUser()
{
    QTreeWidgetItem *row = selectedRow();
    if (!row)
        return;
    const int id = userId(row);
    if (m_db.Exists(u"SELECT tCollaborateur.[ID] FROM tCollaborateur WHERE tCollaborateur.[ID] = ?"_s, {id}) != 1)
        return;
    if (id == defaultUserId) {
        appState().prompt->showMessage(u"This user cannot be removed."_s);
        return;
    }
    if (!appState().prompt->askYesNo(u"You are going to remove this user; do you want to continue?"_s))
        return;

    // The user goes together with handing its items over, or not at all:
    // items left pointing to a removed user would vanish from every list
    // (the lists join their user), while an event's alarm would still ring.
    const CRecordedChange step(m_db, u"Remove user"_s);
    const bool removed = runInTransaction(m_db, [&] {
        if (!m_db.DeleteWhere(u"tCollaborateur"_s, u"ID"_s, id))
            return false;
        for (const QString &table : {u"tTache"_s, u"tPeriodique"_s, u"tEvent"_s, u"tLogTache"_s}) {
            if (!m_db.Execute(u"UPDATE %1 SET Qui = ? WHERE %1.[Qui] = ?"_s.arg(table), {defaultUserId, id}))
                return false;
        }
        return true;
    });
    if (removed)
        delete row;
}
