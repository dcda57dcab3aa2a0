#pragma once

#include <QByteArray>
#include <QString>

namespace wg {

// The release check of a downloaded application bundle. A release carries
// "Contents/files.sha256", one line per other file of the bundle
// ("<sha256 hex> <size> <path inside the bundle>"), and
// "Contents/files.sha256.sig", an Ed25519 signature of that list made with the
// release key. `verifyBundle` accepts a bundle only when the signature holds
// for the built-in public key and the bundle holds exactly the listed files,
// byte for byte, with no link that leads out of it.
class UpdateSignature {
public:
    static inline const QString kListName = QStringLiteral("Contents/files.sha256");
    static inline const QString kSignatureName = QStringLiteral("Contents/files.sha256.sig");

    // True when `signature` is a valid Ed25519 signature of `message` for the
    // public key in use.
    [[nodiscard]] static bool verify(const QByteArray& message, const QByteArray& signature);

    // Checks the bundle folder as described above. On failure `reason` (when
    // given) says what did not match.
    [[nodiscard]] static bool verifyBundle(const QString& bundlePath, QString* reason = nullptr);

    // The raw 32-byte public key in use: the built-in one unless overridden.
    [[nodiscard]] static QByteArray publicKey();
    // Tests sign with their own key pair; an empty key puts the built-in one back.
    static void setPublicKeyForTesting(const QByteArray& rawPublicKey);
};

} // namespace wg
