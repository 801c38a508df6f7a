#include "periodiccopy.h"

#include "store/cclock.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/coccurrencewriter.h"
#include "store/cperiodicrecord.h"
#include "store/ctransaction.h"

#include <QHash>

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

bool copyRulesOfKind(CGenDatabase &db, int kind, const ProjectTops &tops, COccurrenceWriter &writer)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, CPeriodicRecord::selectText(kind)
                                  + u" WHERE (tPeriodique.Type = %1) ORDER BY tPeriodique.Periodicite, "
                                    "tPeriodique.Param2, tPeriodique.Param1, tPeriodique.Heure, tPeriodique.Tache"_s
                                        .arg(kind)))
        return false;
    const QDate today = CClock::today();
    while (db.Next(rs.get())) {
        CPeriodicRecord rule;
        rule.LoadRow(*rs);
        const int topProjectId = tops.topOf(rule.projectId);
        bool copied = false;
        QDateTime due;
        while (rule.NextOccurrence(today, due)) {
            if (!writer.write(rule, due, topProjectId))
                return false;
            rule.lastCopyDate = due;
            copied = true;
        }
        if (copied && !writer.storeRule(rule))
            return false;
    }
    return true;
}

} // namespace

bool copyPeriodicItems(CGenDatabase &db)
{
    // The rules are read inside the transaction too: a second program that
    // copies at the same moment waits, then reads the moved last copy dates.
    return runInTransaction(db, [&db] {
        ProjectTops tops;
        COccurrenceWriter writer(db);
        return tops.load(db) && copyRulesOfKind(db, CPeriodicRecord::Todo, tops, writer)
            && copyRulesOfKind(db, CPeriodicRecord::Event, tops, writer);
    });
}
