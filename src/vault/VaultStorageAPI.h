#pragma once

#include "platform/FolderItem.h"
#include "web/TransferStop.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace wg {

class KestinHTTP;

class KestinHTTP;
class ProgressBar;

// The client of the vault's file-storage service, which keeps files under the
// hexadecimal SHA-1 of their content. One object serves one task: it asks
// whether a base address holds a key, fetches a stored file, reads the stored
// name and the service's version, and uploads a file whole or in numbered
// segments that the service then joins.
//
// Base addresses: the default and a second storage server (ServiceAddresses),
// and the user's preferred mirror (setting "PackagePreferredMirror"), which
// the constructor takes as StorageAPIBaseURL when it is set. Every request is
// synchronous on the main thread with the time-out "NetworkGlobalTimeout";
// the segmented upload yields through EventYield between attempts.
class VaultStorageAPI {
public:
    static constexpr qint64 kWholeUploadLimit = 3145728;  ///< files below 3 MiB first go whole
    static constexpr qint64 kMinSegment = 2097152;        ///< 2 MiB
    static constexpr qint64 kMaxSegment = 10485760;       ///< 10 MiB
    static constexpr int kAttemptsPerSegment = 7;
    static constexpr int kRetriesPerRun = 50;
    // Largest file a download writes when its size is not known.
    static constexpr qint64 kUnsizedFileLimit = qint64(4) << 30;

    // Takes the preferred mirror as base address when the setting is not empty.
    VaultStorageAPI();

    // The service's version text; empty when it gives none.
    [[nodiscard]] QString Version();
    // Asks the base address, then the second server, then the default address
    // (each only once); true at the first that holds the key. A base whose
    // request failed or was cut by a time bound does not end the walk.
    [[nodiscard]] bool FileExists(const QString& key);
    // Fetches the stored file of `key` into `target`: a folder (the file is
    // then its entry `name`, or the stored name when `name` is empty) or a
    // file whose folder exists. The file is written beside the target under a
    // temporary name and takes the target's place only when its SHA-1 is the
    // key; otherwise nothing changes and the result is none. The transfer
    // stops at `sizeLimit` bytes (the record's size where the caller knows
    // it; kUnsizedFileLimit when 0 or less) and then writes nothing. Every
    // base that holds the key is tried in the order of FileExists until one
    // gives the file, all within one backstop (HTTPSocket::deadlineFor the
    // limit); lastFailure() says why none did.
    [[nodiscard]] std::optional<FolderItem> Download(const QString& key, const FolderItem& target,
                                                     const QString& name, qint64 sizeLimit);
    // The name the service keeps for the key; empty when it gives none.
    [[nodiscard]] QString FileName(const QString& key);
    // The whole file in one request, unless the service holds it already; a
    // file that cannot be read whole is not sent, and uploadFailure() says why.
    void Upload(const FolderItem& file);
    // One segment, unless the service holds the file or the number is past the
    // count; as Upload, a segment that cannot be read is not sent.
    void UploadSegment(const FolderItem& file, qint32 segment, qint32 segmentSize);
    // Asks the service to join the segments and shows its answer as it came;
    // no answer, a status other than 2xx or a web page is shown as a failure
    // naming the file, the address and why (a page by its title or text, never
    // its markup).
    void UploadSegmentJoin(const FolderItem& file, qint32 segmentSize);
    // Uploads the file under its SHA-1: whole when small, then in segments the
    // service lacks, each tried up to seven times; joined when none failed.
    // uploadFailure() then says what stopped it, if anything did.
    void UploadSegmented(const FolderItem& file);
    // Why the last UploadSegmented did not end in a join of every segment,
    // as the user reads it ("The upload of "x.hak" to BASE stopped at segment
    // 2 of 3, after 7 tries: the service answered with status 500."); empty
    // after one that did, or that found the file held already.
    [[nodiscard]] QString uploadFailure() const { return m_uploadFailure; }
    // Not owned; the caller keeps the bar alive while uploads run.
    void setProgessBar(ProgressBar* bar) { ProgressBarDisplay = bar; }
    // The token every request of this object is handed: its stop ends them
    // and asks no further base, and its backstop bounds them all together.
    void setStop(const TransferStop& stop) { m_stop = stop; }

    [[nodiscard]] qint32 getStatusCode() const { return iStatusCode; }
    // Why the last FileExists or Download found no file: each base asked and
    // what it answered or what stopped it; empty after a success.
    [[nodiscard]] QString lastFailure() const { return m_lastFailure; }

    // The segment size of a file: a hundredth of it, held between 2 and 10 MiB.
    [[nodiscard]] static qint64 segmentSizeFor(qint64 fileSize);
    // The segment count: the size divided by the segment size, rounded up.
    [[nodiscard]] static qint64 segmentCount(qint64 fileSize, qint64 segmentSize);
    // The file's key: 40 upper-case hexadecimal digits, read in slices.
    [[nodiscard]] static QString keyOf(const FolderItem& file);

    QString StorageAPIBaseURL;
    ProgressBar* ProgressBarDisplay = nullptr;
    QString CurrentStorageAPIBaseURL;

private:
    bool FileExists(const QString& key, const QString& base);
    // The base address, then the second server and the default, each once.
    [[nodiscard]] QStringList bases() const;
    // The file a download of `key` into `target` writes; none when there is no usable name or folder.
    std::optional<FolderItem> placeFor(const QString& key, const FolderItem& target, const QString& name);
    // One base's transfer into `file`; `why` says what stopped it.
    std::optional<FolderItem> downloadFrom(const QString& base, const QString& key, const FolderItem& file,
                                           qint64 sizeLimit, QString& why);
    // Steps 1 to 4 of every request: agent, reset, time-out.
    void prepare(KestinHTTP& http) const;
    // The text of `member` in the answer's "results" object; empty when absent.
    static QString resultMember(const KestinHTTP& http, const QString& member);
    // True when the answer is an object whose "results" object holds `member`.
    static bool answersWith(const KestinHTTP& http, const QString& member);
    QString segmentAddress(const QString& key, qint64 count, qint64 size) const;
    // PUTs the part set on `http`; false when its file could not be read
    // (nothing sent), with uploadFailure() saying so and naming `what`.
    bool sendPart(KestinHTTP& http, const FolderItem& file, const QString& address, const QString& what);

    qint32 iStatusCode = 0;
    QString m_lastFailure;
    QString m_uploadFailure;
    TransferStop m_stop;
};

} // namespace wg
