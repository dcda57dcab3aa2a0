/*
 * Splits a raw HTTP header block into trimmed name/value pairs, looks them up by position or by
 * name, and makes a wire value fit for a message. fromBlock fills both the normalized source text
 * and the pair list; the lookups only read that list and give an empty string on a miss.
 * shownValue is independent of both and works straight on raw bytes.
 */
#include "web/InternetHeaders.h"

#include "foundation/Windows1252.h"


#include <algorithm>

namespace wg {

InternetHeaders InternetHeaders::fromBlock(const QByteArray& block)
{
    InternetHeaders headers;
    const QList<QByteArray> lines = block.split('\n');
    QList<QByteArray> kept;
    kept.reserve(lines.size());
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        kept.append(line);
    }
    // Blank lines at the end go, so a block passed with its closing blank line gives the same
    // source as one without.
    while (!kept.isEmpty() && kept.constLast().isEmpty())
        kept.removeLast();
    headers.m_source = kept.join("\r\n");
    for (qsizetype i = 1; i < kept.size(); ++i) {
        const QByteArray& line = kept.at(i);
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no colon (-1) and those with an empty name (0).
        if (colon <= 0)
            continue;
        headers.m_entries.append(
            {QString::fromLatin1(line.left(colon).trimmed()), QString::fromLatin1(line.mid(colon + 1).trimmed())});
    }
    return headers;
}

QString InternetHeaders::Name(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).first : QString();
}

QString InternetHeaders::Value(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).second : QString();
}

QString InternetHeaders::Value(const QString& name) const
{
    for (const auto& entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return {};
}

QString InternetHeaders::shownValue(QByteArrayView raw)
{
    // Enough bytes for the characters shown, cut where no UTF-8 sequence is split.
    constexpr qsizetype kMostBytes = kShownLength * 4;
    // One byte past the limit is kept so the loop below can see whether the cut splits a sequence:
    // of 400 bytes, 321 are taken, and if the byte at 320 is a continuation byte the end moves
    // back, to 317 at the lowest.
    QByteArrayView bytes = raw.first(std::min(raw.size(), kMostBytes + 1));
    bool cut = bytes.size() < raw.size();
    if (bytes.size() > kMostBytes) {
        qsizetype end = kMostBytes;
        while (end > kMostBytes - 3 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
            --end;
        bytes = bytes.first(end);
        cut = true;
    }
    const QString text = isValidUtf8(bytes) ? QString::fromUtf8(bytes) : Windows1252::decode(bytes);
    QString shown;
    qsizetype count = 0;
    for (const char32_t c : text.toUcs4()) {
        if (count == kShownLength) {
            cut = true;
            break;
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
            category == QChar::Other_Surrogate) {
            const QString digits = QString::number(uint(c), 16).toUpper();
            shown += c < 0x100 ? QStringLiteral("\\x") + digits.rightJustified(2, u'0') : QStringLiteral("\\u") + digits.rightJustified(4, u'0');
        } else {
            shown += QString::fromUcs4(&c, 1);
        }
        // An escape counts as one character, however many places it takes.
        ++count;
    }
    if (cut)
        shown += u'\u2026';
    return shown;
}

} // namespace wg
