#pragma once

#include <QString>

#include <optional>

namespace wg {

// The running program's name and version, and the comparison of a published
// version with it. The four numbers are fixed when the program is built, from
// the project's version in CMake.
namespace KestinUtilities {

struct ApplicationVersion {
    qint32 MajorVersion = 0;
    qint32 MinorVersion = 0;
    qint32 BugVersion = 0;
    qint32 NonReleaseVersion = 0;
    // Major first, then minor, bug and non-release.
    friend auto operator<=>(const ApplicationVersion&, const ApplicationVersion&) = default;
};

// "Wyrmgate".
[[nodiscard]] QString GetApplicationName();
// The four numbers in decimal joined by "." ("1.2.0.5").
[[nodiscard]] QString GetApplicationVersion();
// The four numbers in decimal joined by ".".
[[nodiscard]] QString VersionText(const ApplicationVersion& version);
// A release's version written strictly: four decimal numbers of at most ten
// digits, 0 to 2147483647, joined by "." and nothing else; none otherwise.
[[nodiscard]] std::optional<ApplicationVersion> ParseReleaseVersion(const QString& text);
// The numbers of the running program (those of the build unless a test set others).
[[nodiscard]] ApplicationVersion RunningVersion();
// Tests pretend to run another version; none puts the build's back.
void setRunningVersionForTesting(std::optional<ApplicationVersion> version);

// The version check's verdict on a published version text: true when there
// is nothing to offer (an empty text, or a version equal to or older than
// `running`), false when the text names a newer one. The text is split at
// "."; each of the first four fields gives its leading decimal number, and a
// missing field or one without a number counts as 0.
[[nodiscard]] bool IsRunningVersionCurrent(const QString& answer, const ApplicationVersion& running);

} // namespace KestinUtilities
} // namespace wg
