#pragma once

#include "platform/FolderItem.h"

#include <QString>

namespace wg::NeverwinterFunctions::detail {

// Shared steps of the folder getters (not part of the module's interface).

// An item counts as present when there is one and it exists, file or folder.
[[nodiscard]] inline bool present(const FolderItem& item)
{
    return !item.isNull() && item.Exists();
}

// The child of that name (exact, else ignoring case) when the parent is
// present; a null item otherwise. The child need not exist.
[[nodiscard]] inline FolderItem childOf(const FolderItem& parent, const QString& name)
{
    return present(parent) ? parent.Child(name) : FolderItem();
}

// The child when it is present, else a null item.
[[nodiscard]] inline FolderItem presentChild(const FolderItem& parent, const QString& name)
{
    const FolderItem child = childOf(parent, name);
    return present(child) ? child : FolderItem();
}

// A stored path from the settings to its item when present. The empty text is
// the program's own folder; a text that is not an absolute path names nothing.
[[nodiscard]] FolderItem resolveStoredPath(const QString& storedPath);

// Makes the one missing folder (its parent must exist); false when it cannot.
bool createFolder(const FolderItem& item);

} // namespace wg::NeverwinterFunctions::detail
