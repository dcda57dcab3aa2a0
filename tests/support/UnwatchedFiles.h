#pragma once

#include "foundation/FileContent.h"

namespace wg::test {

// While it lives, files that become known are not watched for writes, as on
// a network share or past the system's watch limit: their digests decide.
struct UnwatchedFiles {
    UnwatchedFiles() { FileContent::setWatching(false); }
    ~UnwatchedFiles() { FileContent::setWatching(true); }
    UnwatchedFiles(const UnwatchedFiles&) = delete;
    UnwatchedFiles& operator=(const UnwatchedFiles&) = delete;
};

// True when a file at `path` is watched where it lies (a local file system):
// tests of the watch skip where it is not.
[[nodiscard]] inline bool watchedWhereItLies(const QString& path)
{
    const std::optional<FileIdentity> identity = identityOf(path);
    return identity && FileContent(path, *identity, FileContent::Digest::InBackground).isWatched();
}

} // namespace wg::test
