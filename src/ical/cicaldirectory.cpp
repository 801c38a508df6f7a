/*
 * Holds the project tree and the users of the database in memory and answers lookups by ID, path,
 * nickname or mail address. load() fills the tables and comes first; the finders then read memory
 * alone. Projects and users not found are inserted on demand, the row first and the tables after
 * it succeeds, so both stay in step. A project path, with its names escaped, is the key that ties
 * the tree to names coming from outside. Numbering tasks raises a count per top project, which
 * goes to the database at once or, when deferred, with writeTaskCounts().
 */
#include "cicaldirectory.h"

#include "store/cgendatabase.h"
#include "store/cquery.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
// Projects form a tree by their parent links; a damaged file may hold a
// loop, which stops the walk up at this depth.
constexpr int deepestProject = 64;
} // namespace

CIcalDirectory::CIcalDirectory(CGenDatabase &db)
    : m_db(db)
    , m_queries(db)
{
}

// Starts from empty tables, so it can run again. Raised task counts not written yet are dropped
// with m_raised: writeTaskCounts() has to come before a reload. On false the tables may be partly
// filled.
bool CIcalDirectory::load()
{
    m_projects.clear();
    m_projectByPath.clear();
    m_numbers.clear();
    m_users.clear();
    m_userByNickname.clear();
    m_userByMail.clear();
    m_raised.clear();
    m_firstUser = 0;
    {
        CQuery &projects = m_queries("SELECT ID, Nom, UpProjet, MaxTaches FROM tProjet ORDER BY ID");
        while (projects.next())
            m_projects.insert(int(projects.integer(0)),
                              {projects.text(1), int(projects.integer(2)), int(projects.integer(3))});
        // next() also ends the loop on an error, so a read cut short is told from a complete one
        // only here.
        if (projects.failed() || !projects.isValid())
            return false;
    }
    // A second pass, since a path needs all parents in memory and a parent may have a higher ID
    // than its child.
    for (auto it = m_projects.cbegin(); it != m_projects.cend(); ++it)
        m_projectByPath.insert(projectPath(it.key()), it.key());

    CQuery &users = m_queries("SELECT ID, Nom, Initiales FROM tCollaborateur ORDER BY ID");
    while (users.next()) {
        const int id = int(users.integer(0));
        m_users.insert(id, {users.text(1), users.text(2), QString()});
        // Keyed in lower case, as userFor() and userOfAttendees() look it up. Of two users with
        // one nickname, the higher ID stands for it.
        m_userByNickname.insert(users.text(2).toLower(), id);
        if (!m_firstUser)
            m_firstUser = id;
    }
    if (users.failed() || !users.isValid())
        return false;
    CQuery &mails = m_queries("SELECT Collaborateur, Adresse FROM tCollaborateurMail ORDER BY Collaborateur");
    while (mails.next()) {
        const auto user = m_users.find(int(mails.integer(0)));
        const QString address = mails.text(1);
        if (user == m_users.end() || address.isEmpty())
            continue;
        // A user with several addresses shows the one read last, yet is found by each of them.
        user->mail = address;
        // Two users of one address: the first one stands for it.
        if (!m_userByMail.contains(address.toLower()))
            m_userByMail.insert(address.toLower(), user.key());
    }
    return !mails.failed() && mails.isValid();
}

QString CIcalDirectory::projectName(int id) const
{
    return m_projects.value(id).name;
}

// Walks from the project up to its root, putting each name in front. Backslashes within a name are
// doubled to tell them from separators: a project A\B under Top gives Top\A\\B. Empty for 0 or an
// unknown ID.
QString CIcalDirectory::projectPath(int id) const
{
    QStringList names;
    for (int depth = 0; id && depth < deepestProject; ++depth) {
        const auto project = m_projects.constFind(id);
        if (project == m_projects.cend())
            break;
        names.prepend(QString(project->name).replace(u"\\"_s, u"\\\\"_s));
        id = project->parent;
    }
    return names.join(u'\\');
}

// Reads a doubled backslash as one that belongs to the name and a single one as the start of the
// next level: Top\A\\B gives Top and A\B. The list is never empty; an empty path gives one empty
// name.
QStringList CIcalDirectory::splitPath(const QString &path)
{
    QStringList names(QString{});
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path.at(i) != u'\\') {
            names.last() += path.at(i);
        } else if (i + 1 < path.size() && path.at(i + 1) == u'\\') {
            names.last() += u'\\';
            ++i;
        } else {
            names.append(QString());
        }
    }
    return names;
}

// The last known project on the way up, which is id itself when it has no parent; 0 for an unknown
// ID.
int CIcalDirectory::topProjectOf(int id) const
{
    int top = 0;
    for (int depth = 0; id && depth < deepestProject; ++depth) {
        const auto project = m_projects.constFind(id);
        if (project == m_projects.cend())
            break;
        top = id;
        id = project->parent;
    }
    return top;
}

QString CIcalDirectory::nickname(int userId) const
{
    return m_users.value(userId).nickname;
}

QString CIcalDirectory::userName(int userId) const
{
    return m_users.value(userId).name;
}

QString CIcalDirectory::mail(int userId) const
{
    return m_users.value(userId).mail;
}

// The first attendee who is a known user wins, by list order. For each one the address is tried
// before the nickname. Without a match, index is set to -1 and 0 is returned.
int CIcalDirectory::userOfAttendees(const QList<CIcalAttendee> &attendees, int *index) const
{
    for (qsizetype i = 0; i < attendees.size(); ++i) {
        const CIcalAttendee &attendee = attendees.at(i);
        int user = attendee.address.isEmpty() ? 0 : m_userByMail.value(attendee.address.toLower());
        if (!user && !attendee.nickname.isEmpty())
            user = m_userByNickname.value(attendee.nickname.toLower());
        if (user) {
            if (index)
                *index = int(i);
            return user;
        }
    }
    if (index)
        *index = -1;
    return 0;
}

int CIcalDirectory::addProject(const QString &name, int parent)
{
    CQuery &insert = m_queries("INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES (?, 0, ?)");
    insert.bind(1, name);
    insert.bind(2, parent);
    if (!insert.exec())
        return 0;
    const int id = int(insert.lastInsertId());
    m_projects.insert(id, {name, parent, 0});
    // projectPath() reads m_projects, so the project has to be in there before its path is taken.
    m_projectByPath.insert(projectPath(id), id);
    return id;
}

int CIcalDirectory::projectUnder(int parent, const QString &name)
{
    // Escaped so that a backslash in name doesn't open another level.
    const QString escaped = QString(name).replace(u"\\"_s, u"\\\\"_s);
    return projectForPath(parent ? projectPath(parent) + u'\\' + escaped : escaped);
}

// A parent that can't be accepted leaves the project where it is, but the new name is still
// stored.
bool CIcalDirectory::moveProject(int id, const QString &name, int parent)
{
    // Moving a project below itself would close a loop: with B under A, moving A under B meets A
    // on the way up from B, and A keeps its present parent.
    for (int above = parent, depth = 0; above && depth < deepestProject; above = parentOf(above), ++depth)
        if (above == id)
            parent = parentOf(id);
    // Tasks are numbered by their top project: a move out of it would
    // leave theirs behind.
    if ((parent ? topProjectOf(parent) : id) != topProjectOf(id))
        parent = parentOf(id);
    CQuery &update = m_queries("UPDATE tProjet SET Nom = ?, UpProjet = ? WHERE ID = ?");
    update.bind(1, name);
    update.bind(2, parent);
    update.bind(3, id);
    if (!update.exec())
        return false;
    // The paths of the project and of every project below it change.
    auto project = m_projects.find(id);
    if (project != m_projects.end()) {
        project->name = name;
        project->parent = parent;
    }
    m_projectByPath.clear();
    for (auto it = m_projects.cbegin(); it != m_projects.cend(); ++it)
        m_projectByPath.insert(projectPath(it.key()), it.key());
    return true;
}

// Goes down the path level by level and adds what is missing: with only Work known, Work\Site adds
// Site under it. Levels added before a failure stay in the tables, though 0 is returned.
int CIcalDirectory::projectForPath(const QString &path)
{
    const auto existing = m_projectByPath.constFind(path);
    if (existing != m_projectByPath.cend())
        return *existing;
    int parent = 0;
    QString walked;
    const QStringList names = splitPath(path);
    for (const QString &name : names) {
        const QString escaped = QString(name).replace(u"\\"_s, u"\\\\"_s);
        walked = parent ? walked + u'\\' + escaped : escaped;
        const auto found = m_projectByPath.constFind(walked);
        parent = found != m_projectByPath.cend() ? *found : addProject(name, parent);
        if (!parent)
            return 0;
    }
    return parent;
}

// Finds the user whatever the case of nickname. The name counts only for a new user, and the
// nickname fills in when it is empty.
int CIcalDirectory::userFor(const QString &nickname, const QString &name)
{
    const auto existing = m_userByNickname.constFind(nickname.toLower());
    if (existing != m_userByNickname.cend())
        return *existing;
    CQuery &insert = m_queries("INSERT INTO tCollaborateur (Nom, Initiales) VALUES (?, ?)");
    insert.bind(1, name.isEmpty() ? nickname : name);
    insert.bind(2, nickname);
    if (!insert.exec())
        return 0;
    const int id = int(insert.lastInsertId());
    m_users.insert(id, {name.isEmpty() ? nickname : name, nickname, QString()});
    m_userByNickname.insert(nickname.toLower(), id);
    if (!m_firstUser)
        m_firstUser = id;
    return id;
}

int CIcalDirectory::defaultUser(const QString &nickname)
{
    if (!nickname.isEmpty())
        return userFor(nickname);
    if (m_firstUser)
        return m_firstUser;
    QString login = qEnvironmentVariable("USER");
    if (login.isEmpty())
        login = u"Me"_s;
    // The user added here becomes m_firstUser, so the next call without a nickname returns the
    // same one.
    return userFor(login);
}

// Keeps the wanted number if it is positive and free, else takes the one after the highest count.
// With a count of 7 and 5 free, wanting 5 gives 5, wanting a taken 7 gives 8, and wanting 12 gives
// 12 and raises the count to 12. 0 means no number could be given.
int CIcalDirectory::numberTask(int topProject, int wanted, int exceptTaskId)
{
    Q_UNUSED(exceptTaskId);
    auto project = m_projects.find(topProject);
    if (project == m_projects.end())
        return 0;
    // The numbers given under a top project, read once: an import numbers
    // many tasks under the same few.
    auto numbers = m_numbers.find(topProject);
    if (numbers == m_numbers.end()) {
        QSet<int> taken;
        CQuery &read = m_queries("SELECT Numero FROM tTache WHERE UpProjet = ?");
        read.bind(1, topProject);
        while (read.next())
            taken.insert(int(read.integer(0)));
        if (read.failed())
            return 0;
        numbers = m_numbers.insert(topProject, taken);
    }
    const int number = wanted > 0 && !numbers->contains(wanted) ? wanted : project->maxTasks + 1;
    if (number > project->maxTasks) {
        project->maxTasks = number;
        m_raised.insert(topProject);
        // While deferred, the project just waits in m_raised, so many tasks cost one update per
        // top project.
        if (!m_deferCounts && !writeTaskCounts())
            return 0;
    }
    numbers->insert(number);
    return number;
}

bool CIcalDirectory::writeTaskCounts()
{
    for (int id : std::as_const(m_raised)) {
        CQuery &raise = m_queries("UPDATE tProjet SET MaxTaches = ? WHERE ID = ?"_ba);
        raise.bind(1, m_projects.value(id).maxTasks);
        raise.bind(2, id);
        if (!raise.exec())
            return false;
    }
    // Cleared only once all are written. After a failure the whole set is written again next time,
    // which does no harm as each update sets the full count.
    m_raised.clear();
    return true;
}
