#pragma once

#include <QString>
#include <QStringList>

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
// dot: "2da" for "2DA tables (*.2da *.3da)"; empty when its first pattern
// names no extension ("All Files (*)").
[[nodiscard]] QString firstExtension(const QString& filter);

// Every extension the patterns of a filter text name, over all its filters,
// in order and without repeats (letter case ignored).
[[nodiscard]] QStringList filterExtensions(const QString& filter);

// The extension a save adds to a name typed without a known one: the file's
// own `ownExtension` ("mod" for a module saved as a copy) while the chosen
// filter is the one the chooser opened with, or admits it; else the chosen
// filter's first. A module's copy stays a module unless the user says otherwise.
[[nodiscard]] QString extensionToAdd(const QString& chosenFilter, const QString& openingFilter,
                                     const QString& ownExtension);

// The path a save writes: `path` as given when its file name ends in one of
// `known` (letter case ignored; "*" among them keeps any ending, as a text's
// save does, which may have any) or in a dot the user typed; else with
// `extension` added, also to a name with a dot and another ending
// ("my.table"). A name that is only a dot and a kept ending (".mod") is one
// already. Nothing is added when `extension` is empty. Spaces after the name
// are dropped ("x.mod " is "x.mod"). Empty for a path that names no file
// ("/d/..", "/d/.", a folder's path ending in "/", only spaces): the save is refused.
[[nodiscard]] QString withChosenExtension(const QString& typed, const QString& extension, const QStringList& known);

// What a name typed into a save chooser's name field names, judged as typed
// (before the chooser completes it or adds an ending): `typed` relative to
// `folder`, the chooser's current folder, unless it starts with "/", or with
// "~" (`home`) or "~user" (that user's home folder) where the chooser's folder
// holds nothing of that name and the user exists. Spaces after it are dropped.
// A name "." or ".." or the name of an existing folder is a folder to go to
// ("..": one up); nothing typed is nothing. A folder to go to that does not
// exist, or a file named in one, is refused with the reason to show.
struct TypedName {
    enum class Kind { Nothing, Folder, File, Refused };
    Kind kind = Kind::Nothing;
    QString path;    ///< the folder to go to, or the file named (no ending added)
    QString reason;  ///< why it is refused
};
[[nodiscard]] TypedName typedName(const QString& typed, const QString& folder, const QString& home);

// The home folder of the user named `user` in the system's user database;
// empty when there is none.
[[nodiscard]] QString homeOf(const QString& user);

// The width a message box's text wraps at on a screen `screenWidth` pixels
// wide, before its icon and margins: the box grows to half the screen, at most
// 500 pixels, and then wraps its lines (Qt's own limit).
[[nodiscard]] int messageWidth(int screenWidth);

// A message whose text stands `textHeight` pixels tall as laid out at the
// box's width (its wrapped lines counted, not its line ends) fits a dialog on
// a screen whose available height is `screenHeight` when it takes at most half
// of it; a taller one scrolls inside a dialog of `scrollingHeight` pixels.
[[nodiscard]] bool needsScrolling(int textHeight, int screenHeight);
[[nodiscard]] int scrollingHeight(int screenHeight);

} // namespace DialogRules

} // namespace wg
