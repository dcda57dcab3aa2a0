#pragma once

#include <QString>

#include <functional>

namespace wg {

// The two tasks the main window's timer runs after a game start: giving the
// game's process the chosen core mask, and watching for the process to
// appear. Each tick tries each pending task once; a task is pending while it
// has a process name and tries left, and a new registration replaces it.
class StartWatch {
public:
    // The activity log sink: a whole message with true, a progress dot with false.
    using LogSink = std::function<void(const QString& text, bool line)>;
    using AffinitySetter = std::function<bool(const QString& name, qint32 mask)>;
    using StartedQuery = std::function<bool(const QString& name)>;

    // Defaults to the system's process functions.
    StartWatch();
    void setLogSink(LogSink sink) { m_log = std::move(sink); }
    void setProcessFunctions(AffinitySetter affinity, StartedQuery started);

    // Ignored with an empty name or fewer than 1 tries.
    void SetTaskToCore(const QString& processName, qint32 mask, qint32 tries);
    void SetTaskToWaiting(const QString& processName, const QString& label, qint32 tries);
    void SetTaskToWaiting(const QString& processName, qint32 tries) { SetTaskToWaiting(processName, QString(), tries); }
    // One tick: the core-affinity step, then the start-watch step.
    void tick();

    [[nodiscard]] bool corePending() const { return m_coreRetry >= 1 && !m_coreProcessName.isEmpty(); }
    [[nodiscard]] bool waitingPending() const { return m_waitingRetry >= 1 && !m_waitingProcessName.isEmpty(); }
    [[nodiscard]] qint32 coreRetry() const { return m_coreRetry; }
    [[nodiscard]] qint32 coreMask() const { return m_coreMask; }
    [[nodiscard]] QString coreProcessName() const { return m_coreProcessName; }
    [[nodiscard]] qint32 waitingRetry() const { return m_waitingRetry; }
    [[nodiscard]] QString waitingProcessName() const { return m_waitingProcessName; }
    [[nodiscard]] QString waitingProcessLabel() const { return m_waitingProcessLabel; }

private:
    LogSink m_log;
    AffinitySetter m_setAffinity;
    StartedQuery m_isStarted;
    qint32 m_coreRetry = 0;
    qint32 m_coreMask = 0;
    QString m_coreProcessName;
    QString m_waitingProcessName;
    qint32 m_waitingRetry = 0;
    QString m_waitingProcessLabel;
};

// The core boxes of the play panel: core N (1 to 4) has mask bit N-1.
namespace CoreChoice {
// The first ticked box that counts (box 1 always, box N when N is at most the
// processor count), 0 when none; ticked[0] is box 1.
[[nodiscard]] int selectedCore(const bool (&ticked)[4], int processors);
[[nodiscard]] qint32 maskOf(int core);
// The box to tick for a stored core: lowered to the processor count; 0 or
// below ticks none.
[[nodiscard]] int boxFor(int core, int processors);
} // namespace CoreChoice

} // namespace wg
