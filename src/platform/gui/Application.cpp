#include "platform/gui/Application.h"

#include "platform/HandlerGuard.h"
#include "platform/gui/WindowOrder.h"

namespace wg {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { WindowOrder::install(this); }

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace wg
