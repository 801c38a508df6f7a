#pragma once

#include <QString>

class CGenDatabase;

/// Writes the report of one list of a data file into a PDF file without
/// showing a window: the report "&Print..." prints for that list, with the
/// options and the user filter of the settings. Nothing in the data file
/// changes but the report's work table: it is never upgraded (a file of an
/// older version is refused) and the housekeeping of opening is not run.
class CPdfExport
{
public:
    enum class Result {
        Written,
        NothingToPrint, // the list of all events holds no event: no file is written
        Failed,
    };

    /// Exports report of db, the data file at path opened for a command (see
    /// openForCommand), into pdfPath. On failure no PDF file is left behind
    /// (an earlier file of that name stays as it was).
    Result run(const QString &report, CGenDatabase &db, const QString &path, const QString &pdfPath);
    /// Why the last run failed or printed nothing, for the user.
    QString message() const { return m_message; }

private:
    Result fail(const QString &message);

    QString m_message;
};
