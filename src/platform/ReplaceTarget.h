#pragma once

#include <QString>

#include <functional>

namespace wg {

// The files the replace helper, run with administrator rights, may replace,
// and nothing else: the system's hosts file, and an existing regular settings
// file (".ini", letter case ignored) of a game folder that belongs to the
// owner of the folder holding it, so a file a user links or moves into a
// folder of theirs is refused. The path is walked from "/" by handles, one
// component at a time, and a link anywhere on it, the file included, is
// refused rather than followed. Nothing is created.
namespace ReplaceTarget {

enum class Kind { Refused, HostsFile, GameSettings };

struct Verdict {
    Kind kind = Kind::Refused;
    QString reason;  ///< why it is refused, for the user; empty otherwise
};

// Whether a clean absolute path names the system's hosts file.
using HostsFileRule = std::function<bool(const QString& path)>;

// Looks at `path` now; `isHostsFile` names the one hosts file.
[[nodiscard]] Verdict check(const QString& path, const HostsFileRule& isHostsFile);

} // namespace ReplaceTarget
} // namespace wg
