#pragma once

#include "cicalattendee.h"
#include "store/cquery.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class CGenDatabase;

/// The projects and users of a data file as the iCalendar mapping names
/// them: a project by its path of names ("Home\Kitchen"), a user by
/// nickname or mail address. Read once, then kept up to date as the import adds to them.
class CIcalDirectory
{
public:
    explicit CIcalDirectory(CGenDatabase &db);

    /// Reads the projects and users again; false when they cannot be read.
    bool load();

    QString projectName(int id) const;
    bool hasProject(int id) const { return m_projects.contains(id); }
    /// The project id's parent (0 for a top project).
    int parentOf(int id) const { return m_projects.value(id).parent; }
    /// The project named name (compared without case) right under parent
    /// (0: a top project), created when missing; 0 on a failed write.
    int projectUnder(int parent, const QString &name);
    /// Renames project id and moves it under parent, unless parent is id,
    /// lies below it or under another top project (or is 0 for a project
    /// that is not a top one): then it stays where it is. False on a failed
    /// write.
    bool moveProject(int id, const QString &name, int parent);
    /// The names from the top project down to id, joined by "\"; a
    /// backslash inside a name is doubled.
    QString projectPath(int id) const;
    /// The names of a project path.
    static QStringList splitPath(const QString &path);
    /// The top project above id (id itself for a top project), 0 when
    /// the project does not exist.
    int topProjectOf(int id) const;
    QString nickname(int userId) const;
    QString userName(int userId) const;
    /// The mail address of the user, empty when it has none.
    QString mail(int userId) const;
    /// The user the first of attendees that names one stands for, by its
    /// mail address or else by its nickname (both compared without case);
    /// its place in attendees in *index. 0 (and -1) when none names a user.
    int userOfAttendees(const QList<CIcalAttendee> &attendees, int *index = nullptr) const;

    /// The project of path: an existing project whose path it is, else the
    /// projects missing along it are created (names split at "\"). 0 on a
    /// failed write.
    int projectForPath(const QString &path);
    /// The user of nickname, created (with name, or the nickname as name)
    /// when missing; 0 on a failed write.
    int userFor(const QString &nickname, const QString &name = QString());
    /// The user imported items without a nickname go to: the user of
    /// nickname when given, the first user of the file, or a new user named
    /// after the login. 0 on a failed write.
    int defaultUser(const QString &nickname);

    /// Numbers a task under topProject: wanted when no other task under it
    /// has that number (the top project's MaxTaches rises to it), else
    /// MaxTaches + 1. The task exceptTaskId, if any, is not under it yet.
    /// 0 on a failed write.
    int numberTask(int topProject, int wanted, int exceptTaskId);
    /// While set, numberTask keeps the raised MaxTaches in memory until
    /// writeTaskCounts(): an import numbers many tasks under each project.
    void setDeferTaskCounts(bool defer) { m_deferCounts = defer; }
    /// Writes the MaxTaches that numberTask raised; false on a failed write.
    bool writeTaskCounts();

    /// Ends what the kept statements read (see CQueryCache).
    void resetStatements() { m_queries.resetAll(); }

private:
    struct Project {
        QString name;
        int parent = 0;
        int maxTasks = 0;
    };
    struct User {
        QString name;
        QString nickname;
        QString mail;
    };
    int addProject(const QString &name, int parent);

    CGenDatabase &m_db;
    CQueryCache m_queries;
    QHash<int, Project> m_projects;
    QHash<int, QSet<int>> m_numbers; // the task numbers under a top project
    QHash<QString, int> m_projectByPath;
    QHash<int, User> m_users;
    QHash<QString, int> m_userByNickname; // lower-cased: nicknames compare without case
    QHash<QString, int> m_userByMail;     // lower-cased, as addresses compare
    int m_firstUser = 0;
    QSet<int> m_raised; // top projects whose MaxTaches is not written yet
    bool m_deferCounts = false;
};
