#include "cprocesslauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;

QStringList CProcessLauncher::processArguments(const QStringList &arguments, const QPoint &position)
{
    return QStringList{u"-qwindowgeometry"_s, u"+%1+%2"_s.arg(position.x()).arg(position.y())} + arguments;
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
    if (process.startDetached())
        return 0;
    // A failure in this process (fork, pipe) leaves its errno; a file that
    // passed the check above and still cannot be run is not an executable.
    return errno != 0 ? errno : ENOEXEC;
}
