#pragma once

#include <QDialog>

class CGenDatabase;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

/// The "User list" dialog: the users of the open data file sorted by
/// nickname, with their mail addresses, and New, Modify and Remove. Nicknames stay unique without
/// regard to case. User 1 is the default user: it cannot be removed, and the
/// tasks and periodic items of a removed user are handed to it.
///
/// Whoever opens it should refill its user filters and reload its lists
/// afterwards, since nicknames may have changed.
class CUserListDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CUserListDialog(CGenDatabase &db, QWidget *parent = nullptr);

private:
    enum Column { NicknameColumn, NameColumn, MailColumn };

    /// Empties the list and fills it again from the data file.
    void fillList();
    QTreeWidgetItem *selectedRow() const;
    static int userId(const QTreeWidgetItem *row);
    /// Whether a user other than exceptId has nickname, compared without
    /// regard to case in any script.
    bool nicknameTaken(const QString &nickname, int exceptId);
    static QString foldedCase(const QString &text);
    /// Stores the mail address of user id (none when mail is empty).
    bool writeMail(int id, const QString &mail);
    void updateButtons();

    void newUser();
    void modifyUser();
    void removeUser();

    CGenDatabase &m_db;
    QTreeWidget *m_list;
    QPushButton *m_modify;
    QPushButton *m_remove;
};
