#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

/// What a statement's rows look like: its columns and, when its rows are
/// rows of one table, that table. Worked out once per statement text and
/// shared by every recordset opened on it.
struct CRecordShape {
    struct Column {
        QString name;
        QByteArray originName; // the table's column it reads, empty for an expression
        bool numeric = false;  // declared as a number: an empty text stores no value
    };

    std::vector<Column> columns;
    QByteArray table;    // the one table the rows belong to, empty when not editable
    int firstColumn = 0; // 1 when the statement reads the rowid first
};
