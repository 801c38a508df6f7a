/*
 * Takes, lists, thins out and restores dated copies of a data file, with CBackupJob doing the
 * copying. start() picks a free name and begins a job; takeNow() runs it to the end on the
 * caller's thread, while backUpBeforeBulkChange() only waits for the copy and hands the rest to a
 * thread in PendingBackups. No index is kept: the file names carry the time and order, list()
 * reads them back, and hasBackupOn() and prune() build on it. restoreDataFile() runs the same job
 * the other way, from backup to data file.
 */
#include "cbackupstore.h"

#include "cbackupjob.h"
#include "cprompt.h"
#include "csettings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A stamp has as many characters as this format, 19, so nameFormat.size() cuts it off a file name.
// Its parts run from year to second, so comparing two stamps as text compares their times.
const QString nameFormat = u"yyyy-MM-dd_HH-mm-ss"_s;
const QString extension = u".plv"_s;

int countRows(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return count;
}

void readCounts(CBackupEntry &entry)
{
    sqlite3 *db = nullptr;
    const QByteArray uri = QFile::encodeName(entry.path);
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        entry.tasks = countRows(db, "SELECT COUNT(*) FROM tTache");
        entry.events = countRows(db, "SELECT COUNT(*) FROM tEvent");
        entry.logRows = countRows(db, "SELECT COUNT(*) FROM tLogTache");
    }
    sqlite3_close(db);
}

/// The backups whose copy is made and whose check and rename go on, each on
/// a thread of its own; the program waits for them before it ends.
class PendingBackups
{
public:
    ~PendingBackups() { waitAll(); }

    void finish(std::unique_ptr<CBackupJob> job, const CBackupStore &store)
    {
        const std::lock_guard lock(m_mutex);
        // The thread owns the job and a copy of the store, since the caller's own objects may be
        // gone before it ends.
        m_threads.emplace_back([job = std::move(job), store] {
            if (job->run() == CBackupJob::State::Done)
                store.prune();
            else
                qWarning("No backup of the data file could be taken: %s", qUtf8Printable(job->error()));
        });
    }

    void waitAll()
    {
        std::vector<std::thread> threads;
        {
            // The list is emptied under the lock but joined outside it, so finish() is not held up
            // by a long check.
            const std::lock_guard lock(m_mutex);
            threads.swap(m_threads);
        }
        for (std::thread &thread : threads)
            thread.join();
    }

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

PendingBackups &pendingBackups()
{
    static PendingBackups pending;
    return pending;
}

} // namespace

CBackupStore::CBackupStore(const QString &dataFile, int keep)
    : m_dataFile(dataFile)
    , m_keep(keep)
{
}

int CBackupStore::keepSetting()
{
    // A negative number in the settings reads as 0, which turns backups off.
    return qMax(0, CSettings::readInt(u"Options"_s, u"BackupsKept"_s, defaultKeep));
}

void CBackupStore::setKeepSetting(int keep)
{
    CSettings::writeInt(u"Options"_s, u"BackupsKept"_s, qMax(0, keep));
}

QString CBackupStore::backupsRoot()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = QDir::homePath() + u"/.local/share"_s;
    return data + u"/plenvo/backups"_s;
}

QString CBackupStore::folder() const
{
    return backupsRoot() + u'/' + QFileInfo(m_dataFile).fileName();
}

QList<CBackupEntry> CBackupStore::list(bool withCounts) const
{
    // Only names of the form that start() makes are listed, so prune() leaves other files in the
    // folder alone.
    static const QRegularExpression backupName(u"^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(-\\d+)?\\.plv$"_s);
    QList<CBackupEntry> entries;
    const QDir dir(folder());
    QStringList names = dir.entryList({u"*"_s + extension}, QDir::Files);
    names.removeIf([](const QString &name) { return !backupName.match(name).hasMatch(); });
    // Newest first; of two taken within one second, the numbered one is the later.
    const auto sequence = [](const QString &name) {
        // What follows the stamp is .plv for the first backup of a second, counted as 1, or for
        // example -2.plv, counted as 2. Numbers are compared, since as text -10 would come before
        // -2.
        const QString rest = name.mid(nameFormat.size());
        return rest.startsWith(u'-') ? rest.mid(1).section(u'.', 0, 0).toInt() : 1;
    };
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const QString dayA = a.left(nameFormat.size());
        const QString dayB = b.left(nameFormat.size());
        return dayA != dayB ? dayA > dayB : sequence(a) > sequence(b);
    });
    for (const QString &name : names) {
        CBackupEntry entry;
        entry.path = dir.filePath(name);
        entry.taken = QDateTime::fromString(name.left(nameFormat.size()), nameFormat);
        if (withCounts)
            readCounts(entry);
        entries.append(entry);
    }
    return entries;
}

bool CBackupStore::hasBackupOn(const QDate &day) const
{
    const QList<CBackupEntry> entries = list();
    return std::any_of(entries.begin(), entries.end(),
                       [&day](const CBackupEntry &entry) { return entry.taken.date() == day; });
}

std::unique_ptr<CBackupJob> CBackupStore::start(QString *error, int pagesPerStep) const
{
    if (!QDir().mkpath(folder())) {
        *error = u"Cannot create the folder %1"_s.arg(folder());
        return nullptr;
    }
    CBackupJob::sweepPartials(folder());
    // Two backups within a second are told apart by a number.
    const QString stamp = QDateTime::currentDateTime().toString(nameFormat);
    QString target = folder() + u'/' + stamp + extension;
    // A copy still being checked holds its name too.
    const auto taken = [](const QString &name) {
        return QFileInfo::exists(name) || QFileInfo::exists(CBackupJob::partialName(name));
    };
    // When the plain name is taken, the next tries end in -2.plv and -3.plv; list() counts the
    // plain name as 1.
    for (int n = 2; taken(target); ++n)
        target = folder() + u'/' + stamp + u'-' + QString::number(n) + extension;
    auto job = std::make_unique<CBackupJob>(m_dataFile, target, pagesPerStep);
    if (job->state() == CBackupJob::State::Failed) {
        *error = job->error();
        return nullptr;
    }
    return job;
}

bool CBackupStore::takeNow(QString *error, const std::function<void(const CBackupJob &)> &betweenSteps) const
{
    // Backups turned off count as success, with nothing taken.
    if (!enabled())
        return true;
    std::unique_ptr<CBackupJob> job = start(error);
    if (!job)
        return false;
    if (job->run(betweenSteps) != CBackupJob::State::Done) {
        *error = job->error();
        return false;
    }
    // Pruning waits for success, so a failed backup costs no older one.
    prune();
    return true;
}

void CBackupStore::prune() const
{
    const QList<CBackupEntry> entries = list();
    // With 10 kept and 12 listed, newest first, entries 10 and 11 go, the two oldest. With 0 kept,
    // all listed backups go.
    for (qsizetype i = qMax(0, m_keep); i < entries.size(); ++i)
        QFile::remove(entries.at(i).path);
}

bool backUpBeforeBulkChange(const QString &dataFile, CPrompt &prompt)
{
    const CBackupStore store(dataFile, CBackupStore::keepSetting());
    if (!store.enabled())
        return true;
    QString error;
    std::unique_ptr<CBackupJob> job = store.start(&error);
    // The copy is finished on this thread before returning, so it holds the rows as they were
    // before the change the caller is about to make.
    if (job && job->runUntilCopied() != CBackupJob::State::Failed) {
        pendingBackups().finish(std::move(job), store);
        return true;
    }
    return prompt.askYesNo(u"No backup of the data file could be taken: %1\nDo you want to continue without a "
                           "backup?"_s.arg(job ? job->error() : error));
}

void waitForPendingBackups()
{
    pendingBackups().waitAll();
}

bool restoreDataFile(const QString &backup, const QString &dataFile, QString *error,
                     const std::function<void(const CBackupJob &)> &betweenSteps)
{
    CBackupJob::sweepPartials(QFileInfo(dataFile).absolutePath());
    // The data file is the target here, so it stays untouched until a checked copy is renamed over
    // it; a damaged backup ends in false with the old file in place.
    CBackupJob job(backup, dataFile);
    if (job.run(betweenSteps) != CBackupJob::State::Done) {
        *error = job.error();
        return false;
    }
    return true;
}
