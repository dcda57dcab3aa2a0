#pragma once

#include <QString>

namespace wg {

// The system queries, waits and script runner of KestinUtilities, for the
// system report, the error report, the processor count of the main window and
// the build window, and the waits of the web clients. The texts they give
// stand in error reports, so keep them: GetCPUType gives the machine
// architecture ("x86_64") and getOSVersionString "Linux " and the kernel
// release. Main thread (the waits let the event loop run).
namespace KestinUtilities {

// Processors this program may use; never below 1.
[[nodiscard]] qint32 GetNumberProcessors();
// Whether the kernel is a 64-bit one.
[[nodiscard]] bool GetIs64BitOperatingSystem();
// The processor's name, speed and vendor: not asked, always the empty text.
[[nodiscard]] QString GetCPUName(qint32 unused);
[[nodiscard]] QString GetCPUSpeed(qint32 unused);
[[nodiscard]] QString GetCPUVendor(qint32 unused);
// The machine architecture as the kernel names it ("x86_64").
[[nodiscard]] QString GetCPUType();
// "Linux " and the kernel release ("Linux 6.1.0-18-amd64").
[[nodiscard]] QString getOSVersionString();

// Waits this many seconds / ticks of 1/60 s on the platform clock, letting
// the event loop run (handlers may run meanwhile) and sleeping between
// rounds. 0 or less returns at once.
void Pause(qint32 seconds);
void PauseTicks(qint32 ticks);

// Scripts of that kind have no runner on this system: always the empty text.
[[nodiscard]] QString ExecuteAppleScript(const QString& script);

} // namespace KestinUtilities
} // namespace wg
