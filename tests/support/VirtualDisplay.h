#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class QProcess;

namespace wg {

// An X display of a test's own: Xvfb at `size` with the openbox window manager
// on it, for tests where a window manager's stacking or focus is the point.
// `ready()` is false, and `whyNot()` says why, when either program is missing
// or does not start; such a test skips. Both programs end with the object.
class VirtualDisplay {
public:
    explicit VirtualDisplay(QSize size);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    [[nodiscard]] bool ready() const { return m_whyNot.isEmpty(); }
    [[nodiscard]] QString whyNot() const { return m_whyNot; }
    [[nodiscard]] QString name() const { return m_name; }  ///< ":123"
    // The test's environment with DISPLAY set to this display, the xcb
    // platform chosen and any Wayland display removed, for another program.
    [[nodiscard]] QProcessEnvironment environment() const;

    // On the display of this process ($DISPLAY): the managed windows' X ids,
    // bottom to top, and the active one (0: none), as the window manager has them.
    [[nodiscard]] static QList<quint64> stackingOrder();
    [[nodiscard]] static quint64 activeWindow();
    // The flags of a window's WM_NORMAL_HINTS (1: the user set its position,
    // 4: the program did); -1 when the window has none.
    [[nodiscard]] static long normalHintsFlags(quint64 window);
    // The frame the manager drew around a window: the window's place on the
    // root grown by its _NET_FRAME_EXTENTS; null while either is unknown.
    [[nodiscard]] static QRect managedFrame(quint64 window);
    // A window's title as the window manager reads it (_NET_WM_NAME); empty when it has none.
    [[nodiscard]] static QString windowName(quint64 window);
    // The first desktop's _NET_WORKAREA; null when the manager names none.
    [[nodiscard]] static QRect workArea();
    // Sets a property of a window as xprop does (`format` such as "32c" or
    // "32a", `value` comma-separated); false when that failed.
    static bool setWindowProperty(quint64 window, const QString& name, const QString& format, const QString& value);

private:
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_manager;
    QString m_name;
    QString m_whyNot;
};

// One test of this executable run again in a child process, with
// `environment` added (a display, a platform, a screen); the child's own test
// body runs only there (`inChildRun`). The result holds its exit code and output.
struct ChildRun {
    int exitCode = -1;
    QString output;
    // It ran its test and the test passed (not skipped, not absent).
    [[nodiscard]] bool passed() const;
};
[[nodiscard]] ChildRun runChildTest(const QString& gtestFilter, const QProcessEnvironment& environment);
// True in a child started by runChildTest.
[[nodiscard]] bool inChildRun();

// The environment that runs a child on `display` through the X11 platform.
[[nodiscard]] QProcessEnvironment onDisplay(const VirtualDisplay& display);
// The environment that runs a child headless on one offscreen screen of that size.
[[nodiscard]] QProcessEnvironment onOffscreenScreen(QSize size, const QString& configFolder);

} // namespace wg
