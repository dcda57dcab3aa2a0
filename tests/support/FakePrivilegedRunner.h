#pragma once

#include "platform/ProcessRunner.h"
#include "support/FakeProcessRunner.h"

namespace wg {

// A privileged runner that asks for no rights and starts nothing: it records
// each request and answers from a queue of results, then with "started, exit
// code 0", the same way as FakeProcessRunner.
//
// With `setRunsRequests(true)` it stands for a granted prompt instead: once
// the queue is empty, each request runs for real with the test's own rights
// (root in CI, as pkexec would run it).
class FakePrivilegedRunner final : public PrivilegedRunner {
public:
    [[nodiscard]] ProcessResult runPrivileged(const ProcessRequest& request) override;

    void setRunsRequests(bool runs) { m_runsRequests = runs; }

    void enqueue(const ProcessResult& result);
    [[nodiscard]] QList<ProcessRequest> requests() const;
    [[nodiscard]] qsizetype pendingResults() const;

private:
    FakeProcessRunner m_runner;
    bool m_runsRequests = false;
};

} // namespace wg
