#pragma once

#include <QString>

class QDialog;

namespace wg {

struct MessageDialogRequest;

// Ctrl+C in a message's dialog copies the message: the part the user selected
// in one of its texts, or else its whole text, as written, wherever the focus
// is (a button, a text with nothing selected).
namespace MessageCopy {
// A message's whole text: the message, then after a blank line its explanation.
[[nodiscard]] QString textOf(const MessageDialogRequest& request);
// Watches `dialog` and its texts; the watch lives as long as the dialog.
void install(QDialog& dialog, const QString& text);
} // namespace MessageCopy

} // namespace wg
