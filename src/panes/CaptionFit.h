#pragma once

class QLabel;
class QString;
class QWidget;

namespace wg {

// One rule for the one-line captions of a form: a caption whose text is wider
// than its label shows the start and the end of the text with an ellipsis in
// the middle, and its whole text as its tooltip, instead of being cut at one
// edge (right-aligned captions that differ only in their first letters would
// read alike). The label keeps its whole text; only its painting changes.
// Wrapped labels, rich text and empty labels are left as they are.
namespace CaptionFit {

// Watches every one-line caption label under `form` as it is now; call once
// after the form is set up. The watcher is a child of `form`.
void apply(QWidget& form);
// What `label` shows: its whole text when it fits or is no one-line caption,
// otherwise the text elided in the middle to the label's width.
[[nodiscard]] QString shownText(const QLabel& label);

} // namespace CaptionFit

} // namespace wg
