#pragma once

#include "crecordshape.h"
#include "crowbuffer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class CGenDatabase;

/// The result of one statement, every column read and written as text by its
/// position in the select list.
///
/// The rows are read in full when the recordset is opened, so that no read
/// lock is held on the data file while a caller walks the rows: another
/// program can write the file in between. A recordset opened on a SELECT of a
/// single table can edit its current row (CGenDatabase::Edit / Update).
class CGenRecordSet
{
public:
    ~CGenRecordSet();

    CGenRecordSet(const CGenRecordSet &) = delete;
    CGenRecordSet &operator=(const CGenRecordSet &) = delete;

    /// The column's value as text; empty for a position outside the columns,
    /// a NULL value or when there is no current row.
    QString GetField(int position) const;
    /// Sets the value of the current (new or edited) row; ignored for a
    /// position outside the columns.
    void SetField(int position, const QString &value);
    void SetFieldInt(int position, int value);

    /// The column's value converted like the layer converts numbers: the
    /// leading decimal digits with an optional sign, 0 when there are none.
    int GetFieldInt(int position) const;
    /// The value of the current row as read from the file, as UTF-8 bytes
    /// that stay valid while the recordset lives: for writing many rows out
    /// without making a QString of each value. Null for NULL, for a position
    /// outside the columns and for a row being edited or added.
    QByteArrayView GetFieldUtf8(int position) const;

    int columnCount() const { return m_shape ? int(m_shape->columns.size()) : 0; }
    QString columnName(int position) const;
    int rowCount() const { return m_rows.rowCount(); }
    /// Index of the current row: -1 before the first, rowCount() after the last.
    int currentRow() const { return m_current; }

    /// Leading decimal digits of text (optional sign first); 0 when none.
    static int toInt(const QString &text);

private:
    friend class CGenDatabase;

    enum class Mode { Browse, Edit, AddNew };

    CGenRecordSet() = default;
    void loadCurrentValues();

    std::shared_ptr<const CRecordShape> m_shape;
    CRowBuffer m_rows;
    std::vector<qint64> m_rowIds;
    int m_current = -1;
    bool m_firstPending = true;
    Mode m_mode = Mode::Browse;
    QList<QString> m_values; // the row being edited or added
    QList<bool> m_valueSet;
};
