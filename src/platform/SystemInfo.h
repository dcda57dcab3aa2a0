#pragma once

#include <QString>

namespace wg {

// What the program asks of the machine it runs on, read from the kernel:
// uname, sched_getaffinity, /proc/meminfo, cpufreq and /proc/cpuinfo. Every
// query answers 0 or the empty text when the kernel does not tell. Any thread.
namespace SystemInfo {
// Processors this process may run on; 0 when unknown.
[[nodiscard]] int usableProcessors();
// Processors online; 0 when unknown.
[[nodiscard]] int onlineProcessors();
// Installed memory in bytes ("MemTotal"); 0 when unknown.
[[nodiscard]] quint64 physicalMemory();
// Memory available to programs in bytes ("MemAvailable"); 0 when unknown.
[[nodiscard]] quint64 availableMemory();
// The processor's highest clock in hertz: cpufreq's maximum of the first
// processor, else the "cpu MHz" line of /proc/cpuinfo; 0 when unknown.
[[nodiscard]] quint64 cpuFrequency();
// The machine architecture as uname gives it ("x86_64").
[[nodiscard]] QString machine();
// The kernel release as uname gives it ("6.1.0-18-amd64").
[[nodiscard]] QString kernelRelease();
// Whether the kernel is a 64-bit one.
[[nodiscard]] bool kernel64Bit();

// Tests: read the /proc and /sys files under another folder (empty: the real ones).
void setFileRoot(const QString& root);
} // namespace SystemInfo

} // namespace wg
