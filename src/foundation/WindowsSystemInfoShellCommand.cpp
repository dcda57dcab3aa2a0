#include "foundation/WindowsSystemInfoShellCommand.h"

#include "foundation/BugReporterModule.h"
#include "platform/RuntimeException.h"

#include <QVariantMap>

namespace wg::WindowsSystemInfoShellCommand {

namespace {
QVariantMap g_sysInfo;  // replaced by each call; nothing reads it
} // namespace

void AssembleSystemInfo(ProgressBar*) try {
    g_sysInfo = QVariantMap();
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("WindowsSystemInfoShellCommand.AssembleSystemInfo"));
}

} // namespace wg::WindowsSystemInfoShellCommand
