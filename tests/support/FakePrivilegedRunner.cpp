#include "support/FakePrivilegedRunner.h"

namespace wg {

ProcessResult FakePrivilegedRunner::runPrivileged(const ProcessRequest& request)
{
    const bool queued = m_runner.pendingResults() > 0;
    const ProcessResult answer = m_runner.run(request);
    if (queued || !m_runsRequests)
        return answer;
    RealProcessRunner real;
    return real.run(request);
}

void FakePrivilegedRunner::enqueue(const ProcessResult& result) { m_runner.enqueue(result); }

QList<ProcessRequest> FakePrivilegedRunner::requests() const { return m_runner.requests(); }

qsizetype FakePrivilegedRunner::pendingResults() const { return m_runner.pendingResults(); }

} // namespace wg
