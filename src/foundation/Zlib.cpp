#include "foundation/Zlib.h"

#include "platform/RuntimeException.h"

#include <QScopeGuard>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <new>

namespace wg {

namespace {
// zlib counts in 32-bit unsigned ints; larger blocks are fed in slices.
constexpr qint64 kSlice = qint64(1) << 30;
// The size rule can ask for gigabytes before a byte is known; it starts no
// larger than this and the output grows as it really comes.
constexpr qint64 kLargestFirstBuffer = qint64(64) << 20;

constexpr qint64 kOneHundredthGiB = 10737418;
constexpr qint64 kOneTenthGiB = 107374182;
constexpr qint64 kOneGiB = 1073741824;

bool startsWithGzipMagic(const uchar* p, qint64 left)
{
    return left >= 2 && p[0] == 0x1f && p[1] == 0x8b;
}

// RFC 1950's header: method 8 (deflate), a window of at most 32 KiB, and a
// check that makes the first two bytes a multiple of 31.
bool startsWithZlibHeader(const QByteArray& bytes)
{
    if (bytes.size() < 2)
        return false;
    const auto cmf = static_cast<uchar>(bytes.at(0));
    const auto flg = static_cast<uchar>(bytes.at(1));
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}
} // namespace

Zlib::Zlib()
{
    std::memset(&mStream, 0, sizeof mStream);
}

Zlib::~Zlib() = default;

void Zlib::setOutputLimit(qint64 bytes)
{
    // Kept below what a byte array can hold, so the limit plus one still fits.
    m_outputLimit = std::clamp<qint64>(bytes, 0, std::numeric_limits<qsizetype>::max() / 4);
}

qint64 Zlib::outputBufferSize(qint64 n, bool decompressing)
{
    if (n <= kOneHundredthGiB)
        return n * (decompressing ? 15 : 4);
    if (n <= kOneTenthGiB)
        return n * (decompressing ? 12 : 3);
    if (n <= kOneGiB)
        return n * (decompressing ? 4 : 2);
    return n + (n + 1) / 2;
}

void Zlib::ResetBuffer()
{
    mStream.next_in = nullptr;
    mStream.avail_in = 0;
    mStream.total_in = 0;
    mStream.next_out = nullptr;
    mStream.avail_out = 0;
    mStream.total_out = 0;
    mStream.zalloc = Z_NULL;
    mStream.zfree = Z_NULL;
    mStream.opaque = Z_NULL;
    mStream.msg = nullptr;
}

MemoryBlock Zlib::DecompressGZip(const MemoryBlock& input)
{
    return inflateAll(input, Wrapper::GZip, std::min(outputBufferSize(input.Size(), true), kLargestFirstBuffer));
}

MemoryBlock Zlib::DecompressZLib(const MemoryBlock& input)
{
    return inflateAll(input, Wrapper::ZLib, std::min(outputBufferSize(input.Size(), true), kLargestFirstBuffer));
}

MemoryBlock Zlib::DecompressBoth(const MemoryBlock& input, qint32 sizeHint)
{
    // The sender's length is usually exact, so it is taken as it comes, but
    // never beyond what the size rule would allow for this input.
    const qint64 rule = outputBufferSize(input.Size(), true);
    const qint64 first = sizeHint >= 1 ? std::min<qint64>(sizeHint, std::max(rule, kLargestFirstBuffer))
                                       : std::min(rule, kLargestFirstBuffer);
    const MemoryBlock wrapped = inflateAll(input, Wrapper::Either, first);
    const bool gzip = startsWithGzipMagic(reinterpret_cast<const uchar*>(input.bytes().constData()), input.Size());
    if (gzip || (m_failure != Failure::Unfinished && m_failure != Failure::Damaged))
        return wrapped;
    // Not a zlib stream: perhaps raw deflate, as some servers send "deflate".
    const Failure wrappedFailure = m_failure;
    const QString wrappedDetail = m_failureDetail;
    const MemoryBlock raw = inflateAll(input, Wrapper::Raw, first);
    if (m_failure == Failure::None || m_failure == Failure::TooLarge || m_failure == Failure::NoMemory)
        return raw;
    // Neither form reads it: a stream that looked like zlib says why as zlib.
    if (startsWithZlibHeader(input.bytes())) {
        m_failure = wrappedFailure;
        m_failureDetail = wrappedDetail;
    }
    return {};
}

MemoryBlock Zlib::fail(Failure failure, const QString& detail)
{
    m_failure = failure;
    m_failureDetail = detail;
    return {};
}

MemoryBlock Zlib::CompressZlib(const MemoryBlock& input)
{
    return deflateAll(input, Wrapper::ZLib);
}

MemoryBlock Zlib::CompressGzip(const MemoryBlock& input)
{
    return deflateAll(input, Wrapper::GZip);
}

MemoryBlock Zlib::inflateAll(const MemoryBlock& input, Wrapper wrapper, qint64 firstSize)
try {
    ResetBuffer();
    mBuffer = MemoryBlock();
    m_failure = Failure::None;
    m_failureDetail.clear();
    const qint64 n = input.Size();
    if (n == 0)
        return fail(Failure::Empty);

    // 31: gzip only; 15: zlib only; 47: either, from the header; -15: raw deflate.
    const int windowBits = wrapper == Wrapper::GZip   ? 31
                           : wrapper == Wrapper::ZLib ? 15
                           : wrapper == Wrapper::Raw  ? -15
                                                      : 47;
    if (inflateInit2(&mStream, windowBits) != Z_OK) {
        inflateEnd(&mStream);
        return fail(Failure::NoMemory);
    }
    const auto end = qScopeGuard([this] { inflateEnd(&mStream); });

    const auto* const base = reinterpret_cast<const uchar*>(input.bytes().constData());
    const bool gzipMembers = wrapper == Wrapper::GZip || (wrapper == Wrapper::Either && startsWithGzipMagic(base, n));
    // One byte over the limit tells a result of exactly the limit from a larger one.
    const qint64 capacityCap = m_outputLimit + 1;

    QByteArray out;
    out.resize(std::clamp<qint64>(firstSize, 1, capacityCap));
    qint64 consumed = 0;
    qint64 produced = 0;
    for (;;) {
        if (mStream.avail_in == 0 && consumed < n) {
            mStream.next_in = const_cast<Bytef*>(base + consumed);
            mStream.avail_in = static_cast<uInt>(std::min(n - consumed, kSlice));
            consumed += mStream.avail_in;
        }
        if (produced == out.size()) {
            if (out.size() >= capacityCap)
                return fail(Failure::TooLarge); // inflates beyond the limit
            out.resize(std::min(capacityCap, std::max<qint64>(out.size() * 2, 4096)));
        }
        const qint64 room = std::min(out.size() - produced, kSlice);
        mStream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        mStream.avail_out = static_cast<uInt>(room);

        const int ret = inflate(&mStream, Z_NO_FLUSH);
        produced += room - mStream.avail_out;

        if (ret == Z_STREAM_END) {
            // A gzip file may hold several members one after another; gzip -d
            // gives them all. Anything else after a stream's end is ignored.
            const qint64 position = consumed - mStream.avail_in;
            if (gzipMembers && startsWithGzipMagic(base + position, n - position)) {
                if (inflateReset(&mStream) != Z_OK)
                    return fail(Failure::Damaged);
                continue;
            }
            break;
        }
        if (ret == Z_OK)
            continue;
        if (ret == Z_BUF_ERROR && (mStream.avail_out == 0 || consumed < n))
            continue;
        if (ret == Z_BUF_ERROR)
            return fail(Failure::Unfinished); // the input ends before the stream does
        if (ret == Z_MEM_ERROR)
            return fail(Failure::NoMemory);
        if (ret == Z_NEED_DICT)
            return fail(Failure::Damaged, QStringLiteral("it needs a preset dictionary"));
        return fail(Failure::Damaged, mStream.msg ? QString::fromLatin1(mStream.msg) : QString());
    }
    if (produced > m_outputLimit)
        return fail(Failure::TooLarge);
    out.resize(produced);
    if (out.capacity() - produced > produced / 4 + 4096)
        out.squeeze();
    mBuffer = MemoryBlock(out);
    return mBuffer;
} catch (const std::bad_alloc&) {
    return fail(Failure::NoMemory); // no room for the output
}

MemoryBlock Zlib::deflateAll(const MemoryBlock& input, Wrapper wrapper)
try {
    ResetBuffer();
    mBuffer = MemoryBlock();
    const qint64 n = input.Size();
    if (n == 0)
        return {};

    const int windowBits = wrapper == Wrapper::GZip ? 31 : 15;
    if (deflateInit2(&mStream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        deflateEnd(&mStream);
        return {};
    }
    const auto end = qScopeGuard([this] { deflateEnd(&mStream); });

    const auto* const base = reinterpret_cast<const uchar*>(input.bytes().constData());
    // deflateBound is enough for the whole stream, so a short input still
    // ends in a finished stream.
    QByteArray out;
    out.resize(static_cast<qsizetype>(std::max<uLong>(deflateBound(&mStream, static_cast<uLong>(n)), 64)));
    qint64 consumed = 0;
    qint64 produced = 0;
    for (;;) {
        if (mStream.avail_in == 0 && consumed < n) {
            mStream.next_in = const_cast<Bytef*>(base + consumed);
            mStream.avail_in = static_cast<uInt>(std::min(n - consumed, kSlice));
            consumed += mStream.avail_in;
        }
        if (produced == out.size())
            out.resize(out.size() * 2);
        const qint64 room = std::min(out.size() - produced, kSlice);
        mStream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        mStream.avail_out = static_cast<uInt>(room);
        const int flush = consumed == n ? Z_FINISH : Z_NO_FLUSH;

        const int ret = deflate(&mStream, flush);
        produced += room - mStream.avail_out;
        if (ret == Z_STREAM_END)
            break;
        if (ret == Z_OK || (ret == Z_BUF_ERROR && mStream.avail_out == 0))
            continue;
        return {};
    }
    out.resize(produced);
    out.squeeze();
    mBuffer = MemoryBlock(out);
    return mBuffer;
} catch (const std::bad_alloc&) {
    return {};
}

} // namespace wg
