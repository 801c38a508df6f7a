#include "cicalsources.h"


using namespace Qt::StringLiterals;

namespace {

QString keyOf(const QString &recurrence)
{
    return recurrence.isNull() ? u""_s : recurrence;
}

} // namespace

CIcalSources::CIcalSources(CGenDatabase &db)
    : m_queries(db)
{
}

bool CIcalSources::holdsAny()
{
    if (m_holdsAny < 0) {
        CQuery &any = m_queries("SELECT EXISTS (SELECT 1 FROM tIcalSource)");
        m_holdsAny = any.next() && any.integer(0) ? 1 : 0;
        any.reset();
    }
    return m_holdsAny == 1;
}

QByteArray CIcalSources::find(const QString &uid, const QString &recurrence)
{
    if (uid.isEmpty() || !holdsAny())
        return QByteArray();
    CQuery &query = m_queries("SELECT Source FROM tIcalSource WHERE UID = ? AND Recurrence = ?");
    query.bind(1, uid);
    query.bind(2, keyOf(recurrence));
    const QByteArray text = query.next() ? query.text(0).toUtf8() : QByteArray();
    query.reset();
    return text;
}

bool CIcalSources::keep(const QString &uid, const QString &recurrence, const QByteArray &text)
{
    if (uid.isEmpty())
        return true;
    CQuery &insert = m_queries("INSERT OR REPLACE INTO tIcalSource (UID, Recurrence, Source) VALUES (?, ?, ?)");
    insert.bind(1, uid);
    insert.bind(2, keyOf(recurrence));
    insert.bind(3, QString::fromUtf8(text));
    if (!insert.exec())
        return false;
    m_holdsAny = 1;
    return true;
}

bool CIcalSources::forget(const QString &uid, const QString &recurrence)
{
    if (!holdsAny())
        return true;
    CQuery &remove = m_queries("DELETE FROM tIcalSource WHERE UID = ? AND Recurrence = ?");
    remove.bind(1, uid);
    remove.bind(2, keyOf(recurrence));
    return remove.exec();
}
