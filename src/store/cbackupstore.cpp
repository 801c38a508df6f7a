#include "cbackupstore.h"

#include "cbackupjob.h"
#include "cprompt.h"
#include "core/csettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

const QString stampFormat = u"yyyy-MM-dd_HH-mm-ss"_s;
const QString extension = u".plv"_s;
// The names of the backups the store wrote into a folder, one a line.
const QString writtenName = u".written"_s;
constexpr qsizetype digestLength = 12;
constexpr int writtenLockMs = 10000;

/// A name of a backup: its time, a Z when that is UTC (earlier versions wrote
/// local times), and a number that tells apart two taken within one second.
const QRegularExpression &backupName()
{
    static const QRegularExpression name(u"^(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)(Z?)(?:-(\\d+))?\\.plv$"_s);
    return name;
}

/// A backup found in a folder, with the UTC time of its name.
struct FoundBackup {
    QString path;
    QDateTime utc;
    int sequence = 1;
};

/// The backups in folder named as utc says (UTC times, or earlier versions' local ones).
QList<FoundBackup> backupsIn(const QString &folder, bool utc)
{
    QList<FoundBackup> found;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({u"*"_s + extension}, QDir::Files)) {
        const QRegularExpressionMatch match = backupName().match(name);
        if (!match.hasMatch() || match.capturedView(2).isEmpty() == utc)
            continue;
        QDateTime taken = QDateTime::fromString(match.captured(1), stampFormat);
        if (utc)
            taken.setTimeSpec(Qt::UTC);
        if (!taken.isValid())
            continue;
        const int sequence = match.capturedView(3).isEmpty() ? 1 : match.captured(3).toInt();
        found.append(FoundBackup{dir.filePath(name), taken.toUTC(), sequence});
    }
    return found;
}

/// Newest first; of two taken within one second, the numbered one is the later.
void sortNewestFirst(QList<FoundBackup> &backups)
{
    std::sort(backups.begin(), backups.end(), [](const FoundBackup &a, const FoundBackup &b) {
        return a.utc != b.utc ? a.utc > b.utc : a.sequence > b.sequence;
    });
}

/// The list of the backups the store wrote into folder, changed by change
/// while no other backup changes it.
bool changeWritten(const QString &folder, const std::function<void(QStringList &)> &change)
{
    QLockFile lock(folder + u'/' + writtenName + u".lock"_s);
    if (!lock.tryLock(writtenLockMs))
        return false;
    QFile in(folder + u'/' + writtenName);
    QStringList names;
    if (in.open(QIODevice::ReadOnly))
        names = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    in.close();
    const QStringList before = names;
    change(names);
    if (names == before)
        return true;
    QSaveFile out(folder + u'/' + writtenName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(names.isEmpty() ? QByteArray() : (names.join(u'\n') + u'\n').toUtf8());
    return out.commit();
}

/// Whether a program (this one or another) is writing the backup called name in folder.
bool copyUnderWay(const QString &folder, const QString &name)
{
    return !QDir(folder).entryList({u'.' + name + u".partial-*"_s}, QDir::Files | QDir::Hidden).isEmpty();
}

/// Makes path a folder of the user's alone, unless it is a link to one the user chose.
bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    if (!QFileInfo(path).isSymLink())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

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
    const QFileInfo info(m_dataFile);
    // One file has one folder whichever link it is reached by.
    const QString path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex();
    return backupsRoot() + u'/' + info.fileName() + u'-' + QString::fromLatin1(digest.left(digestLength));
}

QString CBackupStore::olderFolder() const
{
    return backupsRoot() + u'/' + QFileInfo(m_dataFile).fileName();
}

bool CBackupStore::makeFolder() const
{
    return makePrivateFolder(backupsRoot()) && makePrivateFolder(folder());
}

QString CBackupStore::timeStamp(const QDateTime &moment)
{
    return moment.toUTC().toString(stampFormat) + u'Z';
}

QList<CBackupEntry> CBackupStore::list(bool withCounts) const
{
    QList<FoundBackup> found = backupsIn(folder(), true) + backupsIn(olderFolder(), false);
    sortNewestFirst(found);
    QList<CBackupEntry> entries;
    for (const FoundBackup &backup : found) {
        CBackupEntry entry;
        entry.path = backup.path;
        entry.taken = backup.utc.toLocalTime();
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
    if (!makeFolder()) {
        *error = u"Cannot create the folder %1"_s.arg(folder());
        return nullptr;
    }
    CBackupJob::sweepPartials(folder(), [](const QString &target) { return backupName().match(target).hasMatch(); });
    // Two backups within a second are told apart by a number.
    const QString stamp = timeStamp(QDateTime::currentDateTimeUtc());
    QString name = stamp + extension;
    // A copy still being checked holds its name too.
    const auto taken = [this](const QString &candidate) {
        return QFileInfo::exists(folder() + u'/' + candidate) || copyUnderWay(folder(), candidate);
    };
    for (int n = 2; taken(name); ++n)
        name = stamp + u'-' + QString::number(n) + extension;
    auto job = std::make_unique<CBackupJob>(m_dataFile, folder() + u'/' + name, pagesPerStep);
    if (job->state() == CBackupJob::State::Failed) {
        *error = job->error();
        return nullptr;
    }
    // Listed while its copy is under way, before it takes its name.
    if (!changeWritten(folder(), [&name](QStringList &written) { written.append(name); })) {
        *error = u"Cannot write %1"_s.arg(folder() + u'/' + writtenName);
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
    QList<FoundBackup> found = backupsIn(folder(), true);
    sortNewestFirst(found);
    changeWritten(folder(), [&](QStringList &written) {
        // Only the backups the store wrote count and go; another file named like one is left alone.
        qsizetype kept = 0;
        QStringList stillThere;
        for (const FoundBackup &backup : found) {
            const QString name = QFileInfo(backup.path).fileName();
            if (!written.contains(name))
                continue;
            if (kept < m_keep || (!QFile::remove(backup.path) && QFileInfo::exists(backup.path))) {
                stillThere.append(name);
                ++kept;
            }
        }
        // The names of copies under way stay listed, those of copies that are gone do not.
        written.removeIf([&](const QString &name) {
            return !stillThere.contains(name) && !copyUnderWay(folder(), name)
                && !QFileInfo::exists(folder() + u'/' + name);
        });
    });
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
    sweepRestoreLeftovers(dataFile);
    CBackupJob job(backup, dataFile);
    if (job.run(betweenSteps) != CBackupJob::State::Done) {
        *error = job.error();
        return false;
    }
    return true;
}

void sweepRestoreLeftovers(const QString &dataFile)
{
    const QFileInfo info(dataFile);
    CBackupJob::sweepPartials(info.absolutePath(),
                              [name = info.fileName()](const QString &target) { return target == name; });
}
