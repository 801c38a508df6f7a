#pragma once

#include <QList>
#include <QString>

class CGenDatabase;

/// The journal of task writes (tTacheChange), filled by the data file's
/// triggers whichever program writes: a list reads again only the tasks
/// written since its last read.
class CTaskChanges
{
public:
    /// The mark of the latest write: 0 for none, -1 when the file has no
    /// journal or it cannot be read.
    static qint64 lastMark(CGenDatabase &db);

    /// The tasks written after mark, each once, in ids. False when they
    /// cannot be told apart: the file has no journal, the entries after mark
    /// were removed, a write may have changed every task (a project's or a
    /// user's row), or more than mostTasks tasks were written.
    static bool writtenSince(CGenDatabase &db, qint64 mark, int mostTasks, QList<int> &ids);

    /// The condition "tTache.[ID] IN (...)" of tasks ids, for a list's query.
    static QString idCondition(const QList<int> &ids);

    /// Removes all but the latest keep entries; true when done or when the
    /// file has no journal.
    static bool prune(CGenDatabase &db, int keep = 10000);
};
