#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class CBackupJob;
class CPrompt;
class QWidget;

/// The backups the main window takes: the day's first backup of a file when
/// it is opened, copied a few pages at each turn of the event loop so that
/// the window keeps answering; and "Restore from backup...".
class CBackupCommands : public QObject
{
    Q_OBJECT

public:
    /// status shows a line in the window's status bar.
    CBackupCommands(QWidget *window, std::function<void(const QString &)> status);
    ~CBackupCommands() override;

    /// Starts the day's backup of path unless one was taken today.
    void fileOpened(const QString &path);
    /// Stops a backup under way; its partial copy is removed.
    void stop();
    bool isRunning() const { return m_job != nullptr; }
    /// Runs a backup under way to its end.
    void finish();

    /// Lets the user choose a backup of path and restores it: the file as
    /// it is now is backed up first, closeFile closes every connection to
    /// path, then the file is replaced whole, and reopen opens path again.
    /// false when nothing was restored.
    bool restore(const QString &path, CPrompt &prompt, const std::function<void()> &closeFile,
                 const std::function<bool(const QString &)> &reopen);

private:
    void step();

    QWidget *m_window;
    std::function<void(const QString &)> m_status;
    std::unique_ptr<CBackupJob> m_job;
    QString m_path;
    QTimer m_timer;
};
