#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdio>
#include <optional>

/// Writes the records of a list in one of the formats of the command line:
///  - text: one line per record, the values in aligned columns, "-" for none;
///  - csv: a header line of the field names, then one line per record
///    (RFC 4180 quoting, empty for none);
///  - json: an array of objects, the fields in the order they were added,
///    null for none.
/// Every record of one list has the same fields in the same order. Values
/// are UTF-8.
class CListOutput
{
public:
    enum class Format { Text, Csv, Json };

    /// The format named name ("text", "csv", "json"), none for another name.
    static std::optional<Format> formatNamed(QByteArrayView name);

    CListOutput(Format format, std::FILE *out);

    void beginRecord();
    /// A text value; a null view writes none. inText: whether the text
    /// format shows the field (long texts such as descriptions are left out).
    void addText(const char *name, QByteArrayView value, bool inText = true);
    void addNumber(const char *name, qint64 value);
    /// A text value only the json format writes (text and csv keep the
    /// columns they always had); a null view writes null.
    void addJsonText(const char *name, QByteArrayView value);
    void endRecord();
    /// Writes what is left; false when the output could not be written.
    bool finish();

private:
    void addJson(const char *name, QByteArrayView value, bool quoted);
    void addCsv(QByteArrayView value);
    void flushIfFull();

    Format m_format;
    std::FILE *m_out;
    QByteArray m_buffer;
    bool m_firstRecord = true;
    bool m_firstField = true;
    bool m_failed = false;
    QByteArray m_header; // csv: the names of the first record
    bool m_headerDone = false;
    // text: every record's values, laid out when the widths are known
    QList<QList<QByteArray>> m_rows;
};
