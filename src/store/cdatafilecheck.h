#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CGenDatabase;

/// The check of a data file: the engine's "PRAGMA integrity_check", and the
/// references between its tables that the engine does not keep: the
/// projects, users and alarms that tasks, events, periodic items and log
/// rows name, the parents of projects, and alarms that no item has.
class CDataFileCheck
{
public:
    /// One kind of broken reference, with the number of rows that have it.
    struct Finding {
        QString text;
        int rows = 0;
    };

    explicit CDataFileCheck(CGenDatabase &db);

    /// Checks the file; false when it cannot be read at all.
    bool run();

    /// What integrity_check found, empty when the file is sound.
    QStringList damage() const { return m_damage; }
    /// The broken references found (only kinds with rows).
    QList<Finding> findings() const { return m_findings; }
    bool isClean() const { return m_damage.isEmpty() && m_findings.isEmpty(); }
    /// The report shown to the user.
    QString report() const;

    /// Mends every broken reference in one transaction: items of missing
    /// users go to the first user, items of missing projects to a project
    /// made for them, projects with a missing parent to the top, a task's top
    /// project is set from its project, references to missing alarms are
    /// cleared and alarms that no item has are removed. Damage that
    /// integrity_check found is mended by CDataFileRebuild. false when it failed
    /// (nothing is changed then).
    bool repair();

    /// The project that items of missing projects are moved to.
    static QString recoveredProjectName();

private:
    CGenDatabase &m_db;
    QStringList m_damage;
    QList<Finding> m_findings;
};
