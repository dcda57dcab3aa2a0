#pragma once

#include "platform/FolderItem.h"

namespace wg {

// Copies for the merge and compare tools: a file or a folder tree copied into
// a folder under its own name, replacing an item of that name there. A file
// is written beside its target first and renamed over it, so an earlier copy
// stays whole until the new one is complete. Links inside a copied tree are
// copied as links, never followed.
namespace FileCopy {

// True when the copy is complete. No source, a missing source or a missing
// folder copies nothing and gives false.
bool copyInto(const FolderItem& item, const FolderItem& folder);

} // namespace FileCopy
} // namespace wg
