#include "platform/gui/Application.h"

#include "platform/HandlerGuard.h"
#include "platform/gui/ProgramIdentity.h"
#include "platform/gui/WindowOrder.h"
#include "platform/gui/WindowPlacement.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace wg {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    WindowOrder::install(this);
    ProgramIdentity::apply();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    const QPointer<QWidget> shown = event->type() == QEvent::Show && receiver->isWidgetType()
                                        ? static_cast<QWidget*>(receiver)
                                        : nullptr;
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    // After the window's own show handling (its menu bar grows it there) and
    // before it maps: the one place every window passes on its first show.
    if (shown)
        runGuarded([&] { WindowPlacement::placeOnFirstShow(shown); });
    return handled;
}

} // namespace wg
