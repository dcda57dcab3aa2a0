#include "platform/UpdateLockPlace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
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
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = ::fgetxattr(fd, "system.posix_acl_default", nullptr, 0);
        if (size < 0)
            return !(errno == ENODATA || errno == ENOTSUP);
        if (size > kLimit)
            return true;
        std::vector<unsigned char> bytes(size_t(size) + 1);
        const ssize_t n = ::fgetxattr(fd, "system.posix_acl_default", bytes.data(), bytes.size());
        if (n < 0 && errno == ERANGE)
            continue;  // grown meanwhile: asked again
        if (n < 0)
            return errno != ENODATA;
        if (n < 4 || (n - 4) % 8 != 0)
            return true;
        const auto word = [&bytes](size_t at, int width) {
            unsigned value = 0;
            for (int i = width - 1; i >= 0; --i)
                value = value << 8 | bytes[at + size_t(i)];
            return value;
        };
        unsigned mask = 07;
        for (size_t at = 4; at + 8 <= size_t(n); at += 8)
            if (word(at, 2) == kMask)
                mask = word(at + 2, 2);
        for (size_t at = 4; at + 8 <= size_t(n); at += 8) {
            const unsigned tag = word(at, 2);
            const unsigned permissions = word(at + 2, 2);
            if (tag == kOther && (permissions & kWrite))
                return true;
            if (!(permissions & mask & kWrite))
                continue;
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

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

bool onlyRootMayChange(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & 022) != 0)
        return false;
    const ssize_t acl = ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0);
    if (acl >= 0 || !(errno == ENODATA || errno == ENOTSUP))
        return false;
    return !defaultGrantsWrite(fd);
}

bool hasAccessList(int fd)
{
    for (const char* list : {"system.posix_acl_access", "system.posix_acl_default"}) {
        if (::fgetxattr(fd, list, nullptr, 0) >= 0 || (errno != ENODATA && errno != ENOTSUP))
            return true;
    }
    return false;
}

std::string rootLockName(unsigned long long device, unsigned long long inode)
{
    char name[64];
    std::snprintf(name, sizeof(name), "app-%llx-%llx.lock", device, inode);
    return name;
}

Place openPlace(const std::string& place)
{
    Place result;
    const auto failed = [&result](int error) {
        result.error = error != 0 ? error : EIO;
        return result;
    };
    const auto refused = [&result](std::string why, int error) {
        result.error = error;
        result.refusal = std::move(why);
        return result;
    };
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
    const bool made = ::mkdirat(parent, leaf.c_str(), 0700) == 0;
    if (!made && errno != EEXIST)
        return failed(errno);
    const int folder = ::openat(parent, leaf.c_str(), kFolderFlags);
    if (folder < 0) {
        const int error = errno;
        struct stat st {};
        if (::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            return refused("is " + kindOf(st) + ", not a folder; remove it as root (sudo rm '" + place + "')",
                           S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR);
        return failed(error);
    }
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

} // namespace wg::updatelock
