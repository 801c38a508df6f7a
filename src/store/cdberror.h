#pragma once

#include <QString>

/// The last failure of the database access layer: a code (0 = none) and the
/// engine's message. Failures are recorded here instead of being shown where
/// they happen; the main window reports them once, the alarm program at once.
class CDbError
{
public:
    /// Replaces what was recorded.
    void set(int code, const QString &message);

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
