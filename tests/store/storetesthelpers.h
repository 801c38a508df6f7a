#pragma once

#include "qstringprinter.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <memory>
#include <ostream>

// Dates in test failures (texts and lists: qstringprinter.h).
inline void PrintTo(const QDateTime &moment, std::ostream *os)
{
    *os << moment.toString(Qt::ISODate).toStdString();
}

inline void PrintTo(const QDate &day, std::ostream *os)
{
    *os << day.toString(Qt::ISODate).toStdString();
}

/// The whole content of a file, empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Every row of sql, the values of a row joined by "|"; one row telling the
/// failure when sql cannot be run.
inline QStringList rowsOf(CGenDatabase &db, const QString &sql)
{
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenRecordset(rs, sql))
        return {QStringLiteral("<failed: ") + db.error()->message() + u'>'};
    QStringList rows;
    while (db.Next(rs.get())) {
        QStringList values;
        for (int i = 0; i < rs->columnCount(); ++i)
            values.append(rs->GetField(i));
        rows.append(values.join(u'|'));
    }
    return rows;
}

/// A second, plain connection to a data file: another program using it.
class OtherProgram
{
public:
    explicit OtherProgram(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~OtherProgram() { sqlite3_close_v2(m_db); }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    /// Runs sql; true on success.
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3 *m_db = nullptr;
};
