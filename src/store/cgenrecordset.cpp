#include "cgenrecordset.h"

#include <cstring>
#include <limits>

CGenRecordSet::~CGenRecordSet() = default;

QByteArray CGenRecordSet::cell(int row, int position, bool *isNull) const
{
    qsizetype offset = m_rowStarts[row];
    const char *data = m_data.constData();
    for (int i = 0;; ++i) {
        qint32 length;
        std::memcpy(&length, data + offset, sizeof length);
        offset += sizeof length;
        if (i == position) {
            if (isNull)
                *isNull = length < 0;
            return length < 0 ? QByteArray() : QByteArray::fromRawData(data + offset, length);
        }
        if (length > 0)
            offset += length;
    }
}

QString CGenRecordSet::GetField(int position) const
{
    if (position < 0 || position >= columnCount())
        return QString();
    if (m_mode != Mode::Browse)
        return m_values.value(position);
    if (m_current < 0 || m_current >= rowCount())
        return QString();
    return QString::fromUtf8(cell(m_current, position));
}

int CGenRecordSet::GetFieldInt(int position) const
{
    return toInt(GetField(position));
}

void CGenRecordSet::SetField(int position, const QString &value)
{
    if (position < 0 || position >= columnCount() || m_mode == Mode::Browse)
        return;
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
    return m_columns[position].name;
}

void CGenRecordSet::loadCurrentValues()
{
    m_values.clear();
    m_valueSet.fill(false, columnCount());
    const bool onRow = m_current >= 0 && m_current < rowCount();
    for (int i = 0; i < columnCount(); ++i)
        m_values.append(onRow ? QString::fromUtf8(cell(m_current, i)) : QString());
}

int CGenRecordSet::toInt(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return int(negative ? -value : value);
}

void CGenRecordSet::appendCell(const char *bytes, qint32 length)
{
    m_data.append(reinterpret_cast<const char *>(&length), sizeof length);
    if (length > 0)
        m_data.append(bytes, length);
}

void CGenRecordSet::storeEditedValues()
{
    if (m_current < 0 || m_current >= rowCount())
        return;
    m_rowStarts[m_current] = m_data.size();
    for (const QString &value : std::as_const(m_values)) {
        const QByteArray bytes = value.toUtf8();
        appendCell(bytes.constData(), qint32(bytes.size()));
    }
}
