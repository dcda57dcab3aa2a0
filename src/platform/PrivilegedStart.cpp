#include "platform/PrivilegedStart.h"

#include "platform/DialogService.h"
#include "platform/Services.h"

namespace wg::PrivilegedStart {

namespace {
constexpr int kDismissed = 126;
constexpr int kRefused = 127;
constexpr int kDenied = -60005;
constexpr int kToolExecuteFailure = -60031;
} // namespace

Outcome run(const ProcessRequest& request)
{
    Outcome outcome;
    ProcessRequest waited = request;
    waited.detach = false;
    outcome.result = Services::privileged().runPrivileged(waited);
    if (!outcome.result.started) {
        outcome.status = kToolExecuteFailure;
        return outcome;
    }
    if (outcome.result.exitCode == kDismissed) {
        outcome.cancelled = true;
        return outcome;
    }
    if (outcome.result.exitCode == kRefused) {
        outcome.status = kDenied;
        // pkexec's first line names the cause ("Not authorized", "No authentication agent found", ...).
        outcome.pkexecSaid = firstLine(outcome.result.standardError);
        return outcome;
    }
    outcome.succeeded = true;
    return outcome;
}

QString errorDescription(int status)
{
    struct Row {
        int status;
        const char* name;
        const char* description;
    };
    static const Row rows[] = {
        {-60001, "errAuthorizationInvalidSet (-60001)", "The set parameter is invalid."},
        {-60002, "errAuthorizationInvalidRef (-60002)", "The authorization parameter is invalid."},
        {-60003, "errAuthorizationInvalidTag (-60003)", "The tag parameter is invalid."},
        {-60004, "errAuthorizationInvalidPointer (-60004)", "The authorizedRights parameter is invalid."},
        {-60005, "errAuthorizationDenied (-60005)",
         "The Security Server denied authorization for one or more requested rights. This error is also returned "
         "if there was no definition found in the policy database, or a definition could not be created."},
        {-60006, "errAuthorizationCanceled (-60006)", "The user canceled the operation."},
        {-60007, "errAuthorizationInteractionNotAllowed (-60007)",
         "The Security Server denied authorization because no user interaction is allowed."},
        {-60008, "errAuthorizationInternal (-60008)", "An unrecognized internal error occurred."},
        {-60009, "errAuthorizationExternalizeNotAllowed (-60009)",
         "The Security Server denied externalization of the authorization reference."},
        {-60010, "errAuthorizationInternalizeNotAllowed (-60010)",
         "The Security Server denied internalization of the authorization reference."},
        {-60011, "errAuthorizationInvalidFlags (-60011)", "The flags parameter is invalid."},
        {-60031, "errAuthorizationToolExecuteFailure (-60031)", "The tool failed to execute."},
        {-60032, "errAuthorizationToolEnvironmentError (-60032)",
         "The attempt to execute the tool failed to return a success or an error code."},
    };
    if (status == 0)
        return QStringLiteral("Successly Executed");
    for (const Row& row : rows) {
        if (row.status == status)
            return QString::fromLatin1(row.name) + QStringLiteral("\r\n") + QString::fromLatin1(row.description);
    }
    return QStringLiteral("Unknown Error Code(") + QString::number(status) + u')';
}

QString firstLine(const QByteArray& standardError)
{
    const QString text = QString::fromLocal8Bit(standardError.left(4096)).trimmed();
    return text.section(u'\n', 0, 0).trimmed();
}

QString polkitRefused(const QString& pkexecSaid)
{
    return QStringLiteral("The system's polkit refused the request for administrator rights, or it is not running "
                          "(its daemon, or an authentication agent in your session). ") +
           (pkexecSaid.isEmpty() ? QStringLiteral("pkexec gave no reason.")
                                 : QStringLiteral("pkexec said: \"") + pkexecSaid + u'"');
}

void reportFailure(const Outcome& outcome)
{
    if (outcome.succeeded)
        return;
    if (outcome.cancelled || outcome.status == 0)
        Services::dialogs().messageBox(QStringLiteral("User Cancelled it!"));
    else if (outcome.status == kToolExecuteFailure)
        // The privileged runner is pkexec: without it nothing can be run with rights.
        Services::dialogs().failureBox(kPkexecMissing);
    else if (outcome.status == kDenied)
        Services::dialogs().failureBox(polkitRefused(outcome.pkexecSaid));
    else
        Services::dialogs().failureBox(QStringLiteral("Unknown error! ") + QStringLiteral("\r\n") +
                                       errorDescription(outcome.status));
}

} // namespace wg::PrivilegedStart
