#pragma once

#include <QStringList>

class QFontMetrics;
class QLabel;
class QWidget;

namespace wg {

// One rule for the one-line captions of a form: a caption whose text is wider
// than its label shows a start and an end of the text around an ellipsis, and
// its whole text as its tooltip, instead of being cut at one edge
// (right-aligned captions that differ only in their first letters would read
// alike). The ellipsis stands in the middle unless what is left would also
// fit another caption of the form ("Imp_…Node" for "Imp_HeadCon_Node" and
// "Imp_Impact_Node"): then it keeps the part where the names differ, so what
// each caption shows stands for its own text alone. The label keeps its whole
// text; only its painting changes. Wrapped labels, rich text and empty labels
// are left as they are.
namespace CaptionFit {

// Watches every one-line caption label under `form` as it is now; call once
// after the form is set up. The watcher is a child of `form`.
void apply(QWidget& form);
// What `label` shows: its whole text when it fits or is no one-line caption,
// otherwise the text elided to the label's width, told apart from the other
// captions of the form `apply` was given.
[[nodiscard]] QString shownText(const QLabel& label);
// The rule on plain values: `text` elided to `room` pixels of `metrics` so
// that no text of `others` (the form's other captions) starts with the part
// before the ellipsis and ends with the part after it; the middle elision
// when that already holds or no shortening can make it hold.
[[nodiscard]] QString distinctElision(const QString& text, const QStringList& others, const QFontMetrics& metrics,
                                      int room);

} // namespace CaptionFit

} // namespace wg
