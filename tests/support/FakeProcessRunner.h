#pragma once

#include "platform/ProcessRunner.h"

#include <QList>
#include <QMutex>

#include <deque>

namespace wg {

// A process runner that starts nothing: it records each request and answers
// from a queue of results, then with "started, exit code 0". Safe to use from
// several threads.
class FakeProcessRunner final : public ProcessRunner {
public:
    [[nodiscard]] ProcessResult run(const ProcessRequest& request) override;

    void enqueue(const ProcessResult& result);
    [[nodiscard]] QList<ProcessRequest> requests() const;
    [[nodiscard]] qsizetype pendingResults() const;

private:
    mutable QMutex m_mutex;
    std::deque<ProcessResult> m_results;
    QList<ProcessRequest> m_requests;
};

} // namespace wg
