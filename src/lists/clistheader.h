#pragma once

#include <QList>
#include <QString>

/// The header above a list: the list modes tell it their filter so that it
/// shows the counts, the project line or the next event that go with it.
class CListHeader
{
public:
    virtual ~CListHeader() = default;

    /// Shows the header of kind (a ListHeaderKind, as the mode's row in the
    /// table of list modes gives it) for a mode's filter text; false when it
    /// could not be read.
    virtual bool UpdateHeader(int kind, const QString &text) = 0;
    /// Called by a mode just before it writes tasks taskIds and then shows
    /// the header again: counts kept may be adjusted by that write alone.
    virtual void noteTaskWrites(const QList<int> &taskIds) = 0;
};
