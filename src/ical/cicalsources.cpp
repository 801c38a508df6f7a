#include "cicalsources.h"

#include <iterator>

using namespace Qt::StringLiterals;

namespace {

QString keyOf(const QString &recurrence)
{
    return recurrence.isNull() ? u""_s : recurrence;
}

// A kept text names its UID at least once, and the row's key holds it
// already: each time the UID stands in the text, the mark byte UidMark
// stands for it. The lines most texts hold stand as a byte of their own
// likewise, replaced in the order of this list and put back in the
// opposite one (words added later come first: a text kept before holds
// none of their bytes). A text holding a control byte besides tab and line ends
// is kept as it is, after a byte that says so; a kept text with neither
// byte in front predates the marks.
constexpr char UidMark = '\x01';
constexpr char AsItCame = '\x02';
struct Word {
    char mark;
    const char *text;
};
constexpr Word Words[] = {
    // The placeholders of CIcalKeptText::condensed(), and the line that
    // follows them most, first: they keep the line end before them and the
    // one after them for the next word.
    {'\x14', "\r\nX-PLENVO-ROW:DTSTAMP"},
    {'\x15', "\r\nX-PLENVO-ROW:SUMMARY"},
    {'\x16', "\r\nX-PLENVO-ROW:DESCRIPTION"},
    {'\x17', "\r\nX-PLENVO-ROW:PRIORITY"},
    {'\x18', "\r\nX-PLENVO-ROW:DUE"},
    {'\x19', "\r\nSTATUS:NEEDS-ACTION"},
    {'\x1a', "\r\nX-PLENVO-ROW:CATEGORIES"},
    {'\x1b', "\r\nX-PLENVO-ROW:RELATED-TO "},
    {'\x03', "BEGIN:VTODO\r\n"},
    {'\x04', "END:VTODO\r\n"},
    {'\x05', "BEGIN:VEVENT\r\n"},
    {'\x06', "END:VEVENT\r\n"},
    {'\x07', "\r\nDESCRIPTION:@@plenvo-digest:"},
    {'\x08', "\r\nDTSTAMP:"},
    {'\x0b', "\r\nSUMMARY:"},
    {'\x0c', "\r\nPRIORITY:"},
    {'\x0e', "\r\nDUE;VALUE=DATE:"},
    {'\x0f', "\r\nSTATUS:NEEDS-ACTION\r\n"},
    {'\x10', "\r\nCATEGORIES:"},
    {'\x11', "\r\nDTSTART"},
    {'\x12', "BEGIN:VALARM\r\n"},
    {'\x13', "END:VALARM\r\n"},
};

bool holdsControlBytes(const QByteArray &text)
{
    for (const char c : text)
        if (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return true;
    return false;
}

QByteArray shortened(const QByteArray &text, const QByteArray &uid)
{
    if (holdsControlBytes(text))
        return AsItCame + text;
    QByteArray kept = QByteArray(text).replace(uid, QByteArray(1, UidMark));
    for (const Word &word : Words)
        kept.replace(word.text, QByteArray(1, word.mark));
    return UidMark + kept;
}

QByteArray restored(const QByteArray &kept, const QByteArray &uid)
{
    if (kept.startsWith(AsItCame))
        return kept.mid(1);
    if (!kept.startsWith(UidMark))
        return kept;
    QByteArray text = kept.mid(1);
    for (auto word = std::rbegin(Words); word != std::rend(Words); ++word)
        text.replace(word->mark, word->text);
    return text.replace(UidMark, uid);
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
    // An update keeps the row's ID, which the sync knows a series by.
    CQuery &insert = m_queries("INSERT INTO tIcalSource (UID, Recurrence, Source) VALUES (?, ?, ?) "
                               "ON CONFLICT (UID, Recurrence) DO UPDATE SET Source = excluded.Source");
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
