#include "cprocesslauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Fields of /proc/<pid>/stat after the command name in parentheses, counted
// from the state (the third field).
constexpr int startTimeField = 22 - 3;

} // namespace

QStringList CProcessLauncher::processArguments(const QStringList &arguments, const QPoint &position)
{
    return QStringList{u"-qwindowgeometry"_s, u"+%1+%2"_s.arg(position.x()).arg(position.y())} + arguments;
}

std::optional<quint64> CProcessLauncher::startTicks(qint64 process)
{
    QFile stat(u"/proc/%1/stat"_s.arg(process));
    if (process <= 0 || !stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces and parentheses: the fields follow its last ")".
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    if (fields.size() <= startTimeField)
        return std::nullopt;
    // A process that ended and waits to be reaped has no window any more.
    const QByteArray state = fields.at(0);
    if (state == "Z" || state == "X" || state == "x")
        return std::nullopt;
    bool read = false;
    const quint64 ticks = fields.at(startTimeField).toULongLong(&read);
    return read ? std::optional<quint64>(ticks) : std::nullopt;
}

int CProcessLauncher::start(const QString &program, const QStringList &arguments, const QPoint &position)
{
    // An absolute path, so that the program is never looked up on PATH.
    const QString absolute = QFileInfo(program).absoluteFilePath();
    // The program runs in a child whose errno Qt does not hand back, so the
    // usual failures (missing, not executable) are read here first.
    if (::access(QFile::encodeName(absolute).constData(), X_OK) != 0)
        return errno;

    QProcess process;
    process.setProgram(absolute);
    process.setArguments(processArguments(arguments, position));
    errno = 0;
    qint64 id = 0;
    if (process.startDetached(&id)) {
        // A program that has already ended (one that handed its alarms to
        // an open window) has no window to count.
        if (const std::optional<quint64> ticks = startTicks(id))
            m_started.push_back({{id, arguments}, *ticks});
        return 0;
    }
    // A failure in this process (fork, pipe) leaves its errno; a file that
    // passed the check above and still cannot be run is not an executable.
    return errno != 0 ? errno : ENOEXEC;
}

QList<CAlarmWindow> CProcessLauncher::openWindows()
{
    std::erase_if(m_started,
                  [](const Started &started) { return startTicks(started.window.process) != started.ticks; });
    QList<CAlarmWindow> open;
    for (const Started &started : m_started)
        open.append(started.window);
    return open;
}
