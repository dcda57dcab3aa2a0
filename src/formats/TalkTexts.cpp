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
    return {QByteArrayView(m_bytes.data() + span->offset, span->size), nullptr, true};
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
    m_bytes = std::vector<char>();
    m_anyEncoded = false;
}

void TalkTexts::reserve(qint64 entries, qint64 bytes)
{
    m_texts.reserve(entries);
    if (bytes > qint64(m_bytes.capacity()) && bytes <= std::numeric_limits<qint32>::max())
        m_bytes.reserve(size_t(bytes));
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
    // Copied piece by piece between line feeds, each line end made CR on the
    // way: LF and CR are single bytes in both encodings and never part of
    // another character, and a CR LF keeps its CR only.
    const size_t at = m_bytes.size();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (const auto* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) {
        m_bytes.insert(m_bytes.end(), p, lf);
        if (lf == bytes.data() || lf[-1] != '\r')
            m_bytes.push_back('\r');
        p = lf + 1;
    }
    m_bytes.insert(m_bytes.end(), p, end);
    m_held.remove(index);
    m_texts.insert(index, Span{quint32(at), qint32(m_bytes.size() - at)});
}

} // namespace wg
