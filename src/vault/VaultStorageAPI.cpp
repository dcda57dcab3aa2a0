/*
 * Talks to a file-storage service over HTTP, where a file's address is built from the SHA-1 of its
 * content. Downloads and the public existence check walk a list of base addresses and collect a
 * reason for each that fails, while uploads, the version and the stored name use StorageAPIBaseURL
 * alone. Every method that sends a request builds its own KestinHTTP and passes it through
 * prepare() first. Results beyond the return value are left in shared members: the last status
 * code, the two failure texts and the base that last answered yes. Uploads hash the file and ask
 * whether it is already held before sending anything.
 */
#include "vault/VaultStorageAPI.h"

#include "foundation/BugReporterModule.h"
#include "foundation/CryptoTesting.h"
#include "foundation/KestinUtilities.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/FileRead.h"
#include "platform/ProgressBar.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "vault/VaultValues.h"
#include "web/KestinHTTP.h"

#include <QDir>
#include <QScopedValueRollback>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace wg {

namespace {
QString defaultBase() { return ServiceAddresses::address(ServiceAddress::FileStorage); }
QString secondBase() { return ServiceAddresses::address(ServiceAddress::FileStorageSecond); }
// Compares the service's TRUE and the keys: keyOf() writes upper-case digits, while a caller's key
// may be in lower case.
bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// An answer that is a web page rather than the service's own text.
bool isMarkup(const KestinHTTP& http, const QString& body)
{
    // The body counts as well as the declared type, so a page sent under another content type is
    // still caught. JSON text cannot begin with '<', so a real answer is not mistaken for a page.
    return http.GetContentType().contains(u"html"_s, Qt::CaseInsensitive) || body.trimmed().startsWith(u'<');
}

// What a page says, in a line: its title when it has one, else its text
// without tags; at most 200 characters.
QString pageGist(const QString& body, bool markup)
{
    QString text = body;
    if (markup) {
        // For "<title>502 Bad Gateway</title>" the tag opens at 0, its '>' is at 6 and "</title"
        // at 22, so 15 characters from position 7 are taken. Searching for the '>' separately lets
        // the tag carry attributes. If a step finds nothing, its -1 carries through, end > start
        // is false and the whole body is used.
        const qsizetype open = body.indexOf(u"<title"_s, 0, Qt::CaseInsensitive);
        const qsizetype start = open < 0 ? -1 : body.indexOf(u'>', open);
        const qsizetype end = start < 0 ? -1 : body.indexOf(u"</title"_s, start, Qt::CaseInsensitive);
        text = KestinUtilities::UnserializeHTML(end > start ? body.mid(start + 1, end - start - 1) : body);
    }
    text = text.simplified();
    return text.size() > 200 ? text.left(200) + u"..."_s : text;
}

// Why a request of the service's failed, for a message.
QString serviceFailure(const KestinHTTP& http) { return http.failureReason(u"service"_s, u"no answer came"_s); }

// Why a join answer is no answer of the service's: empty when it is one.
QString joinRefusal(const KestinHTTP& http)
{
    const int status = http.HTTPStatusCode();
    // Refused redirects, network errors and a missing status come first, because in those cases
    // there is no answer whose body could explain the failure.
    if (!http.RedirectRefusal().isEmpty() || http.LastErrorCode() != HTTPSocket::kNoError || status == 0)
        return serviceFailure(http);
    const QString body = QString::fromUtf8(http.pageResultBytes());
    const bool markup = isMarkup(http, body);
    const QString gist = pageGist(body, markup);
    if (status < 200 || status > 299)
        return gist.isEmpty() ? u"the service answered with status %1"_s.arg(status)
                              : u"the service answered with status %1 (%2)"_s.arg(QString::number(status), gist);
    // A 2xx status alone is not enough: a page sent with 200 is still refused. An empty gist, as
    // from an empty title, drops the brackets from the message.
    if (markup)
        return gist.isEmpty() ? u"the service answered with a web page"_s
                              : u"the service answered with a web page (%1)"_s.arg(gist);
    return {};
}

// A stored name is used as a file name only when it is one plain component.
bool plainFileName(const QString& name)
{
    // The colon and the backslash are refused as well, because Windows reads them as a drive mark
    // and a path separator; "a\b" would name a file inside another folder there.
    return isSafeChildName(name) && !name.contains(u':') && !name.contains(u'\\');
}

} // namespace

// Addresses are formed by appending "file/" or "version/" directly to a base, so every base, the
// preferred mirror included, has to end in a slash. CurrentStorageAPIBaseURL starts as the default
// even when a mirror is set, and follows the base in use only from the first existence check on.
VaultStorageAPI::VaultStorageAPI() : StorageAPIBaseURL(defaultBase()), CurrentStorageAPIBaseURL(defaultBase())
{
    cascading(QStringLiteral("VaultStorageAPI.Constructor"), [&] {
        const QString mirror = App::kestinPreferences().PackagePreferredMirror();
        if (!mirror.isEmpty())
            StorageAPIBaseURL = mirror;
    });
}

void VaultStorageAPI::prepare(KestinHTTP& http) const
{
    // The service's JSON answers are a few hundred bytes; files go to disk.
    constexpr qint64 kAnswerLimit = 1024 * 1024;
    // UploadSegmented() calls Reset() between the requests of one client without coming back here,
    // so it relies on the agent, time-out, limit and stop set here outliving a Reset().
    http.setUserAgent(VaultValues::userAgent());
    http.Reset();
    http.Timeout = VaultValues::networkTimeout();
    http.setBodyLimit(kAnswerLimit);
    http.setStop(m_stop);
}

namespace {
// The answer's "results" object; none when the answer is no such object.
std::optional<JSONItem> resultsObject(const KestinHTTP& http)
{
    const std::optional<JSONItem> answer = http.getJSONPageResult(QStringConverter::Utf8);
    if (!answer || answer->IsArray())
        return std::nullopt;
    const QVariant results = answer->Value(QStringLiteral("results"));
    // canConvert() is also true for types that merely have a conversion, so the exact type is
    // compared too. Text, a number or null under "results" therefore counts as no object.
    if (!results.canConvert<JSONItem>() || results.typeId() != qMetaTypeId<JSONItem>())
        return std::nullopt;
    const JSONItem object = results.value<JSONItem>();
    if (object.IsArray())
        return std::nullopt;
    return object;
}
} // namespace

QString VaultStorageAPI::resultMember(const KestinHTTP& http, const QString& member)
{
    const std::optional<JSONItem> object = resultsObject(http);
    // An absent member and one with empty text both give an empty string; callers that must tell
    // them apart ask answersWith().
    return object ? VaultValues::textOf(object->Value(member)) : QString();
}

bool VaultStorageAPI::answersWith(const KestinHTTP& http, const QString& member)
{
    const std::optional<JSONItem> object = resultsObject(http);
    return object && object->HasName(member);
}

// Only StorageAPIBaseURL is asked; there is no walk to the other bases as in FileExists().
QString VaultStorageAPI::Version()
{
    return cascading(QStringLiteral("VaultStorageAPI.Version"), [&] {
        KestinHTTP http;
        prepare(http);
        http.SubmitRestRequest(QStringLiteral("GET"), StorageAPIBaseURL + u"version/"_s, QString(), u"json"_s);
        iStatusCode = http.GetResultCode();
        return resultMember(http, QStringLiteral("Version"));
    });
}

bool VaultStorageAPI::FileExists(const QString& key, const QString& base)
{
    return cascading(QStringLiteral("VaultStorageAPI.FileExists"), [&] {
        // Cleared before the request, so after a failed check no base is recorded as holding the
        // file.
        CurrentStorageAPIBaseURL.clear();
        const QString at = base.isEmpty() ? StorageAPIBaseURL : base;
        KestinHTTP http;
        prepare(http);
        http.SubmitRestRequest(QStringLiteral("GET"), at + u"file/"_s + key + u"/Exists/"_s, QString(), u"json"_s);
        iStatusCode = http.GetResultCode();
        // The most basic cause wins: a network error leaves no meaningful status, and a wrong
        // status makes the body irrelevant. The last branch is provisional, since it is also taken
        // when the answer is yes; the text is cleared further down in that case.
        if (http.LastErrorCode() != HTTPSocket::kNoError)
            m_lastFailure = at + u": "_s + http.lastErrorText();
        else if (iStatusCode != 200)
            m_lastFailure = at + u": the service answered with "_s + HTTPSocket::statusText(iStatusCode);
        else if (!answersWith(http, QStringLiteral("Exists")))
            // An error object sent with 200 says nothing of the file.
            m_lastFailure = at + u": the service answered with something that is not an answer to the check"_s;
        else
            m_lastFailure = at + u": the service does not hold the file"_s;
        if (iStatusCode != 200 || !sameText(resultMember(http, QStringLiteral("Exists")), u"TRUE"_s))
            return false;
        m_lastFailure.clear();
        CurrentStorageAPIBaseURL = at;
        return true;
    });
}

QStringList VaultStorageAPI::bases() const
{
    // With no mirror set the list starts with the default address, which is then not added again:
    // default, second. With a mirror that differs from both it becomes mirror, second, default.
    // Comparing without case keeps one server from being asked twice over its spelling.
    QStringList list{StorageAPIBaseURL};
    for (const QString& base : {secondBase(), defaultBase()}) {
        if (!list.contains(base, Qt::CaseInsensitive))
            list.append(base);
    }
    return list;
}

bool VaultStorageAPI::FileExists(const QString& key)
{
    return cascading(QStringLiteral("VaultStorageAPI.FileExists"), [&] {
        // Each base is another source of the same file: one that is slow or
        // hostile (a time bound ended its request) never hides the next.
        QStringList reasons;
        for (const QString& base : bases()) {
            if (FileExists(key, base))
                return true;
            // The next check overwrites m_lastFailure, so each reason is copied out before the
            // loop goes on.
            reasons.append(m_lastFailure);
            // A stop, or the backstop of the whole chain, asks no further base.
            if (m_stop.ended())
                break;
        }
        m_lastFailure = reasons.join(u"; "_s);
        return false;
    });
}

QString VaultStorageAPI::FileName(const QString& key)
{
    return cascading(QStringLiteral("VaultStorageAPI.FileName"), [&] {
        KestinHTTP http;
        prepare(http);
        http.SubmitRestRequest(QStringLiteral("GET"), StorageAPIBaseURL + u"file/"_s + key + u"/Name/"_s, QString(),
                               u"json"_s);
        iStatusCode = http.GetResultCode();
        return resultMember(http, QStringLiteral("Name"));
    });
}

// The stop token is replaced by one with a backstop only for the length of this call; the scoped
// rollback puts the caller's token back on every way out, so the bound does not leak into later
// requests of the object.
std::optional<FolderItem> VaultStorageAPI::Download(const QString& key, const FolderItem& target, const QString& name,
                                                    qint64 sizeLimit)
{
    return cascading(QStringLiteral("VaultStorageAPI.Download"), [&]() -> std::optional<FolderItem> {
        m_lastFailure.clear();
        if (target.isNull()) {
            m_lastFailure = u"no place to put the file"_s;
            return std::nullopt;
        }
        // Every base that holds the key is a source: one whose transfer fails
        // or is cut by a time bound gives way to the next, and all of them
        // share one backstop (a caller's earlier one still holds).
        const QScopedValueRollback chain(
            m_stop, m_stop.withBackstop(HTTPSocket::deadlineFor(sizeLimit > 0 ? sizeLimit : kUnsizedFileLimit)));
        QStringList reasons;
        std::optional<FolderItem> file;
        for (const QString& base : bases()) {
            if (m_stop.ended())
                break;
            if (!FileExists(key, base)) {
                reasons.append(m_lastFailure);
                continue;
            }
            // The place is worked out once, after a base has confirmed the key, because placeFor()
            // may need a request of its own for the stored name. Later bases reuse it. An unusable
            // place ends the walk, as another base would not change it.
            if (!file) {
                file = placeFor(key, target, name);
                if (!file) {
                    m_lastFailure = u"no usable file name or folder for the file"_s;
                    return std::nullopt;
                }
            }
            QString why;
            if (std::optional<FolderItem> fetched = downloadFrom(base, key, *file, sizeLimit, why))
                return fetched;
            reasons.append(base + u": "_s + why);
        }
        // No reason has been gathered when the stop came before the first base was asked; without
        // this the caller would get an empty failure text, which stands for success.
        if (reasons.isEmpty() && m_stop.stopped())
            reasons.append(HTTPSocket::describeError(HTTPSocket::kCancelled));
        m_lastFailure = reasons.join(u"; "_s);
        return std::nullopt;
    });
}

std::optional<FolderItem> VaultStorageAPI::placeFor(const QString& key, const FolderItem& target, const QString& name)
{
    // A path ending in a slash is taken as a folder even if nothing exists there, and is then
    // refused rather than written as a file of that name.
    if (target.Directory() || target.NativePath().endsWith(u'/')) {
        if (!target.Exists())
            return std::nullopt;
        QString fileName = name;
        if (fileName.isEmpty())
            fileName = FileName(key);
        // The caller's name passes the same check as one sent by the service, so neither can place
        // the file outside the target folder.
        if (fileName.isEmpty() || !plainFileName(fileName))
            return std::nullopt;
        return FolderItem(QDir(target.path()).filePath(fileName));
    }
    // The target file itself need not exist, only its folder, since the temporary file is made
    // there.
    const FolderItem parent = target.Parent();
    if (parent.isNull() || !parent.Exists())
        return std::nullopt;
    return target;
}

std::optional<FolderItem> VaultStorageAPI::downloadFrom(const QString& base, const QString& key,
                                                        const FolderItem& file, qint64 sizeLimit, QString& why)
{
    // The transfer goes to a temporary file beside the target, so a file
    // already there stays as it was unless the right content arrived.
    QTemporaryFile temporary(QDir(file.Parent().path()).filePath(u".wg-download-XXXXXX"_s));
    if (!temporary.open()) {
        why = u"no temporary file could be made beside the target"_s;
        return std::nullopt;
    }
    // Closing releases the handle but keeps the name reserved on disk, so the HTTP client can
    // write to the path. The QTemporaryFile still deletes that path when it goes out of scope,
    // which cleans up after every failed return below.
    temporary.close();
    const QString temporaryPath = temporary.fileName();
    KestinHTTP http;
    prepare(http);
    http.setFileLimit(sizeLimit > 0 ? sizeLimit : kUnsizedFileLimit);
    const std::optional<FolderItem> fetched =
        http.Download(base + u"file/"_s + key + u"/"_s, FolderItem(temporaryPath));
    iStatusCode = http.GetResultCode();
    const FolderItem written(temporaryPath);
    // A refused redirect is reported ahead of the network error and the status, as it is the most
    // specific cause.
    if (!fetched || !written.Exists()) {
        if (!http.RedirectRefusal().isEmpty())
            why = http.RedirectRefusal();
        else if (http.LastErrorCode() != HTTPSocket::kNoError)
            why = http.lastErrorText();
        else
            why = u"the service answered with status %1"_s.arg(http.HTTPStatusCode());
        return std::nullopt;
    }
    // The key is the hash of the content, so hashing what arrived shows whether it is complete and
    // the right file. This has to come before the rename, which replaces whatever stands at the
    // target.
    if (!sameText(keyOf(written), key)) {
        why = u"the file that came is not the one asked for (its SHA-1 differs)"_s;
        return std::nullopt;
    }
    // The error_code form reports a failed rename as a value, so it becomes a reason and the next
    // base can be tried. Both paths lie in one folder, so no copy across file systems is needed.
    // After a success the temporary name is gone and the destructor finds nothing there to delete.
    std::error_code error;
    std::filesystem::rename(temporaryPath.toStdString(), file.path().toStdString(), error);
    if (error) {
        why = u"the file could not take its place: "_s + QString::fromStdString(error.message());
        return std::nullopt;
    }
    CurrentStorageAPIBaseURL = base;
    return FolderItem(file.path());
}

QString VaultStorageAPI::keyOf(const FolderItem& file)
{
    // The whole file is read for each call. UploadSegment() hashes it again for every segment,
    // whereas UploadSegmented() computes the key once for all of its segments.
    return QString::fromLatin1(CryptoTesting::SHAone(file).bytes().toHex().toUpper());
}

qint64 VaultStorageAPI::segmentSizeFor(qint64 fileSize)
{
    if (fileSize < kWholeUploadLimit)
        return kMinSegment;
    // A file of 524288000 bytes (500 MiB) gives 5242880, so it goes in 100 segments. Below 200 MiB
    // the lower bound applies and there are fewer; above 1000 MiB the upper bound applies and the
    // count grows past a hundred.
    return std::clamp(fileSize / 100, kMinSegment, kMaxSegment);
}

qint64 VaultStorageAPI::segmentCount(qint64 fileSize, qint64 segmentSize)
{
    // A size of zero or less would make the division meaningless, so it yields no segments, and
    // UploadSegment() then refuses every number.
    if (segmentSize <= 0)
        return 0;
    // 3145728 bytes in segments of 2097152 give 1 plus 1 for the remainder, so 2; exactly 4194304
    // bytes also give 2, with no remainder.
    return fileSize / segmentSize + (fileSize % segmentSize != 0 ? 1 : 0);
}

QString VaultStorageAPI::segmentAddress(const QString& key, qint64 count, qint64 size) const
{
    // Callers append "1/" to send segment 1, "1/Exists/" to ask for it, or "JOIN". Count and size
    // are part of the address, so the same file cut differently has other addresses, and a join
    // must be asked with the segment size the parts were sent with.
    return StorageAPIBaseURL + u"file/"_s + key + u'/' + QString::number(count) + u'/' + QString::number(size) + u'/';
}

bool VaultStorageAPI::sendPart(KestinHTTP& http, const FolderItem& file, const QString& address, const QString& what)
{
    // True means only that the request was made; whether the service accepted the part is for the
    // caller to read from the status. An earlier upload's failure text is dropped first.
    m_uploadFailure.clear();
    try {
        http.SubmitRestRequest(QStringLiteral("PUT"), address, QString(), u"json"_s);
        return true;
    } catch (const ReadFailure& unread) {
        // Nothing was sent: a part read short is never uploaded as the file.
        iStatusCode = -1;
        // The status of -1 set above cannot be mistaken for an HTTP answer. An empty `what` stands
        // for a whole-file upload and leaves out the " at segment 1 of 2" part.
        m_uploadFailure = u"The upload of \"%1\" to %2 stopped%3: %4"_s.arg(
            file.Name(), StorageAPIBaseURL, what.isEmpty() ? QString() : u" at "_s + what, unread.Message);
        return false;
    }
}

void VaultStorageAPI::Upload(const FolderItem& file)
{
    cascading(QStringLiteral("VaultStorageAPI.Upload"), [&] {
        const QString key = keyOf(file);
        if (FileExists(key))
            return;
        KestinHTTP http;
        prepare(http);
        // The segment number and size passed by the segment uploads are both -1 here, as the file
        // goes in one piece.
        http.SetPostFiles(QStringLiteral("filefield"), file, QString(), -1, -1);
        if (!sendPart(http, file, StorageAPIBaseURL + u"file/"_s + key + u"/"_s, QString()))
            return;
        // A refusal by the service shows only in getStatusCode(); uploadFailure() is filled here
        // just for a file that could not be read.
        iStatusCode = http.GetResultCode();
    });
}

void VaultStorageAPI::UploadSegment(const FolderItem& file, qint32 segment, qint32 segmentSize)
{
    cascading(QStringLiteral("VaultStorageAPI.UploadSegment"), [&] {
        const QString key = keyOf(file);
        if (FileExists(key))
            return;
        const qint64 count = segmentCount(file.Length(), segmentSize);
        // Segments are numbered from 1. An empty file has a count of 0, so no number is accepted
        // for it.
        if (segment > count || segment < 1)
            return;
        KestinHTTP http;
        prepare(http);
        http.SetPostFiles(QStringLiteral("filefield"), file, segment, segmentSize);
        if (!sendPart(http, file, segmentAddress(key, count, segmentSize) + QString::number(segment) + u'/',
                      u"segment %1 of %2"_s.arg(segment).arg(count)))
            return;
        iStatusCode = http.GetResultCode();
    });
}

void VaultStorageAPI::UploadSegmentJoin(const FolderItem& file, qint32 segmentSize)
{
    cascading(QStringLiteral("VaultStorageAPI.UploadSegmentJoin"), [&] {
        const QString key = keyOf(file);
        if (FileExists(key))
            return;
        const qint64 count = segmentCount(file.Length(), segmentSize);
        KestinHTTP http;
        prepare(http);
        const QString address = segmentAddress(key, count, segmentSize) + u"JOIN"_s;
        http.SubmitRestRequest(QStringLiteral("GET"), address, QString(), u"json"_s);
        iStatusCode = http.GetResultCode();
        // The service's own answer is shown as it came; anything else is a
        // failure that says why, never an error page's markup.
        if (const QString refused = joinRefusal(http); !refused.isEmpty())
            Services::dialogs().failureBox(
                u"The segments of %1 could not be joined at %2: %3"_s.arg(file.path(), address, refused));
        else
            Services::dialogs().messageBox(QString::fromUtf8(http.pageResultBytes()));
    });
}

void VaultStorageAPI::UploadSegmented(const FolderItem& file)
{
    cascading(QStringLiteral("VaultStorageAPI.UploadSegmented"), [&] {
        m_uploadFailure.clear();
        // The first thing that stopped the upload, told once it is over.
        QString stoppedAt;
        // The guard composes the message on every way out of the lambda, early returns included.
        // It does nothing while stoppedAt is empty, so the text that Upload() left for an
        // unreadable file survives the return below. The closing full stop is added here, so the
        // reasons are kept without one.
        const auto tell = qScopeGuard([&] {
            if (!stoppedAt.isEmpty())
                m_uploadFailure = u"The upload of \"%1\" to %2 stopped at %3."_s.arg(file.Name(), StorageAPIBaseURL,
                                                                                     stoppedAt);
        });
        const qint64 size = file.Length();
        if (size < kWholeUploadLimit) {
            Upload(file);
            // A file that could not be read is not tried again in segments.
            if (!m_uploadFailure.isEmpty())
                return;
        }
        const qint64 segmentSize = segmentSizeFor(size);
        const QString key = keyOf(file);
        // This also settles the whole upload above: if the service now holds the file the work is
        // done, whatever status came back. Otherwise a small file goes on in segments of 2 MiB,
        // which is at most two.
        if (FileExists(key))
            return;
        KestinHTTP http;
        prepare(http);
        const qint64 count = segmentCount(size, segmentSize);
        const QString base = segmentAddress(key, count, segmentSize);
        if (ProgressBarDisplay) {
            ProgressBarDisplay->setVisible(true);
            ProgressBarDisplay->setMaximum(count);
        }
        qint64 uploaded = 0;
        // Counted across all segments, unlike attempts, which starts again for each one.
        int retries = 0;
        bool failed = false;
        for (qint64 n = 1; n <= count; ++n) {
            if (ProgressBarDisplay)
                ProgressBarDisplay->setValue(uploaded);
            http.Reset();
            http.SubmitRestRequest(QStringLiteral("GET"), base + QString::number(n) + u"/Exists/"_s, QString(),
                                   u"json"_s);
            // A stop (the waiting window closed) ends the upload as a time bound does.
            const auto ended = [&] { return http.ranOutOfTime() || m_stop.stopped(); };
            if (ended()) {
                failed = true;
                if (stoppedAt.isEmpty())
                    stoppedAt = u"the check of segment %1 of %2: %3"_s.arg(n).arg(count).arg(serviceFailure(http));
                break;
            }
            // Segments the service already holds are skipped, so an upload broken off earlier
            // resumes where it lacks parts, provided the segment size is the same.
            if (sameText(resultMember(http, QStringLiteral("Exists")), u"TRUE"_s)) {
                EventYield::yieldNow();
                continue;
            }
            int attempts = 0;
            for (;;) {
                if (attempts > 0)
                    ++retries;
                ++attempts;
                // The client has just carried the check or a failed try, so it is reset and the
                // part attached again before each PUT.
                http.Reset();
                http.SetPostFiles(QStringLiteral("filefield"), file, n, segmentSize);
                try {
                    http.SubmitRestRequest(QStringLiteral("PUT"), base + QString::number(n) + u'/', QString(),
                                           u"json"_s);
                } catch (const ReadFailure& unread) {
                    // The disk, not the service: another try reads no better, and nothing was sent.
                    failed = true;
                    if (stoppedAt.isEmpty())
                        stoppedAt = u"segment %1 of %2: %3"_s.arg(n).arg(count).arg(
                            unread.Message.endsWith(u'.') ? unread.Message.chopped(1) : unread.Message);
                    break;
                }
                iStatusCode = http.GetResultCode();
                // The yield comes before the test of ended(), so a stop raised by an event handled
                // here is seen at once instead of after another try.
                EventYield::yieldNow();
                // A segment that keeps failing uses 7 tries, 6 of them retries. After eight such
                // segments the run stands at 48 retries; the ninth stops at its fourth try, when
                // the count reaches 51, and each later segment gets a single try.
                if (iStatusCode == 200 || attempts >= kAttemptsPerSegment || retries > kRetriesPerRun || ended())
                    break;
            }
            if (iStatusCode == 200) {
                ++uploaded;
            } else {
                // A refused segment does not end the loop: the later ones are still sent, which
                // leaves less for another run, but the join is ruled out. Only the first reason is
                // kept for the message.
                failed = true;
                if (stoppedAt.isEmpty())
                    stoppedAt = u"segment %1 of %2, after %3 %4: %5"_s.arg(n)
                                    .arg(count)
                                    .arg(attempts)
                                    .arg(attempts == 1 ? u"try"_s : u"tries"_s, serviceFailure(http));
            }
            if (ended())
                break;
            EventYield::yieldNow();
        }
        if (!failed) {
            http.Reset();
            http.SubmitRestRequest(QStringLiteral("GET"), base + u"JOIN"_s, QString(), u"json"_s);
            iStatusCode = http.GetResultCode();
            // Unlike UploadSegmentJoin(), which accepts any 2xx and shows a dialog, this takes
            // only 200 as success and reports through uploadFailure().
            if (iStatusCode != 200)
                stoppedAt = u"the joining of its %1 segments: %2"_s.arg(count).arg(serviceFailure(http));
        }
        if (ProgressBarDisplay)
            ProgressBarDisplay->setVisible(false);
    });
}

} // namespace wg
