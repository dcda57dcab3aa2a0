#pragma once

#include "platform/ProcessRunner.h"

#include <QString>

namespace wg {

// Starting a program with administrator rights and telling the user when that
// failed, shared by the launcher and the settings-file writer.
namespace PrivilegedStart {

// The authorization status of a privileged run: 0 for a run that started and
// was not refused or dismissed (the dismissed prompt also gives 0, see
// `cancelled`), -60005 when pkexec refused the rights, -60031 when nothing
// could be started.
struct Outcome {
    bool succeeded = false;
    bool cancelled = false;
    int status = 0;
    QString pkexecSaid;  ///< the first line pkexec wrote when it refused (status -60005)
    ProcessResult result;
};

// Runs the request through the installed privileged runner and waits for it.
// pkexec answers 126 when the user dismissed its prompt and 127 when polkit
// refused the rights or could not ask: no polkit daemon, no authentication
// agent in the session, or the password given wrongly three times.
[[nodiscard]] Outcome run(const ProcessRequest& request);

// The text of an authorization status: name, CR LF, description.
[[nodiscard]] QString errorDescription(int status);

// What the user is told when pkexec could not be started at all.
inline const QString kPkexecMissing = QStringLiteral(
    "Administrator rights are asked for through pkexec (polkit), and pkexec could not be started. Install it (the "
    "package \"pkexec\"), then try again.");

// The first line of what pkexec wrote to its standard error, trimmed.
[[nodiscard]] QString firstLine(const QByteArray& standardError);

// What the user is told when polkit refused the rights or is not running,
// with pkexec's own first line.
[[nodiscard]] QString polkitRefused(const QString& pkexecSaid);

// Shows "User Cancelled it!", kPkexecMissing when nothing could be started,
// polkitRefused when pkexec refused, or "Unknown error! " + CR LF + the
// description for another failed outcome; nothing for a success.
void reportFailure(const Outcome& outcome);

} // namespace PrivilegedStart
} // namespace wg
