#include "cicalsources.h"


using namespace Qt::StringLiterals;

namespace {

QString keyOf(const QString &recurrence)
{
    return recurrence.isNull() ? u""_s : recurrence;
}

// A kept text names its UID at least once, and the row's key holds it
// already: each time the UID stands in the text, a mark byte stands for
// it. A text holding the mark byte itself is kept as it is, after a byte
// that says so; a kept text with neither byte in front predates the marks.
constexpr char UidMark = '\x01';
constexpr char AsItCame = '\x02';

QByteArray shortened(const QByteArray &text, const QByteArray &uid)
{
    if (text.contains(UidMark))
        return AsItCame + text;
    return UidMark + QByteArray(text).replace(uid, QByteArray(1, UidMark));
}

QByteArray restored(const QByteArray &kept, const QByteArray &uid)
{
    if (kept.startsWith(AsItCame))
        return kept.mid(1);
    if (!kept.startsWith(UidMark))
        return kept;
    return kept.mid(1).replace(UidMark, uid);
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
    const QByteArray kept = query.next() ? query.text(0).toUtf8() : QByteArray();
    query.reset();
    return restored(kept, uid.toUtf8());
}

bool CIcalSources::keep(const QString &uid, const QString &recurrence, const QByteArray &text)
{
    if (uid.isEmpty())
        return true;
    CQuery &insert = m_queries("INSERT OR REPLACE INTO tIcalSource (UID, Recurrence, Source) VALUES (?, ?, ?)");
    insert.bind(1, uid);
    insert.bind(2, keyOf(recurrence));
    insert.bind(3, QString::fromUtf8(shortened(text, uid.toUtf8())));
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
