/*
 * Opens the folder meant for an update's lock, refusing one that others than root could change or
 * enter, and puts into words who holds such a lock. openPlace() checks the parent, makes or opens
 * the leaf through the parent's descriptor and then checks the leaf on its own descriptor, so the
 * folder checked is the folder returned. removalBusyWords() goes from the lock file's inode to
 * /proc/locks and on to the holder's entries in /proc, and has holderWords() phrase most answers.
 * No lock is taken here.
 */
#include "platform/UpdateLockPlace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <sys/sysmacros.h>
#include <fstream>
#include <sstream>
#include <vector>

namespace wg::updatelock {

namespace {

// POSIX access lists as the kernel stores them: a version word, then
// entries of tag, permissions and id, little-endian.
constexpr unsigned kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20;
constexpr unsigned kWrite = 0x02;

// Whether the default access list of the open folder hands anyone but root
// write to what is made in it; true when it cannot be read whole.
bool defaultGrantsWrite(int fd)
{
    constexpr ssize_t kLimit = 1 << 16;
    // The list can change between asking for its size and reading it. Eight rounds bound the
    // retries, and running out of them counts as granting write.
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = ::fgetxattr(fd, "system.posix_acl_default", nullptr, 0);
        // No list, or a file system without lists, grants nothing. After another error nothing is
        // known, so the answer is the strict one.
        if (size < 0)
            return !(errno == ENODATA || errno == ENOTSUP);
        if (size > kLimit)
            return true;
        // The extra byte keeps the buffer from being empty: with a size of 0, fgetxattr() would
        // only report the length again.
        std::vector<unsigned char> bytes(size_t(size) + 1);
        const ssize_t n = ::fgetxattr(fd, "system.posix_acl_default", bytes.data(), bytes.size());
        if (n < 0 && errno == ERANGE)
            continue;  // grown meanwhile: asked again
        if (n < 0)
            return errno != ENODATA;
        // 4 bytes of version, then 8 per entry: 28 bytes hold three entries, while 30 cannot be a
        // whole list.
        if (n < 4 || (n - 4) % 8 != 0)
            return true;
        // Puts the bytes together from the highest down: 10 00 (hex) read with width 2 gives 0x10,
        // which is kMask.
        const auto word = [&bytes](size_t at, int width) {
            unsigned value = 0;
            for (int i = width - 1; i >= 0; --i)
                value = value << 8 | bytes[at + size_t(i)];
            return value;
        };
        // The mask may come after the entries it limits, so it is looked up in a pass of its own.
        // Without a mask entry, 07 limits nothing.
        unsigned mask = 07;
        for (size_t at = 4; at + 8 <= size_t(n); at += 8)
            if (word(at, 2) == kMask)
                mask = word(at + 2, 2);
        for (size_t at = 4; at + 8 <= size_t(n); at += 8) {
            const unsigned tag = word(at, 2);
            const unsigned permissions = word(at + 2, 2);
            // The mask does not apply to the entry for others, so this test uses the bare
            // permissions.
            if (tag == kOther && (permissions & kWrite))
                return true;
            // A group entry with 7 under a mask of 5 leaves 7 & 5 & 2 = 0, so it grants no write.
            if (!(permissions & mask & kWrite))
                continue;
            // A named user with id 0 is root and does not count. The owner's entry has none of
            // these tags and is passed over.
            if ((tag == kUser && word(at + 4, 4) != 0) || tag == kGroupObj || tag == kGroup)
                return true;
        }
        return false;
    }
    return true;
}

std::string modeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%04o", unsigned(mode & 07777));
    return text;
}

std::string kindOf(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return "a file";
    if (S_ISLNK(st.st_mode))
        return "a link";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISFIFO(st.st_mode))
        return "a pipe";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    return "a device";
}

// O_NOFOLLOW makes the open fail when the last part of the path is a link, instead of leading to
// the link's target.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

bool onlyRootMayChange(int fd)
{
    struct stat st {};
    // 022 are the write bits of group and others: 0755 passes, 0775 does not.
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & 022) != 0)
        return false;
    // The contents of an access list are not weighed: its mere presence refuses the folder, and so
    // does an error that leaves the question open. The default list is read in detail instead, as
    // it shapes what is made inside.
    const ssize_t acl = ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0);
    if (acl >= 0 || !(errno == ENODATA || errno == ENOTSUP))
        return false;
    return !defaultGrantsWrite(fd);
}

// Stricter than onlyRootMayChange(): a default list that grants no write counts too, and so does a
// list that cannot be asked for.
bool hasAccessList(int fd)
{
    for (const char* list : {"system.posix_acl_access", "system.posix_acl_default"}) {
        if (::fgetxattr(fd, list, nullptr, 0) >= 0 || (errno != ENODATA && errno != ENOTSUP))
            return true;
    }
    return false;
}

// Both numbers are in hex: device 0x801 and inode 4096 give "app-801-1000.lock". Two numbers of 16
// digits, 10 fixed characters and the end mark take 43 bytes, so 64 suffice.
std::string rootLockName(unsigned long long device, unsigned long long inode)
{
    char name[64];
    std::snprintf(name, sizeof(name), "app-%llx-%llx.lock", device, inode);
    return name;
}

// On success result.fd is the open folder, left open here. On failure error is set, and refusal is
// filled when the folder or its parent is unfit. Those texts begin with a verb, to follow a
// subject.
Place openPlace(const std::string& place)
{
    Place result;
    const auto failed = [&result](int error) {
        // EIO stands in for 0, so a failure carries a nonzero error.
        result.error = error != 0 ? error : EIO;
        return result;
    };
    const auto refused = [&result](std::string why, int error) {
        result.error = error;
        result.refusal = std::move(why);
        return result;
    };
    // "/run/x" gives parent "/run" and leaf "x"; "/x" gives parent "/". No slash, a trailing
    // slash, "." or ".." is turned down, because the leaf has to name an entry of the parent.
    const size_t slash = place.rfind('/');
    const std::string leaf = slash == std::string::npos ? std::string() : place.substr(slash + 1);
    if (slash == std::string::npos || leaf.empty() || leaf == "." || leaf == "..")
        return failed(EINVAL);
    // The way to the place's parent is the administrator's (links included);
    // the parent itself only root may change, so no one can swap the place.
    const std::string parentPath = slash == 0 ? std::string("/") : place.substr(0, slash);
    const int parent = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return failed(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } parentCloser{parent};
    if (!onlyRootMayChange(parent))
        return refused("lies in " + parentPath + ", which others than root may change; give that folder to root "
                                                 "and close it to others",
                       EPERM);
    // A folder that is already there is no error. made keeps the difference, as only a folder made
    // here gets its mode set below; a found one is judged as it stands.
    const bool made = ::mkdirat(parent, leaf.c_str(), 0700) == 0;
    if (!made && errno != EEXIST)
        return failed(errno);
    const int folder = ::openat(parent, leaf.c_str(), kFolderFlags);
    if (folder < 0) {
        // Saved first, because fstatat() may overwrite errno. That second look only picks the
        // wording; if it finds a folder or nothing, the error of the open stands.
        const int error = errno;
        struct stat st {};
        if (::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            return refused("is " + kindOf(st) + ", not a folder; remove it as root (sudo rm '" + place + "')",
                           S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR);
        return failed(error);
    }
    // Failures from here on must close folder, while success hands it out, so no guard like
    // parentCloser fits. The argument is evaluated first, so errno is read before close() can
    // change it.
    const auto closed = [folder](Place&& p) {
        ::close(folder);
        return std::move(p);
    };
    // Made here: its mode whatever the umask, on its own handle.
    if (made && ::fchmod(folder, 0700) != 0)
        return closed(failed(errno));
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return closed(failed(errno));
    if (st.st_uid != 0)
        return closed(refused("belongs to user " + std::to_string(st.st_uid) +
                                  ", not to root; give it to root (sudo chown root: '" + place + "')",
                              EPERM));
    // 077 covers every right of group and others, reading included: 0700 passes and 0750 is
    // refused.
    if ((st.st_mode & 077) != 0)
        return closed(refused("is open to others (mode " + modeText(st.st_mode) + "); close it (sudo chmod 0700 '" +
                                  place + "')",
                              EPERM));
    if (hasAccessList(folder))
        return closed(refused("has an access list that may let others in; remove it (sudo setfacl -b '" + place +
                                  "')",
                              EPERM));
    result.fd = folder;
    return result;
}

std::string holderWords(HolderKind kind, const std::string& name, long long pid, unsigned user,
                        const std::string& lockPath, const std::string& again)
{
    const std::string shown = name.empty() ? std::string("?") : name;
    switch (kind) {
    case HolderKind::Update:
        return "another update is under way";
    case HolderKind::Other:
        return "a process that is not an update (\"" + shown + "\", process " + std::to_string(pid) +
               ") holds the update's lock";
    case HolderKind::Foreign:
        return "a process of user " + std::to_string(user) + " that is not an update (\"" + shown + "\", process " +
               std::to_string(pid) + ") holds the update's lock " + lockPath +
               ", opened while others could open it; remove that file as root (sudo rm '" + lockPath + "'), then " +
               again;
    // Leaves the switch for the general sentence at the end, which so also serves a value outside
    // the named kinds.
    case HolderKind::Unknown:
        break;
    }
    return "another process holds the update's lock (it may be another update)";
}

namespace {

// A small /proc file read whole, at most `limit` bytes.
std::string procText(const std::string& path, size_t limit)
{
    // The buffer is filled up to the limit and cut to what arrived, since /proc files do not tell
    // their size. A file that cannot be opened gives the empty text.
    std::ifstream in(path, std::ios::binary);
    std::string text(limit, '\0');
    in.read(text.data(), std::streamsize(limit));
    text.resize(size_t(in.gcount()));
    return text;
}

// The start time of a process (field 22 of its stat), 0 when gone.
unsigned long long startOf(long long pid)
{
    const std::string stat = procText("/proc/" + std::to_string(pid) + "/stat", 4096);
    // The process name stands in parentheses and may itself hold spaces or ")", so the last ")" is
    // the one sought. Two characters after it field 3 begins, which is where the count below
    // starts.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            return std::strtoull(field.c_str(), nullptr, 10);
    return 0;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat x {};
    struct stat y {};
    // stat() follows links, so a "/proc/<pid>/exe" is compared by the program it leads to. If
    // either path cannot be looked at, the answer is false.
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

} // namespace

// The first holder that can be judged decides. With withRights, a process not wholly root's is
// Foreign; next, the mark or the updater's program makes it Update, and any other program that can
// be looked at makes it Other. A holder whose program stays hidden is passed over, and if none is
// left the answer is Unknown.
Busy removalBusyWords(int fd, bool withRights, const std::string& lockPath, const std::string& updater,
                             const std::string& again)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Busy{HolderKind::Unknown, holderWords(HolderKind::Unknown, {}, 0, 0, lockPath, again)};
    char key[64];
    std::snprintf(key, sizeof(key), ":%llu", static_cast<unsigned long long>(st.st_ino));
    char exact[96];
    // Device 8:2 and inode 131090 give "08:02:131090", the form in the sixth column of
    // /proc/locks.
    std::snprintf(exact, sizeof(exact), "%02x:%02x%s", ::major(st.st_dev), ::minor(st.st_dev), key);
    // The mark an update writes: "Wyrmgate update <pid> <start>".
    char markText[96] = {};
    // One byte is left unread so that the text stays zero-terminated for sscanf(). pread() does
    // not move the file's offset.
    const ssize_t marked = ::pread(fd, markText, sizeof(markText) - 1, 0);
    long long markPid = 0;
    unsigned long long markStart = 0;
    if (marked <= 0 || std::sscanf(markText, "Wyrmgate update %lld %llu", &markPid, &markStart) != 2)
        markPid = 0;
    std::istringstream table(procText("/proc/locks", size_t(4) << 20));
    const long long self = ::getpid();
    for (std::string line; std::getline(table, line);) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:02:131090 0 EOF"
        std::istringstream fields(line);
        // A matching inode is enough, whatever device the entry shows; the colon in key keeps
        // 31090 from matching 131090. A process still waiting has "->" where the type is expected
        // and is passed over.
        std::string number, type, advisory, access, pidText, file;
        if (!(fields >> number >> type >> advisory >> access >> pidText >> file) || type != "FLOCK" ||
            (file != exact && (file.size() < std::strlen(key) ||
                               file.compare(file.size() - std::strlen(key), std::strlen(key), key) != 0)))
            continue;
        const long long pid = std::atoll(pidText.c_str());
        if (pid <= 0 || pid == self)
            continue;
        const std::string base = "/proc/" + std::to_string(pid);
        const unsigned long long start = startOf(pid);
        if (start == 0)
            continue;  // gone, or hidden
        std::istringstream status(procText(base + "/status", 16384));
        unsigned ids[4] = {};
        for (std::string entry; std::getline(status, entry);)
            if (entry.rfind("Uid:", 0) == 0)
                std::sscanf(entry.c_str() + 4, "%u %u %u %u", &ids[0], &ids[1], &ids[2], &ids[3]);
        // Takes the first of the four ids that is not 0, so 0 1000 0 0 counts as user 1000.
        const unsigned user = ids[0] != 0 ? ids[0] : ids[1] != 0 ? ids[1] : ids[2] != 0 ? ids[2] : ids[3];
        std::string name = procText(base + "/comm", 64);
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        // Asked before the mark, so the file's text cannot make another user's process pass for an
        // update.
        if (withRights && user != 0)
            return Busy{HolderKind::Foreign, holderWords(HolderKind::Foreign, name, pid, user, lockPath, again)};
        // Process numbers are used again. The start time keeps an old mark from fitting a later
        // process with the same number.
        if ((markPid == pid && markStart == start) || sameFile(base + "/exe", updater))
            return Busy{HolderKind::Update, holderWords(HolderKind::Update, {}, 0, 0, lockPath, again)};
        if (sameFile(base + "/exe", "/proc/self/exe"))
            return Busy{HolderKind::Other, "another removal of the install is under way"};
        struct stat exe {};
        if (::stat((base + "/exe").c_str(), &exe) == 0)
            return Busy{HolderKind::Other, holderWords(HolderKind::Other, name, pid, 0, lockPath, again)};
    }
    return Busy{HolderKind::Unknown, holderWords(HolderKind::Unknown, {}, 0, 0, lockPath, again)};
}

} // namespace wg::updatelock
