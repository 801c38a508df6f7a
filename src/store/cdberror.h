#pragma once

#include <QString>

/// What failed in the database access layer (CDbError::code()).
enum class DbErrorCode : int {
    None = 0,
    Open = 1,            // opening a data file
    AddRow = 3,          // starting a new row
    StoreRow = 4,        // storing a new or edited row, a transaction
    Edit = 5,            // editing a row
    EditFoundNoRow = 6,  // no row to edit meets the condition
    NotOpen = 7,         // no data file is open
    Statement = 8,       // preparing or running a statement
    Delete = 9,          // deleting rows
    Close = 10,          // closing the data file
    CopyDefinition = 11, // copying a table or index definition
};

/// The last failure of the database access layer: a code (0 = none) and the
/// engine's message. Failures are recorded here instead of being shown where
/// they happen; the main window reports them once, the alarm program at once.
class CDbError
{
public:
    /// Replaces what was recorded.
    void set(int code, const QString &message);
    void set(DbErrorCode code, const QString &message) { set(int(code), message); }

    /// The recorded code; copies at most size - 1 characters of the message
    /// into *message when message is given and size is positive.
    int get(QString *message = nullptr, int size = 0) const;

    int code() const { return m_code; }
    QString message() const { return m_message; }
    void clear() { set(0, QString()); }

private:
    int m_code = 0;
    QString m_message;
};
