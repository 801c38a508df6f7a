/*
 * Reads, writes and removes account passwords, either through QtKeychain or in a hash in memory.
 * The keychain methods each build a job on the stack and let runJob() wait for it, so callers get
 * a plain synchronous result.
 */
#include "csecretstore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

using namespace Qt::StringLiterals;

namespace {

const QString service = u"Plenvo calendar sync"_s;

// Runs a keychain job to its end.
void runJob(QKeychain::Job &job)
{
    // The jobs are locals of the callers, which read the error and the text after the run, so a
    // job must not delete itself.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // Events of the program are still handled while this waits, so other code can run before the
    // call returns.
    loop.exec();
}

QString unavailable(const QKeychain::Job &job)
{
    return u"the desktop's secret store cannot be used (%1)"_s.arg(job.errorString());
}

} // namespace

CSecretStore::Result CKeychainSecretStore::read(const QString &key, QString *secret, QString *why)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    runJob(job);
    switch (job.error()) {
    case QKeychain::NoError:
        *secret = job.textData();
        return Result::Found;
    case QKeychain::EntryNotFound:
        return Result::NotFound;
    // Any other error, a refused access for example, is kept apart from a missing entry.
    default:
        if (why)
            *why = unavailable(job);
        return Result::Unavailable;
    }
}

bool CKeychainSecretStore::write(const QString &key, const QString &secret, QString *why)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setTextData(secret);
    runJob(job);
    if (job.error() == QKeychain::NoError)
        return true;
    if (why)
        *why = unavailable(job);
    return false;
}

void CKeychainSecretStore::remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(service);
    job.setKey(key);
    runJob(job);
}

CSecretStore::Result CSessionSecretStore::read(const QString &key, QString *secret, QString *)
{
    const auto found = m_secrets.constFind(key);
    if (found == m_secrets.cend())
        return Result::NotFound;
    *secret = *found;
    return Result::Found;
}

bool CSessionSecretStore::write(const QString &key, const QString &secret, QString *)
{
    m_secrets.insert(key, secret);
    return true;
}
