#include "foundation_gui/SystemMemoryWindows.h"

#include "platform/gui/WindowOrder.h"

#include <QWidget>

namespace wg::SystemMemory {

void BringAppToFront()
{
    for (QWidget* window : WindowOrder::frontToBack()) {
        if (!window->isVisible())
            continue;
        window->raise();
        window->activateWindow();
        return;
    }
}

} // namespace wg::SystemMemory
