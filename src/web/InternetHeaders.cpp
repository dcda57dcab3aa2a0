#include "web/InternetHeaders.h"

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
    while (!kept.isEmpty() && kept.constLast().isEmpty())
        kept.removeLast();
    headers.m_source = kept.join("\r\n");
    for (qsizetype i = 1; i < kept.size(); ++i) {
        const QByteArray& line = kept.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        headers.m_entries.append({QString::fromLatin1(line.left(colon).trimmed()),
                                  QString::fromLatin1(line.mid(colon + 1).trimmed())});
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

} // namespace wg
