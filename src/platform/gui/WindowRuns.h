#pragma once

#include <QScopeGuard>
#include <QWidget>

namespace wg {

// The runs of long work in a window that may be closed while they go on.
// Closing during a run only marks the window; the last run to end then
// releases it instead of touching it again. Runs may nest (a button pressed
// while the work yields).
class WindowRuns {
public:
    explicit WindowRuns(QWidget& window) : m_window(window) {}

    [[nodiscard]] bool active() const { return m_depth > 0; }
    [[nodiscard]] bool closed() const { return m_closed; }

    // From the close event: true when a run is at work (the window goes when
    // it ends); otherwise the window is released at once and false comes back.
    bool close()
    {
        if (m_depth > 0) {
            m_closed = true;
            return true;
        }
        m_window.deleteLater();
        return false;
    }

    // Runs `work` between setIdle(false) and setIdle(true); the second is left
    // out when the window was closed meanwhile. An exception still ends the run.
    template <class Work, class SetIdle>
    void run(Work&& work, SetIdle&& setIdle)
    {
        setIdle(false);
        ++m_depth;
        const auto done = qScopeGuard([&] {
            --m_depth;
            if (m_closed) {
                if (m_depth == 0)
                    m_window.deleteLater();
                return;
            }
            setIdle(true);
        });
        work();
    }

private:
    QWidget& m_window;
    int m_depth = 0;
    bool m_closed = false;
};

} // namespace wg
