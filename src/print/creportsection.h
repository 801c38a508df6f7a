#pragma once

#include "print/creportband.h"

#include <array>

class CGenRecordSet;

/// A band whose text columns can be bound to columns of the query: each
/// record printed fills them with its values.
class CReportSection : public CReportBand
{
public:
    /// Query columns from 0 up to this (excluded) can be bound.
    static constexpr int MaxFields = 50;

    using CReportBand::CReportBand;

    /// Adds a text column bound to query column position and returns its
    /// id; 0 and nothing bound for a position outside 0..MaxFields-1.
    int AddField(int position, int line, int size, const QColor &colour, int left, int right);
    /// Sets the text of each bound column to the record's value (empty
    /// when the recordset has no current record).
    void SetRow(const CGenRecordSet *recordset);

private:
    std::array<int, MaxFields> m_fieldColumns{}; // column id by query position, 0 = none
};
