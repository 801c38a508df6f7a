#pragma once

#include <QString>

#include <functional>
#include <future>

struct sqlite3;
struct sqlite3_backup;

/// A copy of one SQLite file into another with the engine's online backup,
/// a few pages at a time, so that a caller can keep its window answering
/// between steps. The copy is written under a hidden temporary name beside
/// the target, checked with "PRAGMA quick_check" and synced to the disk on a
/// thread of its own, and renamed onto the target only then: a copy that is
/// cut short, killed or damaged never stands under the target's name, and a
/// target that existed stays as it was until the rename replaces it whole.
/// The rename and the sync of the target's folder are steps of their own.
/// The copy is no more open to other users than the target it replaces, or
/// than its source where it replaces none.
class CBackupJob
{
public:
    enum class State { Running, Done, Failed };
    /// What the job has done so far while it runs: once Copied, the copy no
    /// longer reads the source.
    enum class Phase { Copying, Copied, Checking, Checked, Renamed };

    CBackupJob(const QString &source, const QString &target, int pagesPerStep = defaultPagesPerStep);
    ~CBackupJob();

    CBackupJob(const CBackupJob &) = delete;
    CBackupJob &operator=(const CBackupJob &) = delete;

    /// Copies the next pages; Done once the target is in place.
    State step();
    /// Called between the steps of run(), with the job.
    using BetweenSteps = std::function<void(const CBackupJob &)>;
    /// Steps until done or failed, calling betweenSteps after each step.
    State run(const BetweenSteps &betweenSteps = {});
    /// Steps until the copy is made (Copied or later) or failed.
    State runUntilCopied();

    State state() const { return m_state; }
    Phase phase() const { return m_phase; }
    /// Why the copy failed, empty otherwise.
    QString error() const { return m_error; }
    QString target() const { return m_target; }
    /// Parts of the copy done so far, 0 to 1.
    double progress() const;

    /// The hidden name a copy to target is written under by this process.
    static QString partialName(const QString &target);
    /// Removes what killed copies into folder left behind, of the targets
    /// whose file names isTarget accepts.
    static void sweepPartials(const QString &folder, const std::function<bool(const QString &)> &isTarget);
    /// Creates path as an empty file no more open to other users than model.
    static bool createEmptyLike(const QString &path, const QString &model);
    /// Writes what the system holds of a file, or of a folder's entries, to the disk.
    static bool syncToDisk(const QString &path, bool folder);

    static constexpr int defaultPagesPerStep = 1024;

private:
    State fail(const QString &message);
    /// Why the engine refused a step of the copy, with its code rc.
    QString copyFailure(int rc) const;
    bool createPartial();
    State copy();
    State startCheck();
    State awaitCheck();
    State rename();
    void closeAll();

    QString m_source;
    QString m_target;
    QString m_partial;
    int m_pagesPerStep;
    sqlite3 *m_from = nullptr;
    sqlite3 *m_to = nullptr;
    sqlite3_backup *m_backup = nullptr;
    State m_state = State::Running;
    Phase m_phase = Phase::Copying;
    QString m_error;
    /// The check on its thread: empty when the copy is sound, else why not.
    std::future<QString> m_check;
    int m_remaining = 0;
    int m_pages = 0;
};
