#pragma once

/// The values of a list row before it is edited in place, so that a row
/// whose new values could not be stored (the file locked by another
/// program, a full disk) shows and keeps the stored ones again.
template <class Row>
class CRowSnapshot
{
public:
    explicit CRowSnapshot(const Row &row) { m_saved.CopyFrom(row); }

    /// Puts the saved values back into row.
    void restore(Row &row) const { row.CopyFrom(m_saved); }

private:
    Row m_saved;
};
