#include "cusercombo.h"

#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"

CUserCombo::CUserCombo(QWidget *parent)
    : QComboBox(parent)
    , m_client(*this)
{
}

CUserCombo::~CUserCombo() = default;

bool CUserCombo::Client::LoadWithFilter(const QString &statement)
{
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
    const int found = findText(nickname, Qt::MatchFixedString);
    setCurrentIndex(found >= 0 ? found : (count() > 0 ? 0 : -1));
}

void CUserCombo::selectIndexOrFirst(int index)
{
    setCurrentIndex(index >= 0 && index < count() ? index : (count() > 0 ? 0 : -1));
}
