#pragma once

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
};
