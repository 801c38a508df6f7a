#pragma once

#include "cdataclient.h"

#include <QComboBox>

/// A drop-down list of users' nicknames, filled from a statement whose
/// first column is the nickname.
class CUserCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit CUserCombo(QWidget *parent = nullptr);
    ~CUserCombo() override;

    /// The combo's data client: LoadWithFilter(statement) refills the entries
    /// in the order the statement returns them; a statement that cannot be
    /// run leaves the box empty and fails.
    CDataClient &client() { return m_client; }
    void setDatabase(CGenDatabase *db) { m_client.setDatabase(db); }
    bool load(const QString &statement) { return m_client.LoadWithFilter(statement); }

    /// Selects the entry equal to nickname without regard to case, or the
    /// first entry when there is none.
    void selectNickname(const QString &nickname);
    /// Selects the entry at index, or the first entry when there is none there.
    void selectIndexOrFirst(int index);

    /// An item without a user cannot be stored: when the box holds no user,
    /// tells how to create one, takes the focus and returns false.
    bool checkHasUsers();
    static const QString noUserMessage;

private:
    class Client : public CDataClient
    {
    public:
        explicit Client(CUserCombo &combo)
            : m_combo(combo)
        {
        }
        bool LoadWithFilter(const QString &statement) override;

    private:
        CUserCombo &m_combo;
    };

    Client m_client;
};
