/*
 * Formats records as aligned text, CSV or JSON and writes them to a C stream. A caller brackets
 * each record with beginRecord and endRecord, adds its fields in between and calls finish once at
 * the end. CSV and JSON gather in a buffer that is written out as it fills, while text rows are
 * all kept until finish, because the column widths depend on every row. Write errors are
 * remembered and reported by finish.
 */
#include "clistoutput.h"

#include <QString>

#include <algorithm>

namespace {

// The output is written out whenever this much has been gathered.
constexpr qsizetype flushSize = 1 << 16;

// Runs of plain bytes are copied whole, and only quotes, backslashes and control characters are
// replaced. Bytes from 0x80 up count as plain, so UTF-8 text passes through unchanged.
void appendJsonString(QByteArray &out, QByteArrayView value)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(value.sliced(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xf]);
        }
    }
    out.append(value.sliced(plainFrom));
    out.append('"');
}

// Text columns count characters, not bytes.
qsizetype displayWidth(const QByteArray &utf8)
{
    // UTF-8 continuation bytes have 10 as their top bits and are not counted, so é, stored as C3
    // A9, counts as one.
    return std::count_if(utf8.cbegin(), utf8.cend(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; });
}

} // namespace

std::optional<CListOutput::Format> CListOutput::formatNamed(QByteArrayView name)
{
    if (name == "text")
        return Format::Text;
    if (name == "csv")
        return Format::Csv;
    if (name == "json")
        return Format::Json;
    return std::nullopt;
}

CListOutput::CListOutput(Format format, std::FILE *out)
    : m_format(format)
    , m_out(out)
{
    // The size is checked only after a record, so there is some room above the limit for the
    // record that crosses it.
    m_buffer.reserve(flushSize + 4096);
    if (m_format == Format::Json)
        m_buffer.append('[');
}

void CListOutput::beginRecord()
{
    m_firstField = true;
    switch (m_format) {
    case Format::Json:
        m_buffer.append(m_firstRecord ? "\n{" : ",\n{");
        break;
    case Format::Text:
        m_rows.append(QList<QByteArray>());
        break;
    case Format::Csv:
        break;
    }
    m_firstRecord = false;
}

void CListOutput::addText(const char *name, QByteArrayView value, bool inText)
{
    switch (m_format) {
    case Format::Json:
        addJson(name, value, true);
        break;
    case Format::Csv:
        // The names of the first record make up the header; later records must add the same fields
        // in the same order.
        if (!m_headerDone) {
            if (!m_header.isEmpty())
                m_header.append(',');
            m_header.append(name);
        }
        addCsv(value);
        break;
    case Format::Text:
        if (inText) {
            // One record, one line.
            QByteArray text = value.isEmpty() ? QByteArray("-") : value.toByteArray();
            m_rows.last().append(text.replace('\r', ' ').replace('\n', ' '));
        }
        break;
    }
    // Cleared only after the field is written, since addJson and addCsv read it to decide on the
    // comma.
    m_firstField = false;
}

void CListOutput::addNumber(const char *name, qint64 value)
{
    const QByteArray digits = QByteArray::number(value);
    if (m_format == Format::Json) {
        addJson(name, digits, false);
        m_firstField = false;
    } else {
        // Outside JSON a number is plain text, and addText also takes care of the header and the
        // text column.
        addText(name, digits);
    }
}

void CListOutput::addJsonText(const char *name, QByteArrayView value)
{
    if (m_format != Format::Json)
        return;
    addJson(name, value, true);
    m_firstField = false;
}

void CListOutput::addJson(const char *name, QByteArrayView value, bool quoted)
{
    if (!m_firstField)
        m_buffer.append(',');
    m_buffer.append('"');
    m_buffer.append(name);
    m_buffer.append("\":");
    // Null is tested before quoting, so a missing text is written as null and not as a quoted
    // string.
    if (value.isNull())
        m_buffer.append("null");
    else if (quoted)
        appendJsonString(m_buffer, value);
    else
        m_buffer.append(value);
}

void CListOutput::addCsv(QByteArrayView value)
{
    if (!m_firstField)
        m_buffer.append(',');
    // A value is quoted only if it holds a quote, comma or line break, and quotes inside are
    // doubled: 5" pipe becomes "5"" pipe".
    const bool quoted = value.contains('"') || value.contains(',') || value.contains('\n') || value.contains('\r');
    if (!quoted) {
        m_buffer.append(value);
        return;
    }
    m_buffer.append('"');
    for (const char c : value) {
        if (c == '"')
            m_buffer.append('"');
        m_buffer.append(c);
    }
    m_buffer.append('"');
}

void CListOutput::endRecord()
{
    switch (m_format) {
    case Format::Json:
        m_buffer.append('}');
        break;
    case Format::Csv:
        if (!m_headerDone) {
            // The header can go in front because nothing is written out before the first record
            // ends. Without records there is no header either.
            m_buffer.prepend(m_header + "\r\n");
            m_headerDone = true;
        }
        m_buffer.append("\r\n");
        break;
    case Format::Text:
        return;
    }
    flushIfFull();
}

void CListOutput::flushIfFull()
{
    if (m_buffer.size() < flushSize)
        return;
    // The buffer is emptied even when the write fails, so memory stays bounded; m_failed keeps the
    // fault for finish.
    if (std::fwrite(m_buffer.constData(), 1, std::size_t(m_buffer.size()), m_out) != std::size_t(m_buffer.size()))
        m_failed = true;
    m_buffer.clear();
}

bool CListOutput::finish()
{
    if (m_format == Format::Json) {
        // Without records this closes the bracket directly, giving [] as a valid empty array.
        m_buffer.append(m_firstRecord ? "]\n" : "\n]\n");
    } else if (m_format == Format::Text) {
        QList<qsizetype> widths;
        for (const QList<QByteArray> &row : std::as_const(m_rows)) {
            widths.resize(std::max(widths.size(), row.size()));
            for (qsizetype i = 0; i < row.size(); ++i)
                widths[i] = std::max(widths[i], displayWidth(row[i]));
        }
        for (const QList<QByteArray> &row : std::as_const(m_rows)) {
            for (qsizetype i = 0; i < row.size(); ++i) {
                m_buffer.append(row[i]);
                // Cells are padded to the widest of their column plus two spaces: with a width of
                // 4, ab gets four spaces and abcd two. The last cell gets none, so lines have no
                // padding at the end.
                if (i + 1 < row.size())
                    m_buffer.append(QByteArray(widths[i] - displayWidth(row[i]) + 2, ' '));
            }
            m_buffer.append('\n');
            flushIfFull();
        }
    }
    if (std::fwrite(m_buffer.constData(), 1, std::size_t(m_buffer.size()), m_out) != std::size_t(m_buffer.size()))
        m_failed = true;
    m_buffer.clear();
    // The stream has a buffer of its own, so a full disk or closed pipe may show only at the
    // flush.
    if (std::fflush(m_out) != 0)
        m_failed = true;
    return !m_failed;
}
