#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class QFontMetrics;

namespace wg {

// The talk-table text the 2DA window shows beside "Flip" for a clicked
// string reference: the entry's lines shown as lines, as many whole lines as
// the box holds (never a line cut through), each line no wider than the box.
// A line that is too wide, and the last line shown when more follow, end in
// an ellipsis; the window gives the whole text as the tooltip. No widget: the
// window hands in its font's metrics and its box.
namespace TalkTextPreview {

// The entry's lines: CR LF, CR and LF each end one; line ends at the very end
// make no empty lines.
[[nodiscard]] QStringList linesOf(const QString& entry);
// What the box shows, lines joined by "\n"; at least the first line, however
// low the box.
[[nodiscard]] QString shownText(const QString& entry, const QFontMetrics& metrics, QSize box);
// The whole entry with "\n" line ends.
[[nodiscard]] QString wholeText(const QString& entry);

} // namespace TalkTextPreview

} // namespace wg
