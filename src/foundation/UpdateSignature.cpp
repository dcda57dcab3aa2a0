/*
 * Checks an update bundle against an Ed25519-signed list of its files. readContents walks the
 * folder and records what it finds; verifyContents then judges that record, first proving the
 * list's signature and version through readList, and then requiring folders, links and files to
 * agree with the list. verifyBundle runs the two in that order, while signedVersion asks just for
 * the version in a signed list. The first problem met ends the check, and its text goes to the
 * caller through an optional reason.
 */
#include "foundation/UpdateSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace wg {

namespace {

// The release key's public half. The private half stays with whoever signs
// releases (scripts/sign-update); "scripts/sign-update --public-key KEY" prints
// the bytes to put here when the key changes.
constexpr unsigned char kBuiltInKey[32] = {
    0x74, 0x98, 0xcf, 0x91, 0x35, 0x41, 0xd1, 0x19, 0x83, 0xca, 0x5e, 0x44,
    0x6f, 0xc8, 0x52, 0xa6, 0xeb, 0x07, 0xd1, 0x25, 0xf8, 0x84, 0x5e, 0x72,
    0x6f, 0xf2, 0xe0, 0x26, 0xc6, 0x13, 0xd7, 0x78};

// Hands out a reference so that the test setter can assign through it; while the array is empty,
// publicKey uses the built-in key.
QByteArray& overrideKey()
{
    static QByteArray key;
    return key;
}

// The result is false in either case, so a caller can store the reason and refuse in one return
// statement. A null reason is allowed.
bool fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

// A small file read whole, or none when it cannot be read or is too large.
std::optional<QByteArray> readSmall(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > UpdateSignature::kListLimit)
        return std::nullopt;
    // Asking for one byte past the limit exposes a file that grew after the size test; it is
    // refused instead of being cut to a length that would pass.
    QByteArray bytes = file.read(UpdateSignature::kListLimit + 1);
    if (bytes.size() > UpdateSignature::kListLimit)
        return std::nullopt;
    return bytes;
}

// Feeds the file to the hash as a stream, so large files are not held in memory. The result is 64
// lower-case hex digits, the form readList brings the listed hashes to. A failed open or read
// clears ok, and the returned bytes then mean nothing.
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

// The release version of a list's first line "version A.B.C.D".
std::optional<UpdateSignature::Version> versionLine(const QByteArray& line)
{
    if (!line.startsWith(UpdateSignature::kVersionPrefix))
        return std::nullopt;
    return KestinUtilities::ParseReleaseVersion(QString::fromLatin1(line.mid(UpdateSignature::kVersionPrefix.size())));
}

// Where a link's text leads when the kernel follows it inside the bundle, link
// by link: the path of an existing entry, or none when it leaves the bundle,
// names nothing or loops. Links inside the text are followed the same way, so
// "up/../x" through a link "up" -> ".." is judged by where it really goes.
std::optional<QString> resolveInside(const UpdateSignature::Contents& contents, const QString& linkPath)
{
    // Bounds the links followed for one starting link, which ends loops such as "a" -> "b" -> "a".
    constexpr int kHopLimit = 40;
    const auto isFile = [&](const QString& path) {
        return contents.files.contains(path) || (path == UpdateSignature::kListName && contents.list)
            || (path == UpdateSignature::kSignatureName && contents.signature);
    };
    // The walk keeps the folders reached so far in resolved and the parts still to follow in
    // pending. For the link "a/up" with the text "../b/x", resolved starts as [a]; ".." empties
    // it, "b" must be a known folder, and "x" is then looked up as "b/x".
    QStringList resolved = linkPath.split(u'/');
    resolved.removeLast();  // the link's own folder
    QStringList pending = QString::fromUtf8(contents.links.value(linkPath)).split(u'/');
    int hops = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            // At the bundle's root there is no parent left to drop, so one more ".." would step
            // outside.
            if (resolved.isEmpty())
                return std::nullopt;
            // Dropping the last part gives the real parent, because link names are never appended
            // to resolved; their text is followed instead.
            resolved.removeLast();
            continue;
        }
        const QString candidate = resolved.isEmpty() ? part : resolved.join(u'/') + u'/' + part;
        const auto link = contents.links.constFind(candidate);
        if (link != contents.links.cend()) {
            if (++hops > kHopLimit || link->startsWith('/'))
                return std::nullopt;
            // The link's text goes before the parts still waiting. resolved still names the folder
            // that holds the link, which is where a relative text starts from.
            pending = QString::fromUtf8(*link).split(u'/') + pending;
            continue;
        }
        if (contents.folders.contains(candidate)) {
            resolved.append(part);
            continue;
        }
        // A file ends the walk: nothing may follow it.
        if (isFile(candidate) && std::none_of(pending.cbegin(), pending.cend(), [](const QString& p) {
                return !p.isEmpty() && p != u".";
            }))
            return candidate;
        return std::nullopt;
    }
    // The text ended on a folder. For the bundle's root this is an empty string, which still
    // counts as resolved because the optional holds a value.
    return resolved.join(u'/');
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
    // An Ed25519 raw key is 32 bytes and its signature 64. The key's size must be checked first,
    // since the call below reads 32 bytes whatever the array holds.
    if (key.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key.constData()), 32),
        &EVP_PKEY_free);
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named, because Ed25519 does its own hashing; OpenSSL therefore takes the
    // message in a single EVP_DigestVerify call rather than in pieces.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Only 1 means a match. OpenSSL reports a mismatch or an error with other values, some of them
    // negative, so a plain truth test would accept errors.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size()))
        == 1;
}

// Returns false only when the path is not a folder or holds too many entries. Other trouble, such
// as an unreadable file or a device node, is recorded in contents for verifyContents to refuse.
bool UpdateSignature::readContents(const QString& bundlePath, Contents& contents, QString* reason)
{
    contents = Contents();
    struct stat st {};
    // lstat does not follow links, so a link that points to a folder is refused as a bundle.
    if (::lstat(QFile::encodeName(bundlePath).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(reason, QStringLiteral("the bundle is not a folder"));
    const QString root = QDir(bundlePath).absolutePath();
    // QDirIterator never descends through a link; each entry is classified by lstat.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Counted before the entry is looked at, so the limit also bounds the number of files
        // hashed.
        if (++contents.entries > kEntryLimit)
            return fail(reason, QStringLiteral("the bundle holds too many entries"));
        // Drops the root and its slash: under "/tmp/App.app", the path "/tmp/App.app/a/b" becomes
        // "a/b", the form the list uses.
        const QString relative = path.mid(root.size() + 1);
        const QByteArray native = QFile::encodeName(path);
        if (::lstat(native.constData(), &st) != 0) {
            contents.others << relative;
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            QByteArray text(4096, '\0');
            const ssize_t n = ::readlink(native.constData(), text.data(), static_cast<size_t>(text.size()));
            // readlink writes no terminator, so its count sets the length. A failed read is stored
            // as an empty text, which verifyContents refuses.
            contents.links.insert(relative, n > 0 ? text.left(n) : QByteArray());
        } else if (S_ISDIR(st.st_mode)) {
            contents.folders.insert(relative);
        } else if (!S_ISREG(st.st_mode)) {
            contents.others << relative;
        } else if (relative == kListName) {
            // The list and its signature are kept out of files. readList refuses lines that name
            // them, so the count of files can be compared directly with the count of listed paths.
            contents.list = readSmall(path);
        } else if (relative == kSignatureName) {
            contents.signature = readSmall(path);
        } else {
            bool ok = false;
            const QByteArray hash = sha256Of(path, &ok);
            if (!ok)
                contents.unreadable << relative;
            else
                contents.files.insert(relative, {static_cast<qint64>(st.st_size), hash});
            // One execute bit is enough, be it the owner's, the group's or the others'.
            if (ok && (st.st_mode & 0111) != 0)
                contents.executables.insert(relative);
        }
    }
    return true;
}

// The signature is checked over the raw bytes before a line is parsed, so unsigned text never
// reaches the parser. listed is emptied first, but a refusal at a later line leaves the earlier
// ones in it; use it only when the result is true.
bool UpdateSignature::readList(const QByteArray& list, const QByteArray& signature, const Version& installed,
                               Listed& listed, QString* reason)
{
    listed.clear();
    if (!verify(list, signature))
        return fail(reason, QStringLiteral("the signature does not match"));

    QList<QByteArray> lines = list.split('\n');
    // Empty lines are dropped, so a final line break does not count as a malformed entry.
    lines.removeAll(QByteArray());
    const std::optional<Version> version = lines.isEmpty() ? std::nullopt : versionLine(lines.front());
    if (!version)
        return fail(reason, QStringLiteral("the file list names no version"));
    // A validly signed older release must not replace a newer one.
    if (*version <= installed)
        return fail(reason, QStringLiteral("version %1 is not newer than the installed %2")
                                .arg(KestinUtilities::VersionText(*version), KestinUtilities::VersionText(installed)));

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        // Each line is hash, size and path, split at the first two spaces only, so the path may
        // hold spaces itself: after the hash, "12 My App/x" gives the size 12 and the path "My
        // App/x".
        const qsizetype first = line.indexOf(u' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(u' ', first + 1);
        if (second < 0)
            return fail(reason, QStringLiteral("the file list is malformed"));
        const QByteArray hash = line.left(first).toLatin1().toLower();
        bool sizeOk = false;
        const qint64 size = line.mid(first + 1, second - first - 1).toLongLong(&sizeOk);
        const QString path = line.mid(second + 1);
        const QString clean = QDir::cleanPath(path);
        // A path must already be in its cleaned form, so "a//b", "./a" and "a/../b" are refused
        // and one file cannot be listed under two spellings. A repeated path is refused too, which
        // keeps the final count comparison exact.
        if (!sizeOk || size < 0 || hash.size() != 64 || path.isEmpty() || path.startsWith(u'/') || clean != path
            || clean == u".." || clean.startsWith(QStringLiteral("../")) || listed.contains(path)
            || path == kListName || path == kSignatureName)
            return fail(reason, QStringLiteral("the file list is malformed"));
        listed.insert(path, {size, hash});
    }
    return true;
}

// The list is proven before it is used, so the later comparisons rest on signed data. The folder
// and link checks need no hashes; the files come last, matched by path, size and hash.
bool UpdateSignature::verifyContents(const Contents& contents, const Version& installed, QString* reason)
{
    if (!contents.list)
        return fail(reason, QStringLiteral("the file list is missing"));
    if (!contents.signature)
        return fail(reason, QStringLiteral("the signature is missing"));
    // What the list promises: path -> (size, hash).
    Listed listed;
    if (!readList(*contents.list, *contents.signature, installed, listed, reason))
        return false;

    if (!contents.unreadable.isEmpty())
        return fail(reason, QStringLiteral("a file that cannot be read: %1").arg(contents.unreadable.front()));
    if (!contents.others.isEmpty())
        return fail(reason, QStringLiteral("an unlisted file: %1").arg(contents.others.front()));
    // A folder is named by the files listed in it; any other one is empty or
    // holds only links, and could stretch a copy without end.
    const QSet<QString> named = namedFolders(listed);
    QStringList unnamed;
    for (const QString& folder : contents.folders) {
        if (!named.contains(folder))
            unnamed << folder;
    }
    if (!unnamed.isEmpty()) {
        // QSet has no fixed order; sorting makes the reported folder the same on each run.
        unnamed.sort();
        return fail(reason, QStringLiteral("a folder the file list does not name: %1").arg(unnamed.front()));
    }
    for (auto it = contents.links.cbegin(); it != contents.links.cend(); ++it) {
        // An absolute link would lead into "newversion" and dangle once the bundle is in place.
        if (it->isEmpty() || it->startsWith('/') || !resolveInside(contents, it.key()))
            return fail(reason, QStringLiteral("a link leads out of the bundle: %1").arg(it.key()));
    }
    for (auto it = contents.files.cbegin(); it != contents.files.cend(); ++it) {
        const auto found = listed.constFind(it.key());
        if (found == listed.cend())
            return fail(reason, QStringLiteral("an unlisted file: %1").arg(it.key()));
        if (it->size != found->size)
            return fail(reason, QStringLiteral("a file of the wrong size: %1").arg(it.key()));
        if (it->sha256 != found->sha256)
            return fail(reason, QStringLiteral("a changed file: %1").arg(it.key()));
    }
    // By now each file found is in the list, and paths are unique on both sides, so equal counts
    // mean equal sets. Three listed and two found means that one is missing.
    if (contents.files.size() != listed.size())
        return fail(reason, QStringLiteral("a listed file is missing"));
    return true;
}

// Collects the parent folders of the listed paths and of the list file itself. "a/b/c" adds "a/b"
// and then "a". The climb stops at a folder already named, because its own parents were added
// along with it.
QSet<QString> UpdateSignature::namedFolders(const Listed& listed)
{
    QSet<QString> named;
    for (QString path : listed.keys() + QStringList{kListName}) {
        for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0 && !named.contains(path.left(slash));
             slash = path.lastIndexOf(u'/')) {
            path.truncate(slash);
            named.insert(path);
        }
    }
    return named;
}

bool UpdateSignature::verifyBundle(const QString& bundlePath, const Version& installed, QString* reason)
{
    Contents contents;
    return readContents(bundlePath, contents, reason) && verifyContents(contents, installed, reason);
}

// Gives the version whether or not it is newer than the installed one; only readList makes that
// comparison.
std::optional<UpdateSignature::Version> UpdateSignature::signedVersion(const QByteArray& list,
                                                                       const QByteArray& signature)
{
    if (!verify(list, signature))
        return std::nullopt;
    return versionLine(list.left(list.indexOf('\n')));
}

// Reads just the list and the signature, so a version returned here does not show that the
// bundle's other files match the list; verifyBundle does that.
std::optional<UpdateSignature::Version> UpdateSignature::signedVersion(const QString& bundlePath)
{
    const QString root = QDir(bundlePath).absolutePath();
    const std::optional<QByteArray> list = readSmall(root + u'/' + kListName);
    const std::optional<QByteArray> signature = readSmall(root + u'/' + kSignatureName);
    if (!list || !signature)
        return std::nullopt;
    return signedVersion(*list, *signature);
}

} // namespace wg
