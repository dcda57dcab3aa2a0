#include "formats/TalkTexts.h"

#include "foundation/Windows1252.h"

#include <cstring>
#include <limits>

namespace wg {

QString TalkTexts::decode(QByteArrayView bytes, bool utf8)
{
    if (!utf8)
        return Windows1252::decode(bytes);
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    return QString::fromUtf8(bytes);
}

bool TalkTexts::contains(qint32 index) const { return m_texts.contains(index); }

QString TalkTexts::value(qint32 index) const
{
    const Entry e = entry(index);
    if (e.text)
        return *e.text;
    return e.present ? decode(e.encoded, m_utf8) : QString();
}

TalkTexts::Entry TalkTexts::entry(qint32 index) const
{
    const Span* span = m_texts.find(index);
    if (!span)
        return {};
    if (span->size < 0) {
        const auto it = m_held.constFind(index);
        return {QByteArrayView(), it == m_held.cend() ? nullptr : &*it, true};
    }
    return {QByteArrayView(m_bytes.constData() + span->offset, span->size), nullptr, true};
}

void TalkTexts::insert(qint32 index, const QString& text)
{
    m_held.insert(index, text);
    m_texts.insert(index, Span{});
}

void TalkTexts::clear()
{
    // The reserved index range stays; the memory goes.
    m_texts.clear();
    m_held = QHash<qint32, QString>();
    m_bytes = QByteArray();
    m_anyEncoded = false;
}

void TalkTexts::reserve(qint64 entries, qint64 bytes)
{
    m_texts.reserve(entries);
    if (bytes > m_bytes.capacity() && bytes <= std::numeric_limits<quint32>::max())
        m_bytes.reserve(bytes);
}

void TalkTexts::insertEncoded(qint32 index, QByteArrayView bytes, bool utf8)
{
    // One block holds one encoding; a text of the other (never the case for
    // one table) or past what 32-bit offsets reach is held decoded instead.
    if ((m_anyEncoded && utf8 != m_utf8)
        || qint64(m_bytes.size()) + bytes.size() > qint64(std::numeric_limits<qint32>::max())) {
        QString text = decode(bytes, utf8);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(u'\n', u'\r');
        insert(index, text);
        return;
    }
    m_utf8 = utf8;
    m_anyEncoded = true;
    const qsizetype at = m_bytes.size();
    m_bytes.append(bytes.data(), bytes.size());
    // Line ends become CR in place: LF and CR are single bytes in both
    // encodings and never part of another character.
    qsizetype end = m_bytes.size();
    const char* firstLf = static_cast<const char*>(std::memchr(m_bytes.constData() + at, '\n', size_t(bytes.size())));
    if (firstLf) {
        char* d = m_bytes.data();
        qsizetype out = firstLf - d;
        char previous = out > at ? d[out - 1] : '\0';
        for (qsizetype i = out; i < end; ++i) {
            const char c = d[i];
            if (c != '\n')
                d[out++] = c;
            else if (previous != '\r')  // a CR LF keeps its CR only
                d[out++] = '\r';
            previous = c;
        }
        m_bytes.truncate(out);
        end = out;
    }
    m_held.remove(index);
    m_texts.insert(index, Span{quint32(at), qint32(end - at)});
}

} // namespace wg
