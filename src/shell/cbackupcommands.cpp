#include "cbackupcommands.h"

#include "store/cbackupjob.h"
#include "store/cbackupstore.h"
#include "store/cprompt.h"
#include "tools/crestorebackupdialog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

CBackupCommands::CBackupCommands(QWidget *window, std::function<void(const QString &)> status)
    : QObject(window)
    , m_window(window)
    , m_status(std::move(status))
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &CBackupCommands::step);
}

CBackupCommands::~CBackupCommands()
{
    waitForPendingBackups();
}

void CBackupCommands::fileOpened(const QString &path)
{
    stop();
    sweepRestoreLeftovers(path);
    const CBackupStore store(path, CBackupStore::keepSetting());
    if (!store.enabled() || store.hasBackupOn(QDate::currentDate()))
        return;
    QString error;
    m_job = store.start(&error);
    if (!m_job) {
        m_status(u"No backup of the data file could be taken: "_s + error);
        return;
    }
    m_path = path;
    m_timer.start();
}

void CBackupCommands::stop()
{
    m_timer.stop();
    m_job.reset();
}

void CBackupCommands::finish()
{
    while (m_job)
        step();
}

void CBackupCommands::step()
{
    if (!m_job) {
        m_timer.stop();
        return;
    }
    switch (m_job->step()) {
    case CBackupJob::State::Running:
        return;
    case CBackupJob::State::Done:
        CBackupStore(m_path, CBackupStore::keepSetting()).prune();
        m_status(u"The data file was backed up."_s);
        break;
    case CBackupJob::State::Failed:
        m_status(u"No backup of the data file could be taken: "_s + m_job->error());
        break;
    }
    stop();
}

bool CBackupCommands::restore(const QString &path, CPrompt &prompt, const std::function<void()> &closeFile,
                              const std::function<bool(const QString &)> &reopen)
{
    // The backups under way are of the file as it is now: they may well be kept.
    finish();
    waitForPendingBackups();
    const CBackupStore store(path, CBackupStore::keepSetting());
    const QList<CBackupEntry> backups = store.list(true);
    if (backups.isEmpty()) {
        prompt.showMessage(u"There is no backup of %1 yet."_s.arg(QFileInfo(path).fileName()));
        return false;
    }
    CRestoreBackupDialog dialog(backups, m_window);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedPath().isEmpty())
        return false;
    const QString chosen = dialog.selectedPath();
    const auto found = std::find_if(backups.begin(), backups.end(),
                                    [&chosen](const CBackupEntry &entry) { return entry.path == chosen; });
    const QString taken = QLocale().toString(found->taken, QLocale::ShortFormat);
    if (!prompt.askYesNo(u"%1 is replaced by its backup of %2. The file as it is now is backed up first. Do you "
                         "want to continue?"_s.arg(QFileInfo(path).fileName(), taken)))
        return false;

    // The file as it is now is kept whatever the options say; the backups
    // beyond the kept number go only after the restore, which reads one of them.
    QString error;
    std::unique_ptr<CBackupJob> current = CBackupStore(path, 1).start(&error);
    if (!current || current->run() != CBackupJob::State::Done) {
        prompt.showMessage(u"No backup of the data file could be taken: %1\nNothing was restored."_s.arg(
            current ? current->error() : error));
        return false;
    }
    current.reset();

    closeFile();
    const bool restored = restoreDataFile(chosen, path, &error);
    if (store.enabled())
        store.prune();
    reopen(path);
    if (!restored) {
        prompt.showMessage(u"The backup could not be restored: %1\nThe data file stays as it was."_s.arg(error));
        return false;
    }
    m_status(u"The backup of %1 was restored."_s.arg(taken));
    return true;
}
