#include "coutputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Links are followed at most this many times, as the system does.
constexpr int mostLinks = 40;
constexpr int randomLength = 6;

// The temporary files being written, where a signal handler can reach them
// without allocating. Exports run one at a time, but a few may overlap; all
// of them are written by one thread, the writer.
constexpr int slotCount = 8;
struct TemporarySlot {
    volatile std::sig_atomic_t used = 0;
    char path[4096] = {};
};
std::array<TemporarySlot, slotCount> temporaries;
std::atomic<int> temporariesInUse = 0;
std::atomic<pthread_t> writer;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pthread_t>::is_always_lock_free,
              "read by a signal handler");

constexpr std::array<int, 3> cleanedSignals = {SIGTERM, SIGINT, SIGHUP};
std::array<struct sigaction, cleanedSignals.size()> previousActions;
std::array<bool, cleanedSignals.size()> handlerInstalled = {};

extern "C" void removeTemporariesAndEnd(int signalNumber)
{
    // Another thread may be creating a temporary file, or opening one again
    // by its name, while this one removes them: the writer takes the signal
    // instead, at a point where it does neither.
    if (temporariesInUse.load() > 0) {
        const pthread_t owner = writer.load();
        if (!pthread_equal(pthread_self(), owner)) {
            const int savedErrno = errno;
            pthread_kill(owner, signalNumber);
            errno = savedErrno;
            return;
        }
    }
    for (TemporarySlot &slot : temporaries) {
        if (slot.used)
            ::unlink(slot.path);
    }
    // The program then ends (or not) as it would have without us.
    for (std::size_t i = 0; i < cleanedSignals.size(); ++i) {
        if (cleanedSignals[i] == signalNumber)
            ::sigaction(signalNumber, &previousActions[i], nullptr);
    }
    ::raise(signalNumber);
}

/// Holds back, in this thread, the signals that remove the temporary files
/// while a file and its slot change together: the handler never finds a
/// file without its slot, nor a slot naming a file that is not (or no
/// longer) ours.
class CleanedSignalsHeld
{
public:
    CleanedSignalsHeld()
    {
        sigset_t cleaned;
        sigemptyset(&cleaned);
        for (int number : cleanedSignals)
            sigaddset(&cleaned, number);
        pthread_sigmask(SIG_BLOCK, &cleaned, &m_previous);
    }
    ~CleanedSignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

    CleanedSignalsHeld(const CleanedSignalsHeld &) = delete;
    CleanedSignalsHeld &operator=(const CleanedSignalsHeld &) = delete;

private:
    sigset_t m_previous;
};

void installHandlers()
{
    for (std::size_t i = 0; i < cleanedSignals.size(); ++i) {
        // Saved before the handler can run, which restores it.
        ::sigaction(cleanedSignals[i], nullptr, &previousActions[i]);
        // A signal the program was told to ignore (nohup) stays ignored.
        if (previousActions[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {
        };
        action.sa_handler = removeTemporariesAndEnd;
        // A thread that only passes the signal on to the writer goes on with what it did.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int other : cleanedSignals)
            sigaddset(&action.sa_mask, other);
        handlerInstalled[i] = ::sigaction(cleanedSignals[i], &action, nullptr) == 0;
    }
}

void restoreHandlers()
{
    for (std::size_t i = 0; i < cleanedSignals.size(); ++i) {
        if (handlerInstalled[i])
            ::sigaction(cleanedSignals[i], &previousActions[i], nullptr);
        handlerInstalled[i] = false;
    }
}

/// Records path before the file exists, with the signals held.
int registerTemporary(const QByteArray &path)
{
    if (path.size() >= qsizetype(sizeof(TemporarySlot::path)))
        return -1;
    for (int i = 0; i < slotCount; ++i) {
        TemporarySlot &slot = temporaries[std::size_t(i)];
        if (slot.used)
            continue;
        std::memcpy(slot.path, path.constData(), std::size_t(path.size()) + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.used = 1;
        if (temporariesInUse.fetch_add(1) == 0) {
            writer.store(pthread_self());
            installHandlers();
        }
        return i;
    }
    return -1;
}

/// Forgets the slot once its file is gone or renamed, with the signals held.
void unregisterTemporary(int index)
{
    if (index < 0)
        return;
    temporaries[std::size_t(index)].used = 0;
    if (temporariesInUse.fetch_sub(1) == 1)
        restoreHandlers();
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return u"it is a folder"_s;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return u"it is a device, not a regular file"_s;
    if (S_ISFIFO(mode))
        return u"it is a named pipe (FIFO), not a regular file"_s;
    if (S_ISSOCK(mode))
        return u"it is a socket, not a regular file"_s;
    return u"it is not a regular file"_s;
}

/// path with its symbolic links followed, as far as they lead (the last
/// one may name a file that does not exist yet); empty when they loop.
QString followLinks(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int step = 0; step <= mostLinks; ++step) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        current = info.symLinkTarget();
    }
    return QString();
}

QRegularExpression temporaryName(const QString &targetName)
{
    return QRegularExpression(u"^\\."_s + QRegularExpression::escape(targetName)
                              + u"\\.[A-Za-z0-9]{%1}$"_s.arg(randomLength));
}

QString randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < randomLength; ++i)
        suffix += QChar::fromLatin1(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
    return suffix;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

COutputFile::COutputFile(const QString &path)
    : m_path(path)
{
}

COutputFile::~COutputFile()
{
    discard();
}

bool COutputFile::fail(const QString &reason)
{
    m_error = reason;
    return false;
}

QString COutputFile::problemWith(const QString &path)
{
    const QString target = followLinks(path);
    if (target.isEmpty())
        return u"its symbolic links lead nowhere (too many levels)"_s;
    struct stat status;
    if (::lstat(QFile::encodeName(target).constData(), &status) != 0)
        return QString();
    return S_ISREG(status.st_mode) ? QString() : kindOf(status.st_mode);
}

int COutputFile::removeStaleTemporaries(const QString &target)
{
    const QFileInfo info(target);
    const QRegularExpression pattern = temporaryName(info.fileName());
    const QDir folder = info.absoluteDir();
    int found = 0;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat status;
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
            continue;
        ++found;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A writer that still runs holds its lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
    return found;
}

bool COutputFile::open()
{
    discard();
    m_error.clear();
    if (const QString problem = problemWith(m_path); !problem.isEmpty())
        return fail(problem);
    m_target = followLinks(m_path);
    const QFileInfo target(m_target);
    if (!target.absoluteDir().exists())
        return fail(u"the folder %1 does not exist"_s.arg(QDir::toNativeSeparators(target.absolutePath())));
    removeStaleTemporaries(m_target);

    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = target.absolutePath() + u"/."_s + target.fileName() + u'.' + randomSuffix();
        const QByteArray name = QFile::encodeName(candidate);
        const CleanedSignalsHeld held;
        const int slot = registerTemporary(name);
        if (slot < 0)
            return fail(u"too many files are being written at once"_s);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int openError = errno;
            unregisterTemporary(slot);
            if (openError == EEXIST)
                continue;
            errno = openError;
            return fail(systemError());
        }
        ::flock(fd, LOCK_EX);
        m_fd = fd;
        m_temporary = candidate;
        m_slot = slot;
        return true;
    }
    return fail(u"no free temporary name"_s);
}

bool COutputFile::commit()
{
    if (m_fd < 0)
        return fail(u"nothing was written"_s);
    // Only now, so that a file that changed kind meanwhile is still refused.
    if (const QString problem = problemWith(m_target); !problem.isEmpty())
        return fail(problem);
    struct stat existing;
    mode_t mode;
    if (::stat(QFile::encodeName(m_target).constData(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(m_fd, mode);
    {
        const CleanedSignalsHeld held;
        if (std::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) != 0)
            return fail(systemError());
        unregisterTemporary(m_slot);
        m_slot = -1;
    }
    ::close(m_fd);
    m_fd = -1;
    m_temporary.clear();
    return true;
}

void COutputFile::discard()
{
    if (m_fd < 0)
        return;
    {
        const CleanedSignalsHeld held;
        ::unlink(QFile::encodeName(m_temporary).constData());
        unregisterTemporary(m_slot);
        m_slot = -1;
    }
    ::close(m_fd);
    m_fd = -1;
    m_temporary.clear();
}
