#pragma once

#include "platform/FolderItem.h"

#include <QList>
#include <QString>

namespace wg {

// Plain functions on file items: temporary files, a file's whole text, POSIX
// paths to and from items, folder chains, deletion, extensions, recursive
// listings and disk space. No state; every function may be called from any
// thread (Fi_FolderItems_getAll also runs on the resource loader's thread).
//
// A "no item" argument is a null FolderItem. Paths are POSIX absolute paths,
// the platform's own form, so the conversions are near-identities; names are
// looked up exact first, then ignoring letter case.
namespace FileUtilities {

// A new, empty temporary file on the same file system as `item`, so that it
// can later be renamed over it. It is created exclusively (mode 0600) under an
// unguessable name: in the private temporary folder when that is on the same
// file system, else beside the item as "Temp" and twelve random digits.
// No item raises NilObjectException.
[[nodiscard]] FolderItem GetTemporaryFileOnSameVolume(const FolderItem& item);

// The item of that name in the private temporary folder, neither created nor
// tested. No item for a name that is not one plain file name ("", ".", "..",
// or holding "/").
[[nodiscard]] FolderItem getTempFile(const QString& name);

// The file's whole text with every line end (CR LF, CR, LF) turned into CR.
// `encoding` names the text encoding ("UTF-8", "Windows-1252", "ISO-8859-1",
// letter case ignored); the empty name reads UTF-8, falling back to
// Windows-1252 when the bytes are not valid UTF-8. The empty text for no
// item, a missing file or one that can't be opened (a pipe is refused, never
// waited on); a read that fails or ends early raises IOException ("The file
// "NAME" could not be read: REASON."); an unknown encoding raises
// UnsupportedFormatException.
[[nodiscard]] QString getTextFromFile(const FolderItem& file, const QString& encoding = QString());

// The item of a POSIX path. A path that is not absolute (a bare name, or the
// empty text for the folder itself) is taken in the current working folder.
[[nodiscard]] FolderItem ResolveNativePath(const QString& posixPath);

// Creates every missing folder of the path, one after the other, and returns
// the last; "/" alone gives the root. A part that can't be made a folder (a
// file in the way, no permission) raises IOException; the folders made before
// it stay.
FolderItem CreateFolderPath(const QString& folderPath);

// Deletes a file, or a folder with everything inside it. A link is deleted
// itself, never followed. Entries that can't be deleted stay, unreported.
// No item raises NilObjectException.
void DeleteFolderOrFile(const FolderItem& item);
// Deletes the hidden twin "." + name beside the item (a file, or a folder with
// its content); the item itself is not touched. No item does nothing; an item
// without a parent raises NilObjectException.
void DeleteHiddenVersionOfFile(const FolderItem& item);

// The lower-case text after the name's last "."; empty when there is none.
[[nodiscard]] QString Extension(const QString& name);
// The extension of the item's name; empty for no item or a folder.
[[nodiscard]] QString Extension(const FolderItem& item);

// The files in a folder, depth first: a folder's own files in name order come
// before those of its subfolders, and the subfolder last in name order is
// walked first. With recurse off only the folder's own files. Files whose name
// begins with "." are left out unless includeHidden. Links to folders are
// neither walked nor listed, so a link loop cannot trap the walk.
// The mode "folders" returns the folders walked instead (the start folder
// first); any other mode returns the files.
[[nodiscard]] QList<FolderItem> Fi_FolderItems_getAll(const FolderItem& folder, const QString& mode, bool recurse,
                                                      bool includeHidden);
// As above, appending the files found to `files` (its earlier content stays in
// front); returns `files` itself, or the folders walked for the mode "folders".
QList<FolderItem> Fi_FolderItems_getAll(const FolderItem& folder, QList<FolderItem>& files, const QString& mode,
                                        bool recurse, bool includeHidden);

// The item's POSIX path, without a trailing "/" ("/" for the root).
// No item raises NilObjectException.
[[nodiscard]] QString PosixPath(const FolderItem& item);

// Free (available to this user), total and used bytes of the file system that
// holds the item; 0 when the item does not exist. No item raises
// NilObjectException.
[[nodiscard]] double FreeSpace(const FolderItem& item);
[[nodiscard]] double TotalSpace(const FolderItem& item);
[[nodiscard]] double UsedSpace(const FolderItem& item);

} // namespace FileUtilities
} // namespace wg
