/*
 * Runs the built program as a separate process, cut off from the user's desktop and settings. The
 * constructor prepares an environment whose home, configuration and data folders are the test's
 * own; a test may change it, or write a settings file, before calling run().
 */
#include "plenvorun.h"

#include "testdatafile.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

PlenvoRun::PlenvoRun()
    : environment(QProcessEnvironment::systemEnvironment())
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("PLENVO_NOW"), QStringLiteral("2024-06-12T09:00:00"));
    QDir().mkpath(runtimeDir());
    // The XDG specification asks for a runtime folder that its owner alone can access.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

PlenvoRun::Result PlenvoRun::run(const QStringList &arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment);
    const QString program = binDir() + QStringLiteral("/plenvo");
    // A launcher is a command with its own arguments that gets the program as a further argument:
    // {"a", "-b"} runs "a -b", then the program's path and its arguments.
    if (launcher.isEmpty())
        process.start(program, arguments);
    else
        process.start(launcher.first(), launcher.mid(1) + QStringList{program} + arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to end, as a QProcess must not be destroyed while it runs.
        process.waitForFinished();
        ADD_FAILURE() << "plenvo did not finish: " << arguments.join(QLatin1Char(' ')).toStdString();
        return {};
    }
    // After a crash the exit code means nothing, so -1 stands for it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Writes the INI file that QSettings reads at start-up, so it has to be called before run(). It
// replaces the whole file, and settings from an earlier run are lost.
void PlenvoRun::rememberDataFile(const QString &path) const
{
    const QString folder = configHome() + QStringLiteral("/Local AppWizard-Generated Applications");
    QDir().mkpath(folder);
    QFile settings(folder + QStringLiteral("/Plenvo.conf"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Dossiel]\nFilename=" + path.toUtf8() + "\n");
}
