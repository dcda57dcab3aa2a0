#include "support/FakeProcessRunner.h"

namespace wg {

ProcessResult FakeProcessRunner::run(const ProcessRequest& request)
{
    const QMutexLocker lock(&m_mutex);
    m_requests.append(request);
    if (m_results.empty()) {
        ProcessResult ok;
        ok.started = true;
        ok.exitCode = 0;
        return ok;
    }
    ProcessResult result = m_results.front();
    m_results.pop_front();
    return result;
}

void FakeProcessRunner::enqueue(const ProcessResult& result)
{
    const QMutexLocker lock(&m_mutex);
    m_results.push_back(result);
}

QList<ProcessRequest> FakeProcessRunner::requests() const
{
    const QMutexLocker lock(&m_mutex);
    return m_requests;
}

qsizetype FakeProcessRunner::pendingResults() const
{
    const QMutexLocker lock(&m_mutex);
    return static_cast<qsizetype>(m_results.size());
}

} // namespace wg
