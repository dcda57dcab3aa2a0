#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>

#include <memory>

namespace wg {

// An X display of its own for the few tests where a window manager's
// placement, stacking or focus is the point: Xvfb at the given size on a
// display number it picks itself (-displayfd), with openbox managing it.
// Test programs run against it as child processes with QT_QPA_PLATFORM=xcb
// (environment()). Both servers end with the object. Where Xvfb or openbox is
// not installed, or the display does not come up, available() is false and
// skipReason() says why; such a test skips.
class VirtualDisplay {
public:
    explicit VirtualDisplay(QSize size);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    [[nodiscard]] bool available() const { return m_skipReason.isEmpty(); }
    [[nodiscard]] const QString& skipReason() const { return m_skipReason; }
    // ":N"
    [[nodiscard]] const QString& display() const { return m_display; }
    // The test's environment with DISPLAY set to this display, the xcb
    // platform chosen and any Wayland display removed.
    [[nodiscard]] QProcessEnvironment environment() const;

private:
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QString m_display;
    QString m_skipReason;
};

// Runs `program` with `arguments` on the display and returns what it printed
// on its standard output; the wait is bounded (the program is killed after
// `limitMs`) and a program that did not end normally adds a line saying so.
[[nodiscard]] QString runOnDisplay(const VirtualDisplay& display, const QString& program,
                                   const QStringList& arguments = {}, int limitMs = 60000);

} // namespace wg
