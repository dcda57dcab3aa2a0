#pragma once

#include "foundation/UpdateSignature.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace wg {

class Descriptor;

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
    // Takes the exclusive lock of the swap of the folder that holds `path`,
    // held until release(); a run's lock ends with the run, a killed one's
    // too, and its file is never removed, so one name means one lock. With
    // rights in a protected folder the lock is the file
    // "app-<device>-<inode>.lock" (the anchored folder's, in hex) in the
    // lock place (rootLockPlace(): made root's 0700, refused as a link, as
    // another's, open to others or with an access list), itself root's plain
    // 0600 file with one name, so no other user can open it, let alone hold
    // it, and two updates of one folder exclude each other whatever happens
    // to the folder's own files. `path` is then never opened; once the lock
    // is held, what earlier runs left under its fresh names
    // (`path`.new-<hex>) is removed unopened. Without rights, or in a folder
    // others may change, the lock is the file `path`, made when missing,
    // opened without following a link, with the folder's group and write
    // bits so each user who may write the folder can take it (also
    // read-only). The holder writes its process into the file.
    virtual LockResult lock(const QString& path);
    // The errno of the last lock that failed.
    [[nodiscard]] int lockError() const { return m_lockError; }
    // The cause of the last failed lock in words, with the way back where
    // there is one (a link or a folder at the lock's name, a lock place or a
    // root's lock file others could reach); empty otherwise.
    [[nodiscard]] const QString& lockRefusal() const { return m_lockRefusal; }
    // Who holds the lock, after a Busy lock, as far as /proc tells: "another
    // update is under way" (the holder the file's mark names), a process
    // that is not an update, with rights another user's process (with the
    // way back), or, where /proc cannot tell (a holder gone or hidden, one
    // not yet marked), that it may be an update.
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

    // Where runs with rights keep their locks: "/run/wyrmgate" (gone at
    // reboot; a file left there is harmless, since the lock is the `flock`,
    // not the file). Only tests move it, from code; nothing from outside the
    // program (no option, no variable) reaches it.
    static void setRootLockPlace(const QString& folder);
    [[nodiscard]] static QString rootLockPlace();

protected:
    // Called in emptyFolder, copyBundle and lock after an entry was looked at and
    // before it is opened or deleted; tests change the tree there to show
    // what a user racing the check could do.
    virtual void visiting(const QString& path) { (void)path; }

private:
    // The lock place opened, or none with the reason in m_lockRefusal.
    [[nodiscard]] Descriptor openRootLockPlace(const QString& place);
    // Takes the lock file `name` in the open folder `folder` (`path` is its
    // name for the user); with rights it must be root's own closed file.
    LockResult lockAt(int folder, const QByteArray& name, const QString& path, bool withRights);
    // Removes, unopened, what earlier runs left under the fresh names of the
    // in-folder lock `name`.
    void tidyFreshLitter(int folder, const QString& folderPath, const QByteArray& name);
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
