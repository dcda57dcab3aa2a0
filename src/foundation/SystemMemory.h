#pragma once

#include <QtGlobal>

namespace wg {

// Hardware queries for the system report: each answers 0 when the kernel does
// not tell. BringAppToFront lives with the windows (foundation_gui).
namespace SystemMemory {
// Processors online.
[[nodiscard]] qint32 SystemHW_getNumberOfCPUs();
// Memory available to programs, in bytes.
[[nodiscard]] quint64 SystemHW_getNonKernelMemory();
// The processor's clock in hertz. 64 bits, because clocks above 4.29 GHz
// do not fit 32.
[[nodiscard]] quint64 SystemHW_getCPUFrequency(qint32 unused);
// Installed memory, in bytes.
[[nodiscard]] quint64 SystemHW_getPhysicalRamSize();
} // namespace SystemMemory

} // namespace wg
