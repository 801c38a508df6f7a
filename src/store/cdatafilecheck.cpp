/*
 * Finds references between the tables of a data file that lead nowhere, and mends them. run()
 * fills two lists, the engine's integrity messages and the counts of broken references, and
 * report() turns them into text. Both describe the file as of the last run(), so a repair() shows
 * in them only after another one. repair() does not read the lists: it has its own SQL for the
 * same kinds, so a kind added to the table of references needs a matching step there. Engine
 * damage is only reported here.
 */
#include "cdatafilecheck.h"

#include "cgendatabase.h"
#include "cgenrecordset.h"
#include "cprojectpaths.h"
#include "ctransaction.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

/// A broken reference: the rows that have it, and what the report calls them.
struct Reference {
    const char16_t *text;
    const char16_t *table;
    // A condition on one row of the table. IFNULL turns a NULL reference into 0, since NULL NOT IN
    // (...) gives NULL and the row would go uncounted. For alarms, Alarme <> 0 leaves out NULL as
    // well as 0, so both pass as no alarm.
    const char16_t *where;
};

// A user of a row is missing when no tCollaborateur row has its ID; a
// project likewise; an alarm 0 stands for none.
const Reference references[] = {
    {u"tasks of a missing project", u"tTache", u"IFNULL(Projet, 0) NOT IN (SELECT ID FROM tProjet)"},
    {u"tasks of a missing user", u"tTache", u"IFNULL(Qui, 0) NOT IN (SELECT ID FROM tCollaborateur)"},
    {u"tasks with a missing alarm", u"tTache", u"Alarme <> 0 AND Alarme NOT IN (SELECT ID FROM tAlarme)"},
    {u"events of a missing user", u"tEvent", u"IFNULL(Qui, 0) NOT IN (SELECT ID FROM tCollaborateur)"},
    {u"events with a missing alarm", u"tEvent", u"Alarme <> 0 AND Alarme NOT IN (SELECT ID FROM tAlarme)"},
    {u"periodic todos of a missing project", u"tPeriodique",
     u"Type = 0 AND IFNULL(ProjetID, 0) NOT IN (SELECT ID FROM tProjet)"},
    {u"periodic items of a missing user", u"tPeriodique", u"IFNULL(Qui, 0) NOT IN (SELECT ID FROM tCollaborateur)"},
    {u"periodic items with a missing alarm", u"tPeriodique", u"Alarme <> 0 AND Alarme NOT IN (SELECT ID FROM tAlarme)"},
    {u"log rows of a missing project", u"tLogTache", u"IFNULL(Projet, 0) NOT IN (SELECT ID FROM tProjet)"},
    {u"log rows of a missing user", u"tLogTache", u"IFNULL(Qui, 0) NOT IN (SELECT ID FROM tCollaborateur)"},
    {u"sub-projects of a missing project", u"tProjet", u"UpProjet <> 0 AND UpProjet NOT IN (SELECT ID FROM tProjet)"},
    {u"alarms that no task, event or periodic item has", u"tAlarme",
     u"ID NOT IN (SELECT Alarme FROM tTache WHERE Alarme IS NOT NULL UNION SELECT Alarme FROM tEvent WHERE Alarme IS "
     u"NOT NULL UNION SELECT Alarme FROM tPeriodique WHERE Alarme IS NOT NULL)"},
};

constexpr int periodicTodo = 0;

} // namespace

CDataFileCheck::CDataFileCheck(CGenDatabase &db)
    : m_db(db)
{
}

QString CDataFileCheck::recoveredProjectName()
{
    return u"Recovered items"_s;
}

// A false return can leave the lists empty or partly filled, and empty lists read as a sound file:
// use report() and isClean() only after true.
bool CDataFileCheck::run()
{
    m_damage.clear();
    m_findings.clear();
    std::unique_ptr<CGenRecordSet> rs;
    if (!m_db.OpenRecordset(rs, u"PRAGMA integrity_check(100)"_s))
        return false;
    while (m_db.Next(rs.get())) {
        const QString line = rs->GetField(0);
        if (line != u"ok"_s)
            m_damage.append(line);
    }
    for (const Reference &reference : references) {
        const int rows = m_db.CountRows(u"SELECT ID FROM %1 WHERE %2"_s.arg(QString::fromUtf16(reference.table),
                                                                            QString::fromUtf16(reference.where)));
        if (rows < 0)
            return false;
        if (rows > 0)
            m_findings.append(Finding{QString::fromUtf16(reference.text), rows});
    }
    // A task's top project is the top of its project: numbering and lists rely on it.
    CProjectPaths projects;
    // Limited to tasks whose project exists, as the others are already counted above as tasks of a
    // missing project.
    if (!projects.load(m_db)
        || !m_db.OpenRecordset(rs,
                               u"SELECT ID, Projet, UpProjet FROM tTache WHERE Projet IN "
                               "(SELECT ID FROM tProjet)"_s))
        return false;
    int misfiled = 0;
    while (m_db.Next(rs.get())) {
        // With project 7 under project 3, which has no parent, a task of project 7 must hold 3 as
        // its UpProjet; any other value counts as misfiled.
        if (projects.topProject(rs->GetFieldInt(1)) != rs->GetFieldInt(2))
            ++misfiled;
    }
    if (misfiled > 0)
        m_findings.append(Finding{u"tasks filed under another top project than their project's"_s, misfiled});
    return true;
}

QString CDataFileCheck::report() const
{
    QStringList lines;
    if (isClean())
        return u"The data file is sound: the engine found no damage and every reference leads to its item."_s;
    if (!m_damage.isEmpty()) {
        lines << u"The engine found damage in the data file:"_s;
        for (const QString &line : m_damage)
            lines << u"  "_s + line;
        lines << u"Rebuild copies the rows that can still be read into a new file that takes the place of this one "
                 "(the damaged file is kept in the folder of the backups); or restore a backup (File > Restore from "
                 "backup...). The references are checked again after the rebuild."_s
              << QString();
    }
    if (!m_findings.isEmpty()) {
        lines << u"References that lead nowhere:"_s;
        for (const Finding &finding : m_findings)
            lines << u"  %1: %2"_s.arg(finding.text).arg(finding.rows);
        lines << QString()
              << u"Repair gives items of missing users to the first user and moves items of missing projects "
                 "into the project \"%1\"; it clears references to missing alarms and removes alarms that no item "
                 "has. The repair can be undone."_s.arg(recoveredProjectName());
    }
    return lines.join(u'\n');
}

bool CDataFileCheck::repair()
{
    // A step that fails returns false, which gives up the whole transaction. The order matters for
    // projects: parents are mended and lost items moved before top projects are worked out, and
    // those are set before the counters are raised.
    return runInTransaction(m_db, [this] {
        std::unique_ptr<CGenRecordSet> first;
        QStringList statements;
        // MIN over an empty table still yields one row, holding NULL, hence the test for an empty
        // field. With no user to give the items to, their references to users stay as they are.
        if (m_db.OpenFirst(first, u"SELECT MIN(ID) FROM tCollaborateur WHERE ID IS NOT NULL"_s) == 1
            && !first->GetField(0).isEmpty()) {
            const int user = first->GetFieldInt(0);
            for (const char16_t *table : {u"tTache", u"tEvent", u"tPeriodique", u"tLogTache"}) {
                if (!m_db.Execute(u"UPDATE "_s + QString::fromUtf16(table)
                                      + u" SET Qui = ? WHERE IFNULL(Qui, 0) NOT IN (SELECT ID FROM tCollaborateur)"_s,
                                  {user}))
                    return false;
            }
        }
        for (const char16_t *table : {u"tTache", u"tEvent", u"tPeriodique"}) {
            statements << u"UPDATE %1 SET Alarme = 0 WHERE Alarme <> 0 AND Alarme NOT IN (SELECT ID FROM tAlarme)"_s
                              .arg(QString::fromUtf16(table));
        }
        // The IS NOT NULL filters are needed: a single NULL in the list would make NOT IN yield
        // NULL instead of true, and no unused alarm would be deleted.
        statements << u"DELETE FROM tAlarme WHERE ID NOT IN (SELECT Alarme FROM tTache WHERE Alarme IS NOT NULL "
                      "UNION SELECT Alarme FROM tEvent WHERE Alarme IS NOT NULL UNION SELECT Alarme FROM tPeriodique "
                      "WHERE Alarme IS NOT NULL)"_s
                   << u"UPDATE tProjet SET UpProjet = 0 WHERE UpProjet <> 0 AND UpProjet NOT IN (SELECT ID FROM "
                      "tProjet)"_s;
        for (const QString &sql : statements) {
            if (!m_db.Execute(sql))
                return false;
        }

        const QString lostTask = u"IFNULL(Projet, 0) NOT IN (SELECT ID FROM tProjet)"_s;
        const QString lostRule = u"Type = ?1 AND IFNULL(ProjetID, 0) NOT IN (SELECT ID FROM tProjet)"_s;
        // The project is made only when some row needs it, so a repair without lost items adds
        // none.
        if (m_db.Exists(u"SELECT ID FROM tTache WHERE "_s + lostTask) == 1
            || m_db.Exists(u"SELECT ID FROM tLogTache WHERE "_s + lostTask) == 1
            || m_db.Exists(u"SELECT ID FROM tPeriodique WHERE "_s + lostRule, {periodicTodo}) == 1) {
            if (!m_db.Execute(u"INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES (?, 0, 0)"_s,
                              {recoveredProjectName()}))
                return false;
            // Taken as the ID of the row just inserted, which relies on a new project getting the
            // highest ID.
            const qint64 project = m_db.MaxValue(u"tProjet"_s, u"ID"_s);
            // The new project has no parent, so it is its own top and one bound value fills both
            // columns. In the tPeriodique statement ?1 is already the Type, so the project is ?2.
            if (!m_db.Execute(u"UPDATE tTache SET Projet = ?1, UpProjet = ?1 WHERE "_s + lostTask, {project})
                || !m_db.Execute(u"UPDATE tLogTache SET Projet = ?1, UpProjet = ?1 WHERE "_s + lostTask, {project})
                || !m_db.Execute(u"UPDATE tPeriodique SET ProjetID = ?2 WHERE "_s + lostRule, {periodicTodo, project}))
                return false;
        }

        // Loaded only now, so that the new project and the parents set to 0 above are part of the
        // tree.
        CProjectPaths projects;
        std::unique_ptr<CGenRecordSet> rs;
        if (!projects.load(m_db) || !m_db.OpenRecordset(rs, u"SELECT ID, Projet, UpProjet FROM tTache"_s))
            return false;
        while (m_db.Next(rs.get())) {
            const int top = projects.topProject(rs->GetFieldInt(1));
            if (top != rs->GetFieldInt(2)
                && !m_db.Execute(u"UPDATE tTache SET UpProjet = ? WHERE ID = ?"_s, {top, rs->GetFieldInt(0)}))
                return false;
        }
        // Tasks moved or refiled keep their numbers: each top project's
        // counter goes past them, so that the next task is not numbered again.
        return m_db.Execute(u"WITH used(project, number) AS (SELECT UpProjet, MAX(Numero) FROM (SELECT UpProjet, "
                            "Numero FROM tTache UNION ALL SELECT UpProjet, Numero FROM tLogTache) GROUP BY UpProjet) "
                            "UPDATE tProjet SET MaxTaches = (SELECT number FROM used WHERE project = tProjet.ID) "
                            "WHERE UpProjet = 0 AND IFNULL(MaxTaches, 0) < (SELECT number FROM used WHERE project = "
                            "tProjet.ID)"_s)
            != 0;
    });
}
