/*
 * Links query columns to text columns, so that SetRow() can refill the band for each record before
 * it is measured or printed.
 */
#include "print/creportsection.h"

#include "store/cgenrecordset.h"

int CReportSection::AddField(int position, int line, int size, const QColor &colour, int left, int right)
{
    if (position < 0 || position >= MaxFields)
        return 0;
    const int id = AddColumn(Text, line, size, colour, left, right);
    // Binding a position again redirects it: SetRow() then fills only the newer column.
    if (id)
        m_fieldColumns[position] = id;
    return id;
}

void CReportSection::SetRow(const CGenRecordSet *recordset)
{
    for (int position = 0; position < MaxFields; ++position) {
        if (const int id = m_fieldColumns[position])
            SetText(id, recordset ? recordset->GetField(position) : QString());
    }
}
