#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

namespace wg {

// The platform's store of secrets (account passwords), one entry per key name.
// Production uses the system keyring through QtKeychain; tests use the
// in-memory store. Calls may block while the keyring answers; the caller's
// thread needs no event loop of its own.
class CredentialStore {
public:
    enum class Status {
        Ok,
        NotFound,    ///< the store answered: no such entry
        Unavailable, ///< no keyring answered, or it refused
    };
    struct ReadResult {
        Status status = Status::NotFound;
        QString secret; ///< only with Ok
    };

    virtual ~CredentialStore() = default;
    [[nodiscard]] virtual ReadResult read(const QString& key) = 0;
    [[nodiscard]] virtual Status write(const QString& key, const QString& secret) = 0;
    [[nodiscard]] virtual Status remove(const QString& key) = 0;
};

// Keeps secrets in memory for the life of the object. `available = false`
// makes every call answer Unavailable, as a missing keyring does.
class InMemoryCredentialStore final : public CredentialStore {
public:
    [[nodiscard]] ReadResult read(const QString& key) override;
    [[nodiscard]] Status write(const QString& key, const QString& secret) override;
    [[nodiscard]] Status remove(const QString& key) override;

    [[nodiscard]] bool contains(const QString& key) const;
    void setAvailable(bool available);

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_secrets;
    bool m_available = true;
};

// The installed credential store. Not owned; nullptr means "the default",
// which the preferences library supplies (the system keyring).
//   InMemoryCredentialStore secrets;
//   const ScopedService guard(&secrets, Credentials::setStore, Credentials::installedStore);
namespace Credentials {
void setStore(CredentialStore* store);
CredentialStore* installedStore();
} // namespace Credentials

} // namespace wg
