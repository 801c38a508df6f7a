#pragma once

#include "store/cquery.h"

#include <QByteArray>
#include <QString>

class CGenDatabase;

/// The iCalendar text each item of another program came with (table
/// tIcalSource), under the UID and recurrence the item is stored under in
/// tIcalUid: a calendar object from a server, or a component of an imported
/// file. Writing the item back starts from this text (see CIcalKeptText).
/// The column holds the text with its UID and its most common lines
/// standing as mark bytes; find() gives it back byte for byte.
///
/// Every operation that writes belongs in the caller's transaction.
class CIcalSources
{
public:
    /// db is not owned and must stay open while this object is used.
    explicit CIcalSources(CGenDatabase &db);

    /// The text kept under uid and recurrence, empty when there is none.
    QByteArray find(const QString &uid, const QString &recurrence = QString());
    /// Keeps text under uid and recurrence, replacing what was kept there.
    bool keep(const QString &uid, const QString &recurrence, const QByteArray &text);
    /// Forgets the text kept under uid and recurrence.
    bool forget(const QString &uid, const QString &recurrence = QString());

    /// Ends what the kept statements read (see CQueryCache).
    void resetStatements() { m_queries.resetAll(); }

private:
    /// Whether the file keeps any text: a file of this program's own items
    /// is never asked for one.
    bool holdsAny();

    CQueryCache m_queries;
    int m_holdsAny = -1; // unknown until asked
};
