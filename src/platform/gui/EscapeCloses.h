#pragma once

#include <QObject>

class QWidget;

namespace wg {

// Makes Escape close a tool window as its Close button and title bar do, as
// dialog-like windows do on Linux desktops: through close(), so a window that
// asks before it closes still asks. Only an Escape nothing in the window
// used reaches it: a list's editor, an open popup or a field that answers the
// key keeps it. The window's controls keep their focus policies. Owned by
// the window.
class EscapeCloses final : public QObject {
public:
    static void install(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EscapeCloses(QWidget* window);

    QWidget* m_window;  ///< the parent; it outlives this filter
};

} // namespace wg
