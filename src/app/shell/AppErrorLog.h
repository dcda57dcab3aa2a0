#pragma once

#include "foundation/BugReporterModule.h"

namespace wg {

// Installs the program's error log for its lifetime: the error sink that hands
// every unhandled error to BugReporterModule::ErrorLogProcess (on the main
// thread), and the report hooks that answer from the screens, the second
// game's installation, the setting PrefEmailBugs and the bug-report window.
// Destroying it puts the previous sink and hooks back. Main thread only.
class [[nodiscard]] AppErrorLog {
public:
    AppErrorLog();
    ~AppErrorLog();
    AppErrorLog(const AppErrorLog&) = delete;
    AppErrorLog& operator=(const AppErrorLog&) = delete;

    // The hooks of the running program.
    [[nodiscard]] static BugReporterModule::ErrorReportHooks programHooks();

private:
    ErrorLogSink m_sink;
    ErrorSink* m_previousSink = nullptr;
    BugReporterModule::ErrorReportHooks m_previousHooks;
};

} // namespace wg
