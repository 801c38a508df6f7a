/*
 * Takes a data file through one sync: a lock file first, then opening and checking the file, then
 * reading the account, and last the engine, which gets the database, the DAV client and the item
 * factory. In run() the lock is declared before the connection, so it is released only after the
 * connection is gone, on early returns too. The error object is likewise declared before the
 * connection that points to it.
 */
#include "csyncjob.h"

#include "cdavclient.h"
#include "csynclocalitemsfactory.h"

#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cquery.h"
#include "store/cversioncheck.h"

#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

using namespace Qt::StringLiterals;

QString CSyncJob::openDataFile(CGenDatabase &db, const QString &path)
{
    // isFile() is false for a directory as well as for a missing path.
    if (!QFileInfo(path).isFile())
        return u"The data file %1 does not exist."_s.arg(path);
    if (!db.OpenDatabase(path))
        return u"Cannot open the data file %1: %2"_s.arg(path, db.error()->message());
    // This version stands when the file has no tVersion table, or when OpenFirst does not return
    // 1.
    QString version = u"01.00.00"_s;
    if (db.Exists(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'tVersion'"_s) > 0) {
        std::unique_ptr<CGenRecordSet> rs;
        if (db.OpenFirst(rs, u"SELECT tVersion.[strVersion] FROM tVersion"_s) == 1)
            version = rs->GetField(0);
    }
    // The strings compare character by character, which orders versions only while each part keeps
    // two digits: "01.09.00" sorts before "01.10.00", but "1.9" would sort after "1.10".
    if (version < CVersionCheck::currentVersion()) {
        return u"The data file %1 is of the older version %2. Open it in Plenvo first, which brings it up to "
               "date, then sync again."_s.arg(path, version);
    }
    return QString();
}

bool CSyncJob::readAccount(const QString &path, CSyncAccountRow *account, QString *error)
{
    CDbError dbError;
    CGenDatabase db(&dbError);
    if (const QString problem = openDataFile(db, path); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    // A false result covers a failed query as well as an absent account; the error code tells the
    // two apart.
    if (!CSyncState(db).readAccount(account)) {
        *error = dbError.code()
            ? u"Cannot read the sync account of %1: %2"_s.arg(path, dbError.message())
            : u"The data file %1 has no calendar account: set one up in Tools > Sync accounts."_s.arg(path);
        return false;
    }
    return true;
}

QString CSyncJob::lockPath(const QString &path)
{
    // Beside the data file, where SQLite keeps its journal: the window and a
    // cron job, which may see different environments, meet there.
    const QFileInfo file(path);
    // Symbolic links are resolved, so that two names of one file give one lock;
    // canonicalFilePath() is empty when the file does not exist. For /data/a.db the lock is
    // /data/.a.db.sync-lock.
    const QFileInfo canonical(file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath());
    return canonical.absolutePath() + u"/."_s + canonical.fileName() + u".sync-lock"_s;
}

CSyncReport CSyncJob::run(const QString &path, const QString &password)
{
    CSyncReport report;
    // Two syncs of one file at once would each send what the other sends.
    QLockFile lock(lockPath(path));
    // Zero turns off expiry by age, so a long sync keeps its lock; QLockFile still recognises a
    // lock left by a dead process.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(m_lockWaitMs)) {
        qint64 pid = 0;
        QString host;
        QString application;
        lock.getLockInfo(&pid, &host, &application);
        report.error = lock.error() == QLockFile::LockFailedError
            ? u"Another sync of %1 is running (process %2): nothing was synced now."_s.arg(path).arg(pid)
            : u"Cannot take the sync lock of %1 (%2): nothing was synced."_s.arg(path, lockPath(path));
        return report;
    }
    CDbError dbError;
    CGenDatabase db(&dbError);
    if (const QString problem = openDataFile(db, path); !problem.isEmpty()) {
        report.error = problem;
        return report;
    }
    CSyncAccountRow account;
    if (!CSyncState(db).readAccount(&account)) {
        report.error = u"The data file %1 has no calendar account: set one up in Tools > Sync accounts."_s.arg(path);
        return report;
    }
    CDavClient client({QUrl(account.server), account.userName, password, account.certificate});
    client.setTimeout(m_timeoutMs);
    client.setCancelFlag(&m_cancel);
    std::vector<CSyncCollectionRow> collections;
    CSyncState(db).readCollections(&collections);
    // Must be read before the engine runs, as it rests on what earlier syncs stored. One
    // collection with a LastSync is enough to make it false.
    const bool first = std::all_of(collections.cbegin(), collections.cend(),
                                   [](const CSyncCollectionRow &collection) { return collection.lastSync.isEmpty(); });
    CSyncEngine engine(db, client, &createSyncLocalItems);
    engine.setProgress(m_progress);
    report = engine.run();
    // Set after run(), whose result replaces the whole report.
    if (report.ok && first)
        report.accountUser = userNamed(db, account.userName);
    return report;
}

// The sort puts a nickname match ahead of a name match, then the lowest ID: if user 3 has the name
// "anna" and user 7 the nickname "anna", the result is 7.
int CSyncJob::userNamed(CGenDatabase &db, const QString &name)
{
    // Names and nicknames compare without case.
    CQuery user(db,
                "SELECT ID FROM tCollaborateur WHERE Initiales = ?1 OR Nom = ?1 ORDER BY Initiales = ?1 DESC, ID "
                "LIMIT 1");
    user.bind(1, name.trimmed());
    return user.next() ? int(user.integer(0)) : 0;
}
