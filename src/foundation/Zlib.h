#pragma once

#include "platform/MemoryBlock.h"

#include <QString>

#include <zlib.h>

namespace wg {

// Compresses and inflates whole memory blocks in the zlib (RFC 1950) and gzip
// (RFC 1952) formats. The HTTP client inflates "gzip" and "deflate" response
// bodies with DecompressBoth, which also reads raw deflate (RFC 1951), as
// some servers send "deflate" without the zlib wrapper.
//
// Every operation returns a new block; an empty block means failure (damaged,
// unfinished or foreign data, or output beyond the limit), and failure() says
// which. Inflating never returns a cut result: it runs until the stream ends,
// growing its output, and a stream that stops early fails as a whole. The
// output limit (1 GiB unless set) stops a small input that would inflate
// without bound.
//
// One object serves one caller at a time; make one per response.
class Zlib {
public:
    static constexpr qint64 kDefaultOutputLimit = qint64(1) << 30;

    Zlib();
    ~Zlib();
    Zlib(const Zlib&) = delete;
    Zlib& operator=(const Zlib&) = delete;

    [[nodiscard]] MemoryBlock DecompressGZip(const MemoryBlock& input);
    [[nodiscard]] MemoryBlock DecompressZLib(const MemoryBlock& input);
    [[nodiscard]] MemoryBlock CompressZlib(const MemoryBlock& input);
    [[nodiscard]] MemoryBlock CompressGzip(const MemoryBlock& input);
    // Inflates a gzip stream (told by its header), else a zlib stream, else
    // raw deflate data, as browsers read a "deflate" answer: the zlib form is
    // tried first and raw deflate only when that fails. A hint of 1 or more
    // (the sender's uncompressed length) is only the first size of the output
    // buffer; the whole stream is inflated whatever the hint says.
    [[nodiscard]] MemoryBlock DecompressBoth(const MemoryBlock& input, qint32 sizeHint);

    // Largest inflated result, in bytes; beyond it an operation fails.
    void setOutputLimit(qint64 bytes);
    [[nodiscard]] qint64 outputLimit() const { return m_outputLimit; }
    // True when the last inflating failed because its output would pass the
    // limit (not because the data was damaged); inflating stops right there.
    [[nodiscard]] bool limitReached() const { return m_failure == Failure::TooLarge; }

    // Why the last inflating gave nothing.
    enum class Failure {
        None,
        Empty,      ///< no input at all
        Unfinished, ///< the input ended before the stream did
        Damaged,    ///< not a stream of the expected form, or damaged inside (see failureDetail)
        TooLarge,   ///< the output would pass the limit
        NoMemory,
    };
    [[nodiscard]] Failure failure() const { return m_failure; }
    // zlib's own words for a damaged stream ("incorrect data check"); empty otherwise.
    [[nodiscard]] const QString& failureDetail() const { return m_failureDetail; }

    // First output buffer size for an input of `inputSize` bytes: 15, 12, 4 or
    // 1.5 times the input when inflating, 4, 3, 2 or 1.5 times when
    // compressing, stepping down at 1/100, 1/10 and 1 GiB.
    [[nodiscard]] static qint64 outputBufferSize(qint64 inputSize, bool decompressing);

protected:
    // Clears the stream record's pointers and counters before each operation.
    void ResetBuffer();

    z_stream mStream;
    MemoryBlock mBuffer; ///< output of the most recent operation

private:
    enum class Wrapper { ZLib, GZip, Either, Raw };
    MemoryBlock fail(Failure failure, const QString& detail = QString());
    MemoryBlock inflateAll(const MemoryBlock& input, Wrapper wrapper, qint64 firstSize);
    MemoryBlock deflateAll(const MemoryBlock& input, Wrapper wrapper);

    qint64 m_outputLimit = kDefaultOutputLimit;
    Failure m_failure = Failure::None;
    QString m_failureDetail;
};

} // namespace wg
