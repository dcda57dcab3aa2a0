#pragma once

#include <QString>

#include <functional>

namespace wg {

// The text of the system report "SystemInfo.txt": the selected game's version,
// expansions and language, the processor, system, addresses, memory and
// drives, and two prompts for the user. Lines are joined by CR, with none after
// the last. The machine is asked through SystemQueries; the public address is
// one web request of at most 5 seconds. Main thread.
namespace SystemReport {

// The line after "Game Version: " for a version text and the expansion words
// (" SOZ", " MOTB"... in their order).
[[nodiscard]] QString gameVersionText(const QString& version, const QString& expansions);

// Builds the report; `progress` gets each new value of the progress bar
// (55, 60, 75, 80, 85, 90), in order, as the steps pass.
[[nodiscard]] QString Build(const std::function<void(int)>& progress);

} // namespace SystemReport
} // namespace wg
