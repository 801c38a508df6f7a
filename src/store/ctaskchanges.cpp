/*
 * Follows task writes through the sequence numbers of the journal table. A caller keeps the mark
 * from lastMark() and later hands it to writtenSince(), which lists the tasks written after it or
 * returns false when the list could be incomplete. On false the ids gathered so far must not be
 * used.
 */
#include "ctaskchanges.h"

#include "cgendatabase.h"
#include "cgenrecordset.h"

#include <QSet>
#include <QStringList>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

bool hasJournal(CGenDatabase &db)
{
    return db.Exists(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tTacheChange'"_s) == 1;
}

} // namespace

qint64 CTaskChanges::lastMark(CGenDatabase &db)
{
    std::unique_ptr<CGenRecordSet> rs;
    // The last row is found through the key: no walk of the journal.
    if (!hasJournal(db) || !db.OpenFirst(rs, u"SELECT IFNULL(max(Seq), 0) FROM tTacheChange"_s))
        return -1;
    return rs->GetField(0).toLongLong();
}

bool CTaskChanges::writtenSince(CGenDatabase &db, qint64 mark, int mostTasks, QList<int> &ids)
{
    ids.clear();
    if (mark < 0 || !hasJournal(db))
        return false;
    // The entries are numbered without gaps. The entry of the mark itself is
    // read too: when it is gone, entries after it may be gone as well.
    const qint64 from = mark > 0 ? mark : 1;
    // For 200 tasks the limit is 802 rows. A result that reaches it may have been cut off, so it
    // is refused.
    const int limit = mostTasks * 4 + 2;
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, u"SELECT Seq, TaskID FROM tTacheChange WHERE Seq >= ? ORDER BY Seq LIMIT ?"_s,
                          {from, limit}))
        return false;
    if (rs->rowCount() >= limit)
        return false;
    QSet<int> seen;
    qint64 expected = from;
    // Mark 0 has no entry of its own to find; the entries must then start at number 1.
    bool sawMark = mark == 0;
    while (db.Next(rs.get())) {
        const qint64 seq = rs->GetField(0).toLongLong();
        // With mark 5, the rows 5, 6, 8 fail at 8, because 7 was expected.
        if (seq != expected++)
            return false;
        if (seq == mark) {
            sawMark = true;
            continue;
        }
        const int task = rs->GetFieldInt(1);
        // Such an entry names no single task, so no list of IDs could cover it.
        if (task <= 0)
            return false;
        if (!seen.contains(task)) {
            seen.insert(task);
            ids.append(task);
            if (ids.size() > mostTasks)
                return false;
        }
    }
    return sawMark;
}

QString CTaskChanges::idCondition(const QList<int> &ids)
{
    QStringList numbers;
    for (int id : ids)
        numbers.append(QString::number(id));
    return u"tTache.[ID] IN ("_s + numbers.join(u", "_s) + u')';
}

bool CTaskChanges::prune(CGenDatabase &db, int keep)
{
    if (!hasJournal(db))
        return true;
    // With a highest number of 12000 and keep at 10000, entries up to 2000 go. An empty journal
    // gives a NULL maximum, which matches no row.
    return db.Execute(u"DELETE FROM tTacheChange WHERE Seq <= (SELECT max(Seq) FROM tTacheChange) - ?"_s, {keep}) != 0;
}
