/*
 * Turns style text into a pen width, raising negative numbers to 0.
 */
#include "print/creportpenitem.h"

#include "store/cgenrecordset.h"

void CReportPenItem::SetStyle(const QString &style)
{
    m_pen = QPen(m_colour, qMax(0, CGenRecordSet::toInt(style.trimmed())), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}
