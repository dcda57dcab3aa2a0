#pragma once

#include <QString>

#include <functional>
#include <sys/types.h>

namespace wg {

// The files the replace helper, run with administrator rights, may replace,
// and nothing else: the system's hosts file, and an existing regular settings
// file (".ini", letter case ignored) of a game. A settings file is a game's
// when its folder, or a folder at most `kLevelsAbove` above it inside the
// installation, holds one of the game's own files (GameMarkers); every folder
// from the file's up to that one belongs to root or to the user who asked and
// is not open to every user, and the file itself belongs to root or to that
// user, never to another account, and has no second name (hard link). A
// marker counts only when it and every folder between it and the folder that
// holds it ("data" of "data/nwn_base.key") belong to that folder's owner and
// are writable by no group and no other user: a user's own "data" inside a
// root folder makes no game of it. The path is walked from "/" by handles, one
// component at a time, and a link anywhere on it, the file and the marker
// files included, is refused rather than followed. Nothing is created.
namespace ReplaceTarget {

enum class Kind { Refused, HostsFile, GameSettings };

struct Verdict {
    Kind kind = Kind::Refused;
    QString reason;  ///< why it is refused, for the user; empty otherwise
};

// How many folders above a settings file's own may hold the game's files: a
// server extender's folder inside the game's.
constexpr int kLevelsAbove = 2;

// Whether a clean absolute path names the system's hosts file.
using HostsFileRule = std::function<bool(const QString& path)>;

// Looks at `path` now; `isHostsFile` names the one hosts file, `asker` is the
// account that asked for the rights (pkexec's PKEXEC_UID).
[[nodiscard]] Verdict check(const QString& path, const HostsFileRule& isHostsFile, uid_t asker);

} // namespace ReplaceTarget
} // namespace wg
