// Gives the installed tree its modes, run by the install step (cmake/InstallModes.cmake):
//   wg-install-modes begin ROOT FOLDER...  before anything is installed;
//     prints the folder of its notes
//   wg-install-modes end NOTES ROOT LIST   after everything
// ROOT is the install root (DESTDIR and the prefix, as given); each FOLDER,
// below ROOT, is "shared:PATH" (bin, share/applications...: the
// administrator's or the user's when there) or "own:PATH" (the application
// folder, first, then its folders, parents first). LIST is a file naming one
// path a line: "F PATH" a file or link the install wrote, "D PATH" a folder it
// made, "A PATH" the application folder.
//
// Every path is reached from / one name at a time by handles, so no link is
// ever followed to what it names when a mode or an owner is set: the mode and
// the owner are set on the opened file itself. Below ROOT a link is only
// passed through when "begin" found that very link there (a bin folder kept
// elsewhere by its owner); any other stands where the install wrote and is
// refused. "begin" notes every folder that is there (by device and inode,
// not by name) and closes the application folder and its folders before the
// install writes in them (0755, the installing user's); "end" gives 0755 to
// what the install made and to the application folder's own folders, 0755 or
// 0644 to what it wrote, and leaves every other folder as it found it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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

// The path made absolute (from the working folder) and read by its names
// alone, as the install's own commands read it: "//" and "." dropped, "x/.."
// taken back, so a folder named before ".." is neither made nor changed.
std::vector<std::string> namesOf(const std::string& path)
{
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char* here = ::getcwd(nullptr, 0);
        if (!here)
            fail(path, "the working folder cannot be told: " + systemError(errno));
        full = std::string(here) + '/' + full;
        std::free(here);
    }
    std::vector<std::string> names;
    std::stringstream parts(full);
    std::string name;
    while (std::getline(parts, name, '/')) {
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
            continue;
        }
        names.push_back(name);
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

// The installing user's, 0755 (a folder or a program) or 0644: set on the opened file itself.
void setMode(int fd, const std::string& path, bool folder)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        fail(path, systemError(errno));
    // A file with another name elsewhere (a hard link put in its place) is not the install's alone.
    if (!folder && st.st_nlink > 1)
        fail(path, "it has other names as well (" + std::to_string(st.st_nlink) +
                       " links): the install changes no file another name shares");
    if (st.st_uid != ::geteuid() && ::fchown(fd, ::geteuid(), static_cast<gid_t>(-1)) != 0)
        fail(path, "it could not be made the installing user's: " + systemError(errno));
    const mode_t mode = folder || (st.st_mode & S_IXUSR) ? 0755 : 0644;
    if ((st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0)
        fail(path, "it could not be given its mode: " + systemError(errno));
}

struct State {
    std::set<Node> folders;         // there before the install
    std::set<Node> links;           // links there before the install
    std::set<std::pair<Node, Node>> reached;  // each of those links with the folder it reached
    std::set<std::string> walked;   // the paths "begin" looked at, there or not
};

// Walks from / to `names`, passing links only above `rootDepth` names, where
// `state` names them (and they reach the folder they reached then) or, with
// `noteLinks`, any (noted in `noted`), and calls `atFolder(fd, depth, path,
// node)` for each real folder reached; the folder holding the last name is
// returned open (none when something on the way is missing).
template<typename AtFolder>
Fd walk(const std::vector<std::string>& names, size_t upTo, size_t rootDepth, const State& state, bool noteLinks,
        State* noted, AtFolder atFolder)
{
    Fd at(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.get() < 0)
        fail("/", systemError(errno));
    for (size_t i = 0; i < upTo; ++i) {
        const std::string path = joined(names, i + 1);
        if (noted)
            noted->walked.insert(path);
        bool isLink = false;
        Fd next = openFolder(at.get(), names[i], path, isLink);
        if (isLink) {
            struct stat st {};
            if (::fstatat(at.get(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                fail(path, systemError(errno));
            const Node link{st.st_dev, st.st_ino};
            // Above the root the way is the administrator's; below it only a link that was there.
            if (i + 1 > rootDepth && !state.links.count(link) && !noteLinks)
                fail(path, "it is a link that was not there before the install: the install writes through no link");
            if (noted)
                noted->links.insert(link);
            next = Fd(::openat(at.get(), names[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (next.get() < 0) {
                if (errno == ENOENT)
                    return Fd();
                fail(path, systemError(errno));
            }
            // What a link reaches was there before: it is never the install's.
            // Below the root it must be the folder the link reached then, so
            // another link swapped in for it leads nowhere else.
            const Node reached = nodeOf(next.get());
            if (i + 1 > rootDepth && !noteLinks && !state.reached.count({link, reached}))
                fail(path, "it is a link that reaches another folder than before the install: the install writes "
                           "through no link");
            if (noted) {
                noted->folders.insert(reached);
                noted->reached.insert({link, reached});
            }
        } else if (next.get() < 0) {
            return Fd();
        } else {
            const Node node = nodeOf(next.get());
            if (noted)
                noted->folders.insert(node);
            atFolder(next.get(), i + 1, path, node);
        }
        at = std::move(next);
    }
    return at;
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
}

int begin(const std::string& root, const std::vector<std::string>& folders)
{
    refuseLineBreaks(root);
    const std::vector<std::string> rootNames = namesOf(root);
    State noted;
    const State none;
    const auto look = [](int, size_t, const std::string&, Node) {};
    walk(rootNames, rootNames.size(), rootNames.size(), none, true, &noted, look);
    size_t app = 0;  // how many names the application folder has
    for (const std::string& folder : folders) {
        const bool own = folder.rfind("own:", 0) == 0;
        if (!own && folder.rfind("shared:", 0) != 0)
            fail(folder, "neither own: nor shared:");
        std::vector<std::string> names = rootNames;
        for (const std::string& name : namesOf("/" + folder.substr(own ? 4 : 7)))
            names.push_back(name);
        if (!own) {
            walk(names, names.size(), rootNames.size(), none, true, &noted, look);
            continue;
        }
        // The application folder and its folders, parents first: closed
        // before anything in them changes, so no other user moves a thing
        // in them while the install writes. A link in them is refused.
        if (app == 0)
            app = names.size();
        walk(names, names.size(), app - 1, none, false, &noted,
             [app](int fd, size_t depth, const std::string& path, Node) {
                 if (depth >= app)
                     setMode(fd, path, true);
             });
    }
    const std::string pattern = notesFolderBase() + "/wg-install-modes.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        fail(pattern, "the install's notes cannot be kept: " + systemError(errno));
    const std::string state = std::string(buffer.data()) + "/state";
    std::ofstream out(state);
    for (const Node& node : noted.folders)
        out << "F " << node.first << ' ' << node.second << '\n';
    for (const Node& node : noted.links)
        out << "L " << node.first << ' ' << node.second << '\n';
    for (const auto& [link, reached] : noted.reached)
        out << "R " << link.first << ' ' << link.second << ' ' << reached.first << ' ' << reached.second << '\n';
    for (const std::string& path : noted.walked)
        out << "W 0 0 " << path << '\n';
    out.close();
    if (!out)
        fail(state, "the install's notes cannot be written");
    std::printf("%s", buffer.data());
    return 0;
}

int end(const std::string& notes, const std::string& root, const std::string& list)
{
    refuseLineBreaks(root);
    checkNotesFolder(notes);
    State state;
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
    const std::vector<std::string> rootNames = namesOf(root);
    std::ifstream in(list);
    if (!in)
        fail(list, "the list of what the install wrote cannot be read");
    std::vector<std::pair<char, std::string>> entries;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 2)
            entries.emplace_back(line[0], line.substr(2));
    }
    // The application folder's own: every folder in it on the way to what the install wrote.
    std::vector<std::vector<std::string>> ownFolders;
    for (const auto& [kind, path] : entries)
        if (kind == 'A')
            ownFolders.push_back(namesOf(path));
    const auto isOwn = [&ownFolders](const std::vector<std::string>& names, size_t depth) {
        for (const std::vector<std::string>& own : ownFolders)
            if (depth >= own.size() && names.size() >= own.size() &&
                std::equal(own.begin(), own.end(), names.begin()))
                return true;
        return false;
    };
    std::set<Node> done;
    // Every entry is set that can be, so one refused entry leaves no other open to change; the
    // refusals are told together at the end.
    std::vector<std::string> refused;
    for (const auto& [kind, path] : entries) try {
        const std::vector<std::string> names = namesOf(path);
        if (names.size() < rootNames.size() || !std::equal(rootNames.begin(), rootNames.end(), names.begin()))
            fail(path, "it lies outside the install's root " + joined(rootNames, rootNames.size()));
        const bool file = kind == 'F';
        const size_t folders = file ? names.size() - 1 : names.size();
        bool parentMade = false;
        Fd at = walk(names, folders, rootNames.size(), state, false, nullptr,
                     [&](int fd, size_t depth, const std::string& folderPath, Node node) {
                         // Made by the install (above the root too): not there when it began, where it looked or
                         // in a folder it made; else the application folder's own.
                         bool made = !state.folders.count(node);
                         if (made && !parentMade && !state.walked.count(folderPath))
                             fail(folderPath, "the install wrote into a folder it did not look at before "
                                              "(cmake/InstallModes.cmake names the folders it writes into)");
                         parentMade = made;
                         if ((made || isOwn(names, depth)) && done.insert(node).second)
                             setMode(fd, folderPath, true);
                     });
        if (!file || at.get() < 0)
            continue;
        const std::string& name = names.back();
        Fd fd(::openat(at.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.get() < 0 && errno == EACCES)
            fd = Fd(::openat(at.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0) {
            const int error = errno;
            if (error == ENOENT)
                continue;
            struct stat st {};
            if (::fstatat(at.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                fail(path, systemError(errno));
            if (!S_ISLNK(st.st_mode))
                fail(path, systemError(error));
            // A link's own owner; its mode is none of its own.
            if (st.st_uid != ::geteuid() &&
                ::fchownat(at.get(), name.c_str(), ::geteuid(), static_cast<gid_t>(-1), AT_SYMLINK_NOFOLLOW) != 0)
                fail(path, "it could not be made the installing user's: " + systemError(errno));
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
    if (refused.empty())
        return 0;
    std::string text;
    for (const std::string& one : refused)
        text += (text.empty() ? "" : "\n") + one;
    throw Failure{text};
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() >= 2 && args[0] == "begin")
            return begin(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
        if (args.size() == 4 && args[0] == "end")
            return end(args[1], args[2], args[3]);
        std::fprintf(stderr, "wg-install-modes: begin ROOT OWN... | end NOTES ROOT LIST\n");
        return 2;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.text.c_str());
        return 1;
    }
}
