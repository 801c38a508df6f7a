#include "periodiccopy.h"

#include "core/cclock.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/coccurrencewriter.h"
#include "store/cperiodicrecord.h"
#include "store/cquery.h"
#include "store/ctransaction.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

/// The top project above each project, as the project tree finds it: a
/// project whose chain of parents does not reach a top project (a parent is
/// missing) has none.
class ProjectTops
{
public:
    bool load(CGenDatabase &db)
    {
        std::unique_ptr<CGenRecordSet> rs;
        if (!db.OpenRecordset(rs, u"SELECT tProjet.[ID], tProjet.[UpProjet] FROM tProjet"_s))
            return false;
        while (db.Next(rs.get()))
            m_parents.insert(rs->GetFieldInt(0), rs->GetFieldInt(1));
        return true;
    }

    int topOf(int projectId) const
    {
        int current = projectId;
        // A chain longer than the table is a loop that never reaches the top.
        for (qsizetype steps = 0; steps <= m_parents.size(); ++steps) {
            const auto found = m_parents.constFind(current);
            if (found == m_parents.cend())
                return 0;
            if (found.value() == 0)
                return current;
            current = found.value();
        }
        return 0;
    }

private:
    QHash<int, int> m_parents;
};

/// Whether a copy of rule is still to be done: its text in its project, open.
bool hasOpenCopy(CGenDatabase &db, const CPeriodicRecord &rule, bool *open)
{
    CQuery copy(db, "SELECT 1 FROM tTache WHERE Tache = ? AND Projet = ? AND Status = 1 LIMIT 1");
    copy.bind(1, rule.text);
    copy.bind(2, rule.projectId);
    *open = copy.next();
    return !copy.failed();
}

bool copyRulesOfKind(CGenDatabase &db, int kind, const ProjectTops &tops, COccurrenceWriter &writer,
                     QStringList &corrected)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs,
                          CPeriodicRecord::selectText(kind)
                              + u" WHERE (tPeriodique.Type = ?) ORDER BY tPeriodique.Periodicite, "
                                "tPeriodique.Param2, tPeriodique.Param1, tPeriodique.Heure, tPeriodique.Tache"_s,
                          QVariantList{kind}))
        return false;
    const QDate today = CClock::today();
    while (db.Next(rs.get())) {
        CPeriodicRecord rule;
        rule.LoadRow(*rs);
        const int topProjectId = tops.topOf(rule.projectId);
        bool copied = false;
        QDateTime due;
        // No rule needs more copies than there are days from its last copy
        // to the end of its window; that ends the loop whatever the file holds.
        qint64 mostCopies = rule.lastCopyDate.date().daysTo(today) + rule.daysBefore + 1;
        if (rule.fromCompletion) {
            // One copy at a time, made once the last is done; the
            // occurrences that came while it was open are not made.
            bool open = false;
            if (!hasOpenCopy(db, rule, &open))
                return false;
            mostCopies = open ? 0 : 1;
            const QDate yesterday = today.addDays(-1);
            if (!open && rule.lastCopyDate.date() < yesterday)
                rule.lastCopyDate = QDateTime(yesterday, QTime(0, 0));
        }
        for (qint64 copies = 0; copies < mostCopies && rule.NextOccurrence(today, due); ++copies) {
            if (!writer.write(rule, due, topProjectId))
                return false;
            rule.lastCopyDate = due;
            copied = true;
        }
        // A rule read with its values brought into range is stored so.
        if ((copied || rule.outOfRange) && !writer.storeRule(rule))
            return false;
        if (rule.outOfRange)
            corrected.append(rule.text);
    }
    return true;
}

} // namespace

bool copyPeriodicItems(CGenDatabase &db, QStringList *corrected)
{
    // The rules are read inside the transaction too: a second program that
    // copies at the same moment waits, then reads the moved last copy dates.
    QStringList correctedNow;
    const bool copied = runInTransaction(db, [&] {
        correctedNow.clear();
        ProjectTops tops;
        COccurrenceWriter writer(db);
        return tops.load(db) && copyRulesOfKind(db, CPeriodicRecord::Todo, tops, writer, correctedNow)
            && copyRulesOfKind(db, CPeriodicRecord::Event, tops, writer, correctedNow) && writer.finish();
    });
    if (copied && corrected)
        *corrected += correctedNow;
    return copied;
}
