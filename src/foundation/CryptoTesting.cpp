/*
 * Computes SHA-1, MD5, CRC-32 and Adler-32 over memory blocks with OpenSSL and zlib, and over
 * files through one shared reader, digestFile. That reader goes through the file once and feeds
 * each piece to the checksums a bit mask asks for; above 1 MiB a second thread reads while the
 * caller hashes. The public functions turn the raw result into blocks or hexadecimal text, and
 * differ in how they answer a file that can't be read: an exception, empty texts or texts left
 * alone. Nothing is kept between calls.
 */
#include "foundation/CryptoTesting.h"

#include "platform/FileRead.h"
#include "platform/RuntimeException.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <zlib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace wg {
namespace CryptoTesting {

namespace {

constexpr qint64 kInMemoryLimit = 20000; // larger files were handed to the tools
// Both the size of a ReadAhead slice and the limit up to which digestFile reads a file whole:
// 1048576 bytes exactly still starts no thread.
constexpr qint64 kReadSlice = qint64(1) << 20;

// Bits to be joined: kSha1 | kMd5 | kCrc is 7, which leaves out only Adler-32.
enum Kind : unsigned { kSha1 = 1, kMd5 = 2, kCrc = 4, kAdler = 8, kAll = 15 };

// A digest that was not asked for stays an empty array; a CRC or Adler-32 not asked for keeps its
// value for no data, 0 and 1.
struct FileDigest {
    QByteArray sha1;
    QByteArray md5;
    quint32 crc = 0;
    quint32 adler = 1;
    qint64 bytes = 0;
};

struct EvpFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using EvpContext = std::unique_ptr<EVP_MD_CTX, EvpFree>;

EvpContext startDigest(const EVP_MD* md)
{
    EvpContext ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
        throw RuntimeException(QStringLiteral("The digest could not be started"));
    return ctx;
}

// Ends the digest, so the context takes no more data afterwards. The buffer fits the longest
// digest; `length` tells the real one, 20 bytes for SHA-1 and 16 for MD5.
QByteArray finishDigest(EVP_MD_CTX* ctx)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &length) != 1)
        throw RuntimeException(QStringLiteral("The digest could not be finished"));
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

// Reads a file in slices on a thread of its own, one slice ahead of the
// consumer, so reading and hashing overlap. Two slice buffers whatever the
// file's size.
class ReadAhead {
public:
    // The file must outlive this object and must not be used elsewhere meanwhile, since the thread
    // reads from it. The slots get their full size before the thread starts, because run() writes
    // straight into them.
    explicit ReadAhead(QFile& file) : m_file(file)
    {
        for (Slot& slot : m_slots)
            slot.bytes.resize(kReadSlice);
        m_thread = std::thread([this] { run(); });
    }
    ~ReadAhead()
    {
        {
            // Set under the lock, so the thread can't miss it between testing its condition and
            // going to sleep. The consumer may leave early, with the thread still waiting for an
            // empty slot.
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next slice: its bytes and count; 0 at the end, -1 on a read error.
    // The bytes stay valid until the next call.
    qint64 next(const char*& data)
    {
        // Hands the slice of the previous call back for refilling; the first call has none, as
        // m_current is still -1.
        if (m_current >= 0) {
            {
                const std::lock_guard lock(m_mutex);
                m_slots[m_current].full = false;
            }
            m_changed.notify_all();
        }
        // The first call gives (-1 + 1) % 2 = 0, the slot run() fills first. Both sides then
        // alternate 0, 1, 0, 1, which keeps the slices in file order.
        m_current = (m_current + 1) % 2;
        std::unique_lock lock(m_mutex);
        // The end and a read error also arrive as a full slot, so this wait ends. After a result
        // of 0 or less don't call again: the thread has finished and nothing would fill the next
        // slot.
        m_changed.wait(lock, [this] { return m_slots[m_current].full; });
        data = m_slots[m_current].bytes.constData();
        return m_slots[m_current].count;
    }

private:
    struct Slot {
        QByteArray bytes;
        qint64 count = 0;
        bool full = false;
    };

    void run()
    {
        for (int index = 0;; index = (index + 1) % 2) {
            Slot& slot = m_slots[index];
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || !slot.full; });
                if (m_stop)
                    return;
            }
            // Read without the lock, so the consumer can take or return the other slot meanwhile.
            // A slot belongs to this thread while `full` is false and to the consumer while it is
            // true.
            const qint64 got = m_file.read(slot.bytes.data(), kReadSlice);
            {
                const std::lock_guard lock(m_mutex);
                slot.count = got;
                slot.full = true;
            }
            m_changed.notify_all();
            if (got <= 0)
                return;
        }
    }

    QFile& m_file;
    Slot m_slots[2];
    // Used by the consumer alone, so it needs no lock; m_stop and each slot's `count` and `full`
    // are guarded by m_mutex.
    int m_current = -1;
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};

// Reads the file once, feeding every checksum asked for. Nothing when the
// file is absent, not a regular file, or can't be opened or read to its end.
std::optional<FileDigest> digestFile(const FolderItem& file, unsigned kinds)
{
    // Regular files only: a device or a pipe may never end.
    if (file.isNull() || !QFileInfo(file.path()).isFile())
        return std::nullopt;
    QFile in(file.path());
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;

    EvpContext sha1 = (kinds & kSha1) ? startDigest(EVP_sha1()) : nullptr;
    EvpContext md5 = (kinds & kMd5) ? startDigest(EVP_md5()) : nullptr;
    FileDigest result;
    uLong crc = crc32_z(0, nullptr, 0);
    uLong adler = adler32_z(0, nullptr, 0);

    const auto feed = [&](const char* slice, qint64 count) {
        const auto* data = reinterpret_cast<const unsigned char*>(slice);
        if (sha1)
            EVP_DigestUpdate(sha1.get(), data, static_cast<size_t>(count));
        if (md5)
            EVP_DigestUpdate(md5.get(), data, static_cast<size_t>(count));
        if (kinds & kCrc)
            crc = crc32_z(crc, data, static_cast<z_size_t>(count));
        if (kinds & kAdler)
            adler = adler32_z(adler, data, static_cast<z_size_t>(count));
        result.bytes += count;
    };

    // Taken before the reading thread owns the file. A file that grows meanwhile is hashed to its
    // new end; one that comes out shorter is refused below.
    const qint64 promised = in.size();
    if (promised <= kReadSlice) {
        // A small file is read at once; a reading thread would cost more.
        QByteArray all;
        if (!FileRead::readRest(in, all).isEmpty())
            return std::nullopt;
        feed(all.constData(), all.size());
    } else {
        // Declared after `in`, so each way out of this block joins the thread before the file
        // closes.
        ReadAhead reader(in);
        for (;;) {
            const char* slice = nullptr;
            const qint64 got = reader.next(slice);
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                break;
            feed(slice, got);
        }
        // A file that ended before its size was not read to its end.
        if (result.bytes < promised)
            return std::nullopt;
    }
    if (sha1)
        result.sha1 = finishDigest(sha1.get());
    if (md5)
        result.md5 = finishDigest(md5.get());
    result.crc = static_cast<quint32>(crc);
    result.adler = static_cast<quint32>(adler);
    return result;
}

QString hexDigits(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toHex().toUpper());
}

QString hexWithoutLeadingZeros(quint32 value)
{
    return QString::number(value, 16).toUpper();
}

// Pads to 8 digits: 0xABCDEF gives "00ABCDEF" here and "ABCDEF" from hexWithoutLeadingZeros.
QString hexEightDigits(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

MemoryBlock SHAone(const MemoryBlock& block)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(block.bytes().constData(), static_cast<size_t>(block.Size()), digest, &length, EVP_sha1(),
                   nullptr) != 1)
        throw RuntimeException(QStringLiteral("SHA-1 could not be computed"));
    return MemoryBlock(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)));
}

MemoryBlock SHAone(const FolderItem& file)
{
    if (file.isNull() || !file.Exists() || file.Directory())
        return {};
    // Past the check above, no digest means something that exists but can't be read as a regular
    // file, or that vanished since; that raises instead of giving an empty block.
    const std::optional<FileDigest> digest = digestFile(file, kSha1);
    if (!digest)
        throw IOException(QStringLiteral("The file \"%1\" could not be read").arg(file.path()));
    return MemoryBlock(digest->sha1);
}

quint32 CRC32(quint32 start, const MemoryBlock& block, quint32 count)
{
    // Checked first, because zlib trusts the count and would read past the block.
    if (count > block.Size()) {
        throw OutOfBoundsException(
            QStringLiteral("CRC-32 of %1 bytes asked of a block of %2 bytes").arg(count).arg(block.Size()));
    }
    return static_cast<quint32>(
        crc32_z(start, reinterpret_cast<const Bytef*>(block.bytes().constData()), static_cast<z_size_t>(count)));
}

quint32 CRC32(const MemoryBlock& block)
{
    return static_cast<quint32>(
        crc32_z(0, reinterpret_cast<const Bytef*>(block.bytes().constData()), static_cast<z_size_t>(block.Size())));
}

quint32 crc32Bitwise(quint32 start, QByteArrayView bytes)
{
    // Undoes the inversion at the end of the previous call, so results chain; a start of 0 becomes
    // 0xFFFFFFFF. One zero byte from there: x goes from 0xFF to 0x2D02EF8D, c becomes 0x00FFFFFF ^
    // x = 0x2DFD1072, and the result is 0xD202EF8D.
    quint32 c = ~start;
    for (const char byte : bytes) {
        // The cast keeps a byte of 0x80 or more from being sign-extended into the upper bits.
        quint32 x = static_cast<quint8>(byte) ^ (c & 0xFFu);
        for (int bit = 0; bit < 8; ++bit)
            x = (x & 1u) ? (x >> 1) ^ 0xEDB88320u : x >> 1;
        c = (c >> 8) ^ x;
    }
    return ~c;
}

quint32 Adler32(quint32 start, const void* data, quint32 count)
{
    // For null data zlib answers 1 whatever `start` is.
    return static_cast<quint32>(adler32_z(start, static_cast<const Bytef*>(data), data ? count : 0));
}

quint32 Adler32(const MemoryBlock& block)
{
    const uLong start = adler32_z(0, nullptr, 0);
    return static_cast<quint32>(adler32_z(start, reinterpret_cast<const Bytef*>(block.bytes().constData()),
                                          static_cast<z_size_t>(block.Size())));
}

void ChecksumsCombined(const FolderItem& file, QString& sha1, QString& md5, QString& crc32, QString& adler32)
{
    if (file.isNull() || !file.Exists() || file.Directory())
        return;
    if (file.Length() > kInMemoryLimit) {
        // One pass gives the three answers the tools would give one by one.
        const std::optional<FileDigest> digest = digestFile(file, kSha1 | kMd5 | kCrc);
        sha1 = digest ? hexDigits(digest->sha1) : QString();
        md5 = digest ? hexDigits(digest->md5) : QString();
        crc32 = digest ? hexEightDigits(digest->crc) : QString();
        adler32.clear();
        // The lengths fit whenever the pass succeeded. After a failed one the three texts are
        // empty and the full pass below tries again.
        if (sha1.size() == 40 && md5.size() == 32)
            return;
    }
    const std::optional<FileDigest> digest = digestFile(file, kAll);
    // This is where an empty file leaves the texts as they were; the single-checksum functions
    // below do give its digest.
    if (!digest || digest->bytes == 0)
        return;
    adler32 = hexWithoutLeadingZeros(digest->adler);
    sha1 = hexDigits(digest->sha1);
    md5 = hexDigits(digest->md5);
    crc32 = hexWithoutLeadingZeros(digest->crc);
}

QString sha1command(const FolderItem& file)
{
    const std::optional<FileDigest> digest = digestFile(file, kSha1);
    return digest ? hexDigits(digest->sha1) : QString();
}

QString md5command(const FolderItem& file)
{
    const std::optional<FileDigest> digest = digestFile(file, kMd5);
    return digest ? hexDigits(digest->md5) : QString();
}

// Needs no check of its own, as digestFile refuses no item, a folder or a missing file. An empty
// file gives "00000000".
QString crc32command(const FolderItem& file)
{
    const std::optional<FileDigest> digest = digestFile(file, kCrc);
    return digest ? hexEightDigits(digest->crc) : QString();
}

} // namespace CryptoTesting
} // namespace wg
