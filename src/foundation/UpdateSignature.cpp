#include "foundation/UpdateSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <openssl/evp.h>

#include <memory>

namespace wg {

namespace {

// The release key's public half. The private half stays with whoever signs
// releases (scripts/sign-update); "scripts/sign-update --public-key KEY" prints
// the bytes to put here when the key changes.
constexpr unsigned char kBuiltInKey[32] = {
    0x74, 0x98, 0xcf, 0x91, 0x35, 0x41, 0xd1, 0x19, 0x83, 0xca, 0x5e, 0x44,
    0x6f, 0xc8, 0x52, 0xa6, 0xeb, 0x07, 0xd1, 0x25, 0xf8, 0x84, 0x5e, 0x72,
    0x6f, 0xf2, 0xe0, 0x26, 0xc6, 0x13, 0xd7, 0x78};

QByteArray& overrideKey()
{
    static QByteArray key;
    return key;
}

bool fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

QByteArray readAll(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

QByteArray sha256Of(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    *ok = hash.addData(&file);
    return hash.result().toHex();
}

bool insideFolder(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

} // namespace

QByteArray UpdateSignature::publicKey()
{
    if (!overrideKey().isEmpty())
        return overrideKey();
    return QByteArray(reinterpret_cast<const char*>(kBuiltInKey), sizeof kBuiltInKey);
}

void UpdateSignature::setPublicKeyForTesting(const QByteArray& rawPublicKey) { overrideKey() = rawPublicKey; }

bool UpdateSignature::verify(const QByteArray& message, const QByteArray& signature)
{
    const QByteArray key = publicKey();
    if (key.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key.constData()), 32),
        &EVP_PKEY_free);
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size()))
        == 1;
}

bool UpdateSignature::verifyBundle(const QString& bundlePath, QString* reason)
{
    const QFileInfo bundleInfo(bundlePath);
    if (bundleInfo.isSymLink() || !bundleInfo.isDir())
        return fail(reason, QStringLiteral("the bundle is not a folder"));
    const QString root = QDir(bundlePath).absolutePath();
    const QString canonicalRoot = bundleInfo.canonicalFilePath();

    bool ok = false;
    const QByteArray list = readAll(root + u'/' + kListName, &ok);
    if (!ok)
        return fail(reason, QStringLiteral("the file list is missing"));
    const QByteArray signature = readAll(root + u'/' + kSignatureName, &ok);
    if (!ok)
        return fail(reason, QStringLiteral("the signature is missing"));
    if (!verify(list, signature))
        return fail(reason, QStringLiteral("the signature does not match"));

    // What the list promises: path -> (size, hash).
    struct Entry {
        qint64 size = 0;
        QByteArray hash;
    };
    QHash<QString, Entry> listed;
    for (const QByteArray& rawLine : list.split('\n')) {
        if (rawLine.isEmpty())
            continue;
        const QString line = QString::fromUtf8(rawLine);
        const qsizetype first = line.indexOf(u' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(u' ', first + 1);
        if (second < 0)
            return fail(reason, QStringLiteral("the file list is malformed"));
        const QByteArray hash = line.left(first).toLatin1().toLower();
        bool sizeOk = false;
        const qint64 size = line.mid(first + 1, second - first - 1).toLongLong(&sizeOk);
        const QString path = line.mid(second + 1);
        const QString clean = QDir::cleanPath(path);
        if (!sizeOk || hash.size() != 64 || path.isEmpty() || path.startsWith(u'/') || clean != path
            || clean == u".." || clean.startsWith(QStringLiteral("../")) || listed.contains(path)
            || path == kListName || path == kSignatureName)
            return fail(reason, QStringLiteral("the file list is malformed"));
        listed.insert(path, {size, hash});
    }

    QSet<QString> seen;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = path.mid(root.size() + 1);
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            if (target.isEmpty() || !insideFolder(target, canonicalRoot))
                return fail(reason, QStringLiteral("a link leads out of the bundle: %1").arg(relative));
            continue;  // a link inside the bundle adds no content of its own
        }
        if (info.isDir())
            continue;
        if (relative == kListName || relative == kSignatureName)
            continue;
        const auto found = listed.constFind(relative);
        if (found == listed.cend() || !info.isFile())
            return fail(reason, QStringLiteral("an unlisted file: %1").arg(relative));
        if (info.size() != found->size)
            return fail(reason, QStringLiteral("a file of the wrong size: %1").arg(relative));
        const QByteArray hash = sha256Of(path, &ok);
        if (!ok || hash != found->hash)
            return fail(reason, QStringLiteral("a changed file: %1").arg(relative));
        seen.insert(relative);
    }
    if (seen.size() != listed.size())
        return fail(reason, QStringLiteral("a listed file is missing"));
    return true;
}

} // namespace wg
