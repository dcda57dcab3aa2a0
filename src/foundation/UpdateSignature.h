#pragma once

#include "foundation/KestinUtilitiesVersion.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace wg {

// The release check of a downloaded application bundle. A release carries
// "Contents/files.sha256": first the line "version A.B.C.D" (the release's own
// version, four decimal numbers), then one line per other file of the bundle
// ("<sha256 hex> <size> <path inside the bundle>"); and
// "Contents/files.sha256.sig", an Ed25519 signature of that list made with the
// release key. A bundle is accepted only when the signature holds for the
// built-in public key, the signed version is newer than the installed one, and
// the bundle holds exactly the listed files, byte for byte, plus links whose
// text is relative and leads to an entry inside the bundle, and no folder
// that holds no listed file.
class UpdateSignature {
public:
    using Version = KestinUtilities::ApplicationVersion;

    static inline const QString kListName = QStringLiteral("Contents/files.sha256");
    static inline const QString kSignatureName = QStringLiteral("Contents/files.sha256.sig");
    static inline const QByteArray kVersionPrefix = QByteArrayLiteral("version ");
    // A list or signature larger than this is not read.
    static constexpr qint64 kListLimit = qint64(16) * 1024 * 1024;
    // A bundle with more entries than this is refused before it is hashed.
    static constexpr int kEntryLimit = 100000;

    // What a bundle holds, read from its folder or gathered while it is copied.
    // Paths are relative to the bundle, with "/" between their parts.
    struct Contents {
        struct File {
            qint64 size = 0;
            QByteArray sha256;  ///< lower-case hex
        };
        QHash<QString, File> files;        ///< regular files but the list and its signature
        QHash<QString, QByteArray> links;  ///< each link with the text it holds
        QSet<QString> folders;
        QSet<QString> executables;         ///< the files among `files` with an execute bit
        QStringList others;                ///< entries that are neither file, link nor folder
        QStringList unreadable;            ///< regular files this process may not read
        std::optional<QByteArray> list;
        std::optional<QByteArray> signature;
        int entries = 0;
    };

    // True when `signature` is a valid Ed25519 signature of `message` for the
    // public key in use.
    [[nodiscard]] static bool verify(const QByteArray& message, const QByteArray& signature);

    // Reads the bundle folder without following any link in it. False (with
    // `reason`) when the bundle is not a folder or holds too many entries.
    [[nodiscard]] static bool readContents(const QString& bundlePath, Contents& contents, QString* reason = nullptr);
    // What a list promises: each listed path with its size and hash.
    using Listed = QHash<QString, Contents::File>;
    // The list's own check, before any file is looked at: the signature holds,
    // the version is newer than `installed`, and every line is well formed.
    // Fills `listed`; on failure `reason` (when given) says what is wrong.
    [[nodiscard]] static bool readList(const QByteArray& list, const QByteArray& signature, const Version& installed,
                                       Listed& listed, QString* reason = nullptr);
    // The folders a list names: every folder that holds a listed file (or the
    // list itself), at any depth.
    [[nodiscard]] static QSet<QString> namedFolders(const Listed& listed);
    // The check described above on gathered contents. On failure `reason`
    // (when given) says what did not match.
    [[nodiscard]] static bool verifyContents(const Contents& contents, const Version& installed,
                                             QString* reason = nullptr);
    // readContents and verifyContents on a bundle folder.
    [[nodiscard]] static bool verifyBundle(const QString& bundlePath, const Version& installed,
                                           QString* reason = nullptr);

    // The version line of `list` when `signature` holds for it; none otherwise.
    [[nodiscard]] static std::optional<Version> signedVersion(const QByteArray& list, const QByteArray& signature);
    // The same for the list and signature inside a bundle folder.
    [[nodiscard]] static std::optional<Version> signedVersion(const QString& bundlePath);

    // The raw 32-byte public key in use: the built-in one unless overridden.
    [[nodiscard]] static QByteArray publicKey();
    // Tests sign with their own key pair, and the release script checks its
    // list with the key it signed with; an empty key puts the built-in one back.
    static void setPublicKeyForTesting(const QByteArray& rawPublicKey);
};

} // namespace wg
