#pragma once

// Memory figures of the running benchmark from /proc, for the peak-memory
// counters several benchmarks report.
#include <cstring>
#include <fstream>
#include <string>

namespace wg::bench {

// A "/proc/self/status" field in KiB ("VmRSS:", "VmHWM:"); 0 when absent.
inline long long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field)));
    }
    return 0;
}

// What the process has read so far through read calls, from the page cache or
// the disk ("/proc/self/io" rchar), in bytes; 0 when unknown.
inline long long bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string line;
    while (std::getline(io, line)) {
        if (line.rfind("rchar:", 0) == 0)
            return std::stoll(line.substr(6));
    }
    return 0;
}

// Sets the peak resident size back to the current one.
inline void resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

} // namespace wg::bench
