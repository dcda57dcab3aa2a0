#pragma once

#include "platform/CredentialStore.h"

namespace wg {

// The system keyring through QtKeychain (Secret Service or KWallet), under the
// service name "Wyrmgate" and the key's name. Each call waits for the keyring
// in a local event loop, at most kTimeoutMs; a keyring that does not answer,
// refuses, or is missing answers Unavailable. QtKeychain's plain-text fallback
// stays off, so a secret never lands in a file.
class KeychainCredentialStore final : public CredentialStore {
public:
    static constexpr int kTimeoutMs = 15000;

    [[nodiscard]] ReadResult read(const QString& key) override;
    [[nodiscard]] Status write(const QString& key, const QString& secret) override;
    [[nodiscard]] Status remove(const QString& key) override;
};

} // namespace wg
