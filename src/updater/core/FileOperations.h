#pragma once

#include "foundation/UpdateSignature.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace wg {

// The file operations of a swap, behind one seam so tests can make any of them
// fail. Every operation works on the named entry itself and never follows a
// link. Once a folder is anchored, every path inside it is reached from the
// folder's open handle one part at a time, refusing links on the way, so a
// folder swapped for a link between a check and its use leads nowhere; the
// swap run with rights relies on that.
class FileOperations {
public:
    FileOperations();
    virtual ~FileOperations();
    FileOperations(const FileOperations&) = delete;
    FileOperations& operator=(const FileOperations&) = delete;

    // Holds `folder` open for the paths inside it. With `followLink` false a
    // link at `folder` itself is refused. False when it is no folder.
    bool anchor(const QString& folder, bool followLink);
    // Lets the anchored folder go, and the lock when one is held; paths are
    // taken by path again.
    void release();
    enum class LockResult {
        Held,    ///< this process holds the lock until release()
        Busy,    ///< another run holds it
        Failed,  ///< the lock file could not be made or opened; `lockError` says why
    };
    // Takes the exclusive lock of the file `path`, made when missing, opened
    // without following a link, and never removed: a run's lock ends with the
    // run, a killed one's too, and one file name means one lock for every run.
    // With rights in a protected folder the lock is root's own plain 0600 file
    // with one name: anything else there, and root's own file that only
    // other users' processes hold, is exchanged, unopened, for a fresh lock
    // made, marked and held under a name of its own, then removed, so nothing
    // elsewhere is changed through it, no user can hold the lock, and no lock
    // a user could take is waited on. Only a file that a root process of this
    // very program holds (an update under way whose lock file was opened to
    // others while it ran) is put back, as Busy; what a file says never makes
    // it an update's. Before it counts as held, every fresh name left in the
    // folder is looked at: one such a process holds makes the lock Busy, any
    // other is removed as a killed run's litter. Without rights it is made
    // with the folder's group and write bits, so each user who may write the
    // folder can take it (also read-only). The holder writes its process into
    // the file.
    virtual LockResult lock(const QString& path);
    // The errno of the last lock that failed.
    [[nodiscard]] int lockError() const { return m_lockError; }
    // The cause of the last failed lock in words, where errno does not say it
    // (a link or a folder at the lock's name); empty otherwise.
    [[nodiscard]] const QString& lockRefusal() const { return m_lockRefusal; }
    // Who holds the lock, after a Busy lock: "another update is under way",
    // the process that is not an update, or, where /proc cannot tell (a
    // holder gone or hidden, one not yet marked), that it may be an update.
    [[nodiscard]] const QString& busyReason() const { return m_busyReason; }
    // What an entry is, device and inode, not through a link.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };
    [[nodiscard]] virtual std::optional<Identity> identity(const QString& path);
    // The folder the last copyBundle made, taken from its own handle.
    [[nodiscard]] const std::optional<Identity>& copied() const { return m_copied; }
    // Whether only root may change the anchored folder: it belongs to root,
    // has no group/other write bit and no access list that could grant more.
    // The swap with rights works only in such a folder.
    [[nodiscard]] virtual bool anchorIsProtected() const;
    // The same for a folder by path, the link at `folder` itself not followed.
    [[nodiscard]] virtual bool isProtectedFolder(const QString& folder);

    // True when the entry exists (a dangling link counts).
    [[nodiscard]] virtual bool exists(const QString& path);
    // True for a real folder, not a link to one.
    [[nodiscard]] virtual bool isFolder(const QString& path);
    // Whether this process may create and remove entries in `folder`.
    [[nodiscard]] virtual bool canWrite(const QString& folder);
    // Whether this process may run the file `path` (its effective rights).
    [[nodiscard]] virtual bool canExecute(const QString& path);
    // An atomic rename: the entry moves whole or not at all; never replaces.
    virtual bool rename(const QString& from, const QString& to);
    // Removes a file, a link or an empty folder.
    virtual bool remove(const QString& path);
    // A new folder; run with rights inside an anchored folder, it belongs to
    // the anchored folder's owner.
    virtual bool makeFolder(const QString& path);
    // Deletes everything inside `folder`, which stays, from the last entry to
    // the first, folders emptied first. Entries are opened relative to their
    // open folder and never through a link: a link is deleted, not followed.
    // Failed deletions are not reported. Nesting deeper than kDepthLimit is
    // left in place.
    virtual void emptyFolder(const QString& folder);
    enum class CopyResult {
        Copied,
        Refused,      ///< the source is not what the list promised, or changed during the copy
        WriteFailed,  ///< the copy could not be written (a full disk); `writeError` says why
    };
    // Copies the bundle folder `from` into the new folder `to` (it must not
    // exist) by handles, never through a link: links are copied as links,
    // files byte by byte with what was written hashed into `contents`, so the
    // check of `contents` is a check of the copy. Only files `listed` names
    // (and the list and its signature) are copied, each up to its listed
    // size: an unlisted file or one grown longer ends the copy, and so does a
    // folder that holds no listed file (it could only be empty or made to
    // stretch the copy). Run with
    // rights inside an anchored folder, the copy belongs to the anchored
    // folder's owner, with no set-id or group/other write bits.
    virtual CopyResult copyBundle(const QString& from, const QString& to, const UpdateSignature::Listed& listed,
                                  UpdateSignature::Contents& contents);
    // Why the last copy was refused, in the words of the bundle's check.
    [[nodiscard]] const QString& refusal() const { return m_refusal; }
    // The errno of the last copy's failed write; 0 when none failed.
    [[nodiscard]] int writeError() const { return m_writeError; }
    // A file of at most `limit` bytes read whole, never through a link.
    [[nodiscard]] virtual std::optional<QByteArray> readFile(const QString& path, qint64 limit);

    static constexpr int kDepthLimit = 256;

protected:
    // Called in emptyFolder, copyBundle and lock after an entry was looked at and
    // before it is opened or deleted; tests change the tree there to show
    // what a user racing the check could do.
    virtual void visiting(const QString& path) { (void)path; }

private:
    enum class ReplaceResult { Held, Busy, Again, Failed };
    // Puts a fresh lock in place of the foreign entry `found` at `name`.
    ReplaceResult replaceForeignLock(int folder, const QByteArray& name);
    // Removes what killed runs left under the fresh names of the lock `name`;
    // false (with the busy reason) when an update still holds one of them.
    [[nodiscard]] bool clearFreshLitter(int folder, const QString& folderPath, const QByteArray& name);
    struct Parent;
    [[nodiscard]] Parent parentOf(const QString& path) const;
    [[nodiscard]] int openFolder(const QString& path) const;
    void giveAway(int folderFd, const QByteArray& name) const;
    // The same on an open entry; false when the change of owner failed.
    [[nodiscard]] bool giveAway(int fd) const;

    int m_anchor = -1;
    QString m_anchorPath;
    uid_t m_owner = 0;
    gid_t m_group = 0;
    bool m_protected = false;
    int m_writeError = 0;
    QString m_refusal;
    int m_lock = -1;
    int m_lockError = 0;
    QString m_lockRefusal;
    QString m_busyReason;
    std::optional<Identity> m_copied;
};

} // namespace wg
