#pragma once

#include <QString>

namespace wg {

// The rules the real dialogs follow that need no window: where a file or
// folder chooser starts, which extension a save adds to a name typed without
// one, and when a message is too tall to show without scrolling.
namespace DialogRules {

// The folder a chooser starts in: the first of `remembered` (where the user
// last was in this chooser), `requested` (the current setting's or document's
// folder; a file's path counts as its folder) and `home` that is an existing
// folder; `home` when none is.
[[nodiscard]] QString startFolder(const QString& remembered, const QString& requested, const QString& home);

// The folder a chooser remembers after the user chose `chosen`: a file's
// folder, or the chosen folder itself.
[[nodiscard]] QString folderToRemember(const QString& chosen, bool chosenIsFolder);

// The first extension of the first filter in a Qt filter text, without its
// dot: "2da" for "application/2da (*.2da *.3da)"; empty when its first
// pattern names no extension ("All Files (*)").
[[nodiscard]] QString firstExtension(const QString& filter);

// The path a save writes: `path` as given when its file name has an
// extension, else with the chosen filter's first extension added.
[[nodiscard]] QString withChosenExtension(const QString& path, const QString& chosenFilter);

// A message of `lines` lines of `lineHeight` pixels fits a dialog on a screen
// whose available height is `screenHeight` when it takes at most half of it;
// a taller one scrolls inside a dialog of `scrollingHeight` pixels.
[[nodiscard]] bool needsScrolling(int lines, int lineHeight, int screenHeight);
[[nodiscard]] int scrollingHeight(int screenHeight);

// The lines of a message text: CR LF, CR and LF each end one.
[[nodiscard]] int lineCount(const QString& text);

} // namespace DialogRules

} // namespace wg
