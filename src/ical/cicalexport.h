#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class CGenDatabase;

/// Writes the items of a data file into an iCalendar file: the tasks,
/// events and periodic rules (and, on request, the log), or the items of
/// one list. Items that have no UID yet get one, stored in the data file,
/// so that the next export names them the same.
class CIcalExport
{
public:
    /// What to export: everything, or the rows listed.
    struct Selection {
        bool everything = true;
        bool withLog = false; // with everything: the log rows too
        QList<int> tasks;
        QList<int> events;
        QList<int> periodic;
        QList<int> logTasks;

        int listed() const { return int(tasks.size() + events.size() + periodic.size() + logTasks.size()); }
    };

    enum class Result { Written, NothingToExport, Cancelled, Failed };

    /// db is not owned and must stay open while the export runs.
    explicit CIcalExport(CGenDatabase &db);

    /// Called now and then with the items done and the items in all;
    /// returning false cancels the export, which then writes nothing.
    void setProgress(std::function<bool(int done, int total)> progress) { m_progress = std::move(progress); }

    /// Writes the selection into the file at path, replaced whole: a failed
    /// or cancelled export leaves what was there.
    Result write(const QString &path, const Selection &selection);
    /// The selection as iCalendar text, for callers that send it elsewhere.
    Result text(const Selection &selection, QByteArray *out);

    /// Items written by the last run.
    int written() const { return m_written; }
    /// Why the last run failed, for the user.
    QString errorText() const { return m_errorText; }

private:
    /// Composes the selection in one transaction, handing each piece of
    /// text to sink; the UIDs given out are stored only when all went well.
    Result run(const Selection &selection, const std::function<bool(const QByteArray &)> &sink);
    int countOf(const Selection &selection);

    CGenDatabase &m_db;
    std::function<bool(int, int)> m_progress;
    int m_written = 0;
    QString m_errorText;
};
