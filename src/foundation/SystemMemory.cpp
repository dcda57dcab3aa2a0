/*
 * Answers each hardware query by handing it straight to SystemInfo, with nothing cached or
 * converted; the frequency query ignores its argument.
 */
#include "foundation/SystemMemory.h"

#include "platform/SystemInfo.h"

namespace wg::SystemMemory {

qint32 SystemHW_getNumberOfCPUs() { return SystemInfo::onlineProcessors(); }

quint64 SystemHW_getNonKernelMemory() { return SystemInfo::availableMemory(); }

quint64 SystemHW_getCPUFrequency(qint32) { return SystemInfo::cpuFrequency(); }

quint64 SystemHW_getPhysicalRamSize() { return SystemInfo::physicalMemory(); }

} // namespace wg::SystemMemory
