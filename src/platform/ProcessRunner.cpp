#include "platform/ProcessRunner.h"

#include <QProcess>

namespace wg {

namespace {

// The inherited environment with the request's "NAME=value" items on top;
// an item without "=" is ignored.
QProcessEnvironment environmentOf(const ProcessRequest& request)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& item : request.environment) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals > 0)
            environment.insert(item.left(equals), item.mid(equals + 1));
    }
    return environment;
}

} // namespace

ProcessResult RealProcessRunner::run(const ProcessRequest& request)
{
    ProcessResult result;
    if (request.detach) {
        QProcess process;
        process.setProgram(request.program);
        process.setArguments(request.arguments);
        if (!request.workingDirectory.isEmpty())
            process.setWorkingDirectory(request.workingDirectory);
        if (!request.environment.isEmpty())
            process.setProcessEnvironment(environmentOf(request));
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        result.started = process.startDetached(&result.processId);
        result.exitCode = result.started ? 0 : -1;
        return result;
    }

    QProcess process;
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    if (!request.environment.isEmpty())
        process.setProcessEnvironment(environmentOf(request));
    process.start(request.program, request.arguments);
    if (!process.waitForStarted(30000)) {
        result.standardError = process.errorString().toUtf8();
        return result;
    }
    result.started = true;
    result.processId = process.processId();
    if (!request.standardInput.isEmpty())
        process.write(request.standardInput);
    process.closeWriteChannel();
    if (!process.waitForFinished(request.timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

ProcessResult PkexecPrivilegedRunner::runPrivileged(const ProcessRequest& request)
{
    // pkexec takes the program and its arguments as a list and asks the user
    // for an administrator's password through the desktop's agent.
    ProcessRequest elevated = request;
    elevated.program = QStringLiteral("pkexec");
    elevated.arguments = QStringList{request.program} + request.arguments;
    RealProcessRunner runner;
    return runner.run(elevated);
}

QString describeCommandLine(const QString& program, const QStringList& arguments)
{
    auto quoted = [](const QString& word) {
        if (!word.isEmpty() && !word.contains(u' ') && !word.contains(u'"') && !word.contains(u'\''))
            return word;
        QString escaped = word;
        escaped.replace(u'"', QStringLiteral("\\\""));
        return QStringLiteral("\"") + escaped + u'"';
    };
    QStringList words{quoted(program)};
    for (const QString& a : arguments)
        words << quoted(a);
    return words.join(u' ');
}

} // namespace wg
