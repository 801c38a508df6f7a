/*
 * Refills a combo box from a query whose rows each give one nickname, and moves the selection so
 * that a filled box falls back to its first entry.
 */
#include "cusercombo.h"

#include "appstate/cappstate.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprompt.h"

using namespace Qt::StringLiterals;

const QString CUserCombo::noUserMessage = u"There is no user yet. Please create one with the menu Edit, User list."_s;

CUserCombo::CUserCombo(QWidget *parent)
    : QComboBox(parent)
    , m_client(*this)
{
}

CUserCombo::~CUserCombo() = default;

bool CUserCombo::Client::LoadWithFilter(const QString &statement)
{
    // Cleared before the query runs, so a failed one leaves no entries of an earlier load.
    m_combo.clear();
    if (!database() || !database()->OpenRecordset(m_rs, statement))
        return false;
    QStringList nicknames;
    while (database()->Next(m_rs.get()))
        nicknames.append(m_rs->GetField(0));
    m_combo.addItems(nicknames);
    return true;
}

void CUserCombo::selectNickname(const QString &nickname)
{
    // MatchFixedString alone ignores case: "ab" finds "AB".
    const int found = findText(nickname, Qt::MatchFixedString);
    setCurrentIndex(found >= 0 ? found : (count() > 0 ? 0 : -1));
}

void CUserCombo::selectIndexOrFirst(int index)
{
    // With 3 entries, 2 stays 2 and 5 becomes 0; an empty box gets -1, no selection.
    setCurrentIndex(index >= 0 && index < count() ? index : (count() > 0 ? 0 : -1));
}

bool CUserCombo::checkHasUsers()
{
    if (count() > 0)
        return true;
    appState().prompt->showMessage(noUserMessage);
    setFocus();
    return false;
}
