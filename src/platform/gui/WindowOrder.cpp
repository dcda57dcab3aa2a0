/*
 * Keeps a list of guarded window pointers, the last activated first, fed from two sources: an
 * event filter on the application and, for a QGuiApplication, its focusWindowChanged signal. Both
 * end in noteActivated, which moves the window to the front, so hearing of one activation twice
 * does no harm. frontToBack reads that list and adds the top-level widgets it lacks. Frame types
 * are separate, kept as a property on the window itself.
 */
#include "platform/gui/WindowOrder.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWindow>
#include <QWidget>

namespace wg::WindowOrder {

namespace {

constexpr const char* kFrameTypeProperty = "wgFrameType";

QList<QPointer<QWidget>>& order()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

class ActivationFilter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::WindowActivate || type == QEvent::ActivationChange) && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // ActivationChange also arrives when a window loses activation, so the state is
            // checked, not just the event.
            if (widget->isWindow() && widget->isActiveWindow())
                noteActivated(widget);
        }
        return false;
    }
};

} // namespace

void install(QCoreApplication* app)
{
    static QPointer<QObject> installed;
    if (!app || installed)
        return;
    auto* filter = new ActivationFilter(app);
    installed = filter;
    app->installEventFilter(filter);
    // The window system's own activation, also where no activation event reaches a widget.
    if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
        QObject::connect(gui, &QGuiApplication::focusWindowChanged, filter, [](QWindow* window) {
            if (!window)
                return;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->windowHandle() == window) {
                    noteActivated(widget);
                    return;
                }
        });
    }
}

void noteActivated(QWidget* window)
{
    if (!window)
        return;
    auto& windows = order();
    windows.removeIf([window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
    windows.prepend(window);
}

QList<QWidget*> frontToBack()
{
    auto& windows = order();
    windows.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    QList<QWidget*> result;
    // A listed widget may have been given a parent since and be no window any more.
    for (const QPointer<QWidget>& w : std::as_const(windows))
        if (w->isWindow())
            result.append(w.data());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!result.contains(w))
            result.append(w);
    return result;
}

void setFrameType(QWidget* window, int type)
{
    if (window)
        window->setProperty(kFrameTypeProperty, type);
}

int frameType(const QWidget* window)
{
    if (!window)
        return -1;
    const QVariant value = window->property(kFrameTypeProperty);
    // An unset property would convert to 0, the document type, so it is told apart first.
    return value.isValid() ? value.toInt() : -1;
}

} // namespace wg::WindowOrder
