#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace wg {

// One run of an external program. The program and its arguments travel as a
// list and never through a shell, so no argument can change the command.
struct ProcessRequest {
    QString program;
    QStringList arguments;
    QString workingDirectory;  ///< empty: the current one
    QStringList environment;   ///< "NAME=value" items set on top of the inherited environment
    QByteArray standardInput;
    int timeoutMs = -1;        ///< -1: wait until it ends
    bool detach = false;       ///< start it and return at once; no output is collected
};

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    qint64 processId = 0;
    QByteArray standardOutput;
    QByteArray standardError;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    [[nodiscard]] virtual ProcessResult run(const ProcessRequest& request) = 0;
};

class RealProcessRunner final : public ProcessRunner {
public:
    [[nodiscard]] ProcessResult run(const ProcessRequest& request) override;
};

// Runs a program with administrator rights. The real one asks through
// `pkexec`; tests install a fake that records the request.
class PrivilegedRunner {
public:
    virtual ~PrivilegedRunner() = default;
    [[nodiscard]] virtual ProcessResult runPrivileged(const ProcessRequest& request) = 0;
};

class PkexecPrivilegedRunner final : public PrivilegedRunner {
public:
    [[nodiscard]] ProcessResult runPrivileged(const ProcessRequest& request) override;
};

// A command line shown as text (logs, debug documents); never executed.
[[nodiscard]] QString describeCommandLine(const QString& program, const QStringList& arguments);

} // namespace wg
