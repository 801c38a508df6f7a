/*
 * Reads and writes the columns of one result's current row by position. While browsing, values
 * come from the buffered rows; while a row is edited or added, they come from m_values, which
 * loadCurrentValues fills. A position outside the columns, or no current row when browsing, reads
 * as a null value.
 */
#include "cgenrecordset.h"

#include "core/leadingint.h"

CGenRecordSet::~CGenRecordSet() = default;

QString CGenRecordSet::GetField(int position) const
{
    if (position < 0 || position >= columnCount())
        return QString();
    if (m_mode != Mode::Browse)
        return m_values.value(position);
    if (m_current < 0 || m_current >= rowCount())
        return QString();
    return m_rows.text(m_current, position);
}

QByteArrayView CGenRecordSet::GetFieldUtf8(int position) const
{
    if (position < 0 || position >= columnCount() || m_mode != Mode::Browse || m_current < 0 || m_current >= rowCount())
        return QByteArrayView();
    return m_rows.utf8(m_current, position);
}

int CGenRecordSet::GetFieldInt(int position) const
{
    // A stored number is read from its bytes: no text is made for it. Text
    // that starts otherwise (spaces of any kind) goes the way of toInt.
    const QByteArrayView bytes = GetFieldUtf8(position);
    // An empty value takes the blank, fails the digit test and falls to toInt. So does a row being
    // edited or added, because GetFieldUtf8 gives nothing outside Browse.
    const char first = bytes.isEmpty() ? ' ' : bytes.front();
    if ((first >= '0' && first <= '9') || first == '-' || first == '+')
        return leadingSignedDigits(0, bytes.size(), [&bytes](qsizetype i) { return char16_t(uchar(bytes[i])); });
    return toInt(GetField(position));
}

void CGenRecordSet::SetField(int position, const QString &value)
{
    if (position < 0 || position >= columnCount() || m_mode == Mode::Browse)
        return;
    // Both lists must already have one entry per column, as loadCurrentValues leaves them, because
    // indexing does not grow them.
    m_values[position] = value;
    m_valueSet[position] = true;
}

void CGenRecordSet::SetFieldInt(int position, int value)
{
    SetField(position, QString::number(value));
}

QString CGenRecordSet::columnName(int position) const
{
    if (position < 0 || position >= columnCount())
        return QString();
    return m_shape->columns[std::size_t(position)].name;
}

void CGenRecordSet::loadCurrentValues()
{
    m_values.clear();
    m_valueSet.fill(false, columnCount());
    // Off any row each column still gets a null string, so the list keeps its full length.
    const bool onRow = m_current >= 0 && m_current < rowCount();
    for (int i = 0; i < columnCount(); ++i)
        m_values.append(onRow ? m_rows.text(m_current, i) : QString());
}

int CGenRecordSet::toInt(const QString &text)
{
    return leadingInt(text);
}
