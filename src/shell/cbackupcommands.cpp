/*
 * Takes the day's backup in small steps and restores a chosen one on request. fileOpened creates
 * the job and starts a timer, whose ticks call step until the job is done or has failed; finish
 * drives the same steps in a loop instead. A non-null m_job is the sign that a backup is under
 * way, and stop clears it together with the timer. restore first brings pending backups to an end,
 * then checks, asks and saves the current file, and only then closes and replaces it.
 */
#include "cbackupcommands.h"

#include "store/cbackupjob.h"
#include "store/cbackupstore.h"
#include "store/cgendatabase.h"
#include "store/cprompt.h"
#include "store/ctransaction.h"
#include "sync/csyncjob.h"
#include "sync/csyncstate.h"
#include "tools/crestorebackupdialog.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QFileInfo>
#include <QLocale>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

const QString damagedBackup = u"This backup is damaged and cannot be restored. The data file was not changed."_s;

/// Puts account into the data file at path.
bool writeAccount(const QString &path, const CSyncAccountRow &account)
{
    // Declared before db, which is given a pointer to it, so that it is destroyed after db.
    CDbError error;
    CGenDatabase db(&error);
    return db.OpenDatabase(path) == 1 && runInTransaction(db, [&] { return CSyncState(db).writeAccount(account); });
}

/// What SQLite's quick check finds wrong with the file at path; empty when it is sound.
QString backupDamage(const QString &path)
{
    sqlite3 *db = nullptr;
    QString found;
    // Read-only, so that the check neither changes the backup nor creates a missing file.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        found = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        sqlite3_stmt *check = nullptr;
        QStringList lines;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK) {
            while (sqlite3_step(check) == SQLITE_ROW)
                lines.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0))));
        }
        // A sound file yields the single row "ok". A step that fails ends the loop just as the
        // last row does, and sqlite3_finalize then reports the error. If the statement could not
        // be prepared, finalizing null succeeds and the empty list catches the failure.
        if (sqlite3_finalize(check) != SQLITE_OK || lines.isEmpty())
            lines.append(QString::fromUtf8(sqlite3_errmsg(db)));
        if (lines != QStringList{u"ok"_s})
            found = lines.join(u'\n');
    }
    // SQLite usually hands out a handle even when opening fails, so it is closed on both paths,
    // after its message has been read.
    sqlite3_close(db);
    return found;
}

} // namespace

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
    // Drops a job left from the file opened before, so that m_job and m_path belong to the same
    // file.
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
    // The loop ends because step resets m_job on Done and on Failed.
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
        // Old backups go only once the new one is complete, so a failed backup does not cost an
        // older one.
        CBackupStore(m_path, CBackupStore::keepSetting()).prune();
        m_status(u"The data file was backed up."_s);
        break;
    case CBackupJob::State::Failed:
        m_status(u"No backup of the data file could be taken: "_s + m_job->error());
        break;
    }
    // Comes last, since it destroys the job whose error is read above.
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
    QHash<QString, QString> damaged;
    for (const CBackupEntry &backup : backups) {
        if (const QString found = backupDamage(backup.path); !found.isEmpty())
            damaged.insert(backup.path, found);
    }
    CRestoreBackupDialog dialog(backups, damaged, m_window);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedPath().isEmpty())
        return false;
    const QString chosen = dialog.selectedPath();
    // The dialog is given the damaged backups too, so choosing one is refused here, before the
    // data file is touched.
    if (damaged.contains(chosen)) {
        prompt.showMessageWithDetails(damagedBackup, damaged.value(chosen));
        return false;
    }
    const auto found = std::find_if(backups.begin(), backups.end(),
                                    [&chosen](const CBackupEntry &entry) { return entry.path == chosen; });
    const QString taken = QLocale().toString(found->taken, QLocale::ShortFormat);
    if (!prompt.askYesNo(u"%1 is replaced by its backup of %2. The file as it is now is backed up first. Do you "
                         "want to continue?"_s.arg(QFileInfo(path).fileName(), taken)))
        return false;
    // A backup taken before the calendar account was set up would lose it without a word.
    CSyncAccountRow account;
    CSyncAccountRow backupAccount;
    QString unused;
    // The order of the tests matters: the question comes up only when the current file has an
    // account and none can be read from the chosen backup.
    const bool keepAccount = CSyncJob::readAccount(path, &account, &unused)
        && !CSyncJob::readAccount(chosen, &backupAccount, &unused)
        && prompt.askYesNo(
            u"This backup has no calendar account; after the restore %1 would no longer sync with "
            "%2 as %3. Do you want to keep this account in the restored file?"_s.arg(QFileInfo(path).fileName(),
                                                                                     account.server, account.userName));

    // The file as it is now is kept whatever the options say; the backups
    // beyond the kept number go only after the restore, which reads one of them.
    QString error;
    std::unique_ptr<CBackupJob> current = CBackupStore(path, 1).start(&error);
    // Run to its end at once instead of by the timer: the file must not be replaced before its
    // copy is complete.
    if (!current || current->run() != CBackupJob::State::Done) {
        prompt.showMessage(u"No backup of the data file could be taken: %1\nNothing was restored."_s.arg(
            current ? current->error() : error));
        return false;
    }
    // The job is released before the file is closed and replaced, so that it cannot still be using
    // it.
    current.reset();

    closeFile();
    const bool restored = restoreDataFile(chosen, path, &error);
    if (restored && keepAccount && !writeAccount(path, account)) {
        // The file is restored; only the account could not be put back.
        prompt.showMessage(u"The calendar account could not be kept in the restored file: set it up again in "
                           "Tools > Sync accounts."_s);
    }
    if (store.enabled())
        store.prune();
    // Needed after a failed restore as well, because closeFile has already closed the file. The
    // account is written before this, so that the reopened file has it.
    reopen(path);
    if (!restored) {
        prompt.showMessageWithDetails(u"The backup could not be restored. The data file was not changed."_s, error);
        return false;
    }
    m_status(u"The backup of %1 was restored."_s.arg(taken));
    return true;
}
