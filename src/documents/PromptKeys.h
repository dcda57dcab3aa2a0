#pragma once

class QAbstractButton;
class QKeyEvent;
class QString;

namespace wg::PromptKeys {

// Return and Enter push the button whose caption is the prompt's default-button
// text (Cancel tried first); true when a button was pushed.
bool pushDefaultButton(QKeyEvent* event, QAbstractButton* cancel, QAbstractButton* ok, const QString& defaultButton);
// Escape has no binding in the prompts, and Return or Enter only push the
// default-button caption: true (the event ignored) for those keys.
bool ignoreUnboundKey(QKeyEvent* event);

} // namespace wg::PromptKeys
