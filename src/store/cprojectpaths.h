#pragma once

#include <QHash>
#include <QList>
#include <QString>

class CGenDatabase;

/// The tree of projects of a data file by path: the names from the top
/// project down, joined by "/" ("Home/Garden"). Paths compare without regard
/// to case, as project names do.
class CProjectPaths
{
public:
    /// Reads every project of db; false when the projects cannot be read.
    bool load(CGenDatabase &db);

    /// The path of project id; empty for an unknown project.
    QString path(int id) const;
    /// The project whose path is path: 0 when none has it, -1 when several
    /// projects share it.
    int find(const QString &path) const;
    /// The top project above project id (id itself for a top project).
    int topProject(int id) const;
    /// Project id and every project below it.
    QList<int> withSubProjects(int id) const;
    /// The first top project in the tree's order (by name), 0 when none.
    int firstTopProject() const;

private:
    struct Project {
        QString name;
        int parent = 0;
    };
    QHash<int, Project> m_projects;
    mutable QHash<int, QString> m_paths;
};
