#include "cbackupjob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <utility>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// partialName() builds names with this marker and sweepPartials() looks for the process number
// behind it, so both must use the same text.
const QString partialMarker = u".partial-"_s;
constexpr int busyTimeoutMs = 5000;
constexpr int checkWaitMs = 10;

QString engineText(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : u"out of memory"_s;
}

} // namespace

CBackupJob::CBackupJob(const QString &source, const QString &target, int pagesPerStep)
    : m_source(source)
    , m_target(target)
    , m_partial(partialName(target))
    , m_pagesPerStep(pagesPerStep > 0 ? pagesPerStep : defaultPagesPerStep)
{
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &m_from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        fail(u"Cannot read %1: %2"_s.arg(source, engineText(m_from)));
        return;
    }
    sqlite3_busy_timeout(m_from, busyTimeoutMs);
    // Pages are read from the mapping of the file, not copied out of it.
    sqlite3_exec(m_from, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    if (!createPartial()) {
        fail(u"Cannot write %1: %2"_s.arg(m_partial, QString::fromLocal8Bit(strerror(errno))));
        return;
    }
    if (sqlite3_open_v2(QFile::encodeName(m_partial).constData(), &m_to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        fail(u"Cannot write %1: %2"_s.arg(m_partial, engineText(m_to)));
        return;
    }
    // The copy needs no journal of its own: a copy cut short is thrown away,
    // and a whole one is synced before it takes the target's name. The check
    // reads the copy through a mapping, which is faster than the page cache.
    sqlite3_exec(m_to, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA mmap_size = 268435456", nullptr,
                 nullptr, nullptr);
    m_backup = sqlite3_backup_init(m_to, "main", m_from, "main");
    if (!m_backup)
        fail(u"Cannot copy %1: %2"_s.arg(source, engineText(m_to)));
}

bool CBackupJob::createPartial()
{
    // The copy takes the place of the target, or else stands for the source.
    return createEmptyLike(m_partial, QFileInfo::exists(m_target) ? m_target : m_source);
}

bool CBackupJob::createEmptyLike(const QString &path, const QString &model)
{
    QFile::remove(path);
    struct stat modelStat {
    };
    if (::stat(QFile::encodeName(model).constData(), &modelStat) != 0)
        return false;
    // The mask of the process may only take away from the mode.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modelStat.st_mode & 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QString CBackupJob::copyFailure(int rc) const
{
    if ((rc & 0xff) == SQLITE_FULL)
        return u"Cannot copy %1 into %2: the disk is full."_s.arg(m_source, m_target);
    return u"Cannot copy %1 into %2: %3"_s.arg(m_source, m_target, QString::fromUtf8(sqlite3_errstr(rc)));
}

CBackupJob::~CBackupJob()
{
    // The thread may still be reading the partial file, so it has to end before the file is
    // removed below.
    if (m_check.valid())
        m_check.wait();
    closeAll();
    if (m_state != State::Done)
        QFile::remove(m_partial);
}

void CBackupJob::closeAll()
{
    // The backup goes first, because the engine refuses to close a connection that an unfinished
    // backup reads. The pointers are cleared so that a second call, as from the destructor after
    // fail(), does nothing.
    if (m_backup)
        sqlite3_backup_finish(m_backup);
    m_backup = nullptr;
    sqlite3_close(m_to);
    m_to = nullptr;
    sqlite3_close(m_from);
    m_from = nullptr;
}

CBackupJob::State CBackupJob::fail(const QString &message)
{
    m_error = message;
    m_state = State::Failed;
    closeAll();
    QFile::remove(m_partial);
    return m_state;
}

CBackupJob::State CBackupJob::step()
{
    if (m_state != State::Running)
        return m_state;
    switch (m_phase) {
    case Phase::Copying:
        return copy();
    case Phase::Copied:
        return startCheck();
    case Phase::Checking:
        return awaitCheck();
    case Phase::Checked:
        return rename();
    case Phase::Renamed:
        syncToDisk(QFileInfo(m_target).absolutePath(), true);
        m_state = State::Done;
        return m_state;
    }
    return m_state;
}

CBackupJob::State CBackupJob::copy()
{
    const int rc = sqlite3_backup_step(m_backup, m_pagesPerStep);
    m_remaining = sqlite3_backup_remaining(m_backup);
    m_pages = sqlite3_backup_pagecount(m_backup);
    switch (rc) {
    case SQLITE_OK:
        return m_state;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // Another program writes the file just now: the next step tries again.
        QThread::msleep(5);
        return m_state;
    case SQLITE_DONE:
        break;
    default:
        return fail(copyFailure(rc));
    }
    const int finished = sqlite3_backup_finish(m_backup);
    m_backup = nullptr;
    if (finished != SQLITE_OK)
        return fail(copyFailure(finished));
    m_phase = Phase::Copied;
    return m_state;
}

CBackupJob::State CBackupJob::run(const BetweenSteps &betweenSteps)
{
    while (step() == State::Running) {
        if (betweenSteps)
            betweenSteps(*this);
    }
    return m_state;
}

CBackupJob::State CBackupJob::runUntilCopied()
{
    while (m_phase == Phase::Copying && step() == State::Running) {}
    return m_state;
}

double CBackupJob::progress() const
{
    if (m_state == State::Done)
        return 1.0;
    // The page count is 0 until the first step has read it. The value reaches 1 when the copying
    // ends and stays there through the check and the rename.
    return m_pages > 0 ? double(m_pages - m_remaining) / m_pages : 0.0;
}

CBackupJob::State CBackupJob::startCheck()
{
    // The source is read no more; the thread has the copy to itself until it ends.
    sqlite3_close(m_from);
    m_from = nullptr;
    m_check =
        std::async(std::launch::async, [to = std::exchange(m_to, nullptr), partial = m_partial, source = m_source] {
            // The copy is written to the disk while it is read for the check.
            std::future<QString> synced = std::async(std::launch::async, [partial] {
                return syncToDisk(partial, false) ? QString() : QString::fromLocal8Bit(strerror(errno));
            });
            sqlite3_stmt *check = nullptr;
            QString result;
            if (sqlite3_prepare_v2(to, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK
                && sqlite3_step(check) == SQLITE_ROW)
                result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
            sqlite3_finalize(check);
            const QString engine = engineText(to);
            sqlite3_close(to);
            if (result != u"ok"_s)
                return u"The copy of %1 is damaged: %2"_s.arg(source, result.isEmpty() ? engine : result);
            // The copy reaches the disk before its name says that it is complete.
            if (const QString failure = synced.get(); !failure.isEmpty())
                return u"Cannot write %1: %2"_s.arg(partial, failure);
            return QString();
        });
    m_phase = Phase::Checking;
    return m_state;
}

CBackupJob::State CBackupJob::awaitCheck()
{
    // A moment's wait at a time, so that a window stepping the job stays answering.
    if (m_check.wait_for(std::chrono::milliseconds(checkWaitMs)) != std::future_status::ready)
        return m_state;
    const QString failure = m_check.get();
    if (!failure.isEmpty())
        return fail(failure);
    m_phase = Phase::Checked;
    return m_state;
}

CBackupJob::State CBackupJob::rename()
{
    if (::rename(QFile::encodeName(m_partial).constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(u"Cannot write %1: %2"_s.arg(m_target, QString::fromLocal8Bit(strerror(errno))));
    m_phase = Phase::Renamed;
    return m_state;
}

bool CBackupJob::syncToDisk(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QString CBackupJob::partialName(const QString &target)
{
    // In process 4711, a target notes.plv becomes .notes.plv.partial-4711 in the same folder.
    const QFileInfo info(target);
    return info.absolutePath() + u"/."_s + info.fileName() + partialMarker + QString::number(::getpid());
}

void CBackupJob::sweepPartials(const QString &folder, const std::function<bool(const QString &)> &isTarget)
{
    QDir dir(folder);
    const QStringList names = dir.entryList({u".*"_s + partialMarker + u'*'}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const qsizetype marker = name.lastIndexOf(partialMarker);
        // Only the copies of this program's targets: ".<target>.partial-<pid>".
        if (marker <= 1 || !isTarget(name.mid(1, marker - 1)))
            continue;
        bool number = false;
        const qint64 pid = name.mid(marker + partialMarker.size()).toLongLong(&number);
        if (!number || pid <= 0)
            continue;
        // A copy that a living program is writing is left alone.
        if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0)
            continue;
        dir.remove(name);
    }
}
