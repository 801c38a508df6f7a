#include "ccommandline.h"
#include "commandline/cerrorstreamprompt.h"

#include <QString>

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

/// The desktop program beside this one.
QByteArray desktopProgram()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return QByteArray();
    QByteArray path(self, length);
    return path.left(path.lastIndexOf('/') + 1) + "plenvo-desktop";
}

} // namespace

// The program "plenvo". The commands for scripts that need no more than the
// data file run here, in a program that loads Qt's core and SQLite alone;
// the window and the other commands are the desktop program's, which takes
// this process's place with the same arguments.
int main(int argc, char *argv[])
{
    // Without TZ the C library looks at /etc/localtime again for every local
    // time it converts, which slows loading long lists several times over.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    if (const int exitCode = runCommandLine(argc, argv); exitCode >= 0)
        return exitCode;
    const QByteArray desktop = desktopProgram();
    execv(desktop.constData(), argv);
    CErrorStreamPrompt::printError(
        u"cannot start %1: %2"_s.arg(QString::fromLocal8Bit(desktop), QString::fromLocal8Bit(std::strerror(errno))));
    return 1;
}
