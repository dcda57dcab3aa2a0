#pragma once

namespace wg {

class ProgressBar;

// The system report's first step on another system; here it gathers nothing.
namespace WindowsSystemInfoShellCommand {
// Empties the gathered information and returns. The progress bar is not touched.
void AssembleSystemInfo(ProgressBar* progress);
} // namespace WindowsSystemInfoShellCommand

} // namespace wg
