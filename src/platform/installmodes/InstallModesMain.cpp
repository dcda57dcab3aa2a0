// Gives the installed tree its modes, run by the install step (cmake/InstallModes.cmake):
//   wg-install-modes begin ROOT FOLDER...  before anything is installed;
//     prints the folder of its notes
//   wg-install-modes end NOTES ROOT LIST   after everything
// ROOT is the install root (DESTDIR and the prefix, as given); each FOLDER,
// below ROOT, is "shared:PATH" (bin, share/applications...: the
// administrator's or the user's when there), "file:PATH" (a file the
// install is to write: its folder is looked at as a shared one outside the
// application folder), "tree:PATH" (the same, a database folder whose
// folders are noted as well), "cache:PATH" (a desktop cache the install's
// tools remake) or "own:PATH" (the application folder, first, then its
// folders, parents first). With an application folder, "begin" puts the
// removal (this tool, as Tools/Uninstall) and a record naming every file
// and cache given and every folder on their way not there yet in place
// before anything else is written, so an install that stops part-way is
// removed whole; "end" writes the record anew from what the install wrote,
// and refuses a file written, or a folder made beside the way, that was not
// given. "begin" holds the install's lock in ROOT until the install ends, so
// a second install of it waits for the first. LIST is a file naming one
// path a line: "F PATH" a file or link the install wrote, "D PATH" a folder it
// made, "A PATH" the application folder, "T PATH" a database folder its tools
// remade whole (the file types).
//
// The root is opened once from / one name at a time, its links followed by
// hand, and only where no one but root and the installing user may change a
// folder on the way (the root included): another could rename the root aside
// and put a link to a third user's folder in its place. "begin" makes what
// is missing of the root and notes the way; "end" opens the root again by the
// same way, refuses any change on it, and reaches everything from that one
// handle. No link below ROOT is ever followed to what it names when a mode or
// an owner is set: the mode and the owner are set on the opened file itself,
// and its access lists are taken away. The root itself, sticky or not, and
// below it every folder on the way that was there are writable by no one but
// root and the installing user, every link on the way is theirs (CMake
// writes by name, before this step can look). Below ROOT a link is only
// passed through when "begin" found that very link there (a bin folder kept
// elsewhere by its owner); any other stands where the install wrote and is
// refused. ".." is taken back from the folder really reached, as the kernel
// does. "begin" notes every folder that is there (by device and inode,
// not by name) and closes the application folder and its folders before the
// install writes in them (0755, the installing user's; another user's
// entries in the install's own folders there are taken away, to be written
// anew); "end" takes over no file of another user's and gives 0755 to
// what the install made and to the application folder's own folders, 0755 or
// 0644 to what it wrote, and leaves every other folder as it found it.
#include "platform/UpdateLockPlace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using Node = std::pair<dev_t, ino_t>;

struct Failure {
    std::string text;
};

[[noreturn]] void fail(const std::string& path, const std::string& why)
{
    throw Failure{path + ": " + why};
}

std::string systemError(int error)
{
    return std::strerror(error);
}

// The names of `text` between its "/", as the kernel reads them: "//" and
// "." dropped, ".." kept.
std::vector<std::string> partsOf(const std::string& text)
{
    std::vector<std::string> names;
    std::stringstream parts(text);
    for (std::string name; std::getline(parts, name, '/');)
        if (!name.empty() && name != ".")
            names.push_back(name);
    return names;
}

// The path made absolute (from the working folder) and split into its
// names as the kernel reads them, ".." kept, for openRoot to take back from
// the folder it really reached (the parent of a link's target, not the
// folder holding the link).
std::vector<std::string> rawNamesOf(const std::string& path)
{
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char* here = ::getcwd(nullptr, 0);
        if (!here)
            fail(path, "the working folder cannot be told: " + systemError(errno));
        full = std::string(here) + '/' + full;
        std::free(here);
    }
    return partsOf(full);
}

// The path read by its names alone: "x/.." taken back. (The kernel, and
// CMake's writes, take ".." back from the folder `x` really is; a missing
// `x` CMake makes on its way, and so does "begin", which records it.)
std::vector<std::string> namesOf(const std::string& path)
{
    std::vector<std::string> names;
    for (const std::string& name : rawNamesOf(path)) {
        if (name != "..")
            names.push_back(name);
        else if (!names.empty())
            names.pop_back();
    }
    return names;
}

std::string joined(const std::vector<std::string>& names, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += '/' + names[i];
    return path.empty() ? "/" : path;
}

// The names of `path`, spelled below the install's root as given (`root`),
// below the names the root really has (`rootNames`, as openRoot reached it):
// the way checked is the way the kernel writes by. A path below the root
// holds no "..".
std::vector<std::string> entryNames(const std::string& path, const std::string& root,
                                    const std::vector<std::string>& rootNames)
{
    std::string rest;
    std::string given = root;
    while (given.size() > 1 && given.back() == '/')
        given.pop_back();
    if (path == given) {
    } else if (path.size() > given.size() && path.compare(0, given.size(), given) == 0 &&
               (path[given.size()] == '/' || given == "/")) {
        rest = path.substr(given.size());
    } else {
        // Spelled plainly by CMake: below the root's plain spelling.
        const std::vector<std::string> plain = namesOf(root);
        const std::vector<std::string> names = namesOf(path);
        if (names.size() < plain.size() || !std::equal(plain.begin(), plain.end(), names.begin()))
            fail(path, "it lies outside the install's root " + root);
        for (size_t i = plain.size(); i < names.size(); ++i)
            rest += '/' + names[i];
    }
    std::vector<std::string> names = rootNames;
    for (const std::string& name : partsOf(rest)) {
        if (name == "..")
            fail(path, "it names a folder by \"..\" below the install's root, which the install does not write by");
        names.push_back(name);
    }
    return names;
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Opens the folder `name` in `at` without following a link: none when it is missing.
// A link is told by `isLink`.
Fd openFolder(int at, const std::string& name, const std::string& path, bool& isLink)
{
    isLink = false;
    Fd fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() >= 0)
        return fd;
    const int error = errno;
    if (error == ENOENT)
        return Fd();
    struct stat st {};
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        isLink = true;
        return Fd();
    }
    if (error == ENOTDIR)
        fail(path, "it is no folder");
    fail(path, systemError(error));
}

Node nodeOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        fail("(open file)", systemError(errno));
    return {st.st_dev, st.st_ino};
}

// The names in the open folder `folder` ("." and ".." aside), read from its
// start whatever was read of it before; at most `limit` of them.
std::vector<std::string> namesIn(int folder, const std::string& path, size_t limit = 1 << 20)
{
    DIR* listing = ::fdopendir(::dup(folder));
    if (!listing)
        fail(path, "its entries cannot be listed: " + systemError(errno));
    ::rewinddir(listing);  // the handle's place is shared with `folder`
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (names.size() == limit) {
            ::closedir(listing);
            fail(path, "it holds more than " + std::to_string(limit) + " entries");
        }
        names.push_back(name);
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0)
        fail(path, "its entries cannot be listed: " + systemError(error));
    return names;
}
// Set by the removal, whose refusals advise it, not an install.
bool g_removing = false;

// POSIX access lists as the kernel stores them: a version word, then
// entries of tag, permissions and id.
constexpr unsigned kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08, kAclMask = 0x10, kAclOther = 0x20;
constexpr unsigned kAclWrite = 0x02;

struct AclEntry {
    unsigned tag = 0;
    unsigned permissions = 0;
    unsigned id = 0;
};

// The access list of the open file (none when it has only its mode), read
// whole whatever its size; false, with the reason in `why`, when it cannot
// be read: that counts as others may write (closed, never open, on doubt).
bool accessListOf(int fd, std::vector<AclEntry>& entries, std::string& why,
                  const char* name = "system.posix_acl_access")
{
    constexpr ssize_t kLimit = 1 << 20;
    entries.clear();
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) {
            if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP)
                return true;
            why = systemError(errno);
            return false;
        }
        if (size > kLimit) {
            why = "it is larger than " + std::to_string(kLimit) + " bytes";
            return false;
        }
        std::vector<unsigned char> bytes(size_t(size) + 1);
        const ssize_t n = ::fgetxattr(fd, name, bytes.data(), bytes.size());
        if (n < 0 && errno == ERANGE)
            continue;  // grown meanwhile: asked again
        if (n < 0) {
            if (errno == ENODATA)
                return true;
            why = systemError(errno);
            return false;
        }
        if (n < 4 || (n - 4) % 8 != 0) {
            why = "it is not a list the system writes";
            return false;
        }
        const auto word = [&bytes](size_t at, int width) {
            unsigned value = 0;
            for (int i = width - 1; i >= 0; --i)
                value = value << 8 | bytes[at + size_t(i)];
            return value;
        };
        for (size_t at = 4; at + 8 <= size_t(n); at += 8)
            entries.push_back({word(at, 2), word(at + 2, 2), word(at + 4, 4)});
        return true;
    }
    why = "it kept changing while it was read";
    return false;
}

// Whether the group `gid` of a folder its owner `uid` holds may write it
// without leading the install astray: root's own group and Debian's staff
// (the administrators' group of /usr/local) in a folder of root's; the
// installing user's own group (named after them and with no other member)
// in a folder of theirs. No other user may have it as their own group
// either: they write what the group may without being listed in it.
bool trustedGroup(gid_t gid, uid_t uid)
{
    if (uid == 0) {
        if (gid != 0) {
            const group* staff = ::getgrnam("staff");
            if (!staff || staff->gr_gid != gid)
                return false;
        }
    } else {
        const group* own = ::getgrgid(gid);
        const passwd* user = ::getpwuid(uid);
        if (!own || !user || std::strcmp(own->gr_name, user->pw_name) != 0 || (own->gr_mem && own->gr_mem[0]))
            return false;
    }
    bool others = false;
    ::setpwent();
    while (const passwd* entry = ::getpwent())
        others = others || (entry->pw_gid == gid && entry->pw_uid != uid && entry->pw_uid != 0);
    ::endpwent();
    return !others;
}

// Who may write through the access list `acl` (mask and named entries) of
// a folder `st`: empty when no one but root and the installing user.
// `which` names the list in what is told.
std::string writersByList(const std::vector<AclEntry>& acl, const struct stat& st, const std::string& which)
{
    const uid_t me = ::geteuid();
    unsigned mask = 07;
    for (const AclEntry& entry : acl)
        if (entry.tag == kAclMask)
            mask = entry.permissions;
    for (const AclEntry& entry : acl) {
        if (entry.tag == kAclOther && (entry.permissions & kAclWrite))
            return "every user through " + which;
        if (!(entry.permissions & mask & kAclWrite))
            continue;
        if (entry.tag == kAclUser && entry.id != me && entry.id != 0)
            return "user " + std::to_string(entry.id) + " through " + which;
        if (entry.tag == kAclGroup && !trustedGroup(entry.id, st.st_uid))
            return "group " + std::to_string(entry.id) + " through " + which;
        if (entry.tag == kAclGroupObj && !trustedGroup(st.st_gid, st.st_uid))
            return "its group (group " + std::to_string(st.st_gid) + ")";
    }
    return {};
}

// Who but root and the installing user may change the folder `st` (open as
// `fd`): empty when no one. A sticky folder lets each keep their own
// entries, so only the owner of an entry on the way could change it. With
// `defaults`, a folder whose default access list hands others write to what
// is made in it counts as theirs to change: the install makes its folders
// and files there (umask aside, as such a list outweighs it).
std::string othersWhoMayChange(int fd, const struct stat& st, bool stickyPasses = true, bool defaults = true)
{
    const uid_t me = ::geteuid();
    if (st.st_uid != 0 && st.st_uid != me)
        return "its owner (user " + std::to_string(st.st_uid) + ")";
    if (stickyPasses && (st.st_mode & S_ISVTX))
        return {};
    if (st.st_mode & S_IWOTH)
        return "every user";
    std::vector<AclEntry> acl;
    if (std::string why; !accessListOf(fd, acl, why))
        return "anyone, as far as can be told (its access list (ACL) cannot be read: " + why + ")";
    if (acl.empty()) {
        if ((st.st_mode & S_IWGRP) && !trustedGroup(st.st_gid, st.st_uid))
            return "its group (group " + std::to_string(st.st_gid) + ")";
    } else if (std::string who = writersByList(acl, st, "the folder's access list (ACL)"); !who.empty()) {
        return who;
    }
    if (!defaults || g_removing || !S_ISDIR(st.st_mode))
        return {};
    if (std::string why; !accessListOf(fd, acl, why, "system.posix_acl_default"))
        return "anyone, as far as can be told (its default access list (ACL) cannot be read: " + why + ")";
    return writersByList(acl, st, "the folder's default access list (ACL)");
}

// Takes away every access list of the open file, so no one but its owner
// may write what the install wrote (a default list on the prefix hands its
// entries to all that is made below it); its mode is set after.
void dropAccessLists(int fd, const std::string& path, bool folder)
{
    const char* const names[] = {"system.posix_acl_access", "system.posix_acl_default"};
    for (const char* name : folder ? std::vector<const char*>(names, names + 2) : std::vector<const char*>(names, names + 1)) {
        if (::fremovexattr(fd, name) != 0 && errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP)
            fail(path, "its access list (ACL) could not be taken away: " + systemError(errno));
    }
}

// A file or folder of another user's where the install writes or gives modes.
[[noreturn]] void refuseOthers(const std::string& path, uid_t owner)
{
    fail(path, "it is another user's (user " + std::to_string(owner) + "), which the install does not take over (they "
               "could still change it, and so what runs as the installing user): it was given no mode or owner. "
               "Remove it, or make it root's or yours (chown), then install again");
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

// A mode the application folder is given back: as it was, but writable by no one else.
mode_t openedMode(mode_t found)
{
    return found & 07755;
}

// The installing user's, 0755 (a folder or a program) or 0644: set on the opened file itself.
void setMode(int fd, const std::string& path, bool folder, mode_t folderMode = 0755)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        fail(path, systemError(errno));
    // A file with another name elsewhere (a hard link put in its place) is not the install's alone.
    if (!folder && st.st_nlink > 1)
        fail(path, "it has other names as well (" + std::to_string(st.st_nlink) +
                       " links): the install changes no file another name shares. Remove this name of it (rm), which "
                       "leaves the file to its other names (a backup made with cp -al keeps its copy), then install "
                       "again");
    // Another's file is never taken over: they may hold it open and write it after it became the install's.
    if (st.st_uid != ::geteuid())
        refuseOthers(path, st.st_uid);
    dropAccessLists(fd, path, folder);
    const mode_t mode = folder ? folderMode : (st.st_mode & S_IXUSR) ? 0755 : 0644;
    if (::fchmod(fd, mode) != 0)
        fail(path, "it could not be given its mode: " + systemError(errno));
}

// The advice of a refused root: `who` may change `path`, on the way to it.
[[noreturn]] void refuseWay(const std::string& path, const std::string& who)
{
    if (g_removing)
        fail(path, who + " may change this folder on the way to what the removal removes, and so could lead it "
                         "into another folder: nothing there was removed. Make the folder root's or yours and "
                         "writable by no one else (chown, chmod go-w, setfacl -b), then run the removal again");
    fail(path, who + " may change this folder on the way to the install's root, and so could lead the install's "
                     "files, modes and owner into another folder. Install where no one but root and you may change "
                     "the root or a folder above it: as the folder's owner (without sudo), into a folder of root's, or "
                     "make this folder root's or yours and writable by no one else (chown, chmod go-w, setfacl -b)");
}

// The advice of a refused folder below the root, where the install writes.
[[noreturn]] void refuseBelow(const std::string& path, const std::string& who)
{
    if (g_removing)
        refuseWay(path, who);
    fail(path, who + " may change this folder where the install writes, and so could lead the install's files, "
                     "modes and owner into another folder: nothing in it was changed. Make it root's or yours and "
                     "writable by no one else (chown, chmod go-w, setfacl -b), or install where no one but root and "
                     "you may change the folders");
}

struct State {
    std::set<Node> folders;         // there before the install
    std::optional<Node> record;     // an earlier record of the install's own, as "begin" found it
    std::string recordDoubt;        // why an earlier record found then is not the install's own
    std::set<Node> links;           // links there before the install
    std::set<std::pair<Node, Node>> reached;  // each of those links with the folder it reached
    std::set<std::string> walked;   // the paths "begin" looked at, there or not
    std::vector<std::string> replaced;  // another user's entries of the program's code taken away, for the output
    std::vector<std::string> othersKept;  // another user's entries where users keep theirs, refused
};

// A name missing in the open folder `at` on the install's way, which CMake
// makes by name later: refused where another user may add names to that
// folder (sticky or not, or through its default access list), as they
// could make it first, theirs, or a link of theirs.
void refuseMissingIn(int at, const std::string& path, const std::string& where)
{
    struct stat st {};
    if (::fstat(at, &st) != 0)
        fail(path, systemError(errno));
    if (const std::string who = othersWhoMayChange(at, st, false); !who.empty())
        fail(path, "it is missing, and " + who + " may add it to the folder that would hold it" + where +
                       " (as theirs, or as a link of theirs) before the install makes it: nothing was installed. "
                       "Make that folder root's or yours and writable by no one else (chown, chmod go-w -t, "
                       "setfacl -b), or make the missing folder yourself, then install again");
}

// Makes the folder `name` in `at`, the installing user's and 0755 whatever
// the umask (made closed, then opened, so no one else holds it meanwhile);
// none when another made it first, for the caller to look at as found.
Fd makeFolder(int at, const std::string& name, const std::string& path)
{
    if (::mkdirat(at, name.c_str(), 0700) != 0) {
        if (errno == EEXIST)
            return Fd();
        fail(path, "the folder cannot be made: " + systemError(errno));
    }
    // A folder made that cannot be opened or closed to others is taken back: no caller learns of it.
    try {
        Fd fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0)
            fail(path, systemError(errno));
        setMode(fd.get(), path, true);
        return fd;
    } catch (const Failure&) {
        (void)::unlinkat(at, name.c_str(), AT_REMOVEDIR);
        throw;
    }
}

// How followWay judges the way it follows.
struct WayRules {
    std::string where;  // where the way leads, for what it tells: "on the way to the install's root"
    // Each link met in the open folder `at` (`folder` its state), before it is followed.
    std::function<void(int at, const struct stat& folder, const struct stat& link, const std::string& path)> link;
    // Each folder reached; `last` for the one the way ends in, judged when
    // nothing is left to follow (a way that ends in ".." ends in a folder passed before).
    std::function<void(int fd, const struct stat& st, const std::string& path, bool last)> folder;
    std::vector<std::string>* made = nullptr;  // with it, a missing folder is made and named there
    std::string missing;  // without `made`, what a missing folder fails with; none returned when empty
    // Without `made` and `missing`, each missing name (in the open folder `at`) before none is returned.
    std::function<void(int at, const std::string& path)> absent;
};

// Follows `names` from the open folder `start` (`startNames` its names, for
// what is told) one name at a time as the kernel would: each link by hand
// (at most 40), its text read and followed from the folder holding it or
// from /, and ".." taken back from the folder really reached. So the way
// judged is the way written, every link and folder on it judged by `rules`.
// The folder reached is returned open, its names in `resolved`; none when a
// name is missing and `rules` makes none.
Fd followWay(int start, const std::vector<std::string>& startNames, const std::vector<std::string>& names,
             const WayRules& rules, std::vector<std::string>* resolved = nullptr)
{
    std::vector<Fd> stack;  // the folders reached, each below the one before
    std::vector<std::string> real = startNames;
    const auto here = [&real](const std::string& name) {
        std::vector<std::string> path = real;
        path.push_back(name);
        return joined(path, path.size());
    };
    const auto judge = [&rules, &real](int fd, bool last) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            fail(joined(real, real.size()), systemError(errno));
        rules.folder(fd, st, joined(real, real.size()), last);
    };
    stack.emplace_back(::dup(start));
    if (stack.back().get() < 0)
        fail(joined(real, real.size()), systemError(errno));
    std::vector<std::string> pending(names.rbegin(), names.rend());  // the next name last
    int links = 0;
    int tries = 0;
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        if (name == "..") {
            if (stack.size() > 1) {
                stack.pop_back();
                if (!real.empty())
                    real.pop_back();
                continue;
            }
            // Above where the way began: the folder the kernel takes back to.
            Fd up(::openat(stack.back().get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (up.get() < 0)
                fail(here(name), systemError(errno));
            if (!real.empty())
                real.pop_back();
            stack.back() = std::move(up);
            if (!pending.empty())
                judge(stack.back().get(), false);
            continue;
        }
        const int at = stack.back().get();
        const std::string path = here(name);
        bool isLink = false;
        Fd next = openFolder(at, name, path, isLink);
        if (isLink) {
            if (++links > 40)
                fail(path, "too many links " + rules.where);
            struct stat st {};
            struct stat folder {};
            if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(at, &folder) != 0)
                fail(path, systemError(errno));
            rules.link(at, folder, st, path);
            std::vector<char> text(4096);
            const ssize_t n = ::readlinkat(at, name.c_str(), text.data(), text.size());
            if (n <= 0 || size_t(n) >= text.size())
                fail(path, "the link cannot be read: " + systemError(errno));
            const std::string target(text.data(), size_t(n));
            const std::vector<std::string> parts = partsOf(target);
            pending.insert(pending.end(), parts.rbegin(), parts.rend());
            if (target[0] == '/') {
                stack.clear();
                real.clear();
                stack.emplace_back(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                if (stack.back().get() < 0)
                    fail("/", systemError(errno));
                if (!pending.empty())
                    judge(stack.back().get(), false);
            }
            continue;
        }
        if (next.get() < 0) {
            if (!rules.made && !rules.missing.empty())
                fail(path, rules.missing);
            if (!rules.made) {
                if (rules.absent)
                    rules.absent(at, path);
                return Fd();
            }
            next = makeFolder(at, name, path);
            if (next.get() < 0) {
                // Made meanwhile: looked at again, as found.
                if (++tries >= 10)
                    fail(path, "the folder cannot be made: another keeps making and removing it");
                pending.push_back(name);
                continue;
            }
            rules.made->push_back(path);
        }
        real.push_back(name);
        stack.push_back(std::move(next));
        if (!pending.empty())
            judge(stack.back().get(), false);
    }
    judge(stack.back().get(), true);
    if (resolved)
        *resolved = real;
    return std::move(stack.back());
}

// Follows the link `name` in `at` by hand (followWay): every link passed
// must be root's or the installing user's and every folder passed one no
// one else may change (refuseBelow). The folder reached is returned open,
// for the caller to judge; none when something is missing.
Fd followLink(int at, const std::vector<std::string>& atNames, const std::string& name, const std::string& path)
{
    WayRules rules;
    rules.where = "on the way the link leads";
    rules.link = [&path](int, const struct stat&, const struct stat& link, const std::string&) {
        if (link.st_uid != 0 && link.st_uid != ::geteuid())
            refuseBelow(path, "the owner (user " + std::to_string(link.st_uid) + ") of a link on the way the link leads");
    };
    rules.folder = [&path](int fd, const struct stat& st, const std::string&, bool last) {
        if (last)
            return;  // the caller's to judge
        if (const std::string who = othersWhoMayChange(fd, st); !who.empty())
            refuseBelow(path, who + ", on the way the link leads,");
    };
    rules.absent = [&path](int folder, const std::string& missing) {
        refuseMissingIn(folder, missing, " on the way the link " + path + " leads");
    };
    return followWay(at, atNames, {name}, rules);
}

// Walks from the install's root, open as `root` with `from` names, to
// `names`, passing links only up to `freeDepth` names, where `state` names
// them (and they reach the folder they reached then) or, with `noteLinks`,
// any (noted in `noted`), and calls `atFolder(fd, depth, path, node)` for
// each real folder reached; the folder holding the last name is returned
// open (none when something on the way is missing).
//
// Every folder on the way that was there (all, with `noteLinks`) must be
// one no one but root and the installing user may change, below the depth
// `ownFrom` (the application folder's own, which "begin" closes itself);
// one the install made must be the installing user's; every link must be
// root's or the installing user's, and the folder it reaches kept from
// others as well (refuseBelow). With `made`, a missing folder is made (the
// installing user's, 0755), named there and, as the install's own, not
// noted as there. How many names were there (a link that leads nowhere
// counted as there) goes to `reached`.
template<typename AtFolder>
Fd walk(const Fd& root, size_t from, const std::vector<std::string>& names, size_t upTo, size_t freeDepth,
        const State& state, bool noteLinks, State* noted, size_t ownFrom, AtFolder atFolder,
        std::vector<std::string>* made = nullptr, size_t* reached = nullptr)
{
    if (reached)
        *reached = upTo;
    const auto keptFromOthers = [](int fd, const std::string& path) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            fail(path, systemError(errno));
        if (const std::string who = othersWhoMayChange(fd, st); !who.empty())
            refuseBelow(path, who);
    };
    Fd at(::dup(root.get()));
    if (at.get() < 0)
        fail(joined(names, from), systemError(errno));
    int tries = 0;
    for (size_t i = from; i < upTo; ++i) {
        const std::string path = joined(names, i + 1);
        if (noted)
            noted->walked.insert(path);
        bool isLink = false;
        Fd next = openFolder(at.get(), names[i], path, isLink);
        if (!isLink && next.get() < 0 && made) {
            next = makeFolder(at.get(), names[i], path);
            if (next.get() < 0) {
                // Made meanwhile: looked at again, as found.
                if (++tries >= 10)
                    fail(path, "the folder cannot be made: another keeps making and removing it");
                --i;
                continue;
            }
            made->push_back(path);
            atFolder(next.get(), i + 1, path, nodeOf(next.get()));
            at = std::move(next);
            continue;
        }
        if (isLink) {
            struct stat st {};
            if (::fstatat(at.get(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                fail(path, systemError(errno));
            const Node link{st.st_dev, st.st_ino};
            if (st.st_uid != 0 && st.st_uid != ::geteuid())
                refuseBelow(path, "the link's owner (user " + std::to_string(st.st_uid) + ")");
            // Below the root only a link that was there.
            // At the start ("begin", noting) the link is there: it stands where the install writes.
            if (i + 1 > freeDepth && !state.links.count(link) && !noteLinks)
                fail(path, noted ? "it is a link, where the install writes into the application folder and its own "
                                   "folders, which it writes through no link: make it a folder, or install elsewhere"
                                 : "it is a link that was not there before the install: the install writes through no "
                                   "link");
            if (noted)
                noted->links.insert(link);
            next = followLink(at.get(), std::vector<std::string>(names.begin(), names.begin() + long(i)), names[i], path);
            if (next.get() < 0)
                return Fd();  // what lies below a link that leads nowhere is not on any way
            // What a link reaches was there before: it is never the install's.
            // Below the root it must be the folder the link reached then, so
            // another link swapped in for it leads nowhere else.
            const Node target = nodeOf(next.get());
            if (i + 1 < ownFrom)
                keptFromOthers(next.get(), path);
            if (i + 1 > freeDepth && !noteLinks && !state.reached.count({link, target}))
                fail(path, "it is a link that reaches another folder than before the install: the install writes "
                           "through no link");
            if (noted) {
                noted->folders.insert(target);
                noted->reached.insert({link, target});
            }
        } else if (next.get() < 0) {
            if (noted)
                refuseMissingIn(at.get(), path, "");
            if (reached)
                *reached = i;
            return Fd();
        } else {
            const Node node = nodeOf(next.get());
            if (noted || state.folders.count(node)) {
                if (i + 1 < ownFrom)
                    keptFromOthers(next.get(), path);
            } else {
                struct stat st {};
                if (::fstat(next.get(), &st) != 0)
                    fail(path, systemError(errno));
                if (st.st_uid != ::geteuid())
                    refuseBelow(path, "its owner (user " + std::to_string(st.st_uid) + ")");
            }
            if (noted)
                noted->folders.insert(node);
            atFolder(next.get(), i + 1, path, node);
        }
        at = std::move(next);
    }
    return at;
}

// Opens the install's root from / one name at a time, following each link
// on the way as the system would (followWay), and checks every folder above
// it and every link in a sticky folder on the way: no one but root and the
// installing user may change them (refuseWay); the root must be theirs, and
// is held to that sticky or not. A folder missing on the way is made
// (Missing::Make: the installing user's and 0755, noted in `made`), fails
// (Missing::Fail) or leaves none open (Missing::None). The folders and links
// passed, in order, go to `way`. With `shared`, the folder reached is
// judged as one passed (a sticky folder passes): it is not written into
// by name, only an entry of its own is taken away.
enum class Missing { Make, Fail, None };
Fd openRoot(const std::vector<std::string>& rootNames, Missing missing, std::vector<Node>& way,
            std::vector<std::string>* made, std::vector<std::string>* resolved = nullptr, bool shared = false)
{
    const Fd top(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.get() < 0)
        fail("/", systemError(errno));
    WayRules rules;
    rules.where = "on the way to the install's root";
    rules.link = [&way](int, const struct stat& folder, const struct stat& link, const std::string& path) {
        // In a sticky folder a link's owner may replace it.
        if ((folder.st_mode & S_ISVTX) && link.st_uid != 0 && link.st_uid != ::geteuid())
            refuseWay(path, "the link's owner (user " + std::to_string(link.st_uid) + ")");
        way.push_back({link.st_dev, link.st_ino});
    };
    rules.folder = [&way, shared](int fd, const struct stat& st, const std::string& path, bool last) {
        // The root itself as any folder above it, sticky or not: another
        // could put in it what the install writes through by name.
        // A default access list counts at the root alone: only there and
        // below does the install make what others could then change.
        if (const std::string who = othersWhoMayChange(fd, st, !last || shared, last && !shared); !who.empty())
            refuseWay(path, who);
        way.push_back({st.st_dev, st.st_ino});
    };
    std::vector<std::string> scratch;
    if (missing == Missing::Make)
        rules.made = made ? made : &scratch;
    if (missing == Missing::Fail)
        rules.missing = "it is missing now: the way to the install's root changed during the install";
    struct stat st {};
    if (::fstat(top.get(), &st) != 0)
        fail("/", systemError(errno));
    if (!rootNames.empty())
        rules.folder(top.get(), st, "/", false);
    return followWay(top.get(), {}, rootNames, rules, resolved);
}

// A folder no other user can change a name in: the installing user's or
// root's, and writable by no one else unless it is sticky.
bool keptFromOthers(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

// Where the notes go: the temporary folder named by TMPDIR only where no
// other user could swap the notes under the install, else /tmp.
std::string notesFolderBase()
{
    const char* base = std::getenv("TMPDIR");
    if (base && *base == '/' && keptFromOthers(base))
        return base;
    if (!keptFromOthers("/tmp"))
        fail("/tmp", "the install's notes cannot be kept where no other user could change them");
    return "/tmp";
}

// The notes folder as begin() made it: the installing user's, 0700, no link.
void checkNotesFolder(const std::string& notes)
{
    struct stat st {};
    if (::lstat(notes.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        fail(notes, "the notes of the install's start are not the folder it made");
    const std::string parent = notes.substr(0, notes.rfind('/'));
    if (!keptFromOthers(parent.empty() ? "/" : parent))
        fail(notes, "the notes of the install's start lie where another user could change them");
}

void refuseLineBreaks(const std::string& root)
{
    if (root.find('\n') != std::string::npos)
        fail(root, "the install's root holds a line break, which its list of files cannot hold");
    if (root.find(';') != std::string::npos)
        fail(root, "the install's root holds a \";\", which CMake's lists of installed files cannot hold");
    if (root.find('\\') != std::string::npos)
        fail(root, "the install's root holds a \"\\\", which CMake takes for a folder separator");
}

constexpr int kDatabaseDepth = 8;
constexpr size_t kDatabaseEntries = 200000;

// The folders below the open folder, by device and inode, into `folders`.
void noteFolders(int folder, const std::string& path, int depth, size_t& count, std::set<Node>& folders)
{
    for (const std::string& name : namesIn(folder, path, kDatabaseEntries)) {
        // Only a folder opens: the listing's type of an entry is not told by every file system.
        Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0)
            continue;
        if (++count > kDatabaseEntries || depth + 1 > kDatabaseDepth)
            fail(path + '/' + name, "the database holds too many folders, or too deep");
        folders.insert(nodeOf(fd.get()));
        noteFolders(fd.get(), path + '/' + name, depth + 1, count, folders);
    }
}

// The names in a folder on the install's way, for what lies beside it: none
// where the installing user may pass it but not list it (nor can they tell
// there what another made), both at the start and at the end.
std::vector<std::string> namesBesideWay(int folder, const std::string& path)
{
    try {
        return namesIn(folder, path);
    } catch (const Failure&) {
        return {};
    }
}

// The folders in the open folder `folder` (links aside), by device and
// inode, into `folders`: what lies beside the install's way when it begins,
// so its end tells a folder the install made there from one that was.
void noteFoldersIn(int folder, const std::string& path, std::set<Node>& folders)
{
    for (const std::string& name : namesBesideWay(folder, path)) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            folders.insert({st.st_dev, st.st_ino});
    }
}

// The folders the install made in the open folder `folder` (`path`) that
// its plan does not name (`planned`, by their real paths; any inside a
// database folder of `trees` aside): not there when it began (`there`).
// Each goes to `unplanned` with every folder below it, parents first.
void unplannedIn(int folder, const std::string& path, const std::set<std::string>& planned,
                 const std::vector<std::vector<std::string>>& trees, const std::set<Node>& there,
                 std::vector<std::string>& unplanned, int depth = 0)
{
    for (const std::string& name : namesBesideWay(folder, path)) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const std::string inner = (path == "/" ? "" : path) + '/' + name;
        if (depth == 0) {
            const std::vector<std::string> names = partsOf(inner);
            const bool inTree = std::any_of(trees.begin(), trees.end(), [&names](const std::vector<std::string>& tree) {
                return names.size() > tree.size() && std::equal(tree.begin(), tree.end(), names.begin());
            });
            if (there.count({st.st_dev, st.st_ino}) || planned.count(inner) || inTree)
                continue;
        }
        unplanned.push_back(inner);
        Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() >= 0 && depth < kDatabaseDepth)
            unplannedIn(fd.get(), inner, planned, trees, there, unplanned, depth + 1);
    }
}

// A database folder the install's tools remade whole (the file types): every
// file in it and every folder that was not there (`there`) gets the install's
// modes, its "packages" folder aside, which holds every package's own
// sources. Links are left as they are.
void setDatabase(int folder, const std::string& path, int depth, size_t& count, const std::set<Node>& there)
{
    constexpr int kDepth = kDatabaseDepth;
    constexpr size_t kEntries = kDatabaseEntries;
    for (const std::string& name : namesIn(folder, path, kEntries)) {
        if (depth == 0 && name == "packages")
            continue;
        const std::string inner = path + '/' + name;
        if (++count > kEntries)
            fail(inner, "the database holds more than " + std::to_string(kEntries) + " entries");
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            fail(inner, systemError(errno));
        }
        if (S_ISDIR(st.st_mode)) {
            if (depth + 1 > kDepth)
                fail(inner, "the database's folders lie deeper than " + std::to_string(kDepth));
            Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (fd.get() < 0)
                fail(inner, systemError(errno));
            if (!there.count(nodeOf(fd.get())))
                setMode(fd.get(), inner, true);
            setDatabase(fd.get(), inner, depth + 1, count, there);
        } else if (S_ISREG(st.st_mode)) {
            Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            if (fd.get() < 0)
                fail(inner, systemError(errno));
            struct stat opened {};
            if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
                fail(inner, "it is no file");
            setMode(fd.get(), inner, false);
        }
    }
}

void removeTree(int at, const std::string& name, const std::string& path, int depth);

// The installing process, this tool's parent, as "begin" found it at its
// very start: a handle that tells when it ends, taken before any wait, so
// a run whose installer was killed meanwhile never watches whoever adopted
// it. -1 before "begin" took it.
int gInstaller = -1;

// Takes the handle of the installing process; fails when it has already
// ended (this tool was adopted) or cannot be watched.
void watchInstaller()
{
    const pid_t parent = ::getppid();
    const int watch = static_cast<int>(::syscall(SYS_pidfd_open, parent, 0));
    if (watch < 0)
        fail("the install", "the installing process cannot be watched: " + systemError(errno));
    // Ended with the installer: a step killed with it never goes on alone.
    (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent || parent == 1) {
        ::close(watch);
        fail("the install", "the installing process ended before the install began: nothing was installed");
    }
    ::fcntl(watch, F_SETFD, FD_CLOEXEC);
    gInstaller = watch;
}

// Removes the notes folder when the install that asked for it ends, however
// it ends (a failure after "begin" never reaches "end"): a watcher of the
// installing process, this tool's parent, that keeps none of its output open.
void removeNotesWhenInstallEnds(const std::string& notes, int lock)
{
    const size_t slash = notes.rfind('/');
    const std::string parentPath = slash == 0 ? "/" : notes.substr(0, slash);
    const std::string name = notes.substr(slash + 1);
    Fd parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Fd folder(parent.get() >= 0 ? ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                : -1);
    const int watch = gInstaller >= 0 ? ::fcntl(gInstaller, F_DUPFD_CLOEXEC, 0) : -1;
    if (folder.get() < 0 || watch < 0) {
        if (watch >= 0)
            ::close(watch);
        return;  // the install's last step removes it all the same
    }
    const Node node = nodeOf(folder.get());
    const pid_t child = ::fork();
    if (child != 0) {
        ::close(watch);
        return;
    }
    ::setsid();
    const int quiet = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        ::dup2(quiet, fd);
    // Every other handle closed: none of the install's output stays open.
    // The install's lock is held here until the install ends.
    std::vector<int> kept{watch, parent.get()};
    if (lock >= 0)
        kept.push_back(lock);
    std::sort(kept.begin(), kept.end());
    unsigned from = 3;
    for (const int fd : kept) {
        if (unsigned(fd) > from)
            ::close_range(from, unsigned(fd) - 1, 0);
        from = std::max(from, unsigned(fd) + 1);
    }
    ::close_range(from, ~0U, 0);
    pollfd ended{watch, POLLIN, 0};
    while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
    struct stat st {};
    if (::fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && Node{st.st_dev, st.st_ino} == node) {
        try {
            removeTree(parent.get(), name, notes, 0);
        } catch (const Failure&) {
        }
    }
    ::_exit(0);
}

// Whether the record in the Tools folder `tools` (open, as found) is the
// install's own: a file of root's or the installing user's with one name,
// writable by no one else, in a folder no one else may change. Only such a
// record's entries are the install's to remove; another's could name any
// file. The verdict goes to `noted`.
void judgeEarlierRecord(int tools, const std::string& path, State& noted, const std::string& appDoubt)
{
    const std::string file = path + "/Uninstall.list";
    struct stat folder {};
    if (::fstat(tools, &folder) != 0)
        fail(path, systemError(errno));
    Fd fd(::openat(tools, "Uninstall.list", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return;
        if (noted.recordDoubt.empty())
            noted.recordDoubt = file + " cannot be opened as a file: " + systemError(errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        fail(file, systemError(errno));
    if (!noted.recordDoubt.empty())
        return;
    if (!appDoubt.empty())
        noted.recordDoubt = appDoubt;
    else if (const std::string who = othersWhoMayChange(tools, folder, false); !who.empty())
        noted.recordDoubt = "its folder " + path + " could be changed by " + who;
    else if (!S_ISREG(st.st_mode))
        noted.recordDoubt = file + " is no plain file";
    else if (st.st_nlink != 1)
        noted.recordDoubt = file + " has other names as well (" + std::to_string(st.st_nlink) + " links)";
    else if (const std::string who = othersWhoMayChange(fd.get(), st, false); !who.empty())
        noted.recordDoubt = file + " could be changed by " + who;
    else
        noted.record = Node{st.st_dev, st.st_ino};
}

// Puts a file at `name` in the open folder `folder` whole or not at all:
// made afresh under a hidden name (".NAME.new", one an earlier run left
// removed first), filled by `fill`, given its mode (0755 when made
// `program`, else 0644) and then renamed over `name`. A failure leaves no
// hidden file behind.
void putFile(int folder, const std::string& name, const std::string& path, bool program,
             const std::function<void(int out)>& fill)
{
    const std::string hidden = "." + name + ".new";
    if (::unlinkat(folder, hidden.c_str(), 0) != 0 && errno != ENOENT)
        fail(path, "its hidden copy left by an earlier run cannot be removed: " + systemError(errno));
    Fd out(::openat(folder, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    program ? 0700 : 0600));
    if (out.get() < 0)
        fail(path, "it cannot be written: " + systemError(errno));
    try {
        fill(out.get());
        setMode(out.get(), path, false);
        if (::renameat(folder, hidden.c_str(), folder, name.c_str()) != 0)
            fail(path, "it cannot take its name: " + systemError(errno));
    } catch (const Failure&) {
        (void)::unlinkat(folder, hidden.c_str(), 0);
        throw;
    }
}

// Writes all of `bytes` to `out`, or fails naming `path`.
void writeAll(int out, const char* bytes, size_t size, const std::string& path)
{
    for (size_t at = 0; at < size;) {
        const ssize_t n = ::write(out, bytes + at, size - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(path, "it cannot be written: " + systemError(n < 0 ? errno : ENOSPC));
        at += size_t(n);
    }
}

// The text of the earlier record in the open Tools folder `tools`: only the
// very file "begin" judged the install's own (`state`), still no one else's.
std::optional<std::string> earlierRecord(int tools, const State& state)
{
    if (!state.record || !state.recordDoubt.empty())
        return std::nullopt;
    const Fd earlier(::openat(tools, "Uninstall.list", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    constexpr off_t kLimit = 16 << 20;
    if (earlier.get() < 0 || ::fstat(earlier.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLimit ||
        st.st_nlink != 1 || Node{st.st_dev, st.st_ino} != *state.record ||
        !othersWhoMayChange(earlier.get(), st, false).empty())
        return std::nullopt;
    std::string text(size_t(st.st_size), '\0');
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = ::read(earlier.get(), text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        at += size_t(n);
    }
    return text;
}

// The record of the install the removal reads (Tools/Uninstall.list in the
// application folder): "P PREFIX", "A FOLDER" the application folder, "F
// PATH" each file or link written, "D PATH" each folder made and the
// application folder's own, "W PATH" a folder made beside the way to the
// prefix (a name the prefix as given took back by ".."), "C PATH" a desktop cache that was there before,
// which the removal makes again and never removes; final paths in the one
// spelling the root really has (its links followed), without a staging
// DESTDIR (whose made folders are the package's to remove). An earlier
// install's record (`earlier`, as "begin" found it) is merged in.
std::string recordText(const std::string& root, const std::vector<std::string>& rootNames,
                       const std::vector<std::pair<char, std::string>>& entries, const std::vector<std::string>& made,
                       const std::set<std::string>& existed, const std::optional<std::string>& earlier)
{
    const char* destdirText = std::getenv("DESTDIR");
    const std::string destdir = destdirText ? destdirText : "";
    // Staged, the final places are the package's, spelled as given; else the root's real names.
    const auto final = [&](const std::string& path) {
        if (!destdir.empty())
            return path.rfind(destdir, 0) != 0 ? path : path.substr(destdir.size());
        const std::vector<std::string> names = entryNames(path, root, rootNames);
        return joined(names, names.size());
    };
    std::string app;
    for (const auto& [kind, path] : entries)
        if (kind == 'A')
            app = path;
    const std::string prefix = destdir.empty() ? joined(rootNames, rootNames.size()) : final(root);
    // An earlier install's record: the folders it made and the files it
    // wrote are this one's to remove as well (a reinstall finds them there),
    // spelled anew below this prefix's spelling.
    std::vector<std::string> earlierFiles;
    std::vector<std::string> earlierFolders;
    std::set<std::string> earlierCaches;
    if (earlier) {
        std::string oldPrefix;
        std::stringstream lines(*earlier);
        const auto respelled = [&oldPrefix, &prefix](const std::string& entry) {
            if (!oldPrefix.empty() && oldPrefix != prefix && entry.rfind(oldPrefix + '/', 0) == 0)
                return prefix + entry.substr(oldPrefix.size());
            return entry;
        };
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("P ", 0) == 0)
                oldPrefix = line.substr(2);
            else if (line.rfind("F ", 0) == 0)
                earlierFiles.push_back(respelled(line.substr(2)));
            else if (line.rfind("C ", 0) == 0)
                earlierCaches.insert(respelled(line.substr(2)));
            else if ((line.rfind("D ", 0) == 0 || line.rfind("W ", 0) == 0) && destdir.empty())
                earlierFolders.push_back(respelled(line.substr(2)));
        }
    }
    std::string text = "P " + prefix + '\n';
    text += "A " + final(app) + '\n';
    std::set<std::string> named;
    for (const std::string& entry : earlierFiles)
        named.insert(entry);
    std::string files;
    std::string caches;
    for (const auto& [kind, entry] : entries) {
        if (kind != 'F' && kind != 'C')
            continue;
        const std::string spelled = final(entry);
        // A cache the install made is removed with it; one that was there
        // before (an earlier install aside) is only made again.
        if (kind == 'C' && !named.count(spelled)) {
            const std::vector<std::string> names = entryNames(entry, root, rootNames);
            if (earlierCaches.count(spelled) || existed.count(joined(names, names.size()))) {
                earlierCaches.insert(spelled);
                continue;
            }
        }
        if (named.insert(spelled).second)
            files += "F " + spelled + '\n';
    }
    for (const std::string& entry : earlierFiles)
        files += "F " + entry + '\n';
    for (const std::string& entry : earlierCaches)
        if (!named.count(entry))
            caches += "C " + entry + '\n';
    text += files + caches;
    std::vector<std::string> folders = earlierFolders;
    // The folders made in a staging tree are the package's; the application folder's own are the install's
    // wherever the tree is copied (made now or by an install that left no record).
    if (destdir.empty())
        folders.insert(folders.end(), made.begin(), made.end());
    for (const auto& [kind, entry] : entries)
        if (kind == 'D')
            folders.push_back(final(entry));
    // A folder made beside the way to the prefix ("new" of "x/new/../p", made as CMake makes it) is told
    // apart ("W"): the removal takes no other folder outside the prefix and its way.
    const std::vector<std::string> prefixNames = namesOf(prefix);
    std::set<std::string> listed;
    for (const std::string& entry : folders) {
        if (!listed.insert(entry).second)
            continue;
        const std::vector<std::string> names = namesOf(entry);
        const size_t common = std::min(names.size(), prefixNames.size());
        const bool onWayOrBelow = std::equal(names.begin(), names.begin() + long(common), prefixNames.begin());
        text += (onWayOrBelow ? "D " : "W ") + entry + '\n';
    }
    return text;
}

// The application folder's Tools folder, reached from the root by the way
// "begin" noted (`state`); its path in `path`, with `name` at its end.
Fd toolsFolder(const std::string& root, const Fd& rootFd, const std::vector<std::string>& rootNames,
               const std::string& app, const State& state, const std::string& name, std::string& path)
{
    std::vector<std::string> tools = entryNames(app, root, rootNames);
    tools.push_back("Tools");
    tools.push_back(name);
    path = joined(tools, tools.size());
    Fd folder = walk(rootFd, rootNames.size(), tools, tools.size() - 1, rootNames.size(), state, false, nullptr,
                     std::string::npos, [](int, size_t, const std::string&, Node) {});
    if (folder.get() < 0)
        fail(path, "the application folder's Tools folder is missing");
    return folder;
}

// Writes the record anew at the install's end, from what it wrote
// (recordText), by handle under a hidden name, then renamed.
void writeRecord(const std::string& root, const Fd& rootFd, const std::vector<std::string>& rootNames,
                 const std::vector<std::pair<char, std::string>>& entries, const std::vector<std::string>& made,
                 const std::set<std::string>& existed, const State& state, const std::optional<std::string>& earlier)
{
    std::string app;
    for (const auto& [kind, path] : entries)
        if (kind == 'A')
            app = path;
    if (app.empty())
        return;
    std::string path;
    const Fd folder = toolsFolder(root, rootFd, rootNames, app, state, "Uninstall.list", path);
    if (!state.recordDoubt.empty())
        std::printf("an earlier record %s was not the install's own and was not used (%s)\n", path.c_str(),
                    state.recordDoubt.c_str());
    const std::string text = recordText(root, rootNames, entries, made, existed, earlier);
    putFile(folder.get(), "Uninstall.list", path, false,
            [&](int out) { writeAll(out, text.data(), text.size(), path); });
}

void removeNotes(const std::string& notes);

// The program running, copied into `out` (the removal is this very tool).
void copySelf(int out, const std::string& path)
{
    const Fd self(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    struct stat st {};
    constexpr off_t kLimit = 256 << 20;
    if (self.get() < 0 || ::fstat(self.get(), &st) != 0)
        fail(path, "this program cannot be read to be put there: " + systemError(errno));
    if (!S_ISREG(st.st_mode) || st.st_size > kLimit)
        fail(path, "this program is no file of at most " + std::to_string(kLimit) + " bytes");
    std::vector<char> buffer(1 << 16);
    for (off_t left = st.st_size; left > 0;) {
        const ssize_t n = ::read(self.get(), buffer.data(), size_t(std::min<off_t>(left, off_t(buffer.size()))));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(path, "this program cannot be read to be put there: " + systemError(n < 0 ? errno : EIO));
        writeAll(out, buffer.data(), size_t(n), path);
        left -= n;
    }
}

// The folders an earlier start that was killed before its record was in
// place noted in the lock (the install's own file, which no one else may
// open), each "D PATH": this install's record names them.
std::vector<std::string> foldersInLock(int lock, const std::string& path)
{
    struct stat st {};
    constexpr off_t kLimit = 1 << 20;
    if (::fstat(lock, &st) != 0 || st.st_size > kLimit)
        fail(path, "the install's lock is larger than " + std::to_string(kLimit) + " bytes: remove it");
    std::string text(size_t(st.st_size), '\0');
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = ::pread(lock, text.data() + at, text.size() - at, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += size_t(n);
    }
    std::vector<std::string> folders;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("D /", 0) == 0 && lines.good())  // a whole line: one cut short by a kill is no name
            folders.push_back(line.substr(2));
    return folders;
}

// Notes `folders`, just made, in the lock, so a start killed before its
// record is in place leaves them named for the next.
void noteInLock(int lock, const std::vector<std::string>& folders, const std::string& path)
{
    std::string text;
    for (const std::string& folder : folders)
        text += "D " + folder + '\n';
    writeAll(lock, text.data(), text.size(), path);
}

// The install's lock, in its root: held from the start of "begin" until
// the install ends (by the watcher of the installing process), so a second
// install of the same root waits for the first and then installs over it,
// and neither takes the other's folders, hidden names or record. A file of
// the installing user's that no one else may open, so no other user can
// hold it; the install's end takes its name away, and the record names it
// for an install that stopped before.
const char* const kInstallLock = ".wyrmgate-install.lock";

// Takes the install's lock in the open root `root` (its path `path`),
// waiting while another install holds it; `made` tells whether this run
// made the file. The folders this run made on the way to the root are noted
// in it first (`madeOnWay`), so a run killed while it waits leaves them named.
Fd lockInstall(int root, const std::string& path, bool& made, const std::vector<std::string>& madeOnWay)
{
    const std::string lockPath = (path == "/" ? "" : path) + '/' + kInstallLock;
    for (int tries = 0; tries < 100; ++tries) {
        made = false;
        Fd fd(::openat(root, kInstallLock, O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0 && errno == ENOENT) {
            fd = Fd(::openat(root, kInstallLock, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd.get() < 0 && errno == EEXIST)
                continue;  // another install made it meanwhile
            made = fd.get() >= 0;
        }
        if (fd.get() < 0)
            fail(lockPath, "the install's lock cannot be opened: " + systemError(errno));
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            fail(lockPath, systemError(errno));
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 || (st.st_mode & 077) != 0)
            fail(lockPath, "it is not the install's lock (a file of the installing user's, with one name, that no "
                           "one else may open): nothing was installed. Remove it, then install again");
        noteInLock(fd.get(), madeOnWay, lockPath);
        // Another install of this prefix runs (the install said, before this
        // step, that it waits for one): waited for. A kill of the installer
        // meanwhile ends this step too (its death signal), so no run is left
        // to take the lock after it.
        while (::flock(fd.get(), LOCK_EX) != 0)
            if (errno != EINTR)
                fail(lockPath, "the install's lock cannot be taken: " + systemError(errno));
        // Still the lock at its name: an install that ended took the name away, and the next makes it anew.
        struct stat now {};
        if (::fstatat(root, kInstallLock, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino)
            return fd;
        made = false;
    }
    fail(lockPath, "the install's lock keeps being taken away: another install may keep taking it");
}

// Undoes what "begin" made and wrote when it fails before its end: the
// files it put in the Tools folder that were not there, then the folders it
// made, the deepest first and only while empty. What was there stays.
struct BeginUndo {
    std::vector<std::string> folders;  // made, parents first
    Fd tools;
    std::vector<std::string> files;    // put in `tools`, not there before
    Fd root;                           // the install's root, with the lock made in it
    bool lockMade = false;
    bool done = false;
    BeginUndo() = default;
    BeginUndo(const BeginUndo&) = delete;
    BeginUndo& operator=(const BeginUndo&) = delete;
    ~BeginUndo();
};

// Takes away, in the application folder (open as `app`), whatever of the
// install's own entries `name` (its bundle, Tools, Data, Configs...) or
// below them another user than root or the installing user owns: a file of
// theirs beside the program (its qt.conf, a plugin) would run with it, and
// they could still write it after the install had given it its modes. The
// install writes it anew. What the program keeps there itself (packages,
// installers) is not the install's and stays. `count` bounds the work.
void replaceOthersIn(int at, const std::string& name, const std::string& path, int depth, size_t& count, State& noted,
                     bool keeps)
{
    constexpr int kDepth = 64;
    constexpr size_t kEntries = 200000;
    if (++count > kEntries)
        fail(path, "the application folder holds more than " + std::to_string(kEntries) + " entries");
    struct stat st {};
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        fail(path, systemError(errno));
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        // An earlier record in it is then not the install's own.
        struct stat record {};
        const bool held = (depth == 0 && name == "Tools" &&
                           ::fstatat(at, "Tools/Uninstall.list", &record, AT_SYMLINK_NOFOLLOW) == 0) ||
                          (depth == 1 && name == "Uninstall.list" && path.size() > 21 &&
                           path.compare(path.size() - 21, 21, "/Tools/Uninstall.list") == 0);
        if (held && noted.recordDoubt.empty())
            noted.recordDoubt = path + " was another user's (user " + std::to_string(st.st_uid) + ") and was taken away";
        // Where users keep their configuration sets and the program its files, nothing of theirs is deleted.
        if (keeps) {
            noted.othersKept.push_back(path + ": it is another user's (user " + std::to_string(st.st_uid) + ")");
            return;
        }
        removeTree(at, name, path, 0);
        noted.replaced.push_back(path + " (user " + std::to_string(st.st_uid) + "'s)");
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    if (depth > kDepth)
        fail(path, "the application folder's folders lie deeper than " + std::to_string(kDepth));
    Fd folder(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        fail(path, systemError(errno));
    DIR* listing = ::fdopendir(::dup(folder.get()));
    if (!listing)
        fail(path, systemError(errno));
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string inner = entry->d_name;
        if (inner != "." && inner != "..")
            names.push_back(inner);
    }
    ::closedir(listing);
    for (const std::string& inner : names)
        replaceOthersIn(folder.get(), inner, path + '/' + inner, depth + 1, count, noted, keeps);
}

int begin(const std::string& root, const std::vector<std::string>& folders)
{
    watchInstaller();
    refuseLineBreaks(root);
    std::vector<std::string> rootNames;
    State noted;
    const State none;
    // Every folder on the way looked into as well: a folder the install makes beside its way is told at its end.
    std::set<Node> listed;
    const auto look = [&noted, &listed](int fd, size_t, const std::string& path, Node node) {
        if (listed.insert(node).second)
            noteFoldersIn(fd, path, noted.folders);
    };
    const auto relativeOf = [](const std::string& folder) { return folder.substr(folder.find(':') + 1); };
    // The application folder, named first among its own.
    std::string appRelative;
    for (const std::string& folder : folders)
        if (folder.rfind("own:", 0) == 0) {
            appRelative = relativeOf(folder);
            break;
        }
    std::vector<Node> way;
    BeginUndo undo;
    // What is made on the way is taken back should the start fail, the root's own refusal included.
    const Fd rootFd = openRoot(rawNamesOf(root), Missing::Make, way, &undo.folders, &rootNames);
    // Before anything below the root is looked at: a second install of it waits here for the first.
    const std::string lockPath = joined(rootNames, rootNames.size()) + (rootNames.empty() ? "" : "/") + kInstallLock;
    const Fd lock = lockInstall(rootFd.get(), joined(rootNames, rootNames.size()), undo.lockMade, undo.folders);
    // What this start made on the way to the root, and what a start killed before its record was in place made.
    std::vector<std::string> made = undo.folders;
    for (const std::string& folder : foldersInLock(lock.get(), lockPath))
        if (std::find(made.begin(), made.end(), folder) == made.end())
            made.push_back(folder);
    undo.root = Fd(::dup(rootFd.get()));
    look(rootFd.get(), rootNames.size(), joined(rootNames, rootNames.size()), nodeOf(rootFd.get()));
    for (const Node& node : way)
        noted.folders.insert(node);
    const auto namesBelowRoot = [&rootNames](const std::string& relative) {
        std::vector<std::string> names = rootNames;
        for (const std::string& name : namesOf("/" + relative))
            names.push_back(name);
        return names;
    };
    const std::vector<std::string> appNames = namesBelowRoot(appRelative);
    const auto inApp = [&](const std::vector<std::string>& names) {
        return !appRelative.empty() && names.size() > appNames.size() &&
               std::equal(appNames.begin(), appNames.end(), names.begin());
    };
    std::vector<std::string> existed;  // the caches that were there
    std::vector<std::string> planned;  // the files the install is to write, below the root as given
    std::vector<std::string> missing;  // the folders on their way that are not there yet
    std::vector<std::string> caches;   // the desktop's caches its tools remake, below the root as given
    std::vector<std::string> own;      // the application folder and its own folders, below the root as given
    size_t app = 0;  // how many names the application folder has
    bool seenApp = false;
    std::string appDoubt;  // why a record in the application folder, if any, is not the install's own
    // The application folder's entries that are the install's own (the first name of each own folder below it).
    std::set<std::string> ownTops;
    // The application folder's mode as found (an install that worked is open to other users), given back
    // should the start fail after it was closed; one the install makes has none to give back.
    std::optional<mode_t> appMode;
    Fd appFd;
    struct ModeBack {
        const std::optional<mode_t>& mode;
        const Fd& fd;
        const bool& done;
        ~ModeBack()
        {
            if (done || !mode || fd.get() < 0)
                return;
            if (::fchmod(fd.get(), openedMode(*mode)) != 0)
                std::fprintf(stderr, "The application folder was left closed to other users (mode 0700), who cannot "
                                     "run Wyrmgate until an install ends without a failure: its mode could not be "
                                     "given back: %s\n", systemError(errno).c_str());
        }
    } modeBack{appMode, appFd, undo.done};
    for (const std::string& folder : folders) {
        if (folder.rfind("own:", 0) != 0)
            continue;
        const std::vector<std::string> names = namesBelowRoot(relativeOf(folder));
        if (names.size() > appNames.size() && std::equal(appNames.begin(), appNames.end(), names.begin()))
            ownTops.insert(names[appNames.size()]);
    }
    for (const std::string& folder : folders) {
        const bool isOwn = folder.rfind("own:", 0) == 0;
        const bool tree = folder.rfind("tree:", 0) == 0;
        const bool cache = folder.rfind("cache:", 0) == 0;
        const bool file = folder.rfind("file:", 0) == 0;
        if (!isOwn && !tree && !cache && !file && folder.rfind("shared:", 0) != 0)
            fail(folder, "neither own:, shared:, file:, tree: nor cache:");
        const std::string given = root + "/" + relativeOf(folder);
        std::vector<std::string> names = namesBelowRoot(relativeOf(folder));
        if (file && names.size() == rootNames.size())
            fail(folder, "it names the install's root itself, not a file below it");
        if (file) {
            planned.push_back(given);
            // The application folder's files lie in its own folders, walked below.
            if (inApp(names))
                continue;
            size_t reached = 0;
            walk(rootFd, rootNames.size(), names, names.size() - 1, names.size(), none, true, &noted,
                 std::string::npos, look, nullptr, &reached);
            for (size_t depth = reached + 1; depth < names.size(); ++depth)
                missing.push_back(joined(names, depth));
            continue;
        }
        if (cache) {
            // A cache of the desktop's the install's tools remake: whether it was there.
            caches.push_back(given);
            const Fd reached = walk(rootFd, rootNames.size(), names, names.size() - 1, names.size(), none, true,
                                    &noted, std::string::npos, look);
            struct stat st {};
            if (reached.get() >= 0 && ::fstatat(reached.get(), names.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                existed.push_back(joined(names, names.size()));
            continue;
        }
        if (!isOwn) {
            const Fd reached = walk(rootFd, rootNames.size(), names, names.size(), names.size(), none, true, &noted,
                                   std::string::npos, look);
            // A database folder: the folders in it that are there keep their modes.
            if (tree && reached.get() >= 0) {
                size_t count = 0;
                noteFolders(reached.get(), joined(names, names.size()), 0, count, noted.folders);
            }
            continue;
        }
        // The application folder and its folders, parents first: closed
        // before anything in them changes, so no other user moves a thing
        // in them while the install writes. A link in them is refused.
        own.push_back(given);
        if (app == 0)
            app = names.size();
        const bool tools = names.size() == app + 1 && names.back() == "Tools";
        walk(rootFd, rootNames.size(), names, names.size(), app - 1, none, false, &noted, app,
             [app, tools, &noted, &seenApp, &appDoubt, &ownTops, &appMode, &appFd, &look](int fd, size_t depth,
                                                                                           const std::string& path,
                                                                                           Node node) {
                 // An earlier record is judged as found, before the folders are made the install's.
                 if (depth == app && !seenApp) {
                     seenApp = true;
                     struct stat st {};
                     if (::fstat(fd, &st) != 0)
                         fail(path, systemError(errno));
                     // The folder itself, which holds what the program keeps, is never taken over.
                     if (st.st_uid != 0 && st.st_uid != ::geteuid())
                         fail(path, "the install's application folder is another user's (user " +
                                        std::to_string(st.st_uid) + "), which the install does not take over: "
                                        "nothing was installed. Remove it, or make it root's or yours (chown), then "
                                        "install again");
                     size_t count = 0;
                     // The folders users keep theirs in (the configuration sets, the program's data) are looked
                     // at first: another user's entry there refuses the install before anything is taken away.
                     const auto keeps = [](const std::string& top) {
                         return top == "Data" || top.rfind("Configs", 0) == 0;
                     };
                     for (const std::string& top : ownTops)
                         if (keeps(top))
                             replaceOthersIn(fd, top, path + '/' + top, 0, count, noted, true);
                     if (!noted.othersKept.empty()) {
                         std::string text;
                         for (const std::string& one : noted.othersKept)
                             text += one + '\n';
                         throw Failure{text + "The install deletes no other user's entry where users keep their "
                                              "configuration sets and the program its files: nothing was installed. "
                                              "Move each out of the application folder (the user may want it), or "
                                              "make it root's or yours (chown) to keep it, then install again"};
                     }
                     for (const std::string& top : ownTops)
                         if (!keeps(top))
                             replaceOthersIn(fd, top, path + '/' + top, 0, count, noted, false);
                     appMode = st.st_mode & 07777;
                     appFd = Fd(::dup(fd));
                     if (const std::string who = othersWhoMayChange(fd, st, false); !who.empty())
                         appDoubt = "the application folder " + path + " could be changed by " + who;
                 }
                 if (depth == app + 1 && tools)
                     judgeEarlierRecord(fd, path, noted, appDoubt);
                 // The application folder closed to all others while the install writes in it (see end).
                 if (depth >= app)
                     setMode(fd, path, true, depth == app ? 0700 : 0755);
                 // What lies beside, once another's entries went (a folder made again may take a freed inode).
                 look(fd, depth, path, node);
             });
    }
    // The removal and its record, before anything else is written: the
    // application folder and its Tools folder made where missing (the
    // install's own), the removal put there whole, and a record naming
    // every file the install is to write and every folder on their way not
    // there yet, with an earlier install's record of its own merged in.
    // Should the install stop at any later point, the removal finds all of
    // it; the install's end writes the record anew from what it wrote.
    std::optional<std::string> earlier;
    std::string recordPath;
    if (!appRelative.empty()) {
        std::vector<std::string> tools = appNames;
        tools.push_back("Tools");
        // Each folder made goes to the undo as it is made, so a walk that fails part-way takes back what it made.
        const size_t madeBefore = undo.folders.size();
        // The application folder, made here or there, closed to all others until the install's end: what
        // CMake makes in it is open to all under a careless umask until its mode is set.
        undo.tools = walk(rootFd, rootNames.size(), tools, tools.size(), appNames.size() - 1, none, false, &noted,
                          appNames.size(),
                          [&appNames, &look](int fd, size_t depth, const std::string& path, Node node) {
                              look(fd, depth, path, node);
                              if (depth == appNames.size() && ::fchmod(fd, 0700) != 0)
                                  fail(path, "it could not be closed while the install writes: " + systemError(errno));
                          },
                          &undo.folders);
        const std::vector<std::string> appMade(undo.folders.begin() + long(madeBefore), undo.folders.end());
        noteInLock(lock.get(), appMade, lockPath);
        if (undo.tools.get() < 0)
            fail(joined(tools, tools.size()), "the application folder's Tools folder cannot be reached");
        earlier = earlierRecord(undo.tools.get(), noted);
        const std::string toolsPath = joined(tools, tools.size());
        const auto there = [&undo](const char* name) {
            struct stat st {};
            return ::fstatat(undo.tools.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        };
        const bool removalThere = there("Uninstall");
        const bool recordThere = there("Uninstall.list");
        putFile(undo.tools.get(), "Uninstall", toolsPath + "/Uninstall", true,
                [&](int out) { copySelf(out, toolsPath + "/Uninstall"); });
        if (!removalThere)
            undo.files.push_back("Uninstall");
        std::vector<std::pair<char, std::string>> entries;
        const std::string appGiven = root + "/" + appRelative;
        entries.emplace_back('A', appGiven);
        for (const std::string& folder : own)
            entries.emplace_back('D', folder);
        for (const char* name : {"Uninstall", ".Uninstall.new", ".Uninstall.list.new"})
            entries.emplace_back('F', appGiven + "/Tools/" + name);
        entries.emplace_back('F', root + '/' + kInstallLock);
        for (const std::string& file : planned)
            entries.emplace_back('F', file);
        for (const std::string& cache : caches)
            entries.emplace_back('C', cache);
        std::vector<std::string> folders = made;
        folders.insert(folders.end(), appMade.begin(), appMade.end());
        folders.insert(folders.end(), missing.begin(), missing.end());
        const std::string text = recordText(root, rootNames, entries, folders,
                                            std::set<std::string>(existed.begin(), existed.end()), earlier);
        recordPath = toolsPath + "/Uninstall.list";
        putFile(undo.tools.get(), "Uninstall.list", recordPath, false,
                [&](int out) { writeAll(out, text.data(), text.size(), recordPath); });
        if (!recordThere)
            undo.files.push_back("Uninstall.list");
    }
    const std::string pattern = notesFolderBase() + "/wg-install-modes.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        fail(pattern, "the install's notes cannot be kept: " + systemError(errno));
    const std::string notes = buffer.data();
    try {
        const std::string state = notes + "/state";
        std::ofstream out(state);
        for (const Node& node : noted.folders)
            out << "F " << node.first << ' ' << node.second << '\n';
        for (const Node& node : noted.links)
            out << "L " << node.first << ' ' << node.second << '\n';
        for (const auto& [link, reached] : noted.reached)
            out << "R " << link.first << ' ' << link.second << ' ' << reached.first << ' ' << reached.second << '\n';
        for (const std::string& path : noted.walked)
            out << "W 0 0 " << path << '\n';
        for (const Node& node : way)
            out << "V " << node.first << ' ' << node.second << '\n';
        for (const std::string& path : made)
            out << "M 0 0 " << path << '\n';
        for (const std::string& path : existed)
            out << "E 0 0 " << path << '\n';
        for (const std::string& path : planned)
            out << "N 0 0 " << path << '\n';
        if (appMode)
            out << "O " << *appMode << " 0\n";
        if (noted.record && noted.recordDoubt.empty())
            out << "U " << noted.record->first << ' ' << noted.record->second << '\n';
        else if (!noted.recordDoubt.empty())
            out << "T 0 0 " << noted.recordDoubt << '\n';
        out.close();
        if (!out)
            fail(state, "the install's notes cannot be written");
        // The earlier record as it was, for the end to merge: the record in
        // place now is this install's own plan.
        if (earlier) {
            std::ofstream kept(notes + "/earlier", std::ios::binary);
            kept << *earlier;
            kept.close();
            if (!kept)
                fail(notes + "/earlier", "the install's notes cannot be written");
        }
    } catch (const Failure&) {
        removeNotes(notes);
        throw;
    }
    undo.done = true;
    removeNotesWhenInstallEnds(notes, lock.get());
    // Told by the install's script (it shows the start's errors only when it fails).
    for (const std::string& one : noted.replaced)
        std::fprintf(stderr, "Removed %s from the program's own folders, which hold only what the install writes\n",
                     one.c_str());
    std::printf("%s", notes.c_str());
    return 0;
}

// Removes the notes folder of the install's start (its state and lists).
void removeNotes(const std::string& notes)
{
    const size_t slash = notes.rfind('/');
    if (slash == std::string::npos)
        return;
    Fd parent(::open(slash == 0 ? "/" : notes.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0)
        return;
    try {
        removeTree(parent.get(), notes.substr(slash + 1), notes, 0);
    } catch (const Failure&) {
    }
}

int end(const std::string& notes, const std::string& root, const std::string& list)
{
    refuseLineBreaks(root);
    checkNotesFolder(notes);
    // The notes go whatever the outcome: what is left of them is read first.
    struct NotesGone {
        const std::string& notes;
        ~NotesGone() { removeNotes(notes); }
    } notesGone{notes};
    std::set<std::string> existed;  // the desktop's caches that were there
    State state;
    std::optional<mode_t> appMode;  // the application folder's mode when the install began, if it was there
    std::vector<Node> way;  // the folders and links on the way to the root when the install began
    std::vector<std::string> madeFolders;  // the folders the install made, parents first
    std::vector<std::string> planned;      // the files the install was to write, as "begin" was told
    {
        std::ifstream in(notes + "/state");
        if (!in)
            fail(notes + "/state", "the notes of the install's start cannot be read");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string kind;
            unsigned long long dev = 0;
            unsigned long long ino = 0;
            fields >> kind >> dev >> ino;
            if (kind == "W") {
                state.walked.insert(line.substr(6));
                continue;
            }
            if (kind == "V") {
                way.push_back({static_cast<dev_t>(dev), static_cast<ino_t>(ino)});
                continue;
            }
            if (kind == "M") {
                madeFolders.push_back(line.substr(6));
                continue;
            }
            if (kind == "E") {
                existed.insert(line.substr(6));
                continue;
            }
            if (kind == "N") {
                planned.push_back(line.substr(6));
                continue;
            }
            if (kind == "O") {
                appMode = static_cast<mode_t>(dev);
                continue;
            }
            if (kind == "U") {
                state.record = Node{static_cast<dev_t>(dev), static_cast<ino_t>(ino)};
                continue;
            }
            if (kind == "T") {
                state.recordDoubt = line.substr(6);
                continue;
            }
            if (kind == "R") {
                unsigned long long reachedDev = 0;
                unsigned long long reachedIno = 0;
                fields >> reachedDev >> reachedIno;
                state.reached.insert({{static_cast<dev_t>(dev), static_cast<ino_t>(ino)},
                                      {static_cast<dev_t>(reachedDev), static_cast<ino_t>(reachedIno)}});
                continue;
            }
            (kind == "L" ? state.links : state.folders).insert({static_cast<dev_t>(dev), static_cast<ino_t>(ino)});
        }
    }
    std::vector<std::string> rootNames;
    // The very root the install began with, by the very way: anything
    // changed on it (a folder renamed aside and a link put in its place)
    // could lead the modes and owner into a folder the install never wrote.
    std::vector<Node> now;
    const std::string changed = "the way to the install's root is not the one the install began with (a folder or a "
                                "link on it was replaced): nothing was given its mode or owner. Install again where "
                                "no one but root and you may change the root or a folder above it";
    Fd rootFd;
    try {
        rootFd = openRoot(rawNamesOf(root), Missing::Fail, now, nullptr, &rootNames);
    } catch (const Failure& failure) {
        fail(root, changed + ". On the way now: " + failure.text);
    }
    if (way.empty() || now != way)
        fail(root, changed);
    // The install's lock, held by the watcher of the installing process, loses its name when the install ends:
    // the next install makes it anew.
    struct LockGone {
        const Fd& root;
        ~LockGone() { (void)::unlinkat(root.get(), kInstallLock, 0); }
    } lockGone{rootFd};
    std::ifstream in(list);
    if (!in)
        fail(list, "the list of what the install wrote cannot be read");
    std::vector<std::pair<char, std::string>> entries;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 2)
            entries.emplace_back(line[0], line.substr(2));
    }
    // The removal "begin" put in place, this very tool.
    for (size_t i = 0, count = entries.size(); i < count; ++i)
        if (entries[i].first == 'A')
            entries.emplace_back('F', entries[i].second + "/Tools/Uninstall");
    // CMake's manifest as it holds it, split on its separator by hand: its
    // list rules would take a "[" or a "\\" in a path for more than a name.
    std::vector<std::string> written;
    if (std::ifstream manifest(notes + "/manifest", std::ios::binary); manifest) {
        const char* destdirText = std::getenv("DESTDIR");
        const std::string destdir = destdirText ? destdirText : "";
        for (std::string entry; std::getline(manifest, entry, ';');) {
            while (!entry.empty() && entry.back() == '\n')
                entry.pop_back();
            if (!entry.empty()) {
                entries.emplace_back('F', destdir + entry);
                written.push_back(destdir + entry);
            }
        }
    }
    std::vector<std::string> refused;
    // Every file written was named before the first was: else the record in
    // place while the install ran did not name it, and the removal after an
    // install that stopped part-way would have left it.
    if (!planned.empty()) {
        std::set<std::string> plan;
        for (const std::string& path : planned) try {
            const std::vector<std::string> names = entryNames(path, root, rootNames);
            plan.insert(joined(names, names.size()));
        } catch (const Failure& failure) {
            refused.push_back(failure.text);
        }
        for (const std::string& path : written) try {
            const std::vector<std::string> names = entryNames(path, root, rootNames);
            if (!plan.count(joined(names, names.size())))
                fail(path, "the install wrote it but did not name it before it began (cmake/InstallPlan.cmake "
                           "names every file the install writes), so the removal of an install that stopped "
                           "part-way would not have known it");
        } catch (const Failure& failure) {
            refused.push_back(failure.text);
        }
    }
    // The application folder's own: every folder in it on the way to what the install wrote.
    std::vector<std::vector<std::string>> ownFolders;
    for (const auto& [kind, path] : entries)
        if (kind == 'A')
            ownFolders.push_back(entryNames(path, root, rootNames));
    const auto isOwn = [&ownFolders](const std::vector<std::string>& names, size_t depth) {
        for (const std::vector<std::string>& own : ownFolders)
            if (depth >= own.size() && names.size() >= own.size() &&
                std::equal(own.begin(), own.end(), names.begin()))
                return true;
        return false;
    };
    const auto isApp = [&ownFolders](const std::vector<std::string>& names, size_t depth) {
        for (const std::vector<std::string>& own : ownFolders)
            if (depth == own.size() && names.size() >= own.size() && std::equal(own.begin(), own.end(), names.begin()))
                return true;
        return false;
    };
    std::vector<std::pair<Fd, std::string>> appFolders;  // opened once all else has its mode
    // The folders the plan names: the application folder and its own, those on the way below the root to
    // every file planned, and what a database folder's tool makes in it. Any other the install made beside
    // the folders on its way is refused (the record in place meanwhile would not have named it) and recorded.
    std::set<std::string> plannedFolders;
    std::vector<std::vector<std::string>> trees;
    std::vector<std::string> unplanned;
    std::set<Node> scanned;
    const auto scanBeside = [&](int fd, const std::string& folderPath, Node node) {
        if (planned.empty() || !scanned.insert(node).second)
            return;
        const std::vector<std::string> names = partsOf(folderPath);
        for (const std::vector<std::string>& tree : trees)
            if (names.size() >= tree.size() && std::equal(tree.begin(), tree.end(), names.begin()))
                return;
        unplannedIn(fd, folderPath, plannedFolders, trees, state.folders, unplanned);
    };
    if (!planned.empty()) {
        for (const std::string& path : planned) try {
            const std::vector<std::string> names = entryNames(path, root, rootNames);
            for (size_t depth = rootNames.size() + 1; depth < names.size(); ++depth)
                plannedFolders.insert(joined(names, depth));
        } catch (const Failure&) {
        }
        for (const auto& [kind, path] : entries) try {
            if (kind == 'A' || kind == 'D' || kind == 'T') {
                const std::vector<std::string> names = entryNames(path, root, rootNames);
                for (size_t depth = rootNames.size() + 1; depth <= names.size(); ++depth)
                    plannedFolders.insert(joined(names, depth));
                if (kind == 'T')
                    trees.push_back(names);
            }
        } catch (const Failure&) {
        }
    }
    std::set<Node> done;
    // Every entry is set that can be, so one refused entry leaves no other open to change; the
    // refusals are told together at the end.
    for (const auto& [kind, path] : entries) try {
        const std::vector<std::string> names = entryNames(path, root, rootNames);
        const bool file = kind == 'F' || kind == 'C';
        const size_t folders = file ? names.size() - 1 : names.size();
        if (kind == 'T' && names.size() == rootNames.size())
            fail(path, "the install's root itself is no database folder");
        bool parentMade = false;
        Fd at = walk(rootFd, rootNames.size(), names, folders, rootNames.size(), state, false, nullptr,
                     std::string::npos, [&](int fd, size_t depth, const std::string& folderPath, Node node) {
                         // Made by the install (above the root too): not there when it began, where it looked or
                         // in a folder it made; else the application folder's own.
                         bool made = !state.folders.count(node);
                         if (made && !parentMade && !state.walked.count(folderPath))
                             fail(folderPath, "the install wrote into a folder it did not look at before "
                                              "(cmake/InstallModes.cmake names the folders it writes into)");
                         parentMade = made;
                         if ((made || isOwn(names, depth)) && done.insert(node).second) {
                             // The application folder stays closed until all in it has its mode.
                             const bool appFolder = isApp(names, depth);
                             setMode(fd, folderPath, true, appFolder ? 0700 : 0755);
                             if (appFolder)
                                 appFolders.emplace_back(Fd(::dup(fd)), folderPath);
                             if (made)
                                 madeFolders.push_back(folderPath);
                         }
                         scanBeside(fd, folderPath, node);
                     });
        if (kind == 'T' && at.get() >= 0) {
            size_t count = 0;
            setDatabase(at.get(), path, 0, count, state.folders);
        }
        // What the install wrote is there, where the kernel wrote it; a
        // cache its tools may not have remade (no tool) need not be.
        const std::string missing = "it is missing where the install wrote it (taken away meanwhile, or written "
                                    "elsewhere): it was given no mode";
        if (!file)
            continue;
        if (at.get() < 0) {
            if (kind == 'C')
                continue;
            fail(path, missing);
        }
        const std::string& name = names.back();
        Fd fd(::openat(at.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.get() < 0 && errno == EACCES)
            fd = Fd(::openat(at.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0) {
            const int error = errno;
            if (error == ENOENT) {
                if (kind == 'C')
                    continue;
                fail(path, missing);
            }
            struct stat st {};
            if (::fstatat(at.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                fail(path, systemError(errno));
            if (!S_ISLNK(st.st_mode))
                fail(path, systemError(error));
            // A link's mode is none of its own; another's link is not taken over, as a file is not.
            if (st.st_uid != ::geteuid())
                refuseOthers(path, st.st_uid);
            continue;
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            fail(path, systemError(errno));
        if (!S_ISREG(st.st_mode))
            fail(path, "it is no file");
        setMode(fd.get(), path, false);
    } catch (const Failure& failure) {
        refused.push_back(failure.text);
    }
    try {
        scanBeside(rootFd.get(), joined(rootNames, rootNames.size()), nodeOf(rootFd.get()));
    } catch (const Failure& failure) {
        refused.push_back(failure.text);
    }
    for (const std::string& path : unplanned) {
        madeFolders.push_back(path);
        if (std::none_of(unplanned.begin(), unplanned.end(), [&path](const std::string& above) {
                return path.size() > above.size() && path.rfind(above + '/', 0) == 0;
            }))
            refused.push_back(path + ": the install made this folder but did not name it before it began "
                                     "(cmake/InstallPlan.cmake names every folder the install makes: the "
                                     "application folder's own, and those on the way to a file it writes), so the "
                                     "removal of an install that stopped part-way would not have known it");
    }
    // The lock, should the install stop before it loses its name.
    entries.emplace_back('F', root + '/' + kInstallLock);
    try {
        // The earlier record as "begin" found it: the one in place now is this install's plan.
        std::optional<std::string> earlier;
        if (std::ifstream kept(notes + "/earlier", std::ios::binary); kept)
            earlier = std::string(std::istreambuf_iterator<char>(kept), {});
        writeRecord(root, rootFd, rootNames, entries, madeFolders, existed, state, earlier);
    } catch (const Failure& failure) {
        refused.push_back(failure.text);
    }
    // An install whose every entry got its mode opens its application folder
    // to other users; one that failed gives it back the mode it had (an
    // install that worked stays usable), after its entries got theirs.
    for (const auto& [fd, path] : appFolders) {
        if (refused.empty()) {
            if (::fchmod(fd.get(), 0755) != 0)
                refused.push_back(path + ": it could not be given its mode: " + systemError(errno));
            continue;
        }
        const mode_t back = appMode ? openedMode(*appMode) : 0700;
        const bool given = !appMode || ::fchmod(fd.get(), back) == 0;
        if (!given || (back & 0005) != 0005)
            refused.push_back(path + ": the application folder was left closed to other users (mode " +
                              octal(given ? back : 0700) +
                              "), who cannot run Wyrmgate until an install ends without a failure" +
                              (given ? std::string() : ": its mode could not be given back: " + systemError(errno)));
    }
    if (refused.empty())
        return 0;
    std::string text;
    for (const std::string& one : refused)
        text += (text.empty() ? "" : "\n") + one;
    throw Failure{text};
}

// The names a swap of the Updater leaves in the application folder
// (src/updater/core/UpdateSwap.h): the bundle it swapped in whole, the kept
// and the new version, its staging copy, and the lock a run without rights
// keeps there.
const char* const kSwapFolders[] = {"Wyrmgate.app", "oldversion", "newversion", ".Wyrmgate.app.staging"};
const char* const kSwapFiles[] = {".Wyrmgate.app.lock"};
// A lock made afresh under a name of its own before it takes the lock's
// name, or the foreign file it took that name from, left by a killed run of
// an earlier version.
const char* const kSwapLockCopies = ".Wyrmgate.app.lock.new-";
// Where a swap with rights keeps the lock of an application folder
// (src/updater/core/FileOperations.h): root's alone, one file named after
// the folder's device and inode.
const char* const kRootLockPlace = "/run/wyrmgate";

// The name of the lock a swap with rights keeps for the application folder `folder`.
std::string rootLockName(const struct stat& folder)
{
    return wg::updatelock::rootLockName(folder.st_dev, folder.st_ino);
}

// Takes, for the whole removal, the lock an update of the application folder
// `appPath` takes (a `flock` of its lock file, as the Updater takes it, made
// when missing as the Updater makes it): with rights in a folder only root
// may change, the one in the lock place (made and checked by the Updater's
// own routine), else the folder's own. A lock that is held, or one that
// cannot be made where an update could make it, ends the removal before
// anything is removed, with the reason; a name that holds no file no update
// can hold either.
Fd holdUpdateLock(const std::string& appPath)
{
    Fd app;
    try {
        std::vector<Node> way;
        app = openRoot(namesOf(appPath), Missing::None, way, nullptr);
    } catch (const Failure&) {
        return Fd();  // told where the removal reaches the folder
    }
    if (app.get() < 0)
        return Fd();  // gone: no update of it runs
    struct stat folder {};
    if (::fstat(app.get(), &folder) != 0)
        fail(appPath, systemError(errno));
    // As the Updater chooses its lock.
    const bool withRights = ::geteuid() == 0 && wg::updatelock::onlyRootMayChange(app.get());
    const std::string name = withRights ? rootLockName(folder) : std::string(kSwapFiles[0]);
    const std::string path = withRights ? std::string(kRootLockPlace) + '/' + name : appPath + '/' + name;
    const std::string notRemoved = ": nothing was removed";
    Fd place;
    if (withRights) {
        const wg::updatelock::Place opened = wg::updatelock::openPlace(kRootLockPlace);
        if (opened.fd < 0 && opened.error == EROFS)
            return Fd();  // no update can make its lock there either
        if (opened.fd < 0 && !opened.refusal.empty())
            fail(appPath, std::string("the folder of the updates' locks ") + kRootLockPlace + ' ' + opened.refusal +
                              notRemoved + ", then remove the install again");
        if (opened.fd < 0)
            fail(appPath, std::string("the update's lock could not be taken in ") + kRootLockPlace + ": " +
                              systemError(opened.error) + notRemoved);
        place = Fd(opened.fd);
    } else {
        place = Fd(::dup(app.get()));
    }
    // A user's lock file is open to whoever may write the folder, and theirs.
    const mode_t mode = withRights ? 0600 : 0600 | (folder.st_mode & S_IWGRP ? 0060 : 0) | (folder.st_mode & S_IWOTH ? 0006 : 0);
    for (int attempt = 0; attempt < 16; ++attempt) {
        struct stat found {};
        if (::fstatat(place.get(), name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                fail(path, "the update's lock cannot be taken: " + systemError(errno) + notRemoved);
            Fd made(::openat(place.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                             0600));
            if (made.get() < 0 && errno == EROFS)
                return Fd();  // no update can make it either
            if (made.get() < 0 && errno != EEXIST)
                fail(path, "the update's lock cannot be made: " + systemError(errno) + notRemoved);
            if (made.get() >= 0 && (::fchmod(made.get(), mode) != 0 ||
                                    (!withRights && ::geteuid() == 0 &&
                                     ::fchown(made.get(), folder.st_uid, folder.st_gid) != 0)))
                fail(path, "the update's lock cannot be made: " + systemError(errno) + notRemoved);
            continue;  // taken as every run takes it, below
        }
        if (!S_ISREG(found.st_mode))
            return Fd();  // the Updater refuses it: no update holds it
        Fd lock(::openat(place.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        if (lock.get() < 0 && errno == ENOENT)
            continue;
        if (lock.get() < 0 || ::fstat(lock.get(), &opened) != 0)
            fail(path, "the update's lock cannot be taken: " + systemError(errno) + notRemoved);
        if (opened.st_dev != found.st_dev || opened.st_ino != found.st_ino)
            continue;  // replaced between the look and the open
        while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno == EWOULDBLOCK) {
                // Told in the Updater's words; another user's holder with its way back.
                const wg::updatelock::Busy busy = wg::updatelock::removalBusyWords(
                    lock.get(), withRights, path, appPath + "/Tools/Updater.app/Contents/MacOS/Updater",
                    "remove the install again");
                fail(path, "nothing was removed: " + busy.words +
                               (busy.kind == wg::updatelock::HolderKind::Foreign
                                    ? ""
                                    : "; remove the install once it has ended"));
            }
            fail(path, "the update's lock cannot be taken: " + systemError(errno) + notRemoved);
        }
        struct stat now {};
        if (::fstatat(place.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != opened.st_dev ||
            now.st_ino != opened.st_ino)
            continue;  // removed or replaced meanwhile: the file at the name is the lock
        return lock;
    }
    fail(path, "the update's lock kept changing while it was taken" + notRemoved);
}

// Removes the lock file a swap with rights keeps for the open application
// folder `app`, in the lock place; only root may reach it, and for anyone
// else there is none of theirs to remove.
void removeRootLock(int app)
{
    struct stat folder {};
    if (::fstat(app, &folder) != 0)
        fail(kRootLockPlace, systemError(errno));
    const std::string nameText = rootLockName(folder);
    const char* const name = nameText.c_str();
    const std::string path = std::string(kRootLockPlace) + '/' + name;
    Fd place(::open(kRootLockPlace, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (place.get() < 0) {
        if (errno == ENOENT || (errno == EACCES && ::geteuid() != 0))
            return;
        fail(kRootLockPlace, systemError(errno));
    }
    struct stat st {};
    if (::fstatat(place.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        fail(path, systemError(errno));
    }
    if (S_ISDIR(st.st_mode))
        fail(path, "it is a folder, not the update's lock: left as it is");
    if (::unlinkat(place.get(), name, 0) != 0 && errno != ENOENT)
        fail(path, "it cannot be removed: " + systemError(errno));
}

// Removes the entry `name` in the open folder `at`, a folder with all it
// holds, by handles: no link in it is followed. At most kDepth folders deep.
void removeTree(int at, const std::string& name, const std::string& path, int depth)
{
    constexpr int kDepth = 64;
    struct stat st {};
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        fail(path, systemError(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        if (depth > kDepth)
            fail(path, "its folders lie deeper than " + std::to_string(kDepth));
        Fd folder(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0)
            fail(path, systemError(errno));
        for (const std::string& inner : namesIn(folder.get(), path))
            removeTree(folder.get(), inner, path + '/' + inner, depth + 1);
        if (::unlinkat(at, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            fail(path, "it cannot be removed: " + systemError(errno));
        return;
    }
    if (::unlinkat(at, name.c_str(), 0) != 0 && errno != ENOENT)
        fail(path, "it cannot be removed: " + systemError(errno));
}

// The folder holding `path`, opened by a way no one but root and this user
// may change (openRoot); none when it is missing. Only an entry of it is
// taken away, so it may be a sticky shared folder (a new root made in /tmp),
// judged as the install judged it on its way: the entry must then be root's
// or this user's, as no one else's is the install's.
Fd openParent(const std::string& path, std::string& name)
{
    std::vector<std::string> names = namesOf(path);
    if (names.empty())
        fail(path, "it is no entry of a folder");
    name = names.back();
    names.pop_back();
    std::vector<Node> way;
    Fd folder = openRoot(names, Missing::None, way, nullptr, nullptr, true);
    struct stat st {};
    struct stat entry {};
    if (folder.get() >= 0 && ::fstat(folder.get(), &st) == 0 && (st.st_mode & S_ISVTX) &&
        ::fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && entry.st_uid != 0 &&
        entry.st_uid != ::geteuid())
        fail(path, "it is another user's (user " + std::to_string(entry.st_uid) +
                       ") in a folder every user may add to, not what the install made: left as it is");
    return folder;
}

BeginUndo::~BeginUndo()
{
    if (done)
        return;
    for (const std::string& name : files)
        (void)::unlinkat(tools.get(), name.c_str(), 0);
    if (lockMade)
        (void)::unlinkat(root.get(), kInstallLock, 0);
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        try {
            std::vector<std::string> names = namesOf(*folder);
            const std::string name = names.back();
            names.pop_back();
            std::vector<Node> way;
            // The folder it was made in may be a sticky shared one (a refused root's).
            const Fd parent = openRoot(names, Missing::None, way, nullptr, nullptr, true);
            if (parent.get() >= 0)
                (void)::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);
        } catch (const Failure&) {
        }
    }
}

// Runs `program` (no shell, under umask 022 as the install does) on the
// open folder `folder`, named to it as this process's handle of it
// (/proc/self/fd/N), never by a path another could change meanwhile:
// `before` its arguments ahead of the folder. False when it could not run or failed.
bool runIn(int folder, const std::string& program, const std::vector<std::string>& before)
{
    constexpr int kHandle = 100;
    std::vector<std::string> arguments = before;
    arguments.push_back("/proc/self/fd/" + std::to_string(kHandle));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::umask(022);
        if (::dup2(folder, kHandle) < 0)
            ::_exit(127);
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) {
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
        }
        ::execvp(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the open desktop folder holds entries of other packages' that
// its cache tool reads: a desktop entry (in share/applications), or an
// icon or any file but the theme's index and cache (in an icon theme).
// Counted as holding some when it holds too many to look through.
bool holdsOthers(int folder, bool icons, int depth)
{
    constexpr int kDepth = 8;
    DIR* listing = ::fdopendir(::dup(folder));
    if (!listing)
        return true;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        if (names.size() > 100000)
            break;
    }
    ::closedir(listing);
    if (names.size() > 100000)
        return true;
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth + 1 > kDepth)
                return true;
            const Fd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner.get() >= 0 && holdsOthers(inner.get(), icons, depth + 1))
                return true;
            continue;
        }
        if (icons ? !(depth == 0 && (name == "index.theme" || name == "icon-theme.cache"))
                  : name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0)
            return true;
    }
    return false;
}

// How many folders deep a record's folder made beside the way to the prefix may lie.
constexpr int kMaxBesideDepth = 64;

// Removes what an install put there, as its record names it (writeRecord),
// and what the Updater's swaps left in the application folder, then refreshes
// the desktop's file-type, entry and icon caches of the prefix and removes
// the folders the install made that are left empty. Each user's own folders
// are elsewhere and never reached. Every path is reached by a way no one but
// root and this user may change.
int removeInstall(const std::string& recordPath)
{
    g_removing = true;
    std::string recordName;
    const Fd recordFolder = openParent(recordPath, recordName);
    if (recordFolder.get() < 0)
        fail(recordPath, "the record of the install is missing");
    Fd record(::openat(recordFolder.get(), recordName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (record.get() < 0 || ::fstat(record.get(), &st) != 0)
        fail(recordPath, "the record of the install cannot be read: " + systemError(errno));
    constexpr off_t kRecordLimit = 16 << 20;
    if (!S_ISREG(st.st_mode) || (st.st_uid != 0 && st.st_uid != ::geteuid()) || (st.st_mode & 022) != 0)
        fail(recordPath, "the record of the install is not the install's own file");
    if (st.st_size > kRecordLimit)
        fail(recordPath, "the record of the install is larger than " + std::to_string(kRecordLimit) + " bytes");
    std::string text(size_t(st.st_size), '\0');
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = ::read(record.get(), text.data() + at, text.size() - at);
        if (n <= 0)
            fail(recordPath, "the record of the install cannot be read: " + systemError(errno));
        at += size_t(n);
    }
    std::string prefix;
    std::string app;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, bool>> caches;  // each desktop cache, and whether the install made it
    std::set<std::string> beside;  // folders made beside the way to the prefix ("W")
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3 || line[1] != ' ')
            continue;
        const std::string path = line.substr(2);
        switch (line[0]) {
        case 'P': prefix = path; break;
        case 'A': app = path; break;
        case 'F': files.push_back(path); break;
        case 'D': folders.push_back(path); break;
        case 'W':
            folders.push_back(path);
            beside.insert(path);
            break;
        case 'C': caches.emplace_back(path, false); break;
        default: break;
        }
    }
    if (prefix.empty() || app.empty())
        fail(recordPath, "the record of the install names no prefix or application folder");
    const std::vector<std::string> prefixNames = namesOf(prefix);
    const auto below = [&prefixNames](const std::string& path) {
        const std::vector<std::string> names = namesOf(path);
        return names.size() > prefixNames.size() && std::equal(prefixNames.begin(), prefixNames.end(), names.begin());
    };
    if (!below(app))
        fail(app, "the application folder of the record lies outside its prefix " + prefix);
    // A desktop cache the install's tools made is removed with its files, and
    // made again where other packages' entries now share it.
    for (const char* cache : {"/share/applications/mimeinfo.cache", "/share/icons/hicolor/icon-theme.cache"})
        if (std::find(files.begin(), files.end(), prefix + cache) != files.end())
            caches.emplace_back(prefix + cache, true);
    // The removal's own, its program and its record, go last, and only
    // when all else went: else they are kept for the next run.
    const std::string self = app + "/Tools/Uninstall";
    const std::string ownRecordPath = app + "/Tools/Uninstall.list";
    // A record that names not even the application folder's own folders.
    const bool older = std::find(folders.begin(), folders.end(), app) == folders.end();
    // The folders of the application folder that hold what the install
    // wrote, for a record that names none of them (an older install's): each
    // goes when it is left empty.
    const std::vector<std::string> appNames = namesOf(app);
    for (const std::string& file : files) {
        const std::vector<std::string> names = namesOf(file);
        if (names.size() <= appNames.size() + 1 || !std::equal(appNames.begin(), appNames.end(), names.begin()))
            continue;
        for (size_t depth = appNames.size() + 1; depth < names.size(); ++depth)
            folders.push_back(joined(names, depth));
    }
    folders.push_back(app);
    std::vector<std::string> refused;
    const auto attempt = [&refused](auto&& step) {
        try {
            step();
        } catch (const Failure& failure) {
            std::stringstream told(failure.text);
            for (std::string line; std::getline(told, line);)
                if (std::find(refused.begin(), refused.end(), line) == refused.end())
                    refused.push_back(line);
        }
    };
    // No update runs beside the removal: its lock is held until the end.
    const Fd updateLock = holdUpdateLock(app);
    // The Updater's: what it swapped in, kept and left.
    attempt([&] {
        std::vector<Node> way;
        const Fd folder = openRoot(namesOf(app), Missing::None, way, nullptr);
        if (folder.get() < 0)
            return;
        for (const char* name : kSwapFolders)
            attempt([&] { removeTree(folder.get(), name, app + '/' + name, 0); });
        std::vector<std::string> copies;
        for (const std::string& name : namesIn(folder.get(), app))
            if (name.rfind(kSwapLockCopies, 0) == 0)
                copies.push_back(name);
        for (const std::string& name : copies)
            attempt([&] { removeTree(folder.get(), name, app + '/' + name, 0); });
    });
    // The install's files and links (never a folder at one of their names).
    for (const std::string& path : files) {
        if (path == recordPath || path == self || path == ownRecordPath)
            continue;
        attempt([&] {
            if (!below(path))
                fail(path, "it lies outside the record's prefix " + prefix);
            std::string name;
            const Fd folder = openParent(path, name);
            if (folder.get() < 0)
                return;
            struct stat entry {};
            // The hidden name the install writes it under first (cmake/InstallFiles.cmake), left by a
            // write that failed (a full disk): the install's own, never a folder.
            const std::string hidden = '.' + name + ".new";
            if (::fstatat(folder.get(), hidden.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(entry.st_mode) &&
                ::unlinkat(folder.get(), hidden.c_str(), 0) != 0 && errno != ENOENT)
                fail(path.substr(0, path.rfind('/') + 1) + hidden, "it cannot be removed: " + systemError(errno));
            if (::fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    fail(path, systemError(errno));
                return;
            }
            if (S_ISDIR(entry.st_mode))
                fail(path, "it is a folder now, not what the install wrote: left as it is");
            if (::unlinkat(folder.get(), name.c_str(), 0) != 0)
                fail(path, "it cannot be removed: " + systemError(errno));
        });
    }
    // The desktop's caches, without the install's entries: each made again
    // by its tool in the very folder whose way was checked (by its handle),
    // never by name and never where the way was refused.
    const std::string share = prefix + "/share";
    const std::string mime = share + "/mime";
    std::vector<std::string> notRemade;
    attempt([&] {
        std::vector<Node> way;
        const Fd folder = openRoot(namesOf(mime), Missing::None, way, nullptr);
        if (folder.get() < 0)
            return;
        // The packages folder as the install reached it: a link the administrator made is followed by
        // hand, every link and folder on its way judged; the tool reads it through that link.
        std::vector<Node> packagesWay;
        const Fd packages = openRoot(namesOf(mime + "/packages"), Missing::None, packagesWay, nullptr);
        // Another package's types left (a listing that fails fails the step, never empties the database).
        if (packages.get() >= 0 && !namesIn(packages.get(), mime + "/packages").empty()) {
            if (!runIn(folder.get(), "update-mime-database", {}))
                fail(mime, "the file-type database could not be made again (update-mime-database): it may "
                           "still name Wyrmgate's file types");
            return;
        }
        // No package's types are left: the database goes with the last.
        for (const std::string& inner : namesIn(folder.get(), mime))
            if (inner != "packages")
                removeTree(folder.get(), inner, mime + '/' + inner, 0);
    });
    for (const auto& [cache, made] : caches) {
        attempt([&] {
            if (!below(cache))
                fail(cache, "it lies outside the record's prefix " + prefix);
            const std::string folderPath = cache.substr(0, cache.rfind('/'));
            std::vector<Node> way;
            const Fd folder = openRoot(namesOf(folderPath), Missing::None, way, nullptr);
            if (folder.get() < 0)
                return;
            const bool icons = cache.size() >= 17 && cache.compare(cache.size() - 17, 17, "/icon-theme.cache") == 0;
            struct stat st {};
            // The icon tool refuses a theme folder without its index.
            if (icons && ::fstatat(folder.get(), "index.theme", &st, 0) != 0)
                return;
            // One the install made (removed with its files) comes back only for other packages' entries;
            // the icon tool removes a theme's cache that has no icon left, which the removal never does.
            if ((made || icons) && !holdsOthers(folder.get(), icons, 0))
                return;
            const bool ran = icons ? runIn(folder.get(), "gtk-update-icon-cache", {"-q", "-t"})
                                   : runIn(folder.get(), "update-desktop-database", {});
            // One that is not there names nothing to leave as it was.
            const std::string leaf = cache.substr(cache.rfind('/') + 1);
            if (!ran && ::fstatat(folder.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                notRemade.push_back(cache + (icons ? " (gtk-update-icon-cache)" : " (update-desktop-database)"));
        });
    }
    // The update's lock files go last, so an update started meanwhile finds the lock held.
    attempt([&] {
        std::vector<Node> way;
        const Fd folder = openRoot(namesOf(app), Missing::None, way, nullptr);
        if (folder.get() < 0)
            return;
        for (const char* name : kSwapFiles)
            attempt([&] { removeTree(folder.get(), name, app + '/' + name, 0); });
        attempt([&] { removeRootLock(folder.get()); });
    });
    std::vector<std::string> kept;
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        const size_t depthA = namesOf(a).size();
        const size_t depthB = namesOf(b).size();
        return depthA != depthB ? depthA > depthB : a < b;
    });
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    // A folder made on the way to the prefix, or below it; or one made beside that way ("W": "new" of
    // "x/new/../p", which the install makes as CMake does), in a folder on the way or another such folder.
    const auto onWay = [&prefixNames](const std::vector<std::string>& names) {
        return names.size() <= prefixNames.size() && std::equal(names.begin(), names.end(), prefixNames.begin());
    };
    const std::function<bool(const std::vector<std::string>&, int)> besideWay =
        [&](const std::vector<std::string>& names, int depth) {
            if (names.empty() || depth > kMaxBesideDepth)
                return false;
            const std::vector<std::string> parent(names.begin(), names.end() - 1);
            return onWay(parent) || (beside.count(joined(parent, parent.size())) && besideWay(parent, depth + 1));
        };
    // The folders the install made, the deepest first; those not empty go to `into`.
    const auto removeFolders = [&](std::vector<std::string>& into) {
        for (const std::string& path : folders) {
            attempt([&] {
                const std::vector<std::string> names = namesOf(path);
                if (names.empty() || (beside.count(path) ? !besideWay(names, 0) : !below(path) && !onWay(names)))
                    fail(path, "it lies neither below the record's prefix " + prefix + " nor on the way to it");
                std::string name;
                const Fd folder = openParent(path, name);
                if (folder.get() < 0)
                    return;
                if (::unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
                    return;
                if (errno == ENOTEMPTY || errno == EEXIST)
                    into.push_back(path);
                else if (errno == ENOTDIR)
                    fail(path, "it is no folder now, not what the install made: left as it is");
                else
                    fail(path, "it cannot be removed: " + systemError(errno));
            });
        }
    };
    if (refused.empty()) {
        // Every folder that can go goes first, while this program and its
        // record stay (their folders with them): a folder that cannot go
        // keeps them for the next run.
        std::vector<std::string> notYet;
        removeFolders(notYet);
    }
    if (refused.empty()) {
        attempt([&] {
            std::string name;
            const Fd folder = openParent(self, name);
            if (folder.get() >= 0 && ::unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT)
                fail(self, "it cannot be removed: " + systemError(errno));
        });
        attempt([&] {
            if (::unlinkat(recordFolder.get(), recordName.c_str(), 0) != 0 && errno != ENOENT)
                fail(recordPath, "it cannot be removed: " + systemError(errno));
        });
        // Then the folders that held them.
        removeFolders(kept);
    }
    for (const std::string& path : kept)
        if (std::none_of(kept.begin(), kept.end(), [&path](const std::string& inner) {
                return inner.size() > path.size() && inner.rfind(path + '/', 0) == 0;
            }))
            std::printf(older ? "Kept %s: it is not empty, and the record of the install (an older install's) names "
                                "no folder it made, so what is in it is not known to be the install's.\n"
                              : "Kept %s: it holds what the install did not put there.\n",
                        path.c_str());
    for (const std::string& cache : notRemade)
        std::printf("Left %s as it was: its tool could not make it again, so it may still name Wyrmgate's "
                    "entries until it runs.\n", cache.c_str());
    if (!refused.empty()) {
        std::string why;
        for (const std::string& one : refused)
            why += (why.empty() ? "" : "\n") + one;
        throw Failure{why + "\nWyrmgate was not wholly removed from " + prefix + ": the removal " + self +
                      " and its record were kept, with the folders of the install, so it can run again. Mend what "
                      "is told above, then run it again as the user who installed it (with sudo for an install of "
                      "root's)."};
    }
    std::printf("Wyrmgate was removed from %s.\n", prefix.c_str());
    return 0;
}

// The record beside this program, when it runs installed as Tools/Uninstall.
std::string ownRecord()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        fail("/proc/self/exe", "this program's own place cannot be told: " + systemError(errno));
    std::string self(buffer, size_t(n));
    return self.substr(0, self.rfind('/')) + "/Uninstall.list";
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        const std::string called = argc > 0 ? argv[0] : "";
        if (args.empty() && called.size() >= 10 && called.compare(called.size() - 10, 10, "/Uninstall") == 0)
            return removeInstall(ownRecord());
        if (args.size() == 2 && args[0] == "remove")
            return removeInstall(args[1]);
        if (args.size() >= 2 && args[0] == "begin")
            return begin(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
        if (args.size() == 4 && args[0] == "end")
            return end(args[1], args[2], args[3]);
        std::fprintf(stderr, "wg-install-modes: begin ROOT OWN... | end NOTES ROOT LIST | remove RECORD\n"
                             "Installed as Tools/Uninstall, run with no argument: removes the install it belongs to.\n");
        return 2;
    } catch (const Failure& failure) {
        // Each refusal once, however many paths met it.
        std::vector<std::string> told;
        std::stringstream lines(failure.text);
        for (std::string line; std::getline(lines, line);)
            if (std::find(told.begin(), told.end(), line) == told.end()) {
                told.push_back(line);
                std::fprintf(stderr, "%s\n", line.c_str());
            }
        return 1;
    }
}
