#include "web/HttpResponseReader.h"

#include <QList>

#include <algorithm>
#include <cstring>
#include <utility>

namespace wg {

namespace {
// A header's value from a raw block, ignoring the name's letter case; null when absent.
QByteArray headerValue(const QByteArray& block, QByteArrayView name)
{
    const QList<QByteArray> lines = block.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// The transfer codings of a header block in the order they were applied:
// every Transfer-Encoding line, each a comma-separated list, as one list
// (RFC 9110 5.3), lower-cased. "identity" (an older name for none) and
// empty members change nothing and are left out.
QList<QByteArray> transferCodingsOf(const QByteArray& block, QByteArray& named)
{
    QList<QByteArray> codings;
    QList<QByteArray> lines;
    const QList<QByteArray> all = block.split('\n');
    for (qsizetype i = 1; i < all.size(); ++i) {
        const QByteArray& line = all.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).trimmed().compare("Transfer-Encoding", Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        lines.append(value);
        for (const QByteArray& member : value.split(',')) {
            const QByteArray coding = member.trimmed().toLower();
            if (!coding.isEmpty() && coding != "identity")
                codings.append(coding);
        }
    }
    named = lines.join(", ");
    return codings;
}

// A whole decimal number of digits only, below 2^53; -1 otherwise.
qint64 plainLength(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 15)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A chunk-size line's hexadecimal number (before any ";" extension); -1 when bad.
qint64 chunkSize(const QByteArray& line)
{
    const QByteArray digits = line.left(line.indexOf(';') < 0 ? line.size() : line.indexOf(';')).trimmed();
    if (digits.isEmpty() || digits.size() > 12)
        return -1;
    qint64 value = 0;
    for (const char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}
} // namespace

HttpResponseReader::HttpResponseReader(bool headRequest) : m_headRequest(headRequest) {}

void HttpResponseReader::fail(Failure failure)
{
    m_state = State::Failed;
    m_failure = failure;
    m_pending.clear();
}

bool HttpResponseReader::deliver(const char* data, qsizetype size)
{
    if (size <= 0)
        return true;
    m_bodyBytes += size;
    if (m_sink && !m_sink(data, size)) {
        fail(Failure::SinkRefused);
        return false;
    }
    return true;
}

void HttpResponseReader::parseHead(qsizetype headLength, qsizetype separatorLength)
{
    QByteArray block = m_pending.left(headLength);
    m_pending.remove(0, headLength + separatorLength);
    const qsizetype lineEnd = block.indexOf('\n');
    const QByteArray statusLine = (lineEnd < 0 ? block : block.left(lineEnd)).trimmed();
    const QList<QByteArray> words = statusLine.split(' ');
    bool ok = false;
    const int status = words.value(1).toInt(&ok);
    // An interim answer (100 Continue, 103 Early Hints) comes before the real
    // one and is skipped; its bytes count against the head's bound, so
    // interim heads without end cannot hold the reader. 101 would switch to
    // a protocol never asked for, so it ends the answer as any other.
    if (ok && words.value(1).size() == 3 && status >= 100 && status < 200 && status != 101) {
        m_interimBytes += headLength + separatorLength;
        if (++m_interimAnswers > kMaxInterimAnswers)
            fail(Failure::TooManyInterim);
        return;
    }
    m_headerBlock = std::move(block);
    m_hasHeaders = true;
    m_status = ok ? status : 0;
    const QList<QByteArray> codings = transferCodingsOf(m_headerBlock, m_transferCodings);
    m_chunked = codings == QList<QByteArray>{"chunked"};
    // A transfer coding names how the body is framed, so a length beside it
    // does not count (RFC 9112 6.3).
    m_contentLength = codings.isEmpty() ? plainLength(headerValue(m_headerBlock, "Content-Length")) : -1;
    const bool bodiless = m_headRequest || m_status == 204 || m_status == 304 || (m_status >= 100 && m_status < 200) ||
                          m_contentLength == 0;
    if (bodiless) {
        m_state = State::Done;
        return;
    }
    // Bytes in a coding this reader does not undo (gzip inside the chunks,
    // chunks applied twice, chunks not last) would reach the page or the
    // file as they came, framing and all: no answer.
    if (!codings.isEmpty() && !m_chunked) {
        // A redirect's body is never the resource: only its headers are used,
        // so a body in such a coding is left unread rather than refused.
        const bool redirect = m_status >= 300 && m_status <= 399 && m_status != 304 &&
                              !headerValue(m_headerBlock, "Location").isEmpty();
        if (redirect) {
            m_state = State::Done;
            return;
        }
        fail(Failure::UnknownTransferCoding);
        return;
    }
    m_state = State::Body;
}

HttpResponseReader::State HttpResponseReader::feed(QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype size = bytes.size();
    if (m_state == State::Head) {
        m_pending.append(data, size);
        size = 0;
        // Interim heads and the final one share the bound of one header block.
        for (;;) {
            qsizetype end = m_pending.indexOf("\r\n\r\n");
            qsizetype separator = 4;
            const qsizetype bare = m_pending.indexOf("\n\n");
            if (bare >= 0 && (end < 0 || bare < end)) {
                end = bare;
                separator = 2;
            }
            if (end < 0) {
                if (m_interimBytes + m_pending.size() > kMaxHeaderBlock)
                    fail(Failure::HeaderTooLarge);
                return m_state;
            }
            if (m_interimBytes + end > kMaxHeaderBlock) {
                fail(Failure::HeaderTooLarge);
                return m_state;
            }
            parseHead(end, separator);
            if (m_state == State::Failed)
                return m_state;
            if (m_hasHeaders)
                break;
        }
        if (m_state != State::Body) {
            m_pending.clear();
            return m_state;
        }
        // What followed the head in this read is body.
        const QByteArray rest = std::exchange(m_pending, QByteArray());
        return rest.isEmpty() ? m_state : feed(QByteArrayView(rest));
    }
    if (m_state != State::Body)
        return m_state;
    feedBody(data, size);
    return m_state;
}

qsizetype HttpResponseReader::feedBody(const char* data, qsizetype size)
{
    if (m_chunked)
        return feedChunked(data, size);
    qsizetype take = size;
    if (m_contentLength >= 0)
        take = static_cast<qsizetype>(std::min<qint64>(size, m_contentLength - m_bodyBytes));
    if (!deliver(data, take))
        return take;
    if (m_contentLength >= 0 && m_bodyBytes >= m_contentLength)
        m_state = State::Done;
    return take;
}

qsizetype HttpResponseReader::feedChunked(const char* data, qsizetype size)
{
    qsizetype at = 0;
    while (at < size && m_state == State::Body) {
        switch (m_chunkState) {
        case ChunkState::Size:
        case ChunkState::Trailer: {
            const char* newline = static_cast<const char*>(memchr(data + at, '\n', static_cast<size_t>(size - at)));
            const qsizetype take = newline ? (newline - (data + at)) + 1 : size - at;
            m_pending.append(data + at, take);
            at += take;
            // Trailer lines count together against the header block's cap, so
            // an endless trailer ends the answer however short each line is.
            if (m_chunkState == ChunkState::Trailer) {
                m_trailerBytes += take;
                if (m_trailerBytes > kMaxHeaderBlock) {
                    fail(Failure::TrailerTooLarge);
                    break;
                }
            }
            if (m_pending.size() > kMaxChunkLine) {
                fail(Failure::ChunkLineTooLong);
                break;
            }
            if (!newline)
                break;
            const QByteArray line = std::exchange(m_pending, QByteArray()).trimmed();
            if (m_chunkState == ChunkState::Trailer) {
                if (line.isEmpty())
                    m_state = State::Done;
                break;
            }
            const qint64 n = chunkSize(line);
            if (n < 0) {
                fail(Failure::BadChunkSize);
                break;
            }
            m_chunkLeft = n;
            m_chunkState = n == 0 ? ChunkState::Trailer : ChunkState::Data;
            break;
        }
        case ChunkState::Data: {
            const qsizetype take = static_cast<qsizetype>(std::min<qint64>(size - at, m_chunkLeft));
            if (!deliver(data + at, take))
                return at;
            at += take;
            m_chunkLeft -= take;
            if (m_chunkLeft == 0)
                m_chunkState = ChunkState::DataEnd;
            break;
        }
        case ChunkState::DataEnd: {
            // The CR LF after a chunk's data; a bare LF is taken too, but no
            // more than one CR, so a peer sending CRs for ever is cut off.
            const char c = data[at++];
            if (c == '\n') {
                m_chunkState = ChunkState::Size;
                m_dataEndCr = false;
            } else if (c == '\r' && !m_dataEndCr) {
                m_dataEndCr = true;
            } else {
                fail(Failure::BadChunkEnd);
            }
            break;
        }
        }
    }
    return at;
}

HttpResponseReader::State HttpResponseReader::finishStream()
{
    if (m_state == State::Head) {
        // A head cut short before its blank line is no answer.
        fail(Failure::TruncatedBody);
        return m_state;
    }
    if (m_state != State::Body)
        return m_state;
    if (m_chunked || m_contentLength >= 0)
        fail(Failure::TruncatedBody);
    else
        m_state = State::Done;
    return m_state;
}

} // namespace wg
