/*
 * Keeps secrets in a hash behind one mutex, and the program's installed store in an atomic
 * pointer. Reading, writing and removing take the lock, then check availability before the hash,
 * so an unavailable store answers Unavailable even for a key it lacks.
 */
#include "platform/CredentialStore.h"

#include <atomic>

namespace wg {

CredentialStore::ReadResult InMemoryCredentialStore::read(const QString& key)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_available)
        return {Status::Unavailable, {}};
    const auto it = m_secrets.constFind(key);
    if (it == m_secrets.constEnd())
        return {Status::NotFound, {}};
    return {Status::Ok, *it};
}

CredentialStore::Status InMemoryCredentialStore::write(const QString& key, const QString& secret)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_available)
        return Status::Unavailable;
    m_secrets.insert(key, secret);
    return Status::Ok;
}

CredentialStore::Status InMemoryCredentialStore::remove(const QString& key)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_available)
        return Status::Unavailable;
    return m_secrets.remove(key) ? Status::Ok : Status::NotFound;
}

// Ignores availability, so an entry can still be checked while read() answers Unavailable.
bool InMemoryCredentialStore::contains(const QString& key) const
{
    const QMutexLocker lock(&m_mutex);
    return m_secrets.contains(key);
}

void InMemoryCredentialStore::setAvailable(bool available)
{
    const QMutexLocker lock(&m_mutex);
    // The entries stay, and are readable again once this is set back to true.
    m_available = available;
}

namespace {
std::atomic<CredentialStore*> g_store{nullptr};
} // namespace

namespace Credentials {
void setStore(CredentialStore* store)
{
    g_store = store;
}
CredentialStore* installedStore()
{
    return g_store.load();
}
} // namespace Credentials

} // namespace wg
