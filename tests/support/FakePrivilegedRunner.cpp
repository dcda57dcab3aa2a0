#include "support/FakePrivilegedRunner.h"

namespace wg {

ProcessResult FakePrivilegedRunner::runPrivileged(const ProcessRequest& request) { return m_runner.run(request); }

void FakePrivilegedRunner::enqueue(const ProcessResult& result) { m_runner.enqueue(result); }

QList<ProcessRequest> FakePrivilegedRunner::requests() const { return m_runner.requests(); }

qsizetype FakePrivilegedRunner::pendingResults() const { return m_runner.pendingResults(); }

} // namespace wg
