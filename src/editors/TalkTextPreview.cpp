#include "editors/TalkTextPreview.h"

#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>

namespace wg {

namespace {
constexpr QChar kEllipsis(0x2026);

// `line` ended by an ellipsis within `width`: more follows it.
QString endedByEllipsis(const QString& line, const QFontMetrics& metrics, int width)
{
    const QString whole = line + kEllipsis;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    const QString cut = metrics.elidedText(line, Qt::ElideRight, width);
    return cut.endsWith(kEllipsis) ? cut : QString(kEllipsis);
}
} // namespace

QStringList TalkTextPreview::linesOf(const QString& entry)
{
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList lines = entry.split(lineEnd);
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString TalkTextPreview::wholeText(const QString& entry)
{
    return linesOf(entry).join(u'\n');
}

QString TalkTextPreview::shownText(const QString& entry, const QFontMetrics& metrics, QSize box)
{
    const QStringList lines = linesOf(entry);
    if (lines.isEmpty())
        return {};
    const int room = std::max(1, box.height() / std::max(1, metrics.lineSpacing()));
    const qsizetype shown = std::min<qsizetype>(room, lines.size());
    QStringList out;
    for (qsizetype i = 0; i < shown; ++i) {
        const bool moreFollow = i == shown - 1 && shown < lines.size();
        out << (moreFollow ? endedByEllipsis(lines[i], metrics, box.width())
                           : metrics.elidedText(lines[i], Qt::ElideRight, box.width()));
    }
    return out.join(u'\n');
}

} // namespace wg
