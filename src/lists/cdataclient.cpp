/*
 * Puts an argument into the client's query format, hands the resulting text to the owner's header,
 * then loads the rows with that same text.
 */
#include "cdataclient.h"

#include "clistheader.h"
#include "store/cgenrecordset.h"

using namespace Qt::StringLiterals;

CDataClient::CDataClient() = default;

CDataClient::~CDataClient() = default;

bool CDataClient::Notify(const QString &argument)
{
    if (!m_db)
        return false;
    QString text = m_queryFormat;
    const qsizetype place = text.indexOf(u"%s"_s);
    // The first %s alone is replaced; a format without one is used unchanged.
    if (place >= 0)
        text.replace(place, 2, argument);
    if (m_owner)
        m_owner->UpdateHeader(m_kind, text);
    return LoadWithFilter(text);
}
