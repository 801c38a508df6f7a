#pragma once

#include "sync/csyncengine.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class CSecretStore;
class CSyncJob;
class QThread;
class QToolButton;
class QWidget;

/// Runs the syncs of the open data file in the background: when it is
/// opened, every few minutes and on request. Its button in the status bar
/// shows the progress, the last sync time, or a failure in one line; a
/// click on it shows the details. A sync that fails by itself never opens
/// a window.
class CSyncController : public QObject
{
    Q_OBJECT

public:
    enum class Trigger { Opening, Timer, User };
    /// Asks the user for a password, giving why; empty when refused.
    using PasswordAsker = std::function<QString(const QString &why)>;

    CSyncController(CSecretStore &secrets, QWidget *window);
    ~CSyncController() override;

    /// The button for the status bar.
    QToolButton *statusButton() const { return m_status; }
    void setPasswordAsker(PasswordAsker asker) { m_askPassword = std::move(asker); }

    /// The data file now open (empty for none); a file with an account is
    /// synced at once.
    void setDataFile(const QString &path);
    void syncNow() { start(Trigger::User); }
    /// After Tools > Sync accounts: password the one just given.
    void accountChanged(const QString &password);
    /// Stops a running sync and waits for its end (the window closes).
    void stop();

    bool isRunning() const { return m_thread != nullptr; }
    const CSyncReport &lastReport() const { return m_lastReport; }
    QString statusText() const;

signals:
    /// A sync ended; the lists show what it changed.
    void finished(const CSyncReport &report);
    /// A sync the user asked for found a calendar gone from the server, or
    /// one that does not take its items: another is to be chosen.
    void calendarToChoose(const QString &why);

private:
    void start(Trigger trigger);
    void onFinished(Trigger trigger, const CSyncReport &report, bool needsPassword, const QString &why);
    void showDetails();
    void setStatus(const QString &text, const QString &details);
    void restartTimer();

    CSecretStore &m_secrets;
    QPointer<QWidget> m_window;
    QToolButton *m_status;
    QTimer m_timer;
    QString m_path;
    QThread *m_thread = nullptr;
    std::shared_ptr<CSyncJob> m_job;
    CSyncReport m_lastReport;
    QDateTime m_lastSync;
    QString m_details;
    bool m_askedThisSession = false;
    int m_run = 0;
    PasswordAsker m_askPassword;
};
