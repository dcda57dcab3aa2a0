#include "platform/PrivilegedReplace.h"

#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/PrivilegedStart.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"

#include <QDir>

#include <chrono>
#include <future>

namespace wg::PrivilegedReplace {

QString helperProgram() { return SpecialFolders::ApplicationFolder() + QStringLiteral("Tools/ReplaceFile"); }

QStringList arguments(const QString& target, qint64 size, FileReplace::InPlace inPlace)
{
    QStringList list{QStringLiteral("--size"), QString::number(size)};
    if (inPlace == FileReplace::InPlace::AllowedBackupExists)
        list << QStringLiteral("--in-place");
    list << QStringLiteral("--") << target;
    return list;
}

bool replace(const QString& path, const QByteArray& bytes, FileReplace::InPlace inPlace, Wait wait)
{
    // The helper follows no link: the path goes as it is, and a link on it is
    // refused there rather than resolved here.
    const QString target = QDir::cleanPath(path);
    ProcessRequest request;
    request.program = helperProgram();
    request.arguments = arguments(target, bytes.size(), inPlace);
    request.standardInput = bytes;
    PrivilegedStart::Outcome outcome;
    if (wait == Wait::KeepingEventsRunning) {
        // The password prompt may take a while: the event loop keeps running.
        auto pending = std::async(std::launch::async, [request] { return PrivilegedStart::run(request); });
        while (pending.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            EventYield::yieldNow();
        outcome = pending.get();
    } else {
        outcome = PrivilegedStart::run(request);
    }
    if (!outcome.succeeded) {
        PrivilegedStart::reportFailure(outcome);
        return false;
    }
    if (outcome.result.exitCode == 0)
        return true;
    // The helper ran and failed, or was killed: the old file is still whole.
    QString reason = QString::fromLocal8Bit(outcome.result.standardError).trimmed();
    if (reason.isEmpty())
        reason = outcome.result.exitCode < 0 ? QStringLiteral("the replacing program ended before it finished")
                                             : QStringLiteral("the replacing program failed (exit code ") +
                                                   QString::number(outcome.result.exitCode) + u')';
    Services::dialogs().failureBox(QStringLiteral("The file ") + path + QStringLiteral(" was not replaced.\r\n") +
                                   reason);
    return false;
}

} // namespace wg::PrivilegedReplace
