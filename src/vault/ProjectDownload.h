#pragma once

#include "platform/FolderItem.h"
#include "web/Dictionary.h"
#include "web/JSONItem.h"
#include "web/TransferStop.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wg {

class ProgressBar;

// One downloadable file of a vault project: name, type, size, dates, up to
// three web addresses (older vault site, mod site, any other), the older
// site's download count, a description and the file's four checksums.
// The project record keeps its downloads under their names; this class also
// fetches its file into the package storage folder, checksums a local file
// and uploads it to the file-storage service. Setters are the getters' names
// with "set" in front. Main thread only.
class ProjectDownload {
public:
    // Largest file written when the record gives no size.
    static constexpr qint64 kUnsizedFileLimit = qint64(4) << 30;

    // The name without a folder part: after its last "/", else "\", else ":";
    // the cut name is stored, so only one kind of separator goes per read.
    [[nodiscard]] QString Name();
    void setName(const QString& text) { sName = text; }
    [[nodiscard]] QString Size() const { return sSize; }
    void setSize(const QString& text) { sSize = text; }
    [[nodiscard]] QString Type() const { return sType; }
    void setType(const QString& text) { sType = text; }
    [[nodiscard]] QString VaultDownloads() const { return sVaultDownloads; }
    void setVaultDownloads(const QString& text) { sVaultDownloads = text; }
    [[nodiscard]] QString Description() const { return sDescription; }
    void setDescription(const QString& text) { sDescription = text; }

    // SQL date-time text, or empty. The text setters read vault date text and
    // keep the old date when it does not parse; the date setters store as given.
    [[nodiscard]] QString Submitted() const;
    void setSubmitted(const QString& text);
    void setSubmitted(const std::optional<QDateTime>& date) { dSubmitted = date; }
    [[nodiscard]] QString Updated() const;
    void setUpdated(const QString& text);
    void setUpdated(const std::optional<QDateTime>& date) { dUpdated = date; }
    [[nodiscard]] std::optional<QDateTime> UpdatedDate() const { return dUpdated; }

    [[nodiscard]] QString SHA1() const { return sSHA1; }
    void setSHA1(const QString& text) { sSHA1 = text; }
    [[nodiscard]] QString MD5() const { return sMD5; }
    void setMD5(const QString& text) { sMD5 = text; }
    [[nodiscard]] QString CRC32() const { return sCRC32; }
    void setCRC32(const QString& text) { sCRC32 = text; }
    [[nodiscard]] QString Adler32() const { return sAdler32; }
    void setAdler32(const QString& text) { sAdler32 = text; }

    [[nodiscard]] QString VaultURL() const { return sVaultURL; }
    void setVaultURL(const QString& text) { sVaultURL = text; }
    [[nodiscard]] QString NexusURL() const { return sNexusURL; }
    void setNexusURL(const QString& text) { sNexusURL = text; }
    [[nodiscard]] QString OtherURL() const { return sOtherURL; }
    void setOtherURL(const QString& text) { sOtherURL = text; }
    // The first set of the older-vault, mod-site and other address.
    [[nodiscard]] QString URL() const;
    // Files the address by its host: older vault site, mod site, or other.
    void setURL(const QString& address);

    // "name", "size", "submitted", "updated", "type" always; the checksums,
    // the download count, the addresses and the description when set. Every
    // value a string; texts other than checksums, size and type in the HTML
    // normal form.
    [[nodiscard]] JSONItem toJson();
    // Fills the fields of the members present, each HTML-unescaped.
    void parseJSON(const JSONItem& item);
    void parseDICT(const Dictionary& item);

    // Fetches the file into the package storage folder: from the other, the
    // older-vault and the mod-site address in turn, then from the file
    // storage by SHA-1. The flag changes nothing. None when nothing came.
    // Every transfer stops at fileLimit() and then writes nothing. With the
    // record's SHA-1 known, a web copy must have that SHA-1 before it
    // replaces anything; one that does not is removed and the next source
    // tried. So a file given back always matches a known SHA-1. A source
    // that a time bound ended is given up, never the sources after it; all
    // sources together have one backstop, HTTPSocket::deadlineFor the limit.
    // Stopping `stop` (the waiting window closed) ends the source at work and
    // asks no other. lastFailure() says why none came.
    [[nodiscard]] std::optional<FolderItem> DownloadFile(bool flag, const TransferStop& stop = TransferStop());
    // Why the last DownloadFile gave none: each source tried and what
    // stopped it, for a message to the user; empty after a success.
    [[nodiscard]] QString lastFailure() const { return m_lastFailure; }
    // The most a download of this file may write: the record's size when it
    // gives one (a whole number above 0), else kUnsizedFileLimit.
    [[nodiscard]] qint64 fileLimit() const;
    // The file's four checksums and size; a missing file changes nothing.
    void LoadChecksums(const FolderItem& file);
    // Name, type, checksums, size and update date from a local file; with
    // `upload`, sends it to the file storage when the service lacks it.
    // uploadFailure() then says why the storage does not hold it, if it does not.
    // Stopping `stop` (the waiting window closed) ends the upload.
    void parseFile(const FolderItem& file, bool upload, const TransferStop& stop = TransferStop());
    // Why the last parseFile's upload left the file outside the storage, for
    // a message to the user; empty when nothing was sent or it arrived.
    [[nodiscard]] QString uploadFailure() const { return m_uploadFailure; }
    // The file of this name in the package storage folder, when there.
    [[nodiscard]] std::optional<FolderItem> getDownloadedFile();
    // Not owned; handed to the storage client for uploads.
    void setProgessBar(ProgressBar* bar) { ProgressBarDisplay = bar; }

private:
    template <class Lookup>
    void parseMembers(const Lookup& lookup);

    QString sName;
    QString sVaultURL;
    QString sType;
    QString sSize;
    QString sVaultDownloads;
    QString sDescription;
    std::optional<QDateTime> dSubmitted;
    std::optional<QDateTime> dUpdated;
    QString sSHA1;
    QString sMD5;
    QString sAdler32;
    QString sCRC32;
    QString sOtherURL;
    QString sNexusURL;
    ProgressBar* ProgressBarDisplay = nullptr;
    QString m_lastFailure;
    QString m_uploadFailure;
};

} // namespace wg
