/*
 * Moves one file's record between JSON or dictionary members, a local file, the package folder and
 * the file storage. parseJSON and parseDICT run through one shared member table, and toJson writes
 * the fields back out. DownloadFile tries the web addresses through a temporary file that is
 * renamed into place, then asks the storage; parseFile goes the other way, from a local file
 * through LoadChecksums to an upload. The SHA-1 links the two directions: it is the key in the
 * storage and the test for a web copy. Reading Name() can shorten the stored name, so code that
 * needs one stable name reads it once.
 */
#include "vault/ProjectDownload.h"

#include "foundation/BugReporterModule.h"
#include "foundation/CryptoTesting.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "foundation/KestinUtilitiesSystem.h"
#include "games/NeverwinterFunctions.h"
#include "platform/ServiceAddresses.h"
#include "vault/VaultStorageAPI.h"
#include "vault/VaultValues.h"
#include "web/HTMLEntities.h"
#include "web/KestinHTTP.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace wg {

namespace {
QString hostOf(ServiceAddress service) { return QUrl(ServiceAddresses::address(service)).host(); }

bool containsHost(const QString& address, const QString& host)
{
    // An empty text is found in every string, so without the first test a service address with no
    // host would claim every address.
    return !host.isEmpty() && address.contains(host, Qt::CaseInsensitive);
}

std::optional<QVariant> jsonMember(const JSONItem& item, const QString& name)
{
    // A null member reads as one the vault does not send.
    const QVariant value = item.Value(name);
    if (!value.isValid())
        return std::nullopt;
    return value;
}

// QDir::filePath returns an absolute name unchanged and leaves ".." in place, so callers must pass
// the name through isSafeChildName first.
FolderItem entryIn(const FolderItem& folder, const QString& name)
{
    return FolderItem(QDir(folder.path()).filePath(name));
}

} // namespace

QString ProjectDownload::Name()
{
    // The first separator found ends the search, so the order matters: "dir/c:x.zip" reads as
    // "c:x.zip" the first time and as "x.zip" the next.
    for (const QString& separator : {u"/"_s, u"\\"_s, u":"_s}) {
        if (sName.contains(separator)) {
            sName = KestinUtilities::GetAfterLast(sName, separator, false);
            break;
        }
    }
    return sName;
}

QString ProjectDownload::Submitted() const { return VaultValues::sqlDateTime(dSubmitted); }

void ProjectDownload::setSubmitted(const QString& text)
{
    if (const std::optional<QDateTime> date = NeverwinterFunctions::vaultDateStringToDate(text))
        dSubmitted = date;
}

QString ProjectDownload::Updated() const { return VaultValues::sqlDateTime(dUpdated); }

void ProjectDownload::setUpdated(const QString& text)
{
    if (const std::optional<QDateTime> date = NeverwinterFunctions::vaultDateStringToDate(text))
        dUpdated = date;
}

// This order is for showing one address; DownloadFile has its own, which begins with the other
// address.
QString ProjectDownload::URL() const
{
    if (!sVaultURL.isEmpty())
        return sVaultURL;
    if (!sNexusURL.isEmpty())
        return sNexusURL;
    return sOtherURL;
}

void ProjectDownload::setURL(const QString& address)
{
    // Only the field that matches is written. The other two keep their addresses, so repeated
    // calls with different hosts can fill all three.
    if (containsHost(address, hostOf(ServiceAddress::OldVaultSite)))
        sVaultURL = address;
    else if (containsHost(address, hostOf(ServiceAddress::ModSite)))
        sNexusURL = address;
    else
        sOtherURL = address;
}

JSONItem ProjectDownload::toJson()
{
    return cascading(u"ProjectDownload.toJson"_s, [&] {
        JSONItem item;
        item.setValue(u"name"_s, VaultValues::normalised(Name()));
        item.setValue(u"size"_s, sSize);
        item.setValue(u"submitted"_s, Submitted());
        item.setValue(u"updated"_s, Updated());
        item.setValue(u"type"_s, sType);
        // Checksums go out as stored, while the texts further down pass through the normal form.
        // In both groups an empty field writes no member, so a later parse leaves that field as it
        // was.
        const std::pair<QString, QString> plain[] = {
            {u"sha1"_s, sSHA1}, {u"md5"_s, sMD5}, {u"adler32"_s, sAdler32}, {u"crc32"_s, sCRC32}};
        for (const auto& [key, value] : plain) {
            if (!value.isEmpty())
                item.setValue(key, value);
        }
        const std::pair<QString, QString> texts[] = {{u"vaultdownloads"_s, sVaultDownloads},
                                                     {u"vaulturl"_s, sVaultURL},
                                                     {u"nexusurl"_s, sNexusURL},
                                                     {u"otherurl"_s, sOtherURL},
                                                     {u"description"_s, sDescription}};
        for (const auto& [key, value] : texts) {
            if (!value.isEmpty())
                item.setValue(key, VaultValues::normalised(value));
        }
        return item;
    });
}

// Both parsers come through here and differ only in the lookup, which returns nothing for a
// missing or invalid member. A new member needs one line in the table to be read from either
// source.
template <class Lookup>
void ProjectDownload::parseMembers(const Lookup& lookup)
{
    using Setter = void (ProjectDownload::*)(const QString&);
    // The order of the rows counts for the addresses: "url" is filed by host first, so a later
    // "nexusurl", "otherurl" or "vaulturl" replaces what it put in the same field. The casts pick
    // the text overload of the two date setters.
    const std::pair<QString, Setter> members[] = {
        {u"adler32"_s, &ProjectDownload::setAdler32},
        {u"crc32"_s, &ProjectDownload::setCRC32},
        {u"description"_s, &ProjectDownload::setDescription},
        {u"md5"_s, &ProjectDownload::setMD5},
        {u"name"_s, &ProjectDownload::setName},
        {u"sha1"_s, &ProjectDownload::setSHA1},
        {u"size"_s, &ProjectDownload::setSize},
        {u"submitted"_s, static_cast<Setter>(&ProjectDownload::setSubmitted)},
        {u"updated"_s, static_cast<Setter>(&ProjectDownload::setUpdated)},
        {u"type"_s, &ProjectDownload::setType},
        {u"vaultdownloads"_s, &ProjectDownload::setVaultDownloads},
        {u"url"_s, &ProjectDownload::setURL},
        {u"nexusurl"_s, &ProjectDownload::setNexusURL},
        {u"otherurl"_s, &ProjectDownload::setOtherURL},
        {u"vaulturl"_s, &ProjectDownload::setVaultURL},
    };
    for (const auto& [key, setter] : members) {
        // A member that is absent skips its setter, so parsing adds to the record and does not
        // reset it.
        if (const std::optional<QVariant> value = lookup(key))
            (this->*setter)(HTMLEntities::UnescapeHTML(VaultValues::textOf(*value)));
    }
}

void ProjectDownload::parseJSON(const JSONItem& item)
{
    parseMembers([&](const QString& key) { return jsonMember(item, key); });
}

void ProjectDownload::parseDICT(const Dictionary& item)
{
    parseMembers([&](const QString& key) -> std::optional<QVariant> {
        // The pointer is tested before the value, since a key can be missing or be there with an
        // invalid value; both count as absent.
        if (const QVariant* value = item.find(key); value && value->isValid())
            return *value;
        return std::nullopt;
    });
}

std::optional<FolderItem> ProjectDownload::DownloadFile(bool /*flag*/, const TransferStop& stop)
{
    return cascading(u"ProjectDownload.DownloadFile"_s, [&]() -> std::optional<FolderItem> {
        // Cleared at the start, so a success leaves no message from an earlier call.
        m_lastFailure.clear();
        // Read once for the check, both paths and the messages: a second Name() could cut the name
        // again and give a different file.
        const QString name = Name();
        const FolderItem folder = NeverwinterFunctions::GetPackageStorageFolder();
        // A name from outside becomes one plain entry of the package folder or nothing.
        if (!isSafeChildName(name)) {
            m_lastFailure = u"The file \"%1\" was not downloaded: its name is not a plain file name."_s.arg(name);
            return std::nullopt;
        }
        if (folder.isNull() || !folder.Exists() || !folder.Directory()) {
            m_lastFailure = u"The file \"%1\" was not downloaded: the package folder is missing."_s.arg(name);
            return std::nullopt;
        }
        const FolderItem target = entryIn(folder, name);
        // The temporary file sits in the target's own folder because rename cannot move a file
        // across file systems.
        const FolderItem temporary = entryIn(folder, name + u".tmp"_s);
        // The record's size bounds every transfer, SHA-1 or not; with a known
        // SHA-1 only a file that has it replaces anything.
        const qint64 limit = fileLimit();
        // One backstop for every source of the file: a chain of slow ones
        // that each fail late cannot add up their own.
        const TransferStop chain = stop.withBackstop(HTTPSocket::deadlineFor(limit));
        QStringList reasons;
        // Each pass either returns the finished file or adds its reason and moves on, so one bad
        // address does not hide the next.
        for (const QString& address : {sOtherURL, sVaultURL, sNexusURL}) {
            if (address.isEmpty())
                continue;
            if (chain.ended())
                break;
            // A new client for each address keeps the failure reason tied to that address.
            KestinHTTP http;
            http.setStop(chain);
            http.setFileLimit(limit);
            // A source that a time bound ended is given up, with its redirect
            // hops; the next source of the same file is still asked.
            if (!http.DownloadPing(address)) {
                reasons.append(address + u": "_s + http.failureReason(u"server"_s, u"no answer came"_s));
                continue;
            }
            // The result of Download is ignored and the file's existence is the test. A temporary
            // file left from an earlier attempt must therefore go first, or it would pass for the
            // new one.
            if (temporary.Exists())
                temporary.Delete();
            (void)http.Download(address, temporary);
            if (!temporary.Exists()) {
                reasons.append(address + u": "_s + http.failureReason(u"server"_s, u"no answer came"_s));
                // The pause is skipped when time ran out or the whole chain has ended, as waiting
                // would only add delay. The checks below all need the temporary file, so the loop
                // then goes on to the next address.
                if (!http.ranOutOfTime() && !chain.ended())
                    KestinUtilities::PauseTicks(15);
            }
            // Checked while the data is still in the temporary file, so a wrong copy never touches
            // the target. Case is ignored because hex digits may be written either way. Without a
            // known SHA-1 any copy that is not empty is accepted.
            if (temporary.Exists() && !sSHA1.isEmpty() &&
                VaultStorageAPI::keyOf(temporary).compare(sSHA1, Qt::CaseInsensitive) != 0) {
                temporary.Delete();
                reasons.append(address + u": the file that came is not the record's (its SHA-1 differs)"_s);
                continue;
            }
            if (temporary.Exists() && temporary.Length() > 0) {
                // Renamed over an earlier copy in one step: that copy stays
                // until the new one has taken its place.
                if (::rename(QFile::encodeName(temporary.path()).constData(),
                             QFile::encodeName(target.path()).constData()) == 0)
                    return FolderItem(target.path());
                // errno is read before the delete, whose own system calls could overwrite it.
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                temporary.Delete();
                // arg() works on the literal alone, before the address is joined on, so a "%20" in
                // the address is not taken for a place marker.
                reasons.append(address + u": the file that came could not be kept as \"%1\": %2"_s.arg(name, why));
                continue;
            }
            // Only an empty file gets this far: one with content was returned or removed above.
            if (temporary.Exists()) {
                temporary.Delete();
                reasons.append(address + u": the file that came was empty"_s);
            }
        }
        // The storage finds files by SHA-1, so a record without one ends with its web addresses.
        // It shares the chain's stop and backstop with them.
        if (!sSHA1.isEmpty() && !chain.ended()) {
            VaultStorageAPI storage;
            storage.setStop(chain);
            if (std::optional<FolderItem> stored = storage.Download(sSHA1, folder, name, limit))
                return stored;
            reasons.append(u"the file storage: "_s + storage.lastFailure());
        }
        // Closing the window that waits is the user's own stop: told as that, not as every source's failure.
        if (chain.stopped()) {
            m_lastFailure = u"The file \"%1\" was not downloaded: the download was stopped."_s.arg(name);
            return std::nullopt;
        }
        // With neither an address nor a SHA-1 nothing was tried, and the message would otherwise
        // end without a reason.
        if (reasons.isEmpty())
            reasons.append(u"the record names no address"_s);
        // Both values go in with one arg() call, so a "%2" inside the file name stays as text and
        // is not replaced by the reasons.
        m_lastFailure = u"The file \"%1\" was not downloaded: %2."_s.arg(name, reasons.join(u"; "_s));
        return std::nullopt;
    });
}

qint64 ProjectDownload::fileLimit() const
{
    bool sizeKnown = false;
    const qint64 size = sSize.trimmed().toLongLong(&sizeKnown);
    // " 1048576 " gives 1048576. "12 MB", "0", a negative number or an empty size gives the
    // fallback, 4 << 30 = 4294967296 bytes.
    return sizeKnown && size > 0 ? size : kUnsizedFileLimit;
}

void ProjectDownload::LoadChecksums(const FolderItem& file)
{
    cascading(u"ProjectDownload.LoadChecksums"_s, [&] {
        if (file.isNull() || !file.Exists())
            return;
        QString sha1, md5, crc32, adler32;
        CryptoTesting::ChecksumsCombined(file, sha1, md5, crc32, adler32);
        setAdler32(adler32);
        setSHA1(sha1);
        setMD5(md5);
        setCRC32(crc32);
        // Written as a plain byte count, the form fileLimit() can read. A folder gets "0", which
        // fileLimit() treats as unknown.
        sSize = QString::number(file.Directory() ? 0 : file.Length());
    });
}

void ProjectDownload::parseFile(const FolderItem& file, bool upload, const TransferStop& stop)
{
    // Cleared before the early returns, so a call that sends nothing does not show the last
    // upload's failure.
    m_uploadFailure.clear();
    if (file.isNull() || !file.Exists() || file.Directory())
        return;
    setName(file.Name());
    setType(FileUtilities::Extension(file));
    // Must come before the upload part, which uses the SHA-1 set here as the storage key.
    LoadChecksums(file);
    setUpdated(std::optional<QDateTime>(file.ModificationDate()));
    if (!upload)
        return;
    VaultStorageAPI storage;
    storage.setStop(stop);
    // Without a SHA-1 there is no key to store under, and a file already held needs no second
    // upload. Either way uploadFailure() stays empty and the addresses are unchanged.
    if (sSHA1.isEmpty() || storage.FileExists(sSHA1))
        return;
    storage.setProgessBar(ProgressBarDisplay);
    storage.UploadSegmented(file);
    // The older-vault address is dropped only once the storage really holds
    // the file, so a failed upload keeps the file's only web address.
    if (storage.FileExists(sSHA1)) {
        // From here URL() falls back to the mod-site or other address, and DownloadFile can still
        // reach the file through its SHA-1.
        sVaultURL.clear();
        return;
    }
    // The upload's own message comes first; the general one is built only when the upload gave
    // none.
    m_uploadFailure = storage.uploadFailure();
    if (m_uploadFailure.isEmpty())
        m_uploadFailure = u"The upload of \"%1\" ended, but the file storage does not hold it: %2."_s.arg(
            file.Name(), storage.lastFailure());
}

// Looks by name alone: the file's content is not compared with the record's checksums or size. A
// folder of that name counts as no file.
std::optional<FolderItem> ProjectDownload::getDownloadedFile()
{
    const FolderItem folder = NeverwinterFunctions::GetPackageStorageFolder();
    if (folder.isNull() || !folder.Exists() || !folder.Directory())
        return std::nullopt;
    const QString name = Name();
    if (!isSafeChildName(name))
        return std::nullopt;
    const FolderItem file = entryIn(folder, name);
    if (!file.Exists() || file.Directory())
        return std::nullopt;
    return file;
}

} // namespace wg
