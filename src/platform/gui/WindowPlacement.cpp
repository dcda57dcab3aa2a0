#include "platform/gui/WindowPlacement.h"

#include "platform/gui/WindowOrder.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <utility>

namespace wg::WindowPlacement {

namespace {
constexpr const char* kKindProperty = "wgPlacementKind";
constexpr const char* kPlacedProperty = "wgPlaced";
// Where the program is putting a window's frame while the window manager has
// not yet moved it there: other windows count that corner as taken.
constexpr const char* kMeantCornerProperty = "wgMeantCorner";
// Rings of cascade places searched around a taken place: room for the
// windows a user opens at once on a small screen, few enough to stay near.
constexpr int kSearchRings = 12;
// How long after its first show a window's frame is kept inside the usable
// area as the window manager frames it and the window settles its size.
constexpr int kSettleMs = 5000;

// The document window placed last; a new document steps from it.
QPointer<QWidget>& lastDocument()
{
    static QPointer<QWidget> window;
    return window;
}

// Windows the user arranges: not menus, tool tips or splash screens.
bool isPlacedKind(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

bool isShownWindow(const QWidget* window)
{
    return window && window->isVisible() && !window->isMinimized() && isPlacedKind(window);
}

// The window a new window comes from: its parent's window, else the front
// window the user sees.
QWidget* origin(QWidget* window)
{
    if (QWidget* parent = window->parentWidget())
        return parent->window();
    for (QWidget* candidate : WindowOrder::frontToBack()) {
        if (candidate != window && isShownWindow(candidate))
            return candidate;
    }
    return nullptr;
}

// The frame corners of the visible windows other than `window` on `screen`.
QList<QPoint> takenCorners(const QWidget* window, const QScreen* screen)
{
    QList<QPoint> taken;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !isShownWindow(other) || other->screen() != screen)
            continue;
        const QVariant meant = other->property(kMeantCornerProperty);
        taken.append(meant.isValid() ? meant.toPoint() : other->frameGeometry().topLeft());
    }
    return taken;
}

int keepInside(int at, int start, int length, int extent)
{
    return std::max(start, std::min(at, start + length - extent));
}

QPoint keepInside(const QPoint& at, const QRect& available, const QSize& frame)
{
    return {keepInside(at.x(), available.x(), available.width(), frame.width()),
            keepInside(at.y(), available.y(), available.height(), frame.height())};
}

bool isTaken(const QPoint& at, const QList<QPoint>& taken)
{
    return std::any_of(taken.begin(), taken.end(), [&](const QPoint& corner) {
        return qAbs(corner.x() - at.x()) < kCascadeStep / 2 && qAbs(corner.y() - at.y()) < kCascadeStep / 2;
    });
}

// `wanted` kept inside the area; when that place is taken, the next free
// cascade step down and right of it, else the free cascade place nearest to
// it (up or left where the area's edge stops the cascade); `wanted` kept
// inside the area when none is free.
QPoint freePlace(const QPoint& wanted, const QRect& available, const QSize& frame, const QList<QPoint>& taken)
{
    const QPoint base = keepInside(wanted, available, frame);
    if (!isTaken(base, taken))
        return base;
    for (int step = 1; step <= kSearchRings; ++step) {
        const QPoint at = keepInside(wanted + QPoint(step, step) * kCascadeStep, available, frame);
        if (!isTaken(at, taken))
            return at;
    }
    for (int ring = 1; ring <= kSearchRings; ++ring) {
        std::optional<QPoint> best;
        qint64 bestDistance = 0;
        for (int i = -ring; i <= ring; ++i) {
            for (int j = -ring; j <= ring; ++j) {
                if (std::max(qAbs(i), qAbs(j)) != ring)
                    continue;
                const QPoint at = keepInside(base + QPoint(i, j) * kCascadeStep, available, frame);
                if (isTaken(at, taken))
                    continue;
                const QPoint off = at - wanted;
                const qint64 distance = qint64(off.x()) * off.x() + qint64(off.y()) * off.y();
                if (!best || distance < bestDistance) {
                    best = at;
                    bestDistance = distance;
                }
            }
        }
        if (best)
            return *best;
    }
    return base;
}

// Keeps a newly shown window's real frame inside the usable area while the
// window manager frames it and the window settles: the first frame is only
// estimated (window managers frame fixed-size and resizable windows
// differently), and a window may still grow after its show. Stops once
// someone else moved the window, or after a few seconds. Owned by the window.
class FrameKeeper final : public QObject {
public:
    FrameKeeper(QWidget* window, const QPoint& placed) : QObject(window), m_window(window), m_placed(placed)
    {
        window->installEventFilter(this);
        window->setProperty(kMeantCornerProperty, placed);
        QTimer::singleShot(kSettleMs, this, &FrameKeeper::stop);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            check();
        return false;
    }

private:
    void check()
    {
        if (!m_window->isVisible() || m_window->isMinimized() || m_window->isMaximized() || m_window->isFullScreen())
            return;
        const QRect frame = m_window->frameGeometry();
        // Not framed yet (or no manager to frame it): nothing known beyond the estimate.
        if (frame == m_window->geometry())
            return;
        if (frame.topLeft() != m_placed) {
            // Moved by the user or the manager: the place is no longer the program's.
            stop();
            return;
        }
        QScreen* screen = m_window->screen();
        if (!screen)
            return;
        const QRect available = screen->availableGeometry();
        if (available.contains(frame) || frame.width() > available.width() || frame.height() > available.height())
            return;
        m_placed = freePlace(frame.topLeft(), available, frame.size(), takenCorners(m_window, screen));
        m_window->setProperty(kMeantCornerProperty, m_placed);
        if (QWindow* native = m_window->windowHandle())
            native->setFramePosition(m_placed);
    }

    void stop()
    {
        m_window->setProperty(kMeantCornerProperty, QVariant());
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QWidget* m_window;  ///< the parent; it outlives this object
    QPoint m_placed;    ///< where the program last put the frame
};
} // namespace

QPoint position(const QRect& parentFrame, const QRect& available, const QSize& frame, Kind kind,
                const QList<QPoint>& taken)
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
    return freePlace(at, available, frame, taken);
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
    const Kind windowKind = kind(window);
    QWidget* const last = lastDocument().data();
    if (windowKind == Kind::Document)
        lastDocument() = window;
    if (window->testAttribute(Qt::WA_Moved) || window->isMaximized() || window->isFullScreen())
        return;
    QWidget* from = origin(window);
    // Documents opened one after another, from one window or many at once,
    // step on from the last one rather than all from the same window.
    if (windowKind == Kind::Document && from && !window->parentWidget() && last != window && isShownWindow(last) &&
        last->screen() == from->screen())
        from = last;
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
    const QPoint at = position(parentFrame, available, frame, windowKind, takenCorners(window, screen));
    window->move(at);
    // A move to where the window already says it is changes nothing in Qt,
    // and the window manager would then pick the place itself (some put it
    // anywhere). Setting the frame position on the native window always
    // marks the place as the program's own.
    if (QWindow* native = window->windowHandle())
        native->setFramePosition(at);
    new FrameKeeper(window, at);
}

void placeAnew(QWidget* window)
{
    if (!window)
        return;
    window->setProperty(kPlacedProperty, false);
    window->setAttribute(Qt::WA_Moved, false);
}

} // namespace wg::WindowPlacement
