#include "preferences/KeychainCredentialStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace wg {

namespace {
const QString kService = QStringLiteral("Wyrmgate");

// Runs a job to its end; false when the keyring did not answer in time.
bool runJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(KeychainCredentialStore::kTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec();
    return finished;
}

CredentialStore::Status statusOf(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return CredentialStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return CredentialStore::Status::NotFound;
    default:
        return CredentialStore::Status::Unavailable;
    }
}
} // namespace

CredentialStore::ReadResult KeychainCredentialStore::read(const QString& key)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    if (!runJob(job))
        return {Status::Unavailable, {}};
    const Status status = statusOf(job);
    return {status, status == Status::Ok ? job.textData() : QString()};
}

CredentialStore::Status KeychainCredentialStore::write(const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(secret);
    if (!runJob(job))
        return Status::Unavailable;
    return statusOf(job);
}

CredentialStore::Status KeychainCredentialStore::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    if (!runJob(job))
        return Status::Unavailable;
    return statusOf(job);
}

} // namespace wg
