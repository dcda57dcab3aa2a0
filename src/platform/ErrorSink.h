#pragma once

namespace wg {

class RuntimeException;

// Where errors that no handler caught end up: the error-log process once the
// application has installed it, a log line before that.
class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    virtual void report(const RuntimeException& error) = 0;
};

class LogErrorSink final : public ErrorSink {
public:
    void report(const RuntimeException& error) override;
};

} // namespace wg
