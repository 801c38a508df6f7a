#pragma once

#include "quickentry/quickentrydraft.h"
#include "store/cprojectpaths.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class CGenDatabase;

/// Reads one typed line ("Fix tap fri #Home/Kitchen !1 remind 7:30") into a
/// draft task, event or periodic item, against the projects and users of a
/// data file. Words that are no part of the grammar stay in the item's
/// text; a quoted word or group of words is always text. A line that is
/// wrong or could be read two ways is refused with its reason.
class CQuickEntryParser
{
public:
    /// Reads the projects and users of db; false when they cannot be read.
    bool load(CGenDatabase &db);

    /// The project a task goes to when the line names none (0: the first
    /// top project).
    void setDefaultProject(int projectId) { m_defaultProject = projectId; }
    /// The user an item is given when the line names none (empty: the
    /// first user).
    void setDefaultUser(const QString &nickname) { m_defaultUser = nickname; }

    /// Reads line as typed at the moment now.
    QuickEntryParse parse(const QString &line, const QDateTime &now) const;

    /// The one-line description of a draft: "Task in Home/Kitchen, due Fri
    /// 8 Jan, priority ++, alarm 07:30"; the user is named when namedUser.
    static QString summary(const QuickEntryDraft &draft, const QDate &today, bool namedUser);

    /// The longest text of a task, an event or a periodic item.
    static constexpr int mostTextLength = 50;

private:
    CProjectPaths m_paths;
    QStringList m_nicknames;
    int m_defaultProject = 0;
    QString m_defaultUser;
};
