#include "platform/gui/WindowPlacement.h"

#include "platform/gui/WindowOrder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWindow>
#include <QWidget>

#include <algorithm>

namespace wg::WindowPlacement {

namespace {
constexpr const char* kKindProperty = "wgPlacementKind";
constexpr const char* kPlacedProperty = "wgPlaced";

// Windows the user arranges: not menus, tool tips or splash screens.
bool isPlacedKind(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// The window a new window comes from: its parent's window, else the front
// window the user sees.
QWidget* origin(QWidget* window)
{
    if (QWidget* parent = window->parentWidget())
        return parent->window();
    for (QWidget* candidate : WindowOrder::frontToBack()) {
        if (candidate != window && candidate->isVisible() && !candidate->isMinimized() && isPlacedKind(candidate))
            return candidate;
    }
    return nullptr;
}

int keepInside(int at, int start, int length, int extent)
{
    return std::max(start, std::min(at, start + length - extent));
}
} // namespace

QPoint position(const QRect& parentFrame, const QRect& available, const QSize& frame, Kind kind)
{
    QPoint at;
    if (kind == Kind::Document) {
        // The next cascade step; where it runs past the area, the nearest
        // place that fits (below), so the window still opens by its parent.
        at = parentFrame.topLeft() + QPoint(kCascadeStep, kCascadeStep);
    } else {
        at = QPoint(parentFrame.x() + (parentFrame.width() - frame.width()) / 2,
                    parentFrame.y() + (parentFrame.height() - frame.height()) / 2);
    }
    return {keepInside(at.x(), available.x(), available.width(), frame.width()),
            keepInside(at.y(), available.y(), available.height(), frame.height())};
}

void setKind(QWidget* window, Kind kind)
{
    if (window)
        window->setProperty(kKindProperty, static_cast<int>(kind));
}

Kind kind(const QWidget* window)
{
    return window && window->property(kKindProperty).toInt() == static_cast<int>(Kind::Document) ? Kind::Document
                                                                                                 : Kind::Tool;
}

void placeOnFirstShow(QWidget* window)
{
    if (!window || !window->isWindow() || !isPlacedKind(window) || window->property(kPlacedProperty).toBool())
        return;
    window->setProperty(kPlacedProperty, true);
    if (window->testAttribute(Qt::WA_Moved) || window->isMaximized() || window->isFullScreen())
        return;
    QWidget* from = origin(window);
    QScreen* screen = from ? from->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QSize frame = window->frameGeometry().size();
    QRect parentFrame = available;
    if (from) {
        parentFrame = from->frameGeometry();
        // The window manager frames the new window once it maps; until then
        // its frame is taken to be as wide as the one it came from.
        if (frame == window->size())
            frame += parentFrame.size() - from->size();
    }
    const QPoint at = position(parentFrame, available, frame, kind(window));
    window->move(at);
    // A move to where the window already says it is changes nothing in Qt,
    // and the window manager would then pick the place itself (some put it
    // anywhere). Setting the frame position on the native window always
    // marks the place as the program's own.
    if (QWindow* native = window->windowHandle())
        native->setFramePosition(at);
}

} // namespace wg::WindowPlacement
