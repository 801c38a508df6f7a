#pragma once

#include "lists/clistmode.h"

#include <QDate>
#include <QList>
#include <QString>

/// What a list hands its report: the rows it holds for a filter, read apart
/// from the rows on screen, and the days the report's columns are headed
/// with. A list that prints implements it; the reports see the list only
/// through it.
class CReportRowSource
{
public:
    virtual ~CReportRowSource() = default;

    /// The data file the rows are read from, null while none is open.
    CGenDatabase *reportDatabase() { return reportedList().database(); }
    /// Reads, in the order the report prints them, the rows of filter with
    /// condition as the extra condition and no find text; the list on screen
    /// stays as it is (CListMode::readRows).
    virtual bool readReportRows(const QString &filter, const QString &condition, RowList &rows)
    {
        return reportedList().readRows(filter, condition, rows);
    }
    /// The days of the report's columns, in order; none for a report without
    /// day columns.
    virtual QList<QDate> reportDays() const { return {}; }

protected:
    /// The list whose rows are reported.
    virtual CListMode &reportedList() = 0;
};
