#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

/// The real plenvo program run as a process in a home of its own: settings,
/// data and runtime folders in a temporary folder, a fixed clock.
class PlenvoRun
{
public:
    PlenvoRun();

    struct Result {
        int exitCode = -1; // -1 when the program crashed or hung
        QString out;
        QString errors;
    };

    /// Runs plenvo with arguments to its end.
    Result run(const QStringList &arguments, int timeoutMs = 60000) const;

    QString configHome() const { return m_home.filePath(QStringLiteral("config")); }
    QString runtimeDir() const { return m_home.filePath(QStringLiteral("runtime")); }
    QString home() const { return m_home.path(); }
    /// Remembers path as the file plenvo opens at its start.
    void rememberDataFile(const QString &path) const;

    QProcessEnvironment environment;
    /// A program plenvo is started through, with its arguments before
    /// plenvo's path (setpriv, say); empty to start plenvo itself.
    QStringList launcher;

private:
    QTemporaryDir m_home;
};
