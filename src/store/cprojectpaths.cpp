/*
 * Keeps the project tree in memory and answers questions about it: full paths, the project a path
 * names, top ancestors and descendants. load() has to come first, since the other methods read
 * just the map it fills; paths are built on demand and cached until the next load(). A parent of 0
 * marks a top project, and each walk stops at loops of parents.
 */
#include "cprojectpaths.h"

#include "cgendatabase.h"
#include "cgenrecordset.h"

#include <QSet>

using namespace Qt::StringLiterals;

bool CProjectPaths::load(CGenDatabase &db)
{
    // Cached paths go with the projects they were built from.
    m_projects.clear();
    m_paths.clear();
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, u"SELECT tProjet.[ID], tProjet.[Nom], tProjet.[UpProjet] FROM tProjet"_s))
        return false;
    while (db.Next(rs.get()))
        m_projects.insert(rs->GetFieldInt(0), Project{rs->GetField(1), rs->GetFieldInt(2)});
    return true;
}

QString CProjectPaths::path(int id) const
{
    if (const auto known = m_paths.constFind(id); known != m_paths.cend())
        return *known;
    QStringList names;
    QSet<int> seen;
    // A damaged file may hold a loop of parents: each project is named once.
    for (int at = id; at != 0 && !seen.contains(at); at = m_projects.value(at).parent) {
        const auto project = m_projects.constFind(at);
        // A missing parent ends the path at the last project found; an unknown id gives an empty
        // path.
        if (project == m_projects.cend())
            break;
        seen.insert(at);
        names.prepend(project->name);
    }
    return *m_paths.insert(id, names.join(u'/'));
}

int CProjectPaths::find(const QString &wanted) const
{
    int found = 0;
    for (auto it = m_projects.cbegin(); it != m_projects.cend(); ++it) {
        if (path(it.key()).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // Two projects with the same path, ignoring case, are ambiguous: -1, while 0 means none.
        if (found != 0)
            return -1;
        found = it.key();
    }
    return found;
}

int CProjectPaths::topProject(int id) const
{
    QSet<int> seen;
    int at = id;
    while (!seen.contains(at)) {
        seen.insert(at);
        const int parent = m_projects.value(at).parent;
        // A project whose parent is missing counts as a top one.
        if (parent == 0 || !m_projects.contains(parent))
            return at;
        at = parent;
    }
    return at;
}

QList<int> CProjectPaths::withSubProjects(int id) const
{
    QList<int> ids{id};
    // The list grows while it is walked, so children of added projects are found too.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        for (auto it = m_projects.cbegin(); it != m_projects.cend(); ++it) {
            if (it->parent == ids.at(i) && !ids.contains(it.key()))
                ids.append(it.key());
        }
    }
    return ids;
}

int CProjectPaths::firstTopProject() const
{
    int first = 0;
    for (auto it = m_projects.cbegin(); it != m_projects.cend(); ++it) {
        if (it->parent != 0)
            continue;
        const Project &best = m_projects.value(first);
        const int order = first == 0 ? -1 : it->name.compare(best.name, Qt::CaseInsensitive);
        // Equal names go to the lower ID.
        if (order < 0 || (order == 0 && it.key() < first))
            first = it.key();
    }
    return first;
}
