#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

/// The rows of one result, every value kept as its UTF-8 text in a few large
/// blocks: filling it copies each value once, and nothing that was stored
/// moves when more rows come.
class CRowBuffer
{
public:
    CRowBuffer() = default;
    ~CRowBuffer();

    CRowBuffer(const CRowBuffer &) = delete;
    CRowBuffer &operator=(const CRowBuffer &) = delete;

    void setColumnCount(int columns) { m_columns = columns; }
    int columnCount() const { return m_columns; }
    int rowCount() const { return int(m_rows.size()); }

    /// Starts a row; append exactly columnCount() values, then endRow().
    void beginRow();
    /// One value of the row begun last; null bytes store NULL.
    void append(const char *bytes, qsizetype length);
    /// One integer value, as its decimal text.
    void appendInteger(qint64 value);
    void endRow();

    /// The value as text; NULL reads as an empty text.
    QString text(int row, int column) const;
    /// The value's UTF-8 bytes, valid while the buffer lives; null for NULL.
    QByteArrayView utf8(int row, int column) const;
    /// Gives row new values (one per column); its old values stay unused.
    void replaceRow(int row, const QList<QString> &values);

private:
    /// Where a value lies: from the start of its row's values.
    struct Cell {
        quint32 offset;
        qint32 length; // -1 for NULL
    };

    /// Makes room for size more bytes of the row being built.
    void reserve(qsizetype size);
    Cell *cellsOf(const char *row) const { return reinterpret_cast<Cell *>(const_cast<char *>(row)); }
    qsizetype headerSize() const { return qsizetype(m_columns) * qsizetype(sizeof(Cell)); }

    int m_columns = 0;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<qsizetype> m_blockSizes;
    char *m_block = nullptr; // the block being filled
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
    qsizetype m_rowStart = 0; // the row being built, in m_block
    int m_filled = 0;         // values appended to it
    std::vector<const char *> m_rows;
};
