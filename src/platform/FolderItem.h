#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace wg {

// A file or folder reference. It holds a POSIX absolute path; a folder's path ends in "/" once it is
// known to be a folder. Looking a child up by name tries the exact name
// first and then a case-insensitive match, because the games' files were made
// on case-insensitive file systems. Listings are sorted by name so that every
// run sees the same order.
class FolderItem {
public:
    FolderItem() = default;
    explicit FolderItem(const QString& posixPath);

    [[nodiscard]] bool isNull() const { return m_path.isEmpty(); }
    // POSIX absolute path; folders end in "/".
    [[nodiscard]] QString NativePath() const;
    // The path without a trailing "/" (except for the root).
    [[nodiscard]] QString path() const { return m_path; }
    [[nodiscard]] QString Name() const;
    [[nodiscard]] bool Exists() const;
    [[nodiscard]] bool Directory() const;
    [[nodiscard]] bool IsReadable() const;
    [[nodiscard]] bool IsWriteable() const;
    [[nodiscard]] qint64 Length() const;
    [[nodiscard]] QDateTime CreationDate() const;
    [[nodiscard]] QDateTime ModificationDate() const;
    // The file system the item lives on (st_dev); 0 when it does not exist.
    [[nodiscard]] quint64 Volume() const;

    [[nodiscard]] FolderItem Parent() const;
    // The child of that name: the exact name if it exists, else the one whose
    // name matches ignoring case, else (not existing) the exact name. A null
    // item for a name that is not one plain component (empty, ".", ".." or
    // holding "/"); walk up with Parent() where a path really needs it.
    [[nodiscard]] FolderItem Child(const QString& name) const;
    // Items of a folder, sorted by name (byte order of the UTF-8 names).
    [[nodiscard]] QList<FolderItem> Items() const;
    [[nodiscard]] int Count() const;
    // 1-based, as the program counts; a null item when out of range.
    [[nodiscard]] FolderItem Item(int index) const;

    bool CreateAsFolder() const;  ///< creates the folder and its missing parents
    // Creates the folder and its missing parents, as CreateAsFolder does, and
    // says why not for the user when the folder is not there after it: the
    // system's reason for the first folder it could not make (a read-only
    // folder, a full disk), "something that is no folder has that name" for a
    // file in its place, or "PATH is no folder" for one in a parent's. Empty
    // when the folder is there.
    [[nodiscard]] QString MakeFolder() const;
    bool Delete() const;          ///< a file, or an empty folder

    friend bool operator==(const FolderItem& a, const FolderItem& b) { return a.m_path == b.m_path; }

private:
    QString m_path;
};

// True for a name Child accepts: not empty, not "." or "..", no "/" or NUL.
[[nodiscard]] bool isSafeChildName(const QString& name);

// Finds a child by name in a folder: exact name first, then ignoring case.
// Returns the child's name as it is on disk, or an empty text.
[[nodiscard]] QString findChildName(const QString& folderPath, const QString& name);

// True for an item listed in a folder whose name is no valid text in the
// system's encoding (a name from a Windows archive on a UTF-8 system): its
// bytes were read as U+FFFD, so its path leads to nothing. A name that truly
// holds that character still leads to its item and is not meant.
[[nodiscard]] bool isUnreadableName(const QString& path);

// The names in `folder` (itself read through Qt) that are no valid text in
// the system's encoding, shown with U+FFFD for what could not be read: the
// listings of Qt pass over such entries, so a walk that must tell of all it
// leaves out asks for them here. Bounded to `limit` names.
[[nodiscard]] QStringList unreadableNamesIn(const QString& folder, qsizetype limit = 1000);

// The reason told for such an item.
[[nodiscard]] QString unreadableNameReason();

// The entries of `folder` as the system names them ("." and ".." aside), in
// byte order, read here rather than through Qt: Qt's listing passes over a
// name that is no text and gives nothing, and no error, for a folder it may
// not read, where a copy or a check must tell of both. 0, or the system's
// error number (`names` then holds nothing).
[[nodiscard]] int entryNamesIn(const QByteArray& folder, QList<QByteArray>& names);

// The reason told for a folder whose listing failed with `error`.
[[nodiscard]] QString unlistableFolderReason(int error);

// A fresh name for a run's own temporary item beside what it makes:
// `prefix`, this process's id, "-", a random part, then `suffix`. The id
// lets a later run tell a killed run's litter from a running one's.
[[nodiscard]] QByteArray freshRunName(const QByteArray& prefix, const QByteArray& suffix = {});

// The names in `folder` that freshRunName gave with `prefix` and `suffix`
// whose process is gone: what a killed run left, for the next run to clear.
[[nodiscard]] QList<QByteArray> killedRunsLitter(const QByteArray& folder, const QByteArray& prefix,
                                                 const QByteArray& suffix = {});

} // namespace wg
