#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace wg {

// Reads one HTTP answer from the bytes of a connection, fed as they arrive:
// the status line and header block (interim 1xx answers before it, such as
// 100 Continue and 103 Early Hints, skipped), then the body, which ends at the announced
// Content-Length, after the last chunk of a chunked answer, or when the peer
// closes the stream. Body bytes go to a sink as they are decoded, so the reader
// itself holds at most one header block and one chunk-size line.
//
// Hostile input is bounded: a header block (with the interim heads before
// it) or a chunked answer's trailer over kMaxHeaderBlock bytes, a chunk-size line over kMaxChunkLine bytes, a chunk
// size that is not hexadecimal or anything but one CR and an LF after a
// chunk's data fails the answer; a sink that returns false stops it. Of the
// transfer codings (RFC 9112 6.1) only chunked alone is undone: an answer
// with a body sent in any other ("gzip, chunked") fails, since its bytes as
// they come are not the content; a redirect with a Location (its body never
// used) ends at its head instead, as answers without a body do (HEAD, 204,
// 304).
class HttpResponseReader {
public:
    static constexpr qsizetype kMaxHeaderBlock = 64 * 1024;
    static constexpr qsizetype kMaxChunkLine = 4096;
    // Interim answers a real server sends number one or two; more is a server
    // that keeps the exchange open without ever answering.
    static constexpr int kMaxInterimAnswers = 8;

    enum class State { Head, Body, Done, Failed };
    enum class Failure {
        None,
        HeaderTooLarge,   ///< the header block passed kMaxHeaderBlock
        TooManyInterim,   ///< more than kMaxInterimAnswers interim (1xx) answers came
        TrailerTooLarge,  ///< a chunked answer's trailer passed kMaxHeaderBlock
        ChunkLineTooLong, ///< a chunk-size line (with its extensions) passed kMaxChunkLine
        BadChunkSize,     ///< a chunk size that is no hexadecimal number
        BadChunkEnd,      ///< a chunk's data not followed by one CR LF
        UnknownTransferCoding, ///< a body in a transfer coding other than chunked alone (transferCodings())
        SinkRefused,
        TruncatedBody,
    };

    // Takes body bytes; returns false to stop reading (limit reached, write failed).
    using Sink = std::function<bool(const char* data, qsizetype size)>;

    // `headRequest`: the answer to a HEAD request has no body whatever it announces.
    explicit HttpResponseReader(bool headRequest = false);

    void setSink(Sink sink) { m_sink = std::move(sink); }

    State feed(QByteArrayView bytes);
    // The peer closed the stream: an answer read to its close is done; one that
    // announced more (or stopped inside a chunk) is cut short.
    State finishStream();

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] Failure failure() const { return m_failure; }
    [[nodiscard]] bool hasHeaders() const { return m_hasHeaders; }
    // True while bytes of a head that has not ended are held: after an
    // interim answer ended, none are until the next head begins.
    [[nodiscard]] bool headBegun() const { return m_state == State::Head && !m_pending.isEmpty(); }
    // The header block without the blank line that ends it.
    [[nodiscard]] const QByteArray& headerBlock() const { return m_headerBlock; }
    // The status line's second field as a number; 0 when it is not one.
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] qint64 contentLength() const { return m_contentLength; } ///< -1: not announced
    [[nodiscard]] bool chunked() const { return m_chunked; }
    // The answer's Transfer-Encoding lines joined as one list ("gzip, chunked"); empty without one.
    [[nodiscard]] const QByteArray& transferCodings() const { return m_transferCodings; }
    [[nodiscard]] qint64 bodyBytes() const { return m_bodyBytes; }

private:
    enum class ChunkState { Size, Data, DataEnd, Trailer };

    void parseHead(qsizetype headLength, qsizetype separatorLength);
    qsizetype feedBody(const char* data, qsizetype size);
    qsizetype feedChunked(const char* data, qsizetype size);
    bool deliver(const char* data, qsizetype size);
    void fail(Failure failure);

    bool m_headRequest = false;
    Sink m_sink;
    State m_state = State::Head;
    Failure m_failure = Failure::None;
    QByteArray m_pending; ///< unparsed head bytes, or a partial chunk-size/trailer line
    QByteArray m_headerBlock;
    bool m_hasHeaders = false;
    int m_status = 0;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    QByteArray m_transferCodings;
    qint64 m_bodyBytes = 0;
    ChunkState m_chunkState = ChunkState::Size;
    qint64 m_chunkLeft = 0;
    bool m_dataEndCr = false; ///< the CR after a chunk's data came
    qint64 m_trailerBytes = 0;
    qsizetype m_interimBytes = 0; ///< the heads of interim (1xx) answers skipped so far
    int m_interimAnswers = 0;     ///< how many interim answers were skipped
};

} // namespace wg
