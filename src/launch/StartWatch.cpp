#include "launch/StartWatch.h"

#include "foundation/BugReporterModule.h"
#include "foundation/ProcessManagement.h"

#include <algorithm>

namespace wg {

StartWatch::StartWatch()
    : m_setAffinity(&ProcessManagement::SetProcessAffinity)
    , m_isStarted(&ProcessManagement::GetIsProcessStarted)
{
}

void StartWatch::setProcessFunctions(AffinitySetter affinity, StartedQuery started)
{
    m_setAffinity = std::move(affinity);
    m_isStarted = std::move(started);
}

void StartWatch::SetTaskToCore(const QString& processName, qint32 mask, qint32 tries)
{
    cascading(QStringLiteral("Wyrmgate.SetTaskToCore"), [&] {
        if (processName.isEmpty() || tries <= 0)
            return;
        m_coreProcessName = processName;
        m_coreMask = mask;
        m_coreRetry = tries;
    });
}

void StartWatch::SetTaskToWaiting(const QString& processName, const QString& label, qint32 tries)
{
    cascading(QStringLiteral("Wyrmgate.SetTaskToWaiting"), [&] {
        if (processName.isEmpty() || tries <= 0)
            return;
        m_waitingProcessName = processName;
        m_waitingRetry = tries;
        m_waitingProcessLabel = label;
    });
}

void StartWatch::tick()
{
    cascading(QStringLiteral("Wyrmgate.MyTimerEvents"), [&] {
        if (corePending()) {
            if (m_setAffinity(m_coreProcessName, m_coreMask)) {
                m_coreRetry = 0;
                m_coreProcessName.clear();
            } else if (--m_coreRetry <= 0) {
                m_coreProcessName.clear();
            }
        }
        if (waitingPending()) {
            const QString shown = m_waitingProcessLabel.isEmpty() ? m_waitingProcessName : m_waitingProcessLabel;
            const auto log = [&](const QString& text, bool line) {
                if (m_log)
                    m_log(text, line);
            };
            if (m_isStarted(m_waitingProcessName)) {
                log(QStringLiteral("Started ") + shown, true);
                m_waitingRetry = 0;
                m_waitingProcessName.clear();
                m_waitingProcessLabel.clear();
            } else if (--m_waitingRetry <= 0) {
                log(QStringLiteral("Failed to start ") + shown, true);
                m_waitingProcessName.clear();
                m_waitingProcessLabel.clear();
            } else {
                log(QStringLiteral("."), false);
            }
        }
    });
}

namespace CoreChoice {

int selectedCore(const bool (&ticked)[4], int processors)
{
    for (int core = 1; core <= 4; ++core)
        if (ticked[core - 1] && (core == 1 || core <= processors))
            return core;
    return 0;
}

qint32 maskOf(int core)
{
    return core >= 1 && core <= 4 ? (1 << (core - 1)) : 0;
}

int boxFor(int core, int processors)
{
    if (core <= 0)
        return 0;
    return std::min({core, std::max(processors, 1), 4});
}

} // namespace CoreChoice
} // namespace wg
