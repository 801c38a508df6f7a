/*
 * Runs the sync of the open data file on a worker thread and shows its state in a tool button. A
 * sync starts on opening a file, after an account change, on request or by timer; start() launches
 * the job and onFinished() handles its result, asks for a missing password if allowed and sets the
 * timer again. At most one sync runs at a time, and a non-null m_thread marks it. m_run numbers
 * the runs, so that a late signal from a stopped one is ignored.
 */
#include "csynccontroller.h"

#include "csyncsettings.h"

#include "sync/csecretstore.h"
#include "sync/csyncjob.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QString clockText(const QDateTime &moment)
{
    return moment.toString(u"HH:mm"_s);
}

} // namespace

CSyncController::CSyncController(CSecretStore &secrets, QWidget *window)
    : QObject(window)
    , m_secrets(secrets)
    , m_window(window)
    , m_status(new QToolButton(window))
{
    m_status->setObjectName(u"syncStatus"_s);
    m_status->setAutoRaise(true);
    m_status->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_status->setVisible(false);
    connect(m_status, &QToolButton::clicked, this, &CSyncController::showDetails);
    // Fires once per start. It is set again after a run has ended, so the interval counts from the
    // end of one sync and runs cannot pile up.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { start(Trigger::Timer); });
    // Cancelling gives an empty string, which onFinished() treats the same as an empty password.
    m_askPassword = [this](const QString &why) {
        bool ok = false;
        const QString password = QInputDialog::getText(m_window, u"Sync"_s, why, QLineEdit::Password, QString(), &ok);
        return ok ? password : QString();
    };
}

// The worker uses the secret store through a plain pointer, so it has to end before the controller
// goes.
CSyncController::~CSyncController()
{
    stop();
}

QString CSyncController::statusText() const
{
    return m_status->text();
}

void CSyncController::setStatus(const QString &text, const QString &details)
{
    // One line, however long the reason.
    const QString line = text.simplified();
    // Text of more than 90 characters is cut to 87 plus three dots, which makes 90 again.
    m_status->setText(line.size() > 90 ? line.left(87) + u"..."_s : line);
    m_status->setToolTip(details.isEmpty() ? line : details);
    // Stores the details as given, not the fallback used for the tooltip, so that a click on a
    // status without details opens nothing.
    m_details = details;
    m_status->setVisible(!line.isEmpty());
}

// With no data file or an interval of 0 the timer stays off. An interval of 15 minutes becomes
// 900000 ms.
void CSyncController::restartTimer()
{
    m_timer.stop();
    const int minutes = CSyncSettings::intervalMinutes();
    if (!m_path.isEmpty() && minutes > 0)
        m_timer.start(minutes * 60 * 1000);
}

void CSyncController::setDataFile(const QString &path)
{
    // The old file's sync must end before the path changes, or its result would be reported for
    // the new file.
    stop();
    m_path = path;
    // Cleared so that a failure with the new file does not quote the last success of the old one.
    m_lastSync = QDateTime();
    setStatus(QString(), QString());
    if (!path.isEmpty())
        start(Trigger::Opening);
}

void CSyncController::accountChanged(const QString &password)
{
    CSyncAccountRow account;
    QString problem;
    // Put among the session's secrets, where start() looks first, so the next sync needs no read
    // from the secret store.
    if (!password.isEmpty() && CSyncJob::readAccount(m_path, &account, &problem))
        CSyncSettings::sessionSecrets().write(CSecretStore::accountKey(account.server, account.userName), password,
                                              nullptr);
    if (CSyncJob::readAccount(m_path, &account, &problem))
        start(Trigger::User);
    else
        setStatus(QString(), QString());
}

void CSyncController::stop()
{
    m_timer.stop();
    if (!m_thread)
        return;
    // Raised before waiting: the worker's finished() may already be queued for this thread, and
    // the changed number makes its handler return.
    ++m_run;
    // Must precede wait(), which blocks this thread until the worker has returned.
    m_job->cancel();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

// Does nothing without a file or while a sync is running. Without an account it returns before any
// timer is set, so such a file is not tried again by itself.
void CSyncController::start(Trigger trigger)
{
    if (m_path.isEmpty() || m_thread)
        return;
    CSyncAccountRow account;
    QString problem;
    if (!CSyncJob::readAccount(m_path, &account, &problem)) {
        // A file that never synced says nothing unless asked.
        if (trigger == Trigger::User)
            setStatus(u"Sync: no calendar account (Tools > Sync accounts)"_s, problem);
        return;
    }
    const QString key = CSecretStore::accountKey(account.server, account.userName);
    QString password;
    CSyncSettings::sessionSecrets().read(key, &password, nullptr);

    setStatus(u"Syncing..."_s, QString());
    // Shared between the controller, which may cancel it, and the worker, which runs it, so it
    // lives as long as either needs it.
    m_job = std::make_shared<CSyncJob>();
    m_job->setTimeout(CSyncSettings::timeoutSeconds() * 1000);
    std::shared_ptr<CSyncJob> job = m_job;
    QPointer<CSyncController> self(this);
    // Progress is passed to the controller's thread through the event queue, because widgets may
    // be touched only there.
    job->setProgress([self](const QString &text) {
        QMetaObject::invokeMethod(
            self,
            [self, text] {
                // Checked on delivery: by then the controller may be gone or the sync over, and
                // old progress must not overwrite the final status.
                CSyncController *controller = self.data();
                if (controller && controller->m_thread)
                    controller->m_status->setText(text);
            },
            Qt::QueuedConnection);
    });
    // These three are shared by worker and handler. The worker writes them, and the handler reads
    // them only after the thread has ended, so they need no lock.
    auto report = std::make_shared<CSyncReport>();
    auto needsPassword = std::make_shared<bool>(false);
    auto why = std::make_shared<QString>();
    CSecretStore *secrets = &m_secrets;
    const QString path = m_path;
    // Captures copies and the pointer to the secret store, but not the controller, so the worker
    // does not touch its members.
    m_thread = QThread::create([=] {
        QString secret = password;
        if (secret.isEmpty()) {
            // Reached only when the session holds no password. Without one the job is not run at
            // all, and onFinished() decides whether to ask.
            switch (secrets->read(key, &secret, why.get())) {
            case CSecretStore::Result::Found:
                break;
            case CSecretStore::Result::NotFound:
                *why = u"No password is kept for %1 on %2"_s.arg(account.userName, account.server);
                *needsPassword = true;
                return;
            case CSecretStore::Result::Unavailable:
                *why = u"The password cannot be read: "_s + *why;
                *needsPassword = true;
                return;
            }
        }
        *report = job->run(path, secret);
    });
    const int run = ++m_run;
    connect(m_thread, &QThread::finished, this, [=, this] {
        // A sync stopped by stop() ends without a word.
        if (run != m_run || !m_thread)
            return;
        // finished() is sent shortly before the thread has really ended, and deleting a running
        // QThread aborts the program.
        m_thread->wait();
        delete m_thread;
        // Must be cleared before onFinished(), which may call start() again; start() would
        // otherwise return at once.
        m_thread = nullptr;
        onFinished(trigger, *report, *needsPassword, *why);
    });
    m_thread->start();
}

void CSyncController::onFinished(Trigger trigger, const CSyncReport &report, bool needsPassword, const QString &why)
{
    CSyncAccountRow account;
    QString problem;
    CSyncJob::readAccount(m_path, &account, &problem);
    const QString key = CSecretStore::accountKey(account.server, account.userName);
    if (needsPassword) {
        // Asked once a session, or when the user asks for a sync; a timed
        // sync never opens a window.
        if (trigger == Trigger::Timer || (trigger == Trigger::Opening && m_askedThisSession)) {
            setStatus(u"Sync: the password is needed (Sync now asks for it)"_s, why);
            restartTimer();
            return;
        }
        // Set before asking, so a cancelled question counts too and opening another file does not
        // bring it up again.
        m_askedThisSession = true;
        const QString password = m_askPassword(
            why + u".\n\nPassword for %1 on %2, kept until Plenvo ends:"_s.arg(account.userName, account.server));
        if (password.isEmpty()) {
            setStatus(u"Sync: no password given"_s, why);
            restartTimer();
            return;
        }
        CSyncSettings::sessionSecrets().write(key, password, nullptr);
        // The password is now among the session's secrets, so this second run finds it there and
        // does not come back to ask.
        start(trigger);
        return;
    }

    m_lastReport = report;
    const QDateTime now = QDateTime::currentDateTime();
    if (report.ok) {
        m_lastSync = now;
        const QString summary = report.summary();
        QString counts = summary;
        // Drops the prefix and, below, the last character, so that the time can stand in between:
        // "Synced: 3 sent." at 14:05 would become "Synced 14:05 (3 sent)".
        counts.remove(u"Synced: "_s);
        setStatus(u"Synced %1 (%2)"_s.arg(clockText(now), counts.chopped(1)), summary);
    } else {
        // Forgets the refused password for this session, so that the next sync turns to the secret
        // store instead of repeating it.
        if (report.authenticationFailed)
            CSyncSettings::sessionSecrets().remove(key);
        QString details = report.error;
        if (!report.untrustedFingerprint.isEmpty())
            details += u"\n\nThe certificate's SHA-256 fingerprint is %1. Accept it in Tools > Sync accounts if "
                       "you recognise it."_s.arg(report.untrustedFingerprint);
        if (m_lastSync.isValid())
            details += u"\n\nLast successful sync: %1."_s.arg(m_lastSync.toString(u"yyyy-MM-dd HH:mm"_s));
        setStatus(u"Sync failed %1: %2"_s.arg(clockText(now), report.error), details);
    }
    // Reached after success and failure alike, so a failed sync is tried again after the usual
    // interval.
    restartTimer();
    emit finished(report);
    // Sent only for a sync the user asked for, so a timed one or one on opening just leaves its
    // message in the status.
    if (report.calendarGone && trigger == Trigger::User)
        emit calendarToChoose(report.error);
}

void CSyncController::showDetails()
{
    if (m_details.isEmpty())
        return;
    QMessageBox box(QMessageBox::Information, u"Sync"_s, m_status->text(), QMessageBox::Ok, m_window);
    box.setObjectName(u"syncDetails"_s);
    box.setInformativeText(m_details);
    box.exec();
}
