#pragma once

#include "sync/ccaldavsession.h"
#include "sync/csyncstate.h"

#include <QDialog>

#include <vector>

class CGenDatabase;
class CPrompt;
class CSecretStore;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

/// "Sync accounts": the calendar server a data file syncs with. The user
/// gives the address, user name and password and lets the dialog find the
/// calendars (shown with their names and colours), then picks one for the
/// tasks and one for the events, or lets it create "Plenvo tasks" and
/// "Plenvo events". OK stores the account in the data file and the
/// password in the secret store.
class CSyncAccountDialog : public QDialog
{
    Q_OBJECT

public:
    CSyncAccountDialog(CGenDatabase &db, CSecretStore &secrets, CPrompt &prompt, QWidget *parent = nullptr);
    ~CSyncAccountDialog() override;

    void accept() override;

    /// The account was removed or changed.
    bool accountChanged() const { return m_changed; }
    /// The password given, for the first sync after OK.
    QString password() const;

    /// Finds the calendars of what the fields hold; false, with the
    /// reason shown in the dialog, when the server could not be asked.
    bool findCalendars();

private:
    void removeAccount();
    void fillCalendars();
    void setBusy(bool busy, const QString &text = QString());
    CDavAccount typedAccount() const;
    /// The collection chosen in combo for component, created when the user
    /// chose a new one; false after telling why.
    bool chosenCollection(QComboBox *combo, const QString &component, CCalendarCollection *collection);

    CGenDatabase &m_db;
    CSecretStore &m_secrets;
    CPrompt &m_prompt;
    CSyncAccountRow m_stored;
    bool m_changed = false;

    std::vector<CCalendarCollection> m_found;
    QUrl m_home;
    QByteArray m_pinned;
    bool m_searched = false;

    QLineEdit *m_server;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_find;
    QComboBox *m_tasks;
    QComboBox *m_events;
    QSpinBox *m_interval;
    QLabel *m_state;
    QPushButton *m_remove;
};
