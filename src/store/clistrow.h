#pragma once

#include "store/cdatecalc.h"

class CGenDatabase;
class CGenRecordSet;

/// One row of a list: loaded from the current row of a recordset, compared
/// with a fresh read by the timed refresh, and saved back to its table.
class CListRow
{
public:
    virtual ~CListRow() = default;

    /// True when every shown value equals other's.
    virtual bool Equals(const CListRow &other) const = 0;
    virtual void CopyFrom(const CListRow &other) = 0;
    virtual bool LoadRow(const CGenRecordSet &rs) = 0;
    /// Writes the row to its table; sets changed when the list must be
    /// reloaded because the row moved.
    virtual bool SaveRow(CGenDatabase &db, bool &changed, bool isNew) = 0;

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

protected:
    CDateCalc m_dates;

private:
    int m_index = -1;
};
