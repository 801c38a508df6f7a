#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CBackupJob;
class CPrompt;

/// One backup of a data file.
struct CBackupEntry {
    QString path;
    /// When it was taken, in local time.
    QDateTime taken;
    /// Rows of tasks, events and the log in it; -1 when it cannot be read.
    int tasks = -1;
    int events = -1;
    int logRows = -1;
};

/// The backups of one data file: copies in
/// $XDG_DATA_HOME/plenvo/backups/<file name>-<digest of its path>/, named by
/// the UTC time they were taken (2027-01-04_21-05-53Z.plv), of which the
/// newest keep ones are kept (none are taken with keep 0). The folder is the
/// user's alone, and each backup no more open than its data file. Only the
/// backups the store wrote, listed in the folder's ".written" file, are ever
/// removed. The backups of earlier versions of Plenvo, in
/// $XDG_DATA_HOME/plenvo/backups/<file name>/ under local times, are listed
/// too, and left where they are.
class CBackupStore
{
public:
    CBackupStore(const QString &dataFile, int keep);

    /// The number of backups kept, as set in the options (10 when not set).
    static int keepSetting();
    static void setKeepSetting(int keep);
    static constexpr int defaultKeep = 10;

    static QString backupsRoot();
    QString folder() const;
    /// The folder earlier versions kept the backups of a file of this name in.
    QString olderFolder() const;
    /// Creates folder() for the user alone; false when it cannot be made.
    bool makeFolder() const;
    bool enabled() const { return m_keep > 0; }

    /// The backups there are, newest first; with counts, each is opened to
    /// count its rows.
    QList<CBackupEntry> list(bool withCounts = false) const;
    /// Whether a backup was taken on day (of the local calendar).
    bool hasBackupOn(const QDate &day) const;

    /// Starts a backup taken now, null with *error set when it cannot start.
    std::unique_ptr<CBackupJob> start(QString *error, int pagesPerStep = 0) const;
    /// Takes a backup now, calling betweenSteps between its steps; then
    /// forgets the oldest beyond the kept number. true when not enabled.
    bool takeNow(QString *error, const std::function<void(const CBackupJob &)> &betweenSteps = {}) const;
    /// Removes the oldest of the backups the store wrote beyond the kept number.
    void prune() const;

    /// The name of a file of the backups folder for a moment: its UTC time.
    static QString timeStamp(const QDateTime &moment);

private:
    QString m_dataFile;
    int m_keep;
};

/// Takes a backup of dataFile before a command that changes many rows, as
/// the options keep them. When it cannot be taken, asks whether to go on
/// without; false when the answer is No. Returns once the copy is made: its
/// check, sync and rename go on in the background, and it counts as a
/// backup only once they are done.
bool backUpBeforeBulkChange(const QString &dataFile, CPrompt &prompt);

/// Waits until the backups that backUpBeforeBulkChange left to finish in the
/// background are kept or thrown away.
void waitForPendingBackups();

/// Replaces dataFile by the copy in backup, atomically: a reader finds
/// either the old file or the whole copy. The connections to dataFile must
/// be closed; the caller reopens it.
bool restoreDataFile(const QString &backup, const QString &dataFile, QString *error,
                     const std::function<void(const CBackupJob &)> &betweenSteps = {});

/// Removes the copies that restores into dataFile killed before their end
/// left beside it.
void sweepRestoreLeftovers(const QString &dataFile);
