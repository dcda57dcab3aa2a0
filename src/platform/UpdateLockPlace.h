#pragma once

// The update's lock place, without Qt: the Updater and the removal (a program
// built without Qt) judge a folder and make the place of root's locks by
// these same routines, so both take one lock for one application folder.

#include <string>

namespace wg::updatelock {

// Whether only root may change the open folder `fd`: root's, no group or
// other write bit, no access list, and no default access list that hands
// anyone write to what is made in it (one that cannot be read counts as
// such). The swap with rights keeps its lock in the lock place only for
// such a folder; for any other the lock is the folder's own file.
[[nodiscard]] bool onlyRootMayChange(int fd);

// Whether the open entry `fd` has an access list, or a default one that its
// new entries would take.
[[nodiscard]] bool hasAccessList(int fd);

// The lock place opened (made root's 0700 when missing, in a parent only
// root may change), or why not.
struct Place {
    int fd = -1;  ///< owned by the caller; -1 when refused or failed
    int error = 0;
    // With the way back, to follow "the folder of the updates' locks <place> ",
    // e.g. "is open to others (mode 0755); close it (sudo chmod 0700 '<place>')";
    // empty for a plain failure (`error` says why).
    std::string refusal;
};
[[nodiscard]] Place openPlace(const std::string& place);

// The name of the lock a swap with rights keeps for the application folder
// of `device` and `inode`: "app-<device>-<inode>.lock" in hex.
[[nodiscard]] std::string rootLockName(unsigned long long device, unsigned long long inode);

// Who holds an update's lock, in the words both the Updater and the removal
// tell: "another update is under way", a process that is not an update
// (named), another user's process holding root's lock (named, with the way
// back, ending in `again`: what to do once the file is gone), or, where it
// cannot be told, that it may be an update.
enum class HolderKind { Update, Other, Foreign, Unknown };
[[nodiscard]] std::string holderWords(HolderKind kind, const std::string& name, long long pid, unsigned user,
                                      const std::string& lockPath, const std::string& again);

// Who holds the lock on the open lock file `fd` (`withRights`: root's lock
// in the lock place), as far as /proc tells a program without Qt: the
// processes /proc/locks names for the file's device and inode; one of
// another user with rights is named as such, one the file's mark names (its
// process and start time) or running the program `updater` is an update,
// one running this very program is another removal (told as such, an Other);
// any other is named as what it runs.
struct Busy {
    HolderKind kind = HolderKind::Unknown;
    std::string words;
};
[[nodiscard]] Busy removalBusyWords(int fd, bool withRights, const std::string& lockPath,
                                    const std::string& updater, const std::string& again);

} // namespace wg::updatelock
