/*
 * Stores result rows as UTF-8 text packed into large blocks. A row is a header of cells, each with
 * an offset and a length, followed by the bytes; beginRow, one append per column and endRow must
 * come in that order. Blocks are added but not moved or freed while the buffer lives, so the row
 * pointers in m_rows stay valid.
 */
#include "crowbuffer.h"

#include <charconv>
#include <cstring>

namespace {

constexpr qsizetype blockSize = 1 << 20;

// Kept apart from the pool because a plain bool has no destructor and can still be read after the
// pool is destroyed.
thread_local bool poolGone = false;

/// Blocks of results that are gone, kept for the next ones: lists are read
/// again every few seconds, and fresh memory from the system costs a page
/// fault for every 4 KiB. Connections, and so row buffers, stay on one thread.
class BlockPool
{
public:
    ~BlockPool() { poolGone = true; }

    std::unique_ptr<char[]> take()
    {
        if (m_free.empty())
            return std::make_unique_for_overwrite<char[]>(std::size_t(blockSize));
        std::unique_ptr<char[]> block = std::move(m_free.back());
        m_free.pop_back();
        return block;
    }
    void give(std::unique_ptr<char[]> block)
    {
        if (m_free.size() < kept)
            m_free.push_back(std::move(block));
    }

private:
    static constexpr std::size_t kept = 32;
    std::vector<std::unique_ptr<char[]>> m_free;
};

/// The thread's pool; null once the thread is ending and the pool is gone,
/// for row buffers that outlive it.
BlockPool *pool()
{
    if (poolGone)
        return nullptr;
    thread_local BlockPool blocks;
    return &blocks;
}

// Rounds up to a multiple of 8, so that a row's cells start aligned: 13 becomes 16, and 16 stays
// 16.
qsizetype aligned(qsizetype offset)
{
    return (offset + 7) & ~qsizetype(7);
}

} // namespace

CRowBuffer::~CRowBuffer()
{
    BlockPool *blocks = pool();
    for (std::size_t i = 0; blocks && i < m_blocks.size(); ++i) {
        if (m_blockSizes[i] == blockSize)
            blocks->give(std::move(m_blocks[i]));
    }
}

void CRowBuffer::reserve(qsizetype size)
{
    if (m_used + size <= m_capacity)
        return;
    // The row begun so far moves to the start of a new block.
    const qsizetype rowSoFar = m_used - m_rowStart;
    const qsizetype needed = aligned(rowSoFar + size);
    // A larger row gets a block of twice its need, leaving room to grow: 1,500,000 bytes give
    // 3,000,000. Such blocks do not go back to the pool, which holds one size only.
    const qsizetype capacity = needed <= blockSize ? blockSize : needed * 2;
    BlockPool *blocks = capacity == blockSize ? pool() : nullptr;
    std::unique_ptr<char[]> block =
        blocks ? blocks->take() : std::make_unique_for_overwrite<char[]>(std::size_t(capacity));
    if (rowSoFar > 0)
        std::memcpy(block.get(), m_block + m_rowStart, std::size_t(rowSoFar));
    m_block = block.get();
    m_blocks.push_back(std::move(block));
    m_blockSizes.push_back(capacity);
    m_capacity = capacity;
    m_rowStart = 0;
    m_used = rowSoFar;
}

void CRowBuffer::beginRow()
{
    m_used = aligned(m_used);
    m_rowStart = m_used;
    reserve(headerSize());
    m_used += headerSize();
    m_filled = 0;
}

void CRowBuffer::append(const char *bytes, qsizetype length)
{
    // Length -1 marks NULL and 0 an empty text. utf8() keeps the two apart, while text() returns a
    // null QString for both.
    if (!bytes) {
        cellsOf(m_block + m_rowStart)[m_filled++] = {0, -1};
        return;
    }
    reserve(length);
    const qsizetype offset = m_used - m_rowStart - headerSize();
    std::memcpy(m_block + m_used, bytes, std::size_t(length));
    m_used += length;
    // The cell is located only after reserve, which may have moved the row. Offsets count from the
    // end of the header, so they stay right after such a move.
    cellsOf(m_block + m_rowStart)[m_filled++] = {quint32(offset), qint32(length)};
}

void CRowBuffer::appendInteger(qint64 value)
{
    constexpr qsizetype longest = 20; // -9223372036854775808
    reserve(longest);
    const qsizetype offset = m_used - m_rowStart - headerSize();
    char *const start = m_block + m_used;
    const std::to_chars_result end = std::to_chars(start, start + longest, value);
    const auto length = qsizetype(end.ptr - start);
    m_used += length;
    cellsOf(m_block + m_rowStart)[m_filled++] = {quint32(offset), qint32(length)};
}

void CRowBuffer::endRow()
{
    m_rows.push_back(m_block + m_rowStart);
}

QString CRowBuffer::text(int row, int column) const
{
    const char *start = m_rows[std::size_t(row)];
    const Cell &cell = cellsOf(start)[column];
    if (cell.length <= 0)
        return QString();
    return QString::fromUtf8(start + headerSize() + cell.offset, cell.length);
}

QByteArrayView CRowBuffer::utf8(int row, int column) const
{
    const char *start = m_rows[std::size_t(row)];
    const Cell &cell = cellsOf(start)[column];
    if (cell.length < 0)
        return QByteArrayView();
    return QByteArrayView(start + headerSize() + cell.offset, cell.length);
}

// Writes a new row at the end and points the old index to it; the old bytes stay until the buffer
// goes. Null or missing values become empty texts, not NULL, as constData() is never null.
void CRowBuffer::replaceRow(int row, const QList<QString> &values)
{
    beginRow();
    for (int i = 0; i < m_columns; ++i) {
        const QByteArray bytes = values.value(i).toUtf8();
        append(bytes.constData(), bytes.size());
    }
    m_rows[std::size_t(row)] = m_block + m_rowStart;
}
